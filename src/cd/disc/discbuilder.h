#pragma once

#include "cd/disc/discmodel.h"

#include <QString>

// Lays out the runs of a disc in disc order, checking every position, so
// that no sheet can make a run overlap another, wrap an integer or pass the
// longest disc. Each call that can fail leaves the reason in error().
class TDiscBuilder {
public:
    explicit TDiscBuilder(TDiscModel *disc) : m_disc(disc) {}

    // The sector the next run starts at.
    int32_t position() const { return m_position; }
    const QString &error() const { return m_error; }

    bool appendSilence(qint64 count);
    // `count` sectors of `sectorBytes` each from `file` at `offset`, of which
    // the file holds `bytes` (the rest of a last sector is zero).
    bool appendFile(int file, qint64 offset, int sectorBytes, qint64 count, qint64 bytes, bool swap);
    // Silence up to `sector`; false when the disc is already past it.
    bool skipTo(qint64 sector);

    // Sets the leadout and every track's length; false when the tracks do
    // not start one after another inside the disc.
    bool finish();

private:
    bool grow(qint64 count);
    // Appends `count` (checked) sectors of `run` at the current position.
    void add(TSectorRun run, qint64 count);

    TDiscModel *m_disc;
    int32_t m_position = 0;
    QString m_error;
};

#pragma once

#include "cd/disc/datafile.h"
#include "cd/disc/discmodel.h"
#include "cd/disc/readonlyfile.h"

#include <QList>
#include <QString>
#include <memory>
#include <vector>

// A disc image read like a disc in a drive: raw 2352-byte sectors of 16-bit
// little-endian stereo PCM, whatever byte order or container the files keep
// them in, and silence where the image has sectors that no file holds. The
// files are opened read-only, once; Read() takes no lock and may be called
// from one other thread than the one that opened the drive.
class TImageDrive {
public:
    // Reads the image at `path` and opens its files; null with the reason.
    static std::unique_ptr<TImageDrive> Open(const QString &path, QString *error,
                                             const TDiscReadOptions &options = {});
    // Opens the files of a disc already read.
    static std::unique_ptr<TImageDrive> Open(const TDiscModel &disc, QString *error);

    const TDiscModel &disc() const { return m_disc; }
    // The first sector past what the files hold in full: the leadout, or
    // earlier when a file is shorter than its sheet says (a bin cut short).
    int32_t end() const { return m_end; }
    // Where track `index` (counted from 0) starts, but no later than end().
    int32_t trackStart(int index) const;
    // Reads up to `count` sectors from `lsn` into `buffer` (2352 bytes
    // each) and returns how many it read: fewer when end() or a file that
    // has shrunk stops it, 0 when `lsn` lies outside the disc.
    int read(int32_t lsn, int count, char *buffer) const;

    // Makes the drive act as one holding a damaged disc: a read that takes
    // in one of `sectors` fails as a whole, as a drive's read command does,
    // while the sectors around it can still be read on their own. Tests use
    // it to rip a disc with read errors.
    void setUnreadableSectors(const QList<int32_t> &sectors);
    // Makes `sectors` read differently from one opening of the disc to the
    // next, as a scratch that a drive reads the same way within one pass
    // but not the next: their sound is changed by `variant`. Tests use it
    // to rip a track whose test and copy reads differ.
    void setUnstableSectors(const QList<int32_t> &sectors, int variant);

private:
    TImageDrive() = default;
    // How many sectors of `run`, from `first` on, came whole into `out`.
    int readRun(const TSectorRun &run, int32_t first, int count, char *out) const;

    TDiscModel m_disc;
    std::vector<TReadOnlyFile> m_files;
    int32_t m_end = 0;
    QList<int32_t> m_unreadable; // ascending
    QList<int32_t> m_unstable;
    int m_variant = 0;
};

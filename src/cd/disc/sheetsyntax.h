#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstddef>
#include <cstdint>

// What the cue and toc readers share: reading a sheet safely, splitting it
// into lines, and the numbers and times sheets are made of.

// A sheet larger than this is not a sheet (a data file opened by mistake).
constexpr qint64 kSheetMaxBytes = 1024 * 1024;

// Reads the sheet at `path` as text: UTF-8, or Latin-1 when it is not valid
// UTF-8 (sheets written on Windows). False with the reason in `error`.
bool ReadSheetText(const QString &path, QString *text, QString *error);

// The lines of a text ending in CR LF, LF or CR.
QStringList SplitSheetLines(const QString &text);

// "mm:ss:ff" (each part one to three digits, ss < 60, ff < 75) as sectors.
bool ParseMsf(QStringView text, int32_t *sectors);

// A decimal number of digits only, at most `max`.
bool ParseCount(QStringView text, qint64 max, qint64 *value);

// "<sheet> line <n>: <message>".
QString SheetError(const QString &sheet, int line, const QString &message);

// A sector count as mm:ss:ff, for messages.
QString MsfText(qint64 sectors);

// A track mode a sheet names, and what its sectors take in the data file.
struct TSheetTrackMode {
    const char *name;
    int sectorBytes;
    bool audio;
};

// The mode of `modes` named `word` exactly; null when none is.
template <size_t N>
const TSheetTrackMode *FindTrackMode(const TSheetTrackMode (&modes)[N], const QString &word)
{
    for (const TSheetTrackMode &m : modes) {
        if (word == QLatin1String(m.name))
            return &m;
    }
    return nullptr;
}

#pragma once

#include "cd/accuraterip.h"
#include "cd/cdrip.h"
#include "cd/metadata/discinfo.h"

#include <QList>
#include <QString>
#include <QStringList>

// The log of one rip run, as it is saved beside the files and shown in the
// log window: what was ripped from where with which settings, the disc's
// table of contents, and per track its file, peak level, checksums,
// AccurateRip result and read errors, then a summary line.

struct TRipLogTrack {
    int number = 0;        // on the disc
    int audioNumber = 0;   // among the audio tracks, as AccurateRip counts
    QString head;          // "Track1: /music/01.wav", "Track2: failed: ..."
    QString file;          // the file the rip left (a damaged copy's too)
    QStringList details;   // indented lines the run added (unreadable sectors)
    bool ripped = false;   // a file is at its name
    bool failed = false;
    bool read = false;     // read to the end: the checksums below are its own
    TTrackVerification verification;
    TAccurateRipVerdict verdict;
};

struct TRipLogHeader {
    QString program;       // "Kestrix 2.1"
    QString source;        // the drive or the disc image
    QStringList settings;  // "Paranoia: full checking", "Read offset: +6 samples", ...
    QStringList notes;     // lines the run adds (the MP3 options, untagged files)
    TDiscToc toc;
    QString accurateRipId; // the disc's name there, empty when it has none
    QString accurateRip;   // how the look-up went
};

// "Accurate (confidence 4)" and "Copy OK" as a row shows them, "" when
// nothing was verified.
QString VerificationText(const TRipLogTrack &track);
// "Summary: 3 of 3 tracks ripped; 2 accurate, 1 not in database; ..."
QString RipSummaryLine(const QList<TRipLogTrack> &tracks);
QStringList RipLogLines(const TRipLogHeader &header, const QList<TRipLogTrack> &tracks);

// Writes `lines` as UTF-8 into `folder` as "<album>.log", or "<album> (2).log"
// and so on when that name is taken: an earlier log is never replaced.
// Returns the file's name, or nothing with the reason in `error`.
QString WriteRipLog(const QString &folder, const QString &album, const QStringList &lines, QString *error);

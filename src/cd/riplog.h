#pragma once

#include "batch/runendsummary.h"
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
    QString file;          // the file the rip left (a damaged copy's too), or the one kept
    QStringList details;   // indented lines the run added (unreadable sectors)
    // Why the track is not at its name, as a run started from the command
    // line names it ("Track2: the rip was cancelled during the track");
    // empty for a track ripped or kept.
    QString problem;
    bool ripped = false;   // a file is at its name
    bool failed = false;
    bool kept = false;     // its file was there and stays
    bool stopped = false;  // the rip was stopped during or before it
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
// "Summary: 3 of 5 tracks ripped, 2 not ripped: stopped; AccurateRip: 2
// accurate, 1 not in database; ...": `tracks` are all the run's ticked ones.
QString RipSummaryLine(const QList<TRipLogTrack> &tracks);
// What the window at the end of a rip says of it: tracks ripped, their
// AccurateRip results, the ones kept, failed or not reached, and the folder
// of the first track's file.
RunEndSummary RipEndSummary(const QList<TRipLogTrack> &tracks);
// The line of a track that has ended, for a run nobody watches: "ripped
// Track 3 -> a/03.flac (Accurate, confidence 12)", "kept Track 1: a/01.flac
// exists", else the track's problem. `shownFile` names its file.
QString RipTrackLine(const TRipLogTrack &track, const QString &shownFile);
QStringList RipLogLines(const TRipLogHeader &header, const QList<TRipLogTrack> &tracks);

// Writes `lines` as UTF-8 into `folder` as "<album>.log", or "<album> (2).log"
// and so on when that name is taken: an earlier log is never replaced.
// Returns the file's name, or nothing with the reason in `error`.
QString WriteRipLog(const QString &folder, const QString &album, const QStringList &lines, QString *error);

#pragma once

#include "cd/ripsettings.h"

#include <QList>
#include <QString>
#include <QStringList>

// Which tracks `--rip` names: "all", or a list such as "1,3-5".
struct TRipTrackSelection {
    bool all = false;
    QList<int> tracks; // ascending, without repeats
};

// Parses the text after --rip. Returns false and sets `error` for anything
// but "all" or comma-separated track numbers and ranges (1 to 99).
bool ParseRipTrackList(const QString &text, TRipTrackSelection *selection, QString *error);

// The CD ripper's options of the command line:
//   [--cd-image FILE] [--rip all|LIST] [--rip-as wav|mp3|flac] [--close-when-done]
//   [--paranoia on|off] [--test-and-copy on|off] [--read-offset SAMPLES]
//   [--overwrite ask|yes|skip] [--batch] [--output-dir DIR] [--name-pattern PATTERN]
// --paranoia, --test-and-copy and --read-offset override the ripper's
// settings for this rip and are kept; --output-dir and --name-pattern hold
// for this rip only. --batch is --close-when-done. An option's value may
// also follow it after "=" (--rip=all). Other arguments are left for the
// rest of the program.
struct TCdCommandLine {
    QString cdImage;
    bool rip = false;
    TRipTrackSelection selection;
    TRipFormat ripAs = TRipFormat::Mp3; // --rip-as
    bool ripAsGiven = false;
    bool closeWhenDone = false;
    int paranoia = -1;      // --paranoia: 1 on, 0 off, -1 as set
    int testAndCopy = -1;   // --test-and-copy: 1 on, 0 off, -1 as set
    bool readOffsetGiven = false;
    int readOffset = 0;     // --read-offset, in samples
    // --overwrite: a track whose file exists is replaced ("yes"), kept
    // ("skip") or asked about ("ask"); empty: kept when the rip closes the
    // program, else asked about.
    QString overwrite;
    QString outputDir;      // --output-dir: the folder the tracks go to (made when missing)
    QString namePattern;    // --name-pattern: the naming pattern of this rip
    QString error;          // set when an option is malformed
};

// Parses `arguments` (without the program name).
TCdCommandLine ParseCdCommandLine(const QStringList &arguments);

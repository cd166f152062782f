#pragma once

#include <QString>
#include <QStringList>

// What the command line asks for:
//   kestrix [--encode | --decode] [--close-when-done | --batch] [--overwrite ask|yes|skip]
//           [--output-dir DIR] [--keep-tree] [--lame-options OPTIONS] [--jobs N] [--dry-run] [--quiet]
//           [--cd-image FILE] [--rip all|LIST] [--rip-as wav|mp3|flac] [--name-pattern PATTERN]
//           [--paranoia on|off] [--test-and-copy on|off] [--read-offset SAMPLES]
//           [--new-instance] [FILE | FOLDER]...
//   kestrix --help | --version
struct StartOptions {
    QStringList arguments; // as given, the program first
    QStringList paths;
    bool encode = false;
    bool decode = false;
    bool closeWhenDone = false;
    // No question is shown: answers come from the options, messages go to
    // standard error (--close-when-done or --batch).
    bool headless = false;
    QString overwrite; // "ask", "yes" or "skip"; empty: skip when headless, else ask
    QString cdImage;
    QString rip;
    QString ripAs;
    // For this run or rip only, in place of the settings.
    QString outputDir;   // --output-dir: created when missing
    QString namePattern; // --name-pattern: the rip's file names
    bool keepTree = false;
    bool lameOptionsGiven = false;
    QString lameOptions; // the custom LAME options of this encode run
    int jobs = 0;        // 0: as the settings say
    // --dry-run: say what the run would do with each file, do nothing.
    bool dryRun = false;
    // --quiet: a headless run names its failures and its summary only.
    bool quiet = false;
    // Not handed to the program already running: a window of its own.
    bool newInstance = false;
    // --help or --version: say it on standard output and end, nothing else.
    bool help = false;
    bool version = false;
    QString error; // set when the command line cannot be understood

    // A conversion of the named files: --encode or --decode.
    bool convertsFiles() const { return encode || decode; }
};

// Reads the command line (the program first). Anything that cannot be
// understood sets `error`: an unknown option, a value that is not one of an
// option's choices, options that ask for a run the command line does not
// start. The files named are not looked at (CheckStartPaths).
StartOptions ParseStartOptions(const QStringList &arguments);
// Why the files, folders and disc image the options name cannot be used
// (one of them does not exist, or its name is not UTF-8 and so cannot be
// given back to the system); empty when they can. Relative names are
// taken from `currentDir`.
QString CheckStartPaths(const StartOptions &options, const QString &currentDir);
QString StartOptionsUsage();

// Called before the application object exists: when there is no display and
// the command line asks for nothing a user watches (a run that closes when
// done, a dry run, --help, --version, or a command line that cannot be
// understood), the program draws off screen rather than fail to start. A
// platform the user chose (QT_QPA_PLATFORM) is kept.
void DrawOffScreenWhenUnwatched(int argc, char **argv);

// Also before the application exists: a start nobody watches (as above)
// keeps Qt's own notices (about the platform, the runtime folder) off its
// standard error, where its caller reads the program's messages; the
// program's own warnings still come through.
void KeepQtNoticesOffUnwatchedStarts(int argc, char **argv);

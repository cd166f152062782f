#pragma once

#include <QString>
#include <QStringList>

// What the command line asks for:
//   kestrix [--encode | --decode] [--close-when-done | --batch] [--overwrite ask|yes|skip]
//           [--cd-image FILE] [--rip all|LIST] [--rip-as wav|mp3|flac] [--new-instance] [FILE | FOLDER]...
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
    // Not handed to the program already running: a window of its own.
    bool newInstance = false;
    // --help or --version: say it on standard output and end, nothing else.
    bool help = false;
    bool version = false;
    QString error; // set when the command line cannot be understood
};

StartOptions ParseStartOptions(const QStringList &arguments);
QString StartOptionsUsage();

// Called before the application object exists: when there is no display and
// the command line asks for nothing a user watches (a run that closes when
// done, --help, --version), the program draws off screen rather than fail to
// start. A platform the user chose (QT_QPA_PLATFORM) is kept.
void DrawOffScreenWhenUnwatched(int argc, char **argv);

/*
 * Turns the program's command line into a StartOptions and decides what a start that nobody
 * watches may do before the application object exists. setUp builds a QCommandLineParser from
 * options(). ParseStartOptions reads every value into the result, checks the values that have a
 * fixed set of choices, and has the ripper's own parser read the same arguments. conflict then
 * rejects options that do not go together; the first error found is the one reported. The files
 * named are looked at only by CheckStartPaths. DrawOffScreenWhenUnwatched and
 * KeepQtNoticesOffUnwatchedStarts parse the raw argv again through unwatched, and the second keeps
 * the handler it replaces in g_qtHandler.
 */
#include "app/startoptions.h"
#include "cd/riparguments.h"
#include "cd/ripsettings.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <cstring>

namespace {

// The rip options (paranoia, test-and-copy, read-offset) are declared here even though this file
// never reads their values: parse() fails on any option it does not know, so they must be known to
// get through to ParseCdCommandLine. An option given a value name takes a value; the others are
// flags.
QList<QCommandLineOption> options()
{
    return {
        {QStringLiteral("encode"), QStringLiteral("Encode the given files to MP3.")},
        {QStringLiteral("decode"), QStringLiteral("Decode the given MP3 files to WAV.")},
        {QStringLiteral("close-when-done"),
         QStringLiteral("End the program when the run or rip is over; ask nothing, say everything on standard "
                        "error.")},
        {QStringLiteral("batch"), QStringLiteral("The same as --close-when-done.")},
        {QStringLiteral("overwrite"),
         QStringLiteral("What to do with an output that exists: ask, yes (replace it) or skip (keep it and skip the "
                        "file; the default with --close-when-done)."),
         QStringLiteral("WHEN")},
        {QStringLiteral("output-dir"),
         QStringLiteral("Put this run's or rip's files into DIR (made when missing) instead of where the settings say."),
         QStringLiteral("DIR")},
        {QStringLiteral("keep-tree"),
         QStringLiteral("With an output folder: a file from inside a folder named here goes to the same sub-folder "
                        "below the output folder.")},
        {QStringLiteral("lame-options"),
         QStringLiteral("The encoder's custom options for this encode run, in place of the stored ones (checked with "
                        "the encoder before the run)."),
         QStringLiteral("OPTIONS")},
        {QStringLiteral("jobs"), QStringLiteral("Convert N files at once (1 to 32) in this run."), QStringLiteral("N")},
        {QStringLiteral("dry-run"),
         QStringLiteral("Say for each file what the run would do with it (source -> output: what), and do nothing.")},
        {QStringLiteral("quiet"),
         QStringLiteral("With --close-when-done: say only what failed and the summary, not every file done.")},
        {QStringLiteral("cd-image"), QStringLiteral("Use a disc image (cue/bin, toc, nrg) as a drive."),
         QStringLiteral("FILE")},
        {QStringLiteral("rip"), QStringLiteral("Rip tracks: all, or a list such as 1,3-5."), QStringLiteral("LIST")},
        {QStringLiteral("rip-as"), QStringLiteral("Rip to wav, mp3 or flac."), QStringLiteral("FORMAT")},
        {QStringLiteral("name-pattern"),
         QStringLiteral("Name this rip's files by PATTERN (fields %track% %title% %artist% %album% %albumartist% "
                        "%year% %genre%; / makes folders)."),
         QStringLiteral("PATTERN")},
        {QStringLiteral("paranoia"),
         QStringLiteral("Check every read of the disc and read again where reads differ (slower): on or off."),
         QStringLiteral("ON|OFF")},
        {QStringLiteral("test-and-copy"), QStringLiteral("Read every ripped track twice and compare: on or off."),
         QStringLiteral("ON|OFF")},
        {QStringLiteral("read-offset"), QStringLiteral("The drive's read offset, in samples."),
         QStringLiteral("SAMPLES")},
        {QStringLiteral("new-instance"),
         QStringLiteral("Open a window of its own even when the program already runs (otherwise the files and the run "
                        "go to the window that is open).")},
    };
}

// Shared by ParseStartOptions and StartOptionsUsage, so the help text lists exactly the options
// the parser accepts.
void setUp(QCommandLineParser &parser)
{
    parser.setApplicationDescription(
        QStringLiteral("Converts WAV/AIFF and MP3 files, rips and plays audio CDs.\n\n"
                       "Exit status: 0 when everything asked for was done (files skipped because their output exists "
                       "or they are not the run's kind count as done), 1 when a file or track failed or nothing could "
                       "run (the encoder is missing, the output folder cannot be made), 2 when the command line "
                       "cannot be understood."));
    parser.addHelpOption();
    // Besides --help, the help option also brings --help-all, which ParseStartOptions treats as
    // help too.
    parser.addVersionOption();
    parser.addOptions(options());
    parser.addPositionalArgument(QStringLiteral("paths"),
                                 QStringLiteral("Files and folders: converted by --encode or --decode, else added to "
                                                "the list."),
                                 QStringLiteral("[FILE | FOLDER]..."));
}

// Why the options given cannot go together; empty when they can.
QString conflict(const StartOptions &o, const QCommandLineParser &parser)
{
    // A rip is asked for by any non-empty --rip value, whatever the value is.
    const bool ripping = !o.rip.isEmpty();
    const auto given = [&parser](const char *name) { return parser.isSet(QString::fromLatin1(name)); };
    // The checks run in order and the first match is returned, so "--encode --decode --dry-run"
    // reports only the encode/decode clash.
    if (o.encode && o.decode)
        return QStringLiteral("--encode and --decode cannot be given together.");
    if (o.dryRun && ripping)
        return QStringLiteral("--dry-run tells what a conversion would do; it cannot be given with --rip.");
    if (o.dryRun && o.paths.isEmpty())
        return QStringLiteral("--dry-run needs the files or folders to look at.");
    // A window start's --encode without files converts the list, as the
    // button does; nobody watches a headless one to say what it meant.
    if (o.convertsFiles() && o.paths.isEmpty() && o.headless)
        return o.encode ? QStringLiteral("--encode needs the files or folders to encode.")
                        : QStringLiteral("--decode needs the files or folders to decode.");
    // For example "--batch" alone, or "--batch --keep-tree" without a conversion, ends here.
    if (o.headless && !o.convertsFiles() && !ripping)
        return QStringLiteral("--close-when-done needs something to do: --encode or --decode with files, or --rip.");
    // The output folder is the one option shared by conversions and rips; a dry run may name it
    // because it tells where outputs would go.
    if (given("output-dir") && !o.convertsFiles() && !o.dryRun && !ripping)
        return QStringLiteral("--output-dir is for a run: give --encode, --decode or --rip with it.");
    if (given("keep-tree") && !o.convertsFiles() && !o.dryRun)
        return QStringLiteral("--keep-tree is for a conversion: give --encode or --decode with it.");
    if (given("jobs") && !o.convertsFiles())
        return QStringLiteral("--jobs is for a conversion: give --encode or --decode with it.");
    // A dry run without --decode has already been made an encode, so this rejects --lame-options
    // with --decode, or with neither a conversion nor a dry run.
    if (o.lameOptionsGiven && (o.decode || (!o.encode && !o.dryRun)))
        return QStringLiteral("--lame-options is for an encode run: give --encode with it.");
    if (given("name-pattern") && !ripping)
        return QStringLiteral("--name-pattern names the files of a rip: give --rip with it.");
    // A pattern given but blank, such as --name-pattern " ", fails here rather than naming the
    // files with nothing.
    if (given("name-pattern") && o.namePattern.trimmed().isEmpty())
        return QStringLiteral("--name-pattern needs a pattern, such as \"%track% - %title%\".");
    if (given("output-dir") && o.outputDir.trimmed().isEmpty())
        return QStringLiteral("--output-dir needs a folder.");
    return {};
}

} // namespace

// A parse failure returns at once with only `arguments` and `error` set; the other fields keep
// their defaults.
StartOptions ParseStartOptions(const QStringList &arguments)
{
    QCommandLineParser parser;
    setUp(parser);
    StartOptions result;
    result.arguments = arguments;
    // parse() only reads the arguments; it prints no help and does not exit, so help, version and
    // errors are all left to the caller.
    if (!parser.parse(arguments)) {
        result.error = parser.errorText();
        return result;
    }
    const auto value = [&parser](const char *name) { return parser.value(QString::fromLatin1(name)); };
    const auto isSet = [&parser](const char *name) { return parser.isSet(QString::fromLatin1(name)); };
    result.paths = parser.positionalArguments();
    result.encode = isSet("encode");
    result.decode = isSet("decode");
    result.closeWhenDone = isSet("close-when-done") || isSet("batch");
    result.headless = result.closeWhenDone;
    // Lowercased first, so "--overwrite YES" passes the check below; --rip-as is handled the same
    // way.
    result.overwrite = value("overwrite").toLower();
    result.outputDir = value("output-dir");
    result.keepTree = isSet("keep-tree");
    result.lameOptionsGiven = isSet("lame-options");
    result.lameOptions = value("lame-options");
    result.dryRun = isSet("dry-run");
    result.quiet = isSet("quiet");
    result.cdImage = value("cd-image");
    result.rip = value("rip");
    result.ripAs = value("rip-as").toLower();
    result.namePattern = value("name-pattern");
    result.newInstance = isSet("new-instance");
    result.help = isSet("help") || isSet("help-all");
    result.version = isSet("version");
    // Help or version returns before any value is checked, so a bad --jobs beside --help is not
    // reported.
    if (result.help || result.version)
        return result;
    // A dry run of a decode says so; one without either is of an encode.
    if (result.dryRun && !result.decode)
        result.encode = true;

    if (isSet("jobs")) {
        bool ok = false;
        // toInt fails on "4x" or "", so "--jobs 4x" reports its text as given; "--jobs 0" and
        // "--jobs 33" fail the range check.
        result.jobs = value("jobs").toInt(&ok);
        if (!ok || result.jobs < 1 || result.jobs > 32) {
            result.error = QStringLiteral("--jobs takes a number from 1 to 32, not \"%1\".").arg(value("jobs"));
            return result;
        }
    }
    // An empty value means the option was not given; the choice between skip and ask is left to
    // whoever reads the options.
    if (!result.overwrite.isEmpty() && result.overwrite != QLatin1String("ask")
        && result.overwrite != QLatin1String("yes") && result.overwrite != QLatin1String("skip")) {
        result.error = QStringLiteral("--overwrite takes ask, yes or skip.");
        return result;
    }
    if (TRipFormat format; !result.ripAs.isEmpty() && !ParseRipFormat(result.ripAs, &format)) {
        result.error = QStringLiteral("--rip-as takes wav, mp3 or flac.");
        return result;
    }
    // The rip's options are read as the ripper reads them, so that a start
    // says at once what it could not understand.
    if (const TCdCommandLine cd = ParseCdCommandLine(arguments.mid(1)); !cd.error.isEmpty()) {
        result.error = cd.error;
        return result;
    }
    // Runs last, once every field is filled in, because the conflicts are worked out from the
    // parsed values.
    result.error = conflict(result, parser);
    return result;
}

// The first path that fails is the only one reported. absoluteFilePath leaves an absolute path as
// it is and resolves a relative one against currentDir.
QString CheckStartPaths(const StartOptions &options, const QString &currentDir)
{
    const QDir here(currentDir);
    for (const QString &path : options.paths) {
        // An empty path fails this test and is reported as not existing.
        if (!path.isEmpty() && QFileInfo::exists(here.absoluteFilePath(path)))
            continue;
        // Bytes that are not UTF-8 reach the program as replacement
        // characters: the file is there, under a name it cannot give back.
        if (path.contains(QChar::ReplacementCharacter))
            return QStringLiteral("\"%1\" cannot be taken: its name is not valid UTF-8 text (the marks stand for what "
                                  "is not); rename it to convert it.")
                .arg(path);
        return QStringLiteral("\"%1\" does not exist.").arg(path);
    }
    // The image must be a regular file; a folder of that name counts as missing.
    if (!options.cdImage.isEmpty() && !QFileInfo(here.absoluteFilePath(options.cdImage)).isFile())
        return QStringLiteral("The disc image \"%1\" does not exist.").arg(options.cdImage);
    return {};
}

namespace {

// Whether a start of these arguments is one nobody watches: it shows no
// window, or would only say what it cannot understand.
bool unwatched(int argc, char **argv)
{
    // There is no application object yet to supply arguments(), so argv is decoded with the local
    // 8-bit encoding and parsed in full here.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const StartOptions options = ParseStartOptions(arguments);
    // A command line with an error counts as unwatched, because all such a start does is print the
    // error.
    return options.headless || options.dryRun || options.help || options.version || !options.error.isEmpty();
}

// The handler that was installed before programMessagesOnly; messages that pass the filter are
// handed on to it.
QtMessageHandler g_qtHandler = nullptr;

void programMessagesOnly(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // The program's own categories are "kestrix.*"; what Qt says of itself
    // is kept from the caller unless it ends the program.
    if (type == QtFatalMsg || (context.category && std::strncmp(context.category, "kestrix.", 8) == 0))
        g_qtHandler(type, context, message);
}

} // namespace

void DrawOffScreenWhenUnwatched(int argc, char **argv)
{
    // A platform the user set, or any display to draw on, means nothing is changed.
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        if (!qEnvironmentVariableIsEmpty(name))
            return;
    }
    if (unwatched(argc, argv))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Each call reparses argv on its own, so the two start functions may be called in either order.
void KeepQtNoticesOffUnwatchedStarts(int argc, char **argv)
{
    if (!unwatched(argc, argv))
        return;
    g_qtHandler = qInstallMessageHandler(programMessagesOnly);
}

// Uses a fresh parser set up like the one that parses, so the usage text matches what is accepted.
QString StartOptionsUsage()
{
    QCommandLineParser parser;
    setUp(parser);
    return parser.helpText();
}

#include "app/startoptions.h"
#include "cd/ripsettings.h"

#include <QCommandLineParser>

namespace {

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
        {QStringLiteral("cd-image"), QStringLiteral("Use a disc image (cue/bin, toc, nrg) as a drive."),
         QStringLiteral("FILE")},
        {QStringLiteral("rip"), QStringLiteral("Rip tracks: all, or a list such as 1,3-5."), QStringLiteral("LIST")},
        {QStringLiteral("rip-as"), QStringLiteral("Rip to wav, mp3 or flac."), QStringLiteral("FORMAT")},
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

void setUp(QCommandLineParser &parser)
{
    parser.setApplicationDescription(QStringLiteral("Converts WAV/AIFF and MP3 files, rips and plays audio CDs."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOptions(options());
    parser.addPositionalArgument(QStringLiteral("paths"), QStringLiteral("Files and folders to add to the list."),
                                 QStringLiteral("[FILE | FOLDER]..."));
}

} // namespace

StartOptions ParseStartOptions(const QStringList &arguments)
{
    QCommandLineParser parser;
    setUp(parser);
    StartOptions result;
    result.arguments = arguments;
    if (!parser.parse(arguments)) {
        result.error = parser.errorText();
        return result;
    }
    result.paths = parser.positionalArguments();
    result.encode = parser.isSet(QStringLiteral("encode"));
    result.decode = parser.isSet(QStringLiteral("decode"));
    result.closeWhenDone = parser.isSet(QStringLiteral("close-when-done")) || parser.isSet(QStringLiteral("batch"));
    result.headless = result.closeWhenDone;
    result.overwrite = parser.value(QStringLiteral("overwrite")).toLower();
    result.cdImage = parser.value(QStringLiteral("cd-image"));
    result.rip = parser.value(QStringLiteral("rip"));
    result.ripAs = parser.value(QStringLiteral("rip-as")).toLower();
    result.newInstance = parser.isSet(QStringLiteral("new-instance"));
    result.help = parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"));
    result.version = parser.isSet(QStringLiteral("version"));
    if (result.encode && result.decode)
        result.error = QStringLiteral("--encode and --decode cannot be given together.");
    else if (TRipFormat format; !result.ripAs.isEmpty() && !ParseRipFormat(result.ripAs, &format))
        result.error = QStringLiteral("--rip-as takes wav, mp3 or flac.");
    else if (!result.overwrite.isEmpty() && result.overwrite != QLatin1String("ask")
             && result.overwrite != QLatin1String("yes") && result.overwrite != QLatin1String("skip"))
        result.error = QStringLiteral("--overwrite takes ask, yes or skip.");
    return result;
}

void DrawOffScreenWhenUnwatched(int argc, char **argv)
{
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        if (!qEnvironmentVariableIsEmpty(name))
            return;
    }
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const StartOptions options = ParseStartOptions(arguments);
    if (options.headless || options.help || options.version)
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

QString StartOptionsUsage()
{
    QCommandLineParser parser;
    setUp(parser);
    return parser.helpText();
}

#include "app/startoptions.h"

#include <QCommandLineParser>

namespace {

QList<QCommandLineOption> options()
{
    return {
        {QStringLiteral("encode"), QStringLiteral("Encode the given files to MP3.")},
        {QStringLiteral("decode"), QStringLiteral("Decode the given MP3 files to WAV.")},
        {QStringLiteral("close-when-done"), QStringLiteral("End the program when the run or rip is over.")},
        {QStringLiteral("cd-image"), QStringLiteral("Use a disc image (cue/bin, toc, nrg) as a drive."),
         QStringLiteral("FILE")},
        {QStringLiteral("rip"), QStringLiteral("Rip tracks: all, or a list such as 1,3-5."), QStringLiteral("LIST")},
        {QStringLiteral("rip-as"), QStringLiteral("Rip to wav or mp3."), QStringLiteral("FORMAT")},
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
    result.closeWhenDone = parser.isSet(QStringLiteral("close-when-done"));
    result.cdImage = parser.value(QStringLiteral("cd-image"));
    result.rip = parser.value(QStringLiteral("rip"));
    result.ripAs = parser.value(QStringLiteral("rip-as")).toLower();
    if (result.encode && result.decode)
        result.error = QStringLiteral("--encode and --decode cannot be given together.");
    else if (!result.ripAs.isEmpty() && result.ripAs != QLatin1String("wav") && result.ripAs != QLatin1String("mp3"))
        result.error = QStringLiteral("--rip-as takes wav or mp3.");
    return result;
}

QString StartOptionsUsage()
{
    QCommandLineParser parser;
    setUp(parser);
    return parser.helpText();
}

// Loads an info-message file (kestrix.dat) of 200,000 keys, as start-up does,
// and compares the time with awk reading the same file into a table by
// section and key and looking up the same keys, 1, 2, ... in each message
// section until one is missing. Prints the ratio (of processor time) and the
// seconds.

#include "batch/infofile.h"
#include "benchtiming.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int KeysPerSection = 100000;

// Both message sections, keys in descending order so that no reader can
// rely on finding them in sequence; values with escapes, as the shipped file has.
QByteArray makeInfoFile()
{
    QByteArray file;
    for (const char *section : {"EncodeInfoMsgs", "DecodeInfoMsgs"}) {
        file += QByteArray("[") + section + "]\r\n";
        for (int n = KeysPerSection; n >= 1; --n)
            file += QByteArray::number(n) + "=message#20number " + QByteArray::number(n) + "\r\n";
    }
    file += "[InputFileTypes]\r\nAudio-Files=*.wav;*.aif;*.aiff;*.mp3\r\n";
    return file;
}

// Profile semantics as the program's reader has them: names without case,
// the first of duplicate sections and keys, blanks around values dropped.
const char *const AwkProgram = R"(
{ sub(/\r$/, "") }
/^[ \t]*\[/ { s = tolower($0); gsub(/^[ \t]*\[|\][ \t]*$/, "", s); first = !(s in seen); seen[s] = 1; next }
/^[ \t]*;/ { next }
first && (i = index($0, "=")) > 1 {
    k = s SUBSEP tolower(substr($0, 1, i - 1)); v = substr($0, i + 1); gsub(/^[ \t]+|[ \t]+$/, "", v)
    if (!(k in value)) value[k] = v
}
END {
    for (n = 1; ("encodeinfomsgs" SUBSEP n) in value; n++) count++
    for (n = 1; ("decodeinfomsgs" SUBSEP n) in value; n++) count++
    print count
}
)";

// The number of message keys awk finds.
qint64 runAwk(const QString &file)
{
    QProcess awk;
    awk.start(QStringLiteral("awk"), {QString::fromLatin1(AwkProgram), file});
    awk.waitForFinished(-1);
    return awk.readAllStandardOutput().trimmed().toLongLong();
}

qint64 loadInfoFile(const QString &file)
{
    const InfoMessages info = ReadInfoFile(file);
    return info.encodeMsgs.size() + info.decodeMsgs.size();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir work;
    const QString path = work.filePath(QStringLiteral("kestrix.dat"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(makeInfoFile()) < 0) {
            std::printf("cannot write %s\n", qPrintable(path));
            return 1;
        }
    }

    qint64 awkFound = 0, loaded = 0;
    BestTime awk, load;
    awkFound = runAwk(path); // warms the cache for both
    for (int run = 0; run < 3; ++run) {
        awk.measure(RUSAGE_CHILDREN, [&] { awkFound = runAwk(path); });
        load.measure(RUSAGE_SELF, [&] { loaded = loadInfoFile(path); });
    }
    // Processor time: a busy machine disturbs it less than the wall clock.
    const double ratio = load.cpu / awk.cpu;
    const bool ok = loaded == 2 * KeysPerSection && awkFound == loaded && ratio <= 3.0 && load.cpu <= 0.5;

    std::printf("info file of %d keys (awk found %lld, kestrix %lld)\n", 2 * KeysPerSection,
                static_cast<long long>(awkFound), static_cast<long long>(loaded));
    std::printf("  awk     : %.3f s (cpu %.3f s)\n", awk.wall, awk.cpu);
    std::printf("  kestrix : %.3f s (cpu %.3f s)  ratio %.2fx awk in cpu time (targets: <= 3x, <= 0.5 s cpu)\n",
                load.wall, load.cpu, ratio);
    std::printf("  %s (best of 3 runs each; wall times depend on the machine's load)\n",
                ok ? "targets met" : "TARGETS MISSED");
    return ok ? 0 : 1;
}

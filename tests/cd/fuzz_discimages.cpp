// Fuzzes the disc-image readers. Valid cue, toc and nrg images are written
// first (tests/support/discimage); then each case mutates one of them (bit
// flips, inserted and deleted bytes, duplicated and dropped lines, huge and
// negative numbers, truncation, more than 100 TRACK lines, crafted 32- and
// 64-bit fields and footers), reads it, checks what the reader built and
// reads the first sectors through the image drive. A case that crashes,
// breaks a check or runs past its deadline fails the test with the seed and
// the case number, which KESTRIX_FUZZ_SEED and KESTRIX_FUZZ_CASE replay.
//
// The readers are compiled into this program with AddressSanitizer and
// UndefinedBehaviorSanitizer (see tests/CMakeLists.txt), so that a stray
// read or an overflow fails here even when it would not crash.

#include "cd/disc/discimagereader.h"
#include "cd/disc/imagedrive.h"
#include "support/discimage.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <atomic>
#include <chrono>
#include <csignal>
#include <iterator>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>
#include <unistd.h>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

// Case n's generator is seeded from this seed and n alone, so any case can be rerun on its own.
constexpr quint64 kDefaultSeed = 20240611;
constexpr int kDefaultCases = 3000;
// Generous: a case takes milliseconds even under the sanitizers.
constexpr int kDeadlineMs = 10000;

using Rng = std::mt19937_64;

// One valid image per form; each case mutates a copy of bytes, and of waveBytes for the form with
// a WAVE file, so the originals stay as they were written.
struct Seed {
    const char *name;
    DiscForm form;
    QString sheet;    // the valid image's sheet
    QByteArray bytes; // its content
    QString wave;     // a WAVE file the sheet reads, whose header is mutated too
    QByteArray waveBytes;
};

// What a crash report prints: set before each case.
char g_case[256] = "before the first case";

// Uses write(2) on stderr rather than stdio because it runs from signal handlers and the
// sanitizer's death callback, where only async-signal-safe calls belong.
void PrintCase()
{
    const ssize_t ignored = ::write(STDERR_FILENO, g_case, std::strlen(g_case));
    (void)ignored;
}

// After printing, the default action is restored and the signal raised again, so the process still
// dies of the original signal.
void OnSignal(int signal)
{
    PrintCase();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// Returns a value in [0, n); n of 0 gives 0, so callers can pass the size of an empty text without
// a guard.
quint64 Pick(Rng &rng, quint64 n)
{
    return n == 0 ? 0 : rng() % n;
}

// Chance(rng, 60) is true for draws 0 to 59 of 0 to 99, that is 60 times in 100.
bool Chance(Rng &rng, int percent)
{
    return static_cast<int>(Pick(rng, 100)) < percent;
}

// The inverse of split('\n'), so lines joined back without change give the same text.
QByteArray Join(const QList<QByteArray> &lines)
{
    return lines.join('\n');
}

const char *const kNumbers[] = {"0", "-1", "99", "100", "4294967295", "4294967296", "2147483648",
                                "99999999999999999999", "99:59:74", "999:59:74", "00:59:75", "00:60:00",
                                "1:2", "::", "00:00:00", "18446744073709551615", "#9223372036854775807"};

const char *const kLines[] = {
    "PREGAP 00:00:10", "POSTGAP 99:59:74", "INDEX 00 00:00:00", "INDEX 01 00:00:01", "INDEX 99 00:00:02",
    "FILE \"disc.bin\" MOTOROLA", "FILE \"/dev/zero\" BINARY", "FILE \"../../../etc/passwd\" BINARY",
    "FILE \"disc 01.wav\" WAVE", "FILE disc.bin", "REM GENRE \"x\"", "TITLE \"unclosed", "TRACK 99 AUDIO",
    "TRACK 01 CDG", "TRACK 02 MODE2/2336", "START", "START 00:00:05", "END", "CD_TEXT {", "}",
    "LANGUAGE 0 { TITLE \"t\" }", "ZERO MODE1 RW 00:00:01", "SILENCE 1", "DATAFILE \"disc.bin\" #999999999",
    "FILE \"disc.bin\" SWAP # 17 0 100", "TRACK AUDIO", "TRACK MODE2_FORM_MIX RW_RAW", "INDEX 00:00:01",
    "CATALOG \"1\"", "ISRC \"x\"", "// comment", "\"", "{ { { { {",
    // Keywords without their values.
    "TITLE", "PERFORMER", "REM", "FILE", "FILE \"disc.bin\"", "TRACK", "TRACK 02", "INDEX", "INDEX 01", "PREGAP",
    "POSTGAP", "ISRC", "CATALOG", "DATAFILE", "SILENCE", "ZERO", "LANGUAGE", "LANGUAGE 0", "#",
};

// A run of digits in `text` replaced by one of kNumbers.
void ReplaceNumber(QByteArray &text, Rng &rng)
{
    // A digit starts a run when it is first in the text or follows a non-digit; each run is thus
    // counted once.
    QList<qsizetype> digits;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) >= '0' && text.at(i) <= '9' && (i == 0 || text.at(i - 1) < '0' || text.at(i - 1) > '9'))
            digits.append(i);
    }
    if (digits.isEmpty())
        return;
    const qsizetype at = digits.at(static_cast<qsizetype>(Pick(rng, static_cast<quint64>(digits.size()))));
    qsizetype end = at;
    // The run continues over colons, so in "INDEX 01 00:02:00" the start at "00" takes in the
    // whole "00:02:00", while the start at "01" stops at the space.
    while (end < text.size() && ((text.at(end) >= '0' && text.at(end) <= '9') || text.at(end) == ':'))
        ++end;
    text.replace(at, end - at, kNumbers[Pick(rng, std::size(kNumbers))]);
}

// More than 100 TRACK lines: the block of one track repeated.
void ManyTracks(QByteArray &text, Rng &rng)
{
    // The block runs from the first TRACK to the next one, or to the end of the text when there is
    // only one; searching from track + 5 skips the keyword just found.
    const qsizetype track = text.indexOf("TRACK");
    if (track < 0)
        return;
    qsizetype end = text.indexOf("TRACK", track + 5);
    if (end < 0)
        end = text.size();
    const QByteArray block = text.mid(track, end - track);
    QByteArray many;
    // 100 to 104 copies inserted right after the block, so with the original the text has at least
    // 101 TRACK lines.
    const int copies = 100 + static_cast<int>(Pick(rng, 5));
    for (int i = 0; i < copies; ++i)
        many += block;
    text.insert(end, many);
}

QByteArray MutateText(QByteArray text, Rng &rng, QString *what)
{
    // Mostly one mutation, so that many cases still read as discs.
    const int steps = Chance(rng, 60) ? 1 : 2 + static_cast<int>(Pick(rng, 3));
    for (int s = 0; s < steps; ++s) {
        const int kind = static_cast<int>(Pick(rng, 10));
        *what += QStringLiteral("%1 ").arg(kind);
        // Split again on each step because the previous step may have changed the text.
        QList<QByteArray> lines = text.split('\n');
        const qsizetype line = static_cast<qsizetype>(Pick(rng, static_cast<quint64>(lines.size())));
        switch (kind) {
        case 0:
            if (!text.isEmpty())
                text[static_cast<qsizetype>(Pick(rng, static_cast<quint64>(text.size())))] ^= static_cast<char>(1 << Pick(rng, 8));
            break;
        case 1: {
            // Half the inserted bytes come from this set of sheet punctuation, digits and high-bit
            // bytes; sizeof - 1 leaves out the terminating NUL. The position may equal the size,
            // which appends.
            static const char kBytes[] = "\"\n\r :#{}/\\0123456789\t\xff\x80";
            text.insert(static_cast<qsizetype>(Pick(rng, static_cast<quint64>(text.size()) + 1)),
                        Chance(rng, 50) ? kBytes[Pick(rng, sizeof kBytes - 1)] : static_cast<char>(rng()));
            break;
        }
        case 2:
            // Removes 1 to 16 bytes; QByteArray::remove cuts at the end of the text when the count
            // runs past it and does nothing when the position is the size.
            text.remove(static_cast<qsizetype>(Pick(rng, static_cast<quint64>(text.size()) + 1)), 1 + static_cast<qsizetype>(Pick(rng, 16)));
            break;
        case 3:
            // The chosen line is inserted before itself 1 to 3 times.
            for (int i = 0, n = 1 + static_cast<int>(Pick(rng, 3)); i < n && !lines.isEmpty(); ++i)
                lines.insert(line, lines.at(line));
            text = Join(lines);
            break;
        case 4:
            if (!lines.isEmpty())
                lines.removeAt(line);
            text = Join(lines);
            break;
        case 5:
            // A swap needs two lines; the second index may equal the first, which leaves the text
            // as it was.
            if (lines.size() > 1)
                lines.swapItemsAt(line, static_cast<qsizetype>(Pick(rng, static_cast<quint64>(lines.size()))));
            text = Join(lines);
            break;
        case 6:
        // Kinds 6 and 7 both replace a number, giving number edits twice the weight of any other
        // kind.
        case 7:
            ReplaceNumber(text, rng);
            break;
        case 8:
            lines.insert(line, kLines[Pick(rng, std::size(kLines))]);
            text = Join(lines);
            break;
        default:
            // Kind 9: one time in five the tracks are multiplied, otherwise the text is cut at any
            // point; a cut at the full size leaves it whole.
            if (Chance(rng, 20))
                ManyTracks(text, rng);
            else
                text.truncate(static_cast<qsizetype>(Pick(rng, static_cast<quint64>(text.size()) + 1)));
            break;
        }
    }
    return text;
}

// The offsets where the chunks of a valid Nero image begin.
QList<qsizetype> ChunkOffsets(const QByteArray &nrg)
{
    // The footer is read first: when the last 12 bytes start with "NER5" the last 8 hold a 64-bit
    // offset of the first chunk, otherwise the last 4 hold a 32-bit one. Each chunk is a 4-byte id
    // and a 4-byte big-endian length followed by that many bytes; the walk stops after "END!" or
    // when a header would not fit.
    QList<qsizetype> offsets;
    if (nrg.size() < 12)
        return offsets;
    const bool wide = nrg.mid(nrg.size() - 12, 4) == "NER5";
    qsizetype pos = wide ? static_cast<qsizetype>(qFromBigEndian<quint64>(nrg.constData() + nrg.size() - 8))
                         : static_cast<qsizetype>(qFromBigEndian<quint32>(nrg.constData() + nrg.size() - 4));
    while (pos + 8 <= nrg.size()) {
        offsets.append(pos);
        if (nrg.mid(pos, 4) == "END!")
            break;
        pos += 8 + qFromBigEndian<quint32>(nrg.constData() + pos + 4);
    }
    return offsets;
}

QByteArray MutateBinary(QByteArray bytes, const QList<qsizetype> &chunks, Rng &rng, QString *what)
{
    // 60 per cent of cases get one mutation, the others 2 or 3; the loop stops early once a step
    // has emptied the bytes.
    const int steps = Chance(rng, 60) ? 1 : 2 + static_cast<int>(Pick(rng, 2));
    for (int s = 0; s < steps && !bytes.isEmpty(); ++s) {
        const int kind = static_cast<int>(Pick(rng, 9));
        *what += QStringLiteral("%1 ").arg(kind);
        // Most mutations aim at the chunks and the footer, where the structure is.
        const qsizetype first = chunks.isEmpty() || Chance(rng, 10) ? 0 : std::min(chunks.first(), bytes.size() - 1);
        const qsizetype at = first + static_cast<qsizetype>(Pick(rng, static_cast<quint64>(bytes.size() - first)));
        switch (kind) {
        case 0:
            bytes[at] = static_cast<char>(bytes.at(at) ^ (1 << Pick(rng, 8)));
            break;
        case 1:
        case 2: {
            // A field set to a value that has broken readers before.
            const quint64 size = static_cast<quint64>(bytes.size());
            // Among them are 32-bit sign and width limits, sizes just around the image's own size,
            // the first chunk's offset, 64-bit extremes and a random moderate value.
            const quint64 values[] = {0, 1, 8, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, size, size - 8, size - 12, size + 1,
                                      static_cast<quint64>(chunks.value(0)), quint64(1) << 63, ~quint64(0), rng() % 200000};
            const quint64 value = values[Pick(rng, std::size(values))];
            const bool wide = kind == 2;
            // The field is aligned down to a multiple of four and written only when it fits within
            // the bytes.
            const qsizetype field = at & ~qsizetype(3);
            if (field + (wide ? 8 : 4) <= bytes.size()) {
                if (wide)
                    qToBigEndian<quint64>(value, bytes.data() + field);
                else
                    qToBigEndian<quint32>(static_cast<quint32>(value), bytes.data() + field);
            }
            break;
        }
        case 3: {
            // The footer's offset moved.
            const qsizetype footer = bytes.size() >= 8 ? bytes.size() - 4 : 0;
            if (footer + 4 <= bytes.size())
                qToBigEndian<quint32>(static_cast<quint32>(qFromBigEndian<quint32>(bytes.constData() + footer) + Pick(rng, 64) - 32),
                                      bytes.data() + footer);
            break;
        }
        case 4:
            if (Chance(rng, 50))
                bytes.insert(at, static_cast<char>(rng()));
            else
                bytes.remove(at, 1 + static_cast<qsizetype>(Pick(rng, 12)));
            break;
        case 5:
            // A chunk given twice.
            if (chunks.size() > 1) {
                // Any chunk but the last, so that c + 1 is valid; the copy is inserted right after
                // the chunk. The offsets come from the unmutated image, so after an earlier step
                // they may no longer fall on chunk boundaries.
                const qsizetype c = static_cast<qsizetype>(Pick(rng, static_cast<quint64>(chunks.size() - 1)));
                const qsizetype from = chunks.at(c);
                const qsizetype to = chunks.at(c + 1);
                if (to <= bytes.size())
                    bytes.insert(to, bytes.mid(from, to - from));
            }
            break;
        case 6:
        case 7: {
            // A chunk's size near what is left of the image, or a footer
            // offset near a chunk: the fields whose checks are off by a few.
            if (chunks.isEmpty())
                break;
            const qsizetype c = chunks.at(static_cast<qsizetype>(Pick(rng, static_cast<quint64>(chunks.size()))));
            // delta is in -24 to +24.
            const qint64 delta = static_cast<qint64>(Pick(rng, 49)) - 24;
            if (kind == 6 && c + 8 <= bytes.size()) {
                // left counts the bytes after this chunk's header, so the new length ends the
                // chunk within 24 bytes of the image's end, never below 0; a chunk at 100 in 300
                // bytes with delta -3 gets length 189.
                const qint64 left = bytes.size() - c - 8;
                qToBigEndian<quint32>(static_cast<quint32>(std::max<qint64>(0, left + delta)), bytes.data() + c + 4);
            } else if (kind == 7 && bytes.size() >= 12) {
                if (bytes.mid(bytes.size() - 12, 4) == "NER5")
                    qToBigEndian<quint64>(static_cast<quint64>(c + delta / 8), bytes.data() + bytes.size() - 8);
                else
                    qToBigEndian<quint32>(static_cast<quint32>(c + delta / 8), bytes.data() + bytes.size() - 4);
            }
            break;
        }
        default:
            // Cuts the image at or after the first chunk, most often through the chunks or the
            // footer.
            bytes.truncate(at);
            break;
        }
    }
    return bytes;
}

void WriteFile(const QString &path, const QByteArray &bytes)
{
    // Exit code 2, as for the other setup failures in main, keeps a write error apart from a
    // failing case (1) or a hang (3).
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(2);
    }
}

// What the reader built must describe a disc the drive can read safely.
QString CheckModel(const TDiscModel &disc)
{
    // A model passes when it has 1 to kDiscMaxTracks tracks, a leadout within kDiscMaxSectors, and
    // runs that follow each other from sector 0 up to exactly the leadout.
    if (disc.tracks.isEmpty() || disc.tracks.size() > kDiscMaxTracks)
        return QStringLiteral("%1 tracks").arg(disc.tracks.size());
    if (disc.leadout < 0 || disc.leadout > kDiscMaxSectors)
        return QStringLiteral("leadout %1").arg(disc.leadout);
    qint64 next = 0;
    for (const TSectorRun &run : disc.runs) {
        if (run.first != next || run.count <= 0)
            return QStringLiteral("run at %1 after %2").arg(run.first).arg(next);
        next += run.count;
        if (run.file >= disc.files.size() || run.offset < 0)
            return QStringLiteral("run of file %1 at offset %2").arg(run.file).arg(run.offset);
        // A run backed by a file must hold more than count - 1 sectors of bytes and at most count;
        // 10 sectors of 2352 bytes need 21169 to 23520. A run with a negative file index is not
        // checked here.
        if (run.file >= 0 && (run.bytes <= qint64(run.count - 1) * run.sectorBytes || run.bytes > qint64(run.count) * run.sectorBytes))
            return QStringLiteral("run of %1 sectors with %2 bytes").arg(run.count).arg(run.bytes);
    }
    if (next != disc.leadout)
        return QStringLiteral("runs end at %1, leadout %2").arg(next).arg(disc.leadout);
    // Index 01 must rise strictly from track to track, index 00 must not pass it, and each length
    // must reach exactly to the next track's index 01, or to the leadout for the last track.
    int32_t previous = -1;
    for (qsizetype i = 0; i < disc.tracks.size(); ++i) {
        const TDiscTrack &t = disc.tracks.at(i);
        const int32_t following = i + 1 < disc.tracks.size() ? disc.tracks.at(i + 1).index01 : disc.leadout;
        if (t.index00 < 0 || t.index00 > t.index01 || t.index01 <= previous || t.index01 > disc.leadout
            || t.length != following - t.index01)
            return QStringLiteral("track %1 at %2/%3 length %4").arg(t.number).arg(t.index00).arg(t.index01).arg(t.length);
        previous = t.index01;
    }
    return {};
}

QString ReadSectors(const TImageDrive &drive, Rng &rng)
{
    // The drive's end may not lie past the leadout of the model it was opened from.
    const int end = drive.end();
    if (end < 0 || end > drive.disc().leadout)
        return QStringLiteral("end %1").arg(end);
    std::vector<char> buffer(40 * kDiscSectorBytes);
    // The first 40 sectors at most are read in random counts of 1 to 13, which the 40-sector
    // buffer always holds; inside the disc every read must return 1 to want sectors.
    for (int lsn = 0; lsn < std::min(end, 40);) {
        const int want = 1 + static_cast<int>(Pick(rng, 13));
        const int got = drive.read(lsn, want, buffer.data());
        if (got < 0 || got > want || (got == 0 && lsn < end))
            return QStringLiteral("read %1 of %2 at %3").arg(got).arg(want).arg(lsn);
        lsn += std::max(got, 1);
    }
    // The last sector must read, and reads at the end and at -1 must return nothing.
    if (end > 0 && drive.read(end - 1, 1, buffer.data()) != 1)
        return QStringLiteral("last sector unreadable");
    if (drive.read(end, 1, buffer.data()) != 0 || drive.read(-1, 1, buffer.data()) != 0)
        return QStringLiteral("read outside the disc");
    for (int i = 0; i < drive.disc().tracks.size(); ++i) {
        if (drive.trackStart(i) > end)
            return QStringLiteral("track %1 starts past the end").arg(i + 1);
    }
    return {};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // KESTRIX_FUZZ_CASE runs only case numbers below the case count, so replaying a case past 3000
    // needs KESTRIX_FUZZ_CASES raised as well.
    const quint64 seed = qEnvironmentVariableIsSet("KESTRIX_FUZZ_SEED") ? qEnvironmentVariable("KESTRIX_FUZZ_SEED").toULongLong() : kDefaultSeed;
    const int cases = qEnvironmentVariableIsSet("KESTRIX_FUZZ_CASES") ? qEnvironmentVariableIntValue("KESTRIX_FUZZ_CASES") : kDefaultCases;
    const int only = qEnvironmentVariableIsSet("KESTRIX_FUZZ_CASE") ? qEnvironmentVariableIntValue("KESTRIX_FUZZ_CASE") : -1;
#if defined(__SANITIZE_ADDRESS__)
    const char *build = "with AddressSanitizer and UndefinedBehaviorSanitizer";
    // The sanitizers report and exit without raising a signal, so the case is printed from their
    // death callback instead.
    __sanitizer_set_death_callback(PrintCase);
#else
    const char *build = "without sanitizers";
#endif
    std::printf("disc image fuzz: seed %llu, %d cases, built %s\n", static_cast<unsigned long long>(seed), cases, build);
    std::fflush(stdout);
    // On a crash the handlers print the current case before the process dies.
    for (const int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        std::signal(s, OnSignal);

    QTemporaryDir dir;
    if (!dir.isValid())
        return 2;
    const QList<DiscTrack> tracks{{40}, {30, false, 6}, {12, true}, {20, false, 3}};
    // The first list without its third entry, for the forms marked audioOnly.
    const QList<DiscTrack> audioTracks{{40}, {30, false, 6}, {20, false, 3}};
    struct Form {
        const char *name;
        DiscForm form;
        bool audioOnly;
        int hidden;
    };
    const Form forms[] = {{"cue", DiscForm::Cue, false, 10},          {"cue-other", DiscForm::CueOtherBin, false, 0},
                          {"cue-files", DiscForm::CueFilePerTrack, false, 10}, {"cue-wave", DiscForm::CueWave, true, 10},
                          {"cue-motorola", DiscForm::CueMotorola, false, 0}, {"cue-pregap", DiscForm::CuePregap, false, 10},
                          {"toc", DiscForm::Toc, false, 10},        {"nrg", DiscForm::Nrg, false, 10},
                          {"nrg-old", DiscForm::NrgOld, false, 0},  {"nrg-tao", DiscForm::NrgTrackAtOnce, false, 0}};
    // Set before the valid images are read, so that a crash there is not reported as a case.
    std::snprintf(g_case, sizeof g_case, "\nFAILED while reading the valid images (seed %llu)\n",
                  static_cast<unsigned long long>(seed));
    std::vector<Seed> seeds;
    for (const Form &f : forms) {
        // Each form gets its own folder, so each form's fuzz file sits beside that form's own
        // files and does not overwrite another form's.
        const QString folder = dir.filePath(QLatin1String(f.name));
        QDir().mkpath(folder);
        const DiscImage image = DiscImage::write(folder, QStringLiteral("disc"), f.audioOnly ? audioTracks : tracks, f.hidden, f.form);
        QFile sheet(image.sheet);
        if (!sheet.open(QIODevice::ReadOnly))
            return 2;
        Seed s{f.name, f.form, image.sheet, sheet.readAll(), {}, {}};
        if (f.form == DiscForm::CueWave) {
            s.wave = image.files.first();
            QFile wave(s.wave);
            if (!wave.open(QIODevice::ReadOnly))
                return 2;
            s.waveBytes = wave.readAll();
        }
        // Each valid image must read before its mutations mean anything.
        QString error;
        // A mutation means nothing unless its unmutated image reads.
        if (!TImageDrive::Open(image.sheet, &error)) {
            std::fprintf(stderr, "the valid %s image does not read: %s\n", f.name, qPrintable(error));
            return 1;
        }
        seeds.push_back(s);
    }

    // Shared with the watchdog thread; current is -1 outside a read, so mutating and writing files
    // do not count against the deadline.
    std::atomic<int> current{-1};
    std::atomic<qint64> started{0};
    std::atomic<bool> finished{false};
    QElapsedTimer clock;
    clock.start();
    // The watchdog: a case that runs past its deadline is a hang.
    std::thread watchdog([&] {
        while (!finished) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            // Checked every 100 ms; _Exit ends the process at once, since the main thread is stuck
            // and could not be unwound.
            if (current >= 0 && clock.elapsed() - started > kDeadlineMs) {
                std::fprintf(stderr, "HANG: case ran past %d ms\n", kDeadlineMs);
                PrintCase();
                std::_Exit(3);
            }
        }
    });

    int failures = 0;
    int accepted = 0;
    int refused = 0;
    std::vector<int> acceptedBySeed(seeds.size());
    for (int n = 0; n < cases; ++n) {
        if (only >= 0 && n != only)
            continue;
        Rng rng(seed * 1000003u + static_cast<quint64>(n));
        // Cases cycle through the ten forms: case 17 uses forms[7], nrg.
        const Seed &s = seeds.at(static_cast<size_t>(n) % seeds.size());
        // Images ending in .nrg get the binary mutations, the others the text ones.
        const bool nrg = s.sheet.endsWith(QLatin1String(".nrg"));
        QString what;
        const QByteArray input = nrg ? MutateBinary(s.bytes, ChunkOffsets(s.bytes), rng, &what) : MutateText(s.bytes, rng, &what);
        // In 30 per cent of that form's cases, 1 to 3 edits land in the WAVE file's first 64
        // bytes: a random byte, or a 32-bit field, aligned to four, set to 0xFFFFFFFF or a random
        // value.
        const bool mutateWave = !s.wave.isEmpty() && Chance(rng, 30);
        if (mutateWave) {
            QByteArray wave = s.waveBytes;
            for (int i = 0, k = 1 + static_cast<int>(Pick(rng, 3)); i < k; ++i) {
                const qsizetype at = static_cast<qsizetype>(Pick(rng, 64));
                if (Chance(rng, 50))
                    wave[at] = static_cast<char>(rng());
                else
                    qToLittleEndian<quint32>(Chance(rng, 50) ? 0xFFFFFFFFu : static_cast<quint32>(rng()), wave.data() + (at & ~3));
            }
            WriteFile(s.wave, wave);
        }
        // The mutated sheet goes beside the valid one as fuzz.<suffix>, leaving the valid sheet
        // untouched.
        const QString path = QFileInfo(s.sheet).dir().filePath(QStringLiteral("fuzz.") + QFileInfo(s.sheet).suffix());
        WriteFile(path, input);
        std::snprintf(g_case, sizeof g_case, "\nFAILED: seed %llu case %d (%s, mutations %s%s)\n",
                      static_cast<unsigned long long>(seed), n, s.name, qPrintable(what), mutateWave ? ", wave header" : "");
        // started is stored before current, so the watchdog never pairs the new case number with
        // the previous start time.
        started = clock.elapsed();
        current = n;

        TDiscReadOptions options;
        // Half the cases are read with openedByUser set, so both settings see the mutated inputs.
        options.openedByUser = Chance(rng, 50);
        TDiscModel disc;
        QString error;
        QString problem;
        // An accepted image must pass CheckModel and then read through a drive opened from the
        // model; a drive that refuses to open adds no problem. A refused image must be named in
        // the error message.
        if (ReadDiscImage(path, &disc, &error, options)) {
            ++accepted;
            ++acceptedBySeed[static_cast<size_t>(n) % seeds.size()];
            problem = CheckModel(disc);
            if (problem.isEmpty()) {
                const auto drive = TImageDrive::Open(disc, &error);
                problem = drive ? ReadSectors(*drive, rng) : QString();
            }
        } else {
            ++refused;
            if (!error.contains(path))
                problem = QStringLiteral("the message does not name the image: ") + error;
        }
        current = -1;
        if (!problem.isEmpty()) {
            ++failures;
            PrintCase();
            std::fprintf(stderr, "  %s\n", qPrintable(problem));
            // The failing input is saved in the working directory as fuzz-failure-<case>.<suffix>.
            WriteFile(QStringLiteral("fuzz-failure-%1.%2").arg(n).arg(QFileInfo(s.sheet).suffix()), input);
        }
        // The valid WAVE file is restored, so the next case of this form starts from it.
        if (mutateWave)
            WriteFile(s.wave, s.waveBytes);
    }
    finished = true;
    // The watchdog sees finished within 100 ms, and joining it lets the thread end before main
    // returns.
    watchdog.join();
    std::printf("%d cases in %lld ms: %d read as discs, %d refused, %d failed\nread as discs by form:",
                accepted + refused, static_cast<long long>(clock.elapsed()), accepted, refused, failures);
    for (size_t i = 0; i < seeds.size(); ++i)
        std::printf(" %s %d", seeds.at(i).name, acceptedBySeed.at(i));
    std::printf("\n");
    return failures == 0 ? 0 : 1;
}

#include "batch/audiofilecheck.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <cmath>
#include <cstring>
#include <sys/stat.h>

namespace {

quint16 le16(const char *p) { return qFromLittleEndian<quint16>(p); }
quint32 le32(const char *p) { return qFromLittleEndian<quint32>(p); }
quint16 be16(const char *p) { return qFromBigEndian<quint16>(p); }
quint32 be32(const char *p) { return qFromBigEndian<quint32>(p); }

enum class Order { Little, Big };

quint32 chunkSize(const char *header, Order order) { return order == Order::Little ? le32(header + 4) : be32(header + 4); }

QString describeChannels(int channels)
{
    return QStringLiteral("it has %1 channels; only mono and stereo can be encoded").arg(channels);
}

// Whether the bytes from `pos` to the end of the file are whole chunks, each
// with a printable four-character name and a size that fits; fewer than 8
// bytes left over (too few for a chunk header) count as the end. Sound data
// that runs on past a header's size is no such chain.
bool chunksFillFile(QFile &file, qint64 pos, qint64 size, Order order)
{
    while (size - pos >= 8) {
        char header[8];
        if (!file.seek(pos) || file.read(header, 8) != 8)
            return false;
        for (int i = 0; i < 4; ++i)
            if (header[i] < 0x20 || header[i] > 0x7e)
                return false;
        const qint64 len = chunkSize(header, order);
        if (pos + 8 + len > size)
            return false;
        pos += 8 + len + (len & 1);
    }
    return true;
}

// The error for a header whose sound length is not what the file holds.
QString lengthMismatch(qint64 declaredBytes, qint64 heldBytes, int frameBytes, int sampleRate)
{
    return QStringLiteral("its header gives %1 of sound, but the file holds %2")
        .arg(FormatSoundLength(declaredBytes / frameBytes, sampleRate),
             FormatSoundLength(heldBytes / frameBytes, sampleRate));
}

// Checks the format fields every PCM input must have; empty when they are fine.
QString formatProblem(const AudioInputInfo &info)
{
    if (info.channels < 1 || info.channels > 2)
        return describeChannels(info.channels);
    if (info.sampleRate <= 0 || info.bitsPerSample < 8 || info.bitsPerSample > 32)
        return QStringLiteral("its format is damaged (%1 Hz, %2 bits)").arg(info.sampleRate).arg(info.bitsPerSample);
    return {};
}

int frameBytesOf(const AudioInputInfo &info) { return info.channels * ((info.bitsPerSample + 7) / 8); }

// The WAV's format and the length of its sound. `strictRiff` also holds the
// RIFF size to the file's size, as a file the decoder finished must have it.
AudioInputInfo inspectWav(QFile &file, bool strictRiff)
{
    AudioInputInfo info;
    const qint64 size = file.size();
    char head[12];
    if (file.read(head, 12) != 12 || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0) {
        info.error = QStringLiteral("it is not a WAV file (no RIFF/WAVE header)");
        return info;
    }
    if (strictRiff && qint64(le32(head + 4)) + 8 != size) {
        info.error = QStringLiteral("its RIFF size %1 does not match its %2 bytes").arg(le32(head + 4)).arg(size);
        return info;
    }
    bool haveFormat = false;
    qint64 pos = 12;
    while (pos + 8 <= size) {
        char chunk[8];
        if (!file.seek(pos) || file.read(chunk, 8) != 8)
            break;
        const quint32 len = le32(chunk + 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            char fmt[40] = {};
            const qint64 want = std::min<qint64>(len, 40);
            if (len < 16 || file.read(fmt, want) != want) {
                info.error = QStringLiteral("its format chunk is damaged");
                return info;
            }
            quint16 tag = le16(fmt);
            if (tag == 0xFFFE && len >= 40)
                tag = le16(fmt + 24); // the sub-format of an extensible header
            info.channels = le16(fmt + 2);
            info.sampleRate = int(le32(fmt + 4));
            info.bitsPerSample = le16(fmt + 14);
            if (tag != 1) {
                info.error = QStringLiteral("it is not PCM (format tag %1)").arg(tag);
                return info;
            }
            if ((info.error = formatProblem(info)).size())
                return info;
            haveFormat = true;
            info.soundChunks = {{pos, std::min<qint64>(8 + qint64(len) + (len & 1), size - pos)}};
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat) {
                info.error = QStringLiteral("its sound data comes before its format");
                return info;
            }
            const int frameBytes = frameBytesOf(info);
            const qint64 start = pos + 8;
            const qint64 held = size - start;
            // The sound must end where the header says: a header that says
            // less than follows (a size that wrapped past 4 GiB) would have
            // only part of it converted, one that says more is a file cut short.
            if (len > held || !chunksFillFile(file, start + len + (len & 1), size, Order::Little)) {
                info.error = lengthMismatch(len, held, frameBytes, info.sampleRate);
                return info;
            }
            info.frames = len / frameBytes;
            if (info.frames <= 0)
                info.error = QStringLiteral("it holds no sound data");
            info.soundChunks.append({pos, std::min<qint64>(8 + qint64(len) + (len & 1), size - pos)});
            info.otherBytes = size - 12;
            for (const auto &kept : std::as_const(info.soundChunks))
                info.otherBytes -= kept.bytes;
            return info;
        }
        pos += 8 + qint64(len) + (len & 1);
    }
    info.error = haveFormat ? QStringLiteral("it has no data chunk") : QStringLiteral("it has no format chunk");
    return info;
}

// The 80-bit extended float of an AIFF sample rate.
double extended80(const char *p)
{
    const int exponent = ((quint8(p[0]) & 0x7F) << 8) | quint8(p[1]);
    const quint64 mantissa = qFromBigEndian<quint64>(p + 2);
    if (exponent == 0 && mantissa == 0)
        return 0;
    return std::ldexp(double(mantissa), exponent - 16383 - 63);
}

AudioInputInfo inspectAiff(QFile &file)
{
    AudioInputInfo info;
    const qint64 size = file.size();
    char head[12];
    if (file.read(head, 12) != 12 || std::memcmp(head, "FORM", 4) != 0
        || (std::memcmp(head + 8, "AIFF", 4) != 0 && std::memcmp(head + 8, "AIFC", 4) != 0)) {
        info.error = QStringLiteral("it is not an AIFF file (no FORM/AIFF header)");
        return info;
    }
    const bool aifc = std::memcmp(head + 8, "AIFC", 4) == 0;
    bool haveComm = false;
    qint64 soundStart = -1; // where the SSND chunk's samples begin
    qint64 soundBytes = 0;  // as the SSND chunk's size gives them
    qint64 soundEnd = 0;    // where the chunk after SSND begins
    qint64 pos = 12;
    while (pos + 8 <= size) {
        char chunk[8];
        if (!file.seek(pos) || file.read(chunk, 8) != 8)
            break;
        const quint32 len = be32(chunk + 4);
        if (std::memcmp(chunk, "COMM", 4) == 0) {
            char comm[22] = {};
            if (len < 18 || file.read(comm, std::min<qint64>(len, 22)) < 18) {
                info.error = QStringLiteral("its format chunk is damaged");
                return info;
            }
            info.channels = be16(comm);
            info.frames = be32(comm + 2);
            info.bitsPerSample = be16(comm + 6);
            info.sampleRate = int(extended80(comm + 8));
            if (aifc && len >= 22 && std::memcmp(comm + 18, "NONE", 4) != 0 && std::memcmp(comm + 18, "sowt", 4) != 0) {
                info.error = QStringLiteral("it is compressed (%1), not PCM").arg(QString::fromLatin1(comm + 18, 4));
                return info;
            }
            haveComm = true;
            info.soundChunks.append({pos, std::min<qint64>(8 + qint64(len) + (len & 1), size - pos)});
        } else if (std::memcmp(chunk, "FVER", 4) == 0) {
            info.soundChunks.append({pos, std::min<qint64>(8 + qint64(len) + (len & 1), size - pos)});
        } else if (std::memcmp(chunk, "SSND", 4) == 0 && soundStart < 0) {
            char offset[4] = {};
            if (len < 8 || file.read(offset, 4) != 4) {
                info.error = QStringLiteral("it holds no sound data");
                return info;
            }
            soundStart = pos + 16 + be32(offset);
            soundBytes = qint64(len) - 8 - be32(offset);
            soundEnd = pos + 8 + len + (len & 1);
            info.soundChunks.append({pos, std::min<qint64>(soundEnd, size) - pos});
        }
        pos += 8 + qint64(len) + (len & 1);
    }
    if (!haveComm) {
        info.error = QStringLiteral("it has no format chunk");
        return info;
    }
    if ((info.error = formatProblem(info)).size())
        return info;
    if (soundStart < 0 || soundBytes <= 0 || info.frames <= 0) {
        info.error = QStringLiteral("it holds no sound data");
        return info;
    }
    const int frameBytes = frameBytesOf(info);
    const qint64 held = std::max<qint64>(size - soundStart, 0);
    const qint64 declared = info.frames * frameBytes;
    // The format chunk's frame count, the sound chunk's size and the file
    // must all give the same length.
    if (soundBytes > held || declared != soundBytes / frameBytes * frameBytes
        || !chunksFillFile(file, soundEnd, size, Order::Big))
        info.error = lengthMismatch(declared, held, frameBytes, info.sampleRate);
    info.otherBytes = size - 12;
    for (const auto &kept : std::as_const(info.soundChunks))
        info.otherBytes -= kept.bytes;
    return info;
}

} // namespace

AudioInputInfo CheckInputFile(const QString &path)
{
    AudioInputInfo info;
    const QFileInfo fi(path);
    if (!fi.exists()) {
        info.error = QStringLiteral("the file does not exist");
        return info;
    }
    if (!fi.isFile()) {
        info.error = QStringLiteral("it is not a file");
        return info;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        info.error = QStringLiteral("it cannot be read: %1").arg(file.errorString());
        return info;
    }
    if (file.size() == 0) {
        info.error = QStringLiteral("the file is empty");
        return info;
    }
    const QString ext = fi.suffix().toLower();
    if (ext == QLatin1String("wav"))
        return inspectWav(file, false);
    if (ext == QLatin1String("aif") || ext == QLatin1String("aiff"))
        return inspectAiff(file);
    return info;
}

// Measured with the encoder: 4 KiB of metadata before the sound still
// converts, 16 KiB no longer does.
constexpr qint64 kMetadataTheEncoderReads = 4096;

bool NeedsPlainCopy(const AudioInputInfo &info)
{
    return info.ok() && !info.soundChunks.isEmpty() && info.otherBytes > kMetadataTheEncoderReads;
}

QString WritePlainCopy(const QString &source, const AudioInputInfo &info, const QString &target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return QStringLiteral("it cannot be read: %1").arg(in.errorString());
    char head[12];
    if (in.read(head, 12) != 12)
        return QStringLiteral("it cannot be read: %1").arg(in.errorString());
    const bool riff = std::memcmp(head, "RIFF", 4) == 0;
    qint64 body = 4;
    for (const auto &kept : info.soundChunks)
        body += kept.bytes;
    if (body > 0xFFFFFFFFLL)
        return QStringLiteral("its sound is too long for a plain copy");
    const quint32 size32 = quint32(body);
    if (riff)
        qToLittleEndian(size32, head + 4);
    else
        qToBigEndian(size32, head + 4);
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(head, 12) != 12)
        return QStringLiteral("a plain copy of it cannot be written: %1").arg(out.errorString());
    QByteArray piece(1 << 20, Qt::Uninitialized);
    for (const auto &kept : info.soundChunks) {
        if (!in.seek(kept.pos))
            return QStringLiteral("it cannot be read: %1").arg(in.errorString());
        for (qint64 left = kept.bytes; left > 0;) {
            const qint64 got = in.read(piece.data(), std::min<qint64>(left, piece.size()));
            if (got <= 0)
                return QStringLiteral("it cannot be read: %1").arg(in.errorString());
            if (out.write(piece.constData(), got) != got)
                return QStringLiteral("a plain copy of it cannot be written: %1").arg(out.errorString());
            left -= got;
        }
    }
    if (!out.flush())
        return QStringLiteral("a plain copy of it cannot be written: %1").arg(out.errorString());
    return {};
}

AudioInputInfo CheckWavOutput(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        AudioInputInfo info;
        info.error = QStringLiteral("the output cannot be read");
        return info;
    }
    AudioInputInfo info = inspectWav(file, true);
    if (!info.ok())
        info.error = QStringLiteral("the output is no complete WAV file: ") + info.error;
    return info;
}

bool FramesMatchSource(const AudioInputInfo &output, qint64 sourceFrames, int sourceRate)
{
    if (output.sampleRate <= 0 || sourceRate <= 0 || output.frames <= 0 || sourceFrames <= 0)
        return false;
    // A resampled length is a fraction of a sample, which the encoder rounds
    // either way; at the source's own rate it must match to the sample.
    const bool resampled = output.sampleRate != sourceRate;
    const double expected = double(sourceFrames) * output.sampleRate / sourceRate;
    const double rounding = resampled ? 1.0 : 0.0;
    double extra = double(output.frames) - expected;
    if (output.lengthExact)
        return resampled ? std::abs(extra) < rounding : output.frames == sourceFrames;
    // An MP3 without a tag does not say how many of its samples are the
    // encoder's delay and padding. The encoder puts this many samples before
    // the sound and pads the end to a whole frame; the decoder gives all of
    // it out less its own delay. So the sound is whole when the decoded
    // samples exceed the source's by that delay plus less than one frame.
    constexpr int kUntaggedEncoderDelay = 576;
    extra -= kUntaggedEncoderDelay;
    return (resampled ? extra > -rounding : extra >= 0) && extra < std::max(output.samplesPerFrame, 1) + rounding;
}

QString FormatSoundLength(qint64 frames, int sampleRate)
{
    const qint64 ms = sampleRate > 0 ? frames * 1000 / sampleRate : 0;
    return QStringLiteral("%1:%2.%3")
        .arg(ms / 60000)
        .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

FileIdentity IdentifyFile(const QString &path)
{
    FileIdentity id;
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return id;
    id.exists = true;
    id.device = quint64(st.st_dev);
    id.inode = quint64(st.st_ino);
    id.size = qint64(st.st_size);
    id.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    id.changedNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return id;
}

QString CompareWithSource(const AudioInputInfo &output, qint64 sourceFrames, int sourceRate)
{
    if (FramesMatchSource(output, sourceFrames, sourceRate))
        return {};
    return QStringLiteral("the output holds %1 (%2 samples at %3 Hz) where the source holds %4 (%5 samples at %6 Hz)")
        .arg(FormatSoundLength(output.frames, output.sampleRate))
        .arg(output.frames)
        .arg(output.sampleRate)
        .arg(FormatSoundLength(sourceFrames, sourceRate))
        .arg(sourceFrames)
        .arg(sourceRate);
}

QByteArray WavHeader(int channels, int sampleRate, quint32 dataBytes)
{
    QByteArray h(44, '\0');
    char *p = h.data();
    std::memcpy(p, "RIFF", 4);
    qToLittleEndian<quint32>(dataBytes + 36, p + 4);
    std::memcpy(p + 8, "WAVEfmt ", 8);
    qToLittleEndian<quint32>(16, p + 16);
    qToLittleEndian<quint16>(1, p + 20);
    qToLittleEndian<quint16>(static_cast<quint16>(channels), p + 22);
    qToLittleEndian<quint32>(static_cast<quint32>(sampleRate), p + 24);
    qToLittleEndian<quint32>(static_cast<quint32>(channels * sampleRate * 2), p + 28);
    qToLittleEndian<quint16>(static_cast<quint16>(channels * 2), p + 32);
    qToLittleEndian<quint16>(16, p + 34);
    std::memcpy(p + 36, "data", 4);
    qToLittleEndian<quint32>(dataBytes, p + 40);
    return h;
}

#include "batch/audiofilecheck.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <cmath>
#include <cstring>

namespace {

quint16 le16(const char *p) { return qFromLittleEndian<quint16>(p); }
quint32 le32(const char *p) { return qFromLittleEndian<quint32>(p); }
quint16 be16(const char *p) { return qFromBigEndian<quint16>(p); }
quint32 be32(const char *p) { return qFromBigEndian<quint32>(p); }

QString describeChannels(int channels)
{
    return QStringLiteral("it has %1 channels; only mono and stereo can be encoded").arg(channels);
}

AudioInputInfo inspectWav(QFile &file)
{
    AudioInputInfo info;
    const qint64 size = file.size();
    char head[12];
    if (file.read(head, 12) != 12 || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0) {
        info.error = QStringLiteral("it is not a WAV file (no RIFF/WAVE header)");
        return info;
    }
    bool haveFormat = false;
    qint64 pos = 12;
    while (pos + 8 <= size) {
        char chunk[8];
        file.seek(pos);
        if (file.read(chunk, 8) != 8)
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
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat) {
                info.error = QStringLiteral("its sound data comes before its format");
                return info;
            }
            const qint64 available = std::min<qint64>(len, size - pos - 8);
            const int frameBytes = info.channels * ((info.bitsPerSample + 7) / 8);
            info.frames = frameBytes > 0 ? available / frameBytes : 0;
            break;
        }
        pos += 8 + len + (len & 1);
    }
    if (!haveFormat)
        info.error = QStringLiteral("it has no format chunk");
    else if (info.channels < 1 || info.channels > 2)
        info.error = describeChannels(info.channels);
    else if (info.sampleRate <= 0 || info.bitsPerSample < 8 || info.bitsPerSample > 32)
        info.error = QStringLiteral("its format is damaged (%1 Hz, %2 bits)").arg(info.sampleRate).arg(info.bitsPerSample);
    else if (info.frames <= 0)
        info.error = QStringLiteral("it holds no sound data");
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
    bool haveComm = false, haveSound = false;
    qint64 pos = 12;
    while (pos + 8 <= size) {
        char chunk[8];
        file.seek(pos);
        if (file.read(chunk, 8) != 8)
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
        } else if (std::memcmp(chunk, "SSND", 4) == 0) {
            haveSound = len > 8 && pos + 16 < size;
        }
        pos += 8 + len + (len & 1);
    }
    if (!haveComm)
        info.error = QStringLiteral("it has no format chunk");
    else if (info.channels < 1 || info.channels > 2)
        info.error = describeChannels(info.channels);
    else if (info.sampleRate <= 0 || info.bitsPerSample < 8 || info.bitsPerSample > 32)
        info.error = QStringLiteral("its format is damaged (%1 Hz, %2 bits)").arg(info.sampleRate).arg(info.bitsPerSample);
    else if (!haveSound || info.frames <= 0)
        info.error = QStringLiteral("it holds no sound data");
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
        return inspectWav(file);
    if (ext == QLatin1String("aif") || ext == QLatin1String("aiff"))
        return inspectAiff(file);
    return info;
}

QString CheckWavOutput(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("the output cannot be read");
    const qint64 size = file.size();
    char head[12];
    if (file.read(head, 12) != 12 || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0)
        return QStringLiteral("the output is no WAV file");
    if (qint64(le32(head + 4)) + 8 != size)
        return QStringLiteral("the output's RIFF size %1 does not match its %2 bytes").arg(le32(head + 4)).arg(size);
    qint64 pos = 12;
    while (pos + 8 <= size) {
        char chunk[8];
        file.seek(pos);
        if (file.read(chunk, 8) != 8)
            break;
        const quint32 len = le32(chunk + 4);
        if (std::memcmp(chunk, "data", 4) == 0) {
            const qint64 end = pos + 8 + len;
            if (end != size && end + 1 != size)
                return QStringLiteral("the output's data size %1 does not match its %2 bytes").arg(len).arg(size);
            if (len == 0)
                return QStringLiteral("the output holds no sound data");
            return {};
        }
        pos += 8 + len + (len & 1);
    }
    return QStringLiteral("the output has no data chunk");
}

bool FramesMatchSource(qint64 decodedFrames, int decodedRate, qint64 sourceFrames, int sourceRate)
{
    if (decodedRate <= 0 || sourceRate <= 0 || decodedFrames <= 0)
        return false;
    const double expected = double(sourceFrames) * decodedRate / sourceRate;
    // The encoder delays the sound by up to 576 + 529 samples and pads the
    // last frame to 1152; a decoder that reads the LAME tag removes both, one
    // that does not keeps them. One more frame covers resampling's rounding.
    const double slack = 576 + 529 + 2 * 1152;
    return std::abs(double(decodedFrames) - expected) <= slack;
}

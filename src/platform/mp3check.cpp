#include "platform/mp3check.h"

#include "platform/delayedlibs.h"
#include "settings/errors.h"

#include <QFile>
#include <memory>

namespace {

struct HandleDeleter {
    void operator()(mpg123_handle *h) const
    {
        const Mpg123Library &lib = Mpg123();
        lib.mpg123_close(h);
        lib.mpg123_delete(h);
    }
};
using Handle = std::unique_ptr<mpg123_handle, HandleDeleter>;

QString describeFormat(const mpg123_frameinfo2 &f)
{
    return QStringLiteral("%1 Hz %2").arg(f.rate).arg(f.mode == MPG123_M_MONO ? QStringLiteral("mono")
                                                                                 : QStringLiteral("stereo"));
}

bool sameFormat(const mpg123_frameinfo2 &a, const mpg123_frameinfo2 &b)
{
    return a.rate == b.rate && (a.mode == MPG123_M_MONO) == (b.mode == MPG123_M_MONO) && a.version == b.version
           && a.layer == b.layer;
}

// What a decoder gives out beyond the sound when no tag says where the sound
// starts: its synthesis filters' delay, which it drops from the start (as
// the encoder's own decoder does), 528 + 1 samples for layer III and 240 + 1
// for layers I and II.
int decoderDelay(int layer) { return layer == 3 ? 528 + 1 : 240 + 1; }

// A WAV or AIFF file given an .mp3 name: MP3 frames are found in its sound
// only by chance.
bool isWaveOrAiff(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(4);
    return head == "RIFF" || head == "FORM";
}

} // namespace

AudioInputInfo ScanMp3File(const QString &path)
{
    AudioInputInfo info;
    const Mpg123Library *library = nullptr;
    try {
        library = &Mpg123();
    } catch (const KError &error) {
        info.error = QStringLiteral("the MP3 reader cannot start: %1").arg(error.message());
        return info;
    }
    if (isWaveOrAiff(path)) {
        // The encoder decodes it all the same, as whatever it makes of it.
        info.unmeasured = QStringLiteral("it is a WAV or AIFF file with an .mp3 name, so its length could not be measured");
        return info;
    }
    const Mpg123Library &lib = *library;
    int err = MPG123_OK;
    Handle h(lib.mpg123_new(nullptr, &err));
    if (!h) {
        info.error = QStringLiteral("the MP3 reader cannot start: %1")
                         .arg(QString::fromUtf8(lib.mpg123_plain_strerror(err)));
        return info;
    }
    lib.mpg123_param(h.get(), MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    // Random bytes must not pass as sound: refuse to resync far into a file.
    lib.mpg123_param(h.get(), MPG123_RESYNC_LIMIT, 2048, 0);
    // Every frame is counted: with gapless reading the reader leaves out
    // frames that lie wholly in the encoder's delay. The delay and padding
    // are taken off below, from the tag.
    lib.mpg123_param(h.get(), MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0);
    if (lib.mpg123_open(h.get(), QFile::encodeName(path).constData()) != MPG123_OK) {
        info.error = QStringLiteral("the MP3 cannot be opened: %1")
                         .arg(QString::fromUtf8(lib.mpg123_strerror(h.get())));
        return info;
    }
    mpg123_frameinfo2 first{};
    qint64 frames = 0;
    for (;;) {
        const int r = lib.mpg123_framebyframe_next(h.get());
        if (r == MPG123_DONE)
            break;
        if (r != MPG123_OK && r != MPG123_NEW_FORMAT) {
            info.error = QStringLiteral("the MP3 cannot be read after %1: %2")
                             .arg(FormatSoundLength(info.frames, info.sampleRate),
                                  QString::fromUtf8(lib.mpg123_strerror(h.get())));
            return info;
        }
        mpg123_frameinfo2 frame{};
        if (lib.mpg123_info(h.get(), &frame) != MPG123_OK)
            continue;
        if (frames == 0) {
            first = frame;
            info.sampleRate = int(frame.rate);
            info.channels = frame.mode == MPG123_M_MONO ? 1 : 2;
            info.bitsPerSample = 16;
        } else if (!sameFormat(frame, first)) {
            // The decoder stops at such a change and reports success.
            info.error = QStringLiteral("its format changes after %1 from %2 to %3")
                             .arg(FormatSoundLength(info.frames, info.sampleRate), describeFormat(first),
                                  describeFormat(frame));
            return info;
        }
        ++frames;
        info.frames += lib.mpg123_spf(h.get());
    }
    if (info.frames == 0) {
        info.error = QStringLiteral("it holds no MP3 frame");
        return info;
    }
    info.samplesPerFrame = int(info.frames / frames);
    // The samples the decoder gives out: less the delay and padding the
    // encoder's tag records, or without one, less the decoder's own delay.
    long delay = -1, padding = -1;
    double unused = 0;
    if (lib.mpg123_getstate(h.get(), MPG123_ENC_DELAY, &delay, &unused) != MPG123_OK
        || lib.mpg123_getstate(h.get(), MPG123_ENC_PADDING, &padding, &unused) != MPG123_OK)
        delay = padding = -1;
    info.lengthExact = delay >= 0 && padding >= 0;
    info.frames -= info.lengthExact ? delay + padding : decoderDelay(first.layer);
    return info;
}

QString VerifyMp3Output(const QString &mp3Path, qint64 sourceFrames, int sourceRate)
{
    const AudioInputInfo info = ScanMp3File(mp3Path);
    if (!info.ok())
        return QStringLiteral("the MP3 output is not usable: ") + info.error;
    return CompareWithSource(info, sourceFrames, sourceRate);
}

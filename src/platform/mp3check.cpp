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
    if (info.frames == 0)
        info.error = QStringLiteral("it holds no MP3 frame");
    return info;
}

QString VerifyMp3Output(const QString &mp3Path, qint64 sourceFrames, int sourceRate)
{
    const AudioInputInfo info = ScanMp3File(mp3Path);
    if (!info.ok())
        return QStringLiteral("the MP3 output is not usable: ") + info.error;
    return CompareWithSource(info, sourceFrames, sourceRate);
}

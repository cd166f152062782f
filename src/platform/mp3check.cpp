#include "platform/mp3check.h"

#include "batch/audiofilecheck.h"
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

} // namespace

Mp3DecodeInfo DecodeMp3File(const QString &path)
{
    Mp3DecodeInfo info;
    const Mpg123Library *library = nullptr;
    try {
        library = &Mpg123();
    } catch (const KError &error) {
        info.error = QStringLiteral("the MP3 decoder cannot start: %1").arg(error.message());
        return info;
    }
    const Mpg123Library &lib = *library;
    int err = MPG123_OK;
    Handle h(lib.mpg123_new(nullptr, &err));
    if (!h) {
        info.error = QStringLiteral("the MP3 decoder cannot start: %1")
                         .arg(QString::fromUtf8(lib.mpg123_plain_strerror(err)));
        return info;
    }
    lib.mpg123_param(h.get(), MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0);
    // Random bytes must not pass as sound: refuse to resync far into a file.
    lib.mpg123_param(h.get(), MPG123_RESYNC_LIMIT, 2048, 0);
    if (lib.mpg123_open(h.get(), QFile::encodeName(path).constData()) != MPG123_OK) {
        info.error = QStringLiteral("the MP3 cannot be opened: %1")
                         .arg(QString::fromUtf8(lib.mpg123_strerror(h.get())));
        return info;
    }
    long rate = 0;
    int channels = 0, encoding = 0;
    if (lib.mpg123_getformat(h.get(), &rate, &channels, &encoding) != MPG123_OK) {
        info.error = QStringLiteral("the MP3 holds no readable frame");
        return info;
    }
    info.sampleRate = int(rate);
    info.channels = channels;
    const int bytesPerFrame = channels * lib.mpg123_encsize(encoding);
    unsigned char buffer[32768];
    qint64 bytes = 0;
    for (;;) {
        size_t done = 0;
        const int r = lib.mpg123_read(h.get(), buffer, sizeof buffer, &done);
        bytes += qint64(done);
        if (r == MPG123_DONE)
            break;
        if (r == MPG123_NEW_FORMAT)
            continue;
        if (r != MPG123_OK) {
            info.error = QStringLiteral("the MP3 does not decode: %1")
                             .arg(QString::fromUtf8(lib.mpg123_strerror(h.get())));
            return info;
        }
    }
    info.frames = bytesPerFrame > 0 ? bytes / bytesPerFrame : 0;
    if (info.frames == 0)
        info.error = QStringLiteral("the MP3 holds no sound");
    return info;
}

QString VerifyMp3Output(const QString &mp3Path, qint64 sourceFrames, int sourceRate)
{
    const Mp3DecodeInfo info = DecodeMp3File(mp3Path);
    if (!info.ok())
        return info.error;
    if (!FramesMatchSource(info.frames, info.sampleRate, sourceFrames, sourceRate))
        return QStringLiteral("the MP3 holds %1 samples at %2 Hz where %3 at %4 Hz were expected")
            .arg(info.frames)
            .arg(info.sampleRate)
            .arg(sourceFrames)
            .arg(sourceRate);
    return {};
}

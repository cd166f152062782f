#include "platform/mp3check.h"

#include "batch/audiofilecheck.h"

#include <QFile>
#include <memory>
#include <mpg123.h>

namespace {

struct HandleDeleter {
    void operator()(mpg123_handle *h) const
    {
        mpg123_close(h);
        mpg123_delete(h);
    }
};
using Handle = std::unique_ptr<mpg123_handle, HandleDeleter>;

bool initLibrary()
{
    // Needed by mpg123 before 1.27; harmless after.
    static const bool ok = mpg123_init() == MPG123_OK;
    return ok;
}

} // namespace

Mp3DecodeInfo DecodeMp3File(const QString &path)
{
    Mp3DecodeInfo info;
    if (!initLibrary()) {
        info.error = QStringLiteral("the MP3 decoder cannot start");
        return info;
    }
    int err = MPG123_OK;
    Handle h(mpg123_new(nullptr, &err));
    if (!h) {
        info.error = QStringLiteral("the MP3 decoder cannot start: %1").arg(QString::fromUtf8(mpg123_plain_strerror(err)));
        return info;
    }
    mpg123_param(h.get(), MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0);
    // Random bytes must not pass as sound: refuse to resync far into a file.
    mpg123_param(h.get(), MPG123_RESYNC_LIMIT, 2048, 0);
    if (mpg123_open(h.get(), QFile::encodeName(path).constData()) != MPG123_OK) {
        info.error = QStringLiteral("the MP3 cannot be opened: %1").arg(QString::fromUtf8(mpg123_strerror(h.get())));
        return info;
    }
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_getformat(h.get(), &rate, &channels, &encoding) != MPG123_OK) {
        info.error = QStringLiteral("the MP3 holds no readable frame");
        return info;
    }
    info.sampleRate = int(rate);
    info.channels = channels;
    const int bytesPerFrame = channels * mpg123_encsize(encoding);
    unsigned char buffer[32768];
    qint64 bytes = 0;
    for (;;) {
        size_t done = 0;
        const int r = mpg123_read(h.get(), buffer, sizeof buffer, &done);
        bytes += qint64(done);
        if (r == MPG123_DONE)
            break;
        if (r == MPG123_NEW_FORMAT)
            continue;
        if (r != MPG123_OK) {
            info.error = QStringLiteral("the MP3 does not decode: %1").arg(QString::fromUtf8(mpg123_strerror(h.get())));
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

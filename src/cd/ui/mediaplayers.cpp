#include "cd/ui/mediaplayers.h"

#include "platform/audiobackend.h"
#include "platform/cdaudioreader.h"
#include "settings/errors.h"

#include <QIODevice>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

bool SoundOutputAvailable()
{
    const IAudioBackend *backend = AudioBackend();
    return backend && backend->OutputAvailable();
}

// ---- files ----

TFilePlayer::TFilePlayer(QObject *parent) : QObject(parent) {}

TFilePlayer::~TFilePlayer() { Close(); }

void TFilePlayer::Open()
{
    Close();
    m_error.clear();
    IAudioBackend *backend = AudioBackend();
    if (!backend)
        throw KError(QStringLiteral("No sound output device"));
    m_player = backend->OpenFile(FileName);
    m_player->OnError = [this](const QString &text) {
        m_error = text;
        Q_EMIT PlaybackError(text);
    };
    m_player->OnStateChanged = [this] { Q_EMIT ModeChanged(); };
    m_open = true;
}

void TFilePlayer::Close()
{
    if (m_player) {
        m_player->OnError = nullptr;
        m_player->OnStateChanged = nullptr;
        m_player->Stop();
    }
    m_player.reset();
    m_open = false;
}

void TFilePlayer::Play()
{
    if (!m_open)
        throw KError(QStringLiteral("The file player is not open."));
    m_player->Play();
}

void TFilePlayer::Stop()
{
    if (m_player)
        m_player->Stop();
}

void TFilePlayer::Pause()
{
    if (!m_player)
        return;
    if (m_player->PlayState() == IAudioFile::State::Playing)
        m_player->Pause();
    else if (m_player->PlayState() == IAudioFile::State::Paused)
        m_player->Play();
}

void TFilePlayer::Resume()
{
    if (m_player && m_player->PlayState() == IAudioFile::State::Paused)
        m_player->Play();
}

TMPModes TFilePlayer::Mode() const
{
    if (!m_open)
        return mpNotReady;
    switch (m_player->PlayState()) {
    case IAudioFile::State::Playing: return mpPlaying;
    case IAudioFile::State::Paused: return mpPaused;
    default: return mpStopped;
    }
}

qint64 TFilePlayer::Position() const { return m_player ? m_player->Position() : 0; }

INowPlaying::State TFilePlayer::PlayState() const
{
    switch (Mode()) {
    case mpPlaying: return State::Playing;
    case mpPaused: return State::Paused;
    default: return State::Stopped;
    }
}

qint64 TFilePlayer::LengthMs() const { return m_player ? m_player->Duration() : 0; }

void TFilePlayer::SeekTo(qint64 ms)
{
    if (m_player)
        m_player->SetPosition(ms);
}

// ---- CD tracks ----

namespace {

constexpr int kSectorsPerRead = 13;              // about 0.17 s of sound
constexpr qsizetype kBufferCap = 44100 * 4 * 2;  // read ahead at most two seconds
constexpr qsizetype kPrefill = 44100 * 4 / 2;    // start the sound with half a second in hand
constexpr qsizetype kSinkBuffer = 44100 * 4;     // the sink's buffer: a second
// Silence after the last sample: once the sink has taken this much more, the
// sound server has taken the last sample out of the stream's buffer (which
// holds at most kSinkBuffer), so ending the stream no longer cuts it off.
constexpr qsizetype kTailSilence = kSinkBuffer + 44100 * 4 / 5;

// What the reader thread has taken off the disc and the sink has not yet played.
struct TPcmQueue {
    std::mutex mutex;
    std::condition_variable space;
    QByteArray data;
    bool done = false;
    bool cancel = false;
};

// The sink's source: hands out the queued PCM; when the drive falls behind it
// plays silence rather than letting the sink give up, and after the last
// sample it hands out kTailSilence of silence before it reports the end, so
// that the last sample is played before the stream ends.
class TPcmQueueDevice : public QIODevice {
public:
    explicit TPcmQueueDevice(std::shared_ptr<TPcmQueue> queue) : m_queue(std::move(queue)) {}
    bool isSequential() const override { return true; }
    bool atEnd() const override
    {
        std::lock_guard lock(m_queue->mutex);
        return m_queue->done && m_queue->data.isEmpty() && m_tail >= kTailSilence;
    }
    qint64 bytesAvailable() const override
    {
        std::lock_guard lock(m_queue->mutex);
        return m_queue->data.size() + QIODevice::bytesAvailable();
    }
    qint64 handedOut() const { return m_handedOut; }

protected:
    qint64 readData(char *out, qint64 maxSize) override
    {
        maxSize -= maxSize % 4;
        std::unique_lock lock(m_queue->mutex);
        if (m_queue->data.isEmpty()) {
            qint64 n = std::min<qint64>(maxSize, 4096);
            if (m_queue->done) {
                n = std::min<qint64>(n, kTailSilence - m_tail);
                m_tail += n;
            }
            std::memset(out, 0, static_cast<size_t>(n));
            m_handedOut += n;
            return n;
        }
        const qint64 n = std::min<qint64>(maxSize, m_queue->data.size());
        std::memcpy(out, m_queue->data.constData(), static_cast<size_t>(n));
        m_queue->data.remove(0, n);
        lock.unlock();
        m_queue->space.notify_one();
        m_handedOut += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    std::shared_ptr<TPcmQueue> m_queue;
    // The sink may pull from a thread of its own.
    std::atomic<qint64> m_handedOut{0};
    qint64 m_tail = 0; // silence handed out after the last sample
};

void ReadSectors(TCdAudioReader *reader, std::shared_ptr<TPcmQueue> queue, int32_t first, int32_t end)
{
    QByteArray chunk(kSectorsPerRead * TCdAudioReader::kSectorBytes, Qt::Uninitialized);
    for (int32_t lsn = first; lsn < end;) {
        {
            std::unique_lock lock(queue->mutex);
            queue->space.wait(lock, [&] { return queue->cancel || queue->data.size() < kBufferCap; });
            if (queue->cancel)
                break;
        }
        const int count = std::min<int32_t>(kSectorsPerRead, end - lsn);
        const qsizetype bytes = qsizetype(count) * TCdAudioReader::kSectorBytes;
        // A read that fails is done again sector by sector: only a sector
        // the drive cannot read plays as silence, as on a CD player.
        if (!reader->Read(lsn, count, chunk.data())) {
            for (int k = 0; k < count; ++k) {
                char *sector = chunk.data() + qsizetype(k) * TCdAudioReader::kSectorBytes;
                if (!reader->Read(lsn + k, 1, sector))
                    std::memset(sector, 0, TCdAudioReader::kSectorBytes);
            }
        }
        lsn += count;
        std::lock_guard lock(queue->mutex);
        queue->data.append(chunk.constData(), bytes);
    }
    std::lock_guard lock(queue->mutex);
    queue->done = true;
}

} // namespace

struct TCDPlayer::Reader {
    std::unique_ptr<TCdAudioReader> disc;
};

struct TCDPlayer::Session {
    int play = 0;
    std::shared_ptr<TPcmQueue> queue = std::make_shared<TPcmQueue>();
    std::thread thread;
    std::unique_ptr<TPcmQueueDevice> device;
    std::unique_ptr<IPcmSink> sink;
    bool started = false; // the sink has been started
    bool paused = false;
    int32_t first = 0; // the play's sectors [first, end)
    int32_t end = 0;
    int32_t from = 0;  // where this session began reading (later than first after a seek)

    ~Session()
    {
        {
            std::lock_guard lock(queue->mutex);
            queue->cancel = true;
        }
        queue->space.notify_all();
        if (thread.joinable())
            thread.join();
        sink.reset();
    }
};

TCDPlayer::TCDPlayer(QObject *parent) : QObject(parent), m_poll(new QTimer(this))
{
    m_poll->setInterval(20);
    connect(m_poll, &QTimer::timeout, this, &TCDPlayer::poll);
}

TCDPlayer::~TCDPlayer()
{
    m_poll->stop();
    m_session.reset();
    m_reader.reset();
}

void TCDPlayer::Open(const QString &source)
{
    Close();
    QString error;
    auto disc = TCdAudioReader::Open(source, &error);
    if (!disc)
        throw KError(error);
    m_reader = std::make_unique<Reader>();
    m_reader->disc = std::move(disc);
}

void TCDPlayer::Close()
{
    Stop();
    m_reader.reset();
}

bool TCDPlayer::IsOpen() const { return m_reader != nullptr; }

int TCDPlayer::Play(int startTrack, int endTrack)
{
    if (!m_reader)
        throw KError(QStringLiteral("The CD player is not open."));
    Stop();
    const int play = ++m_lastPlay;
    int32_t first = 0;
    int32_t end = 0;
    if (!m_reader->disc->Sectors(startTrack, endTrack, &first, &end) || !m_reader->disc->IsAudioTrack(startTrack)
        || !SoundOutputAvailable()) {
        QMetaObject::invokeMethod(this, [this, play] { Q_EMIT Notify(play, false); }, Qt::QueuedConnection);
        return play;
    }
    startSession(play, first, first, end, false);
    return play;
}

void TCDPlayer::startSession(int play, int32_t first, int32_t from, int32_t end, bool paused)
{
    auto session = std::make_unique<Session>();
    session->play = play;
    session->first = first;
    session->from = from;
    session->end = end;
    session->paused = paused;
    session->thread = std::thread(ReadSectors, m_reader->disc.get(), session->queue, from, end);
    // A second in hand: the sink is fed from the user-interface thread,
    // which a busy machine can hold up for a while. Pausing and stopping
    // act on the stream itself and do not wait for the buffer.
    session->sink = AudioBackend()->OpenPcmSink(44100, 2, kSinkBuffer);
    session->device = std::make_unique<TPcmQueueDevice>(session->queue);
    session->device->open(QIODevice::ReadOnly);
    m_session = std::move(session);
    m_poll->start();
    poll();
}

void TCDPlayer::poll()
{
    Session *s = m_session.get();
    if (!s) {
        m_poll->stop();
        return;
    }
    if (!s->started) {
        if (s->paused)
            return;
        {
            std::lock_guard lock(s->queue->mutex);
            if (!s->queue->done && s->queue->data.size() < kPrefill)
                return;
        }
        s->started = true;
        if (!s->sink->Start(s->device.get()))
            finish(false);
        return;
    }
    if (s->sink->Failed()) {
        finish(false);
        return;
    }
    if (s->paused || !s->device->atEnd())
        return;
    // Everything, the tail of silence too, has gone to the sink: the play is
    // over once the sink has taken it all.
    const qint64 takenUs = s->sink->ProcessedUSecs();
    const qint64 handedUs = s->device->handedOut() / 4 * 1000000 / 44100;
    if (s->sink->Drained() || takenUs >= handedUs)
        finish(true);
}

void TCDPlayer::finish(bool successful)
{
    if (!m_session)
        return;
    const int play = m_session->play;
    m_session.reset();
    m_poll->stop();
    // Like the notice of a device, it arrives after the command that caused it.
    QMetaObject::invokeMethod(this, [this, play, successful] { Q_EMIT Notify(play, successful); },
                              Qt::QueuedConnection);
}

void TCDPlayer::Stop() { finish(false); }

void TCDPlayer::Pause()
{
    if (!m_session)
        return;
    if (m_session->paused) {
        Resume();
        return;
    }
    m_session->paused = true;
    if (m_session->started)
        m_session->sink->Suspend();
}

void TCDPlayer::Resume()
{
    if (!m_session || !m_session->paused)
        return;
    m_session->paused = false;
    if (m_session->started)
        m_session->sink->Resume();
}

TMPModes TCDPlayer::Mode() const
{
    if (!m_reader)
        return mpNotReady;
    if (!m_session)
        return mpStopped;
    return m_session->paused ? mpPaused : mpPlaying;
}

qint64 TCDPlayer::PlayedMs() const
{
    return m_session && m_session->started ? m_session->sink->ProcessedUSecs() / 1000 : 0;
}

namespace {
qint64 SectorsToMs(qint64 sectors) { return sectors * 1000 / 75; }
} // namespace

qint64 TCDPlayer::PositionMs() const
{
    if (!m_session)
        return 0;
    return qMin(SectorsToMs(m_session->from - m_session->first) + PlayedMs(), LengthMs());
}

qint64 TCDPlayer::LengthMs() const
{
    return m_session ? SectorsToMs(m_session->end - m_session->first) : 0;
}

void TCDPlayer::SeekTo(qint64 ms)
{
    if (!m_session || !m_reader)
        return;
    const int32_t first = m_session->first;
    const int32_t end = m_session->end;
    // A whole sector, and at least one sector before the end, so that the
    // play still ends the way every play ends.
    const qint64 sector = first + qBound<qint64>(0, ms, LengthMs()) * 75 / 1000;
    const auto from = static_cast<int32_t>(qMin<qint64>(sector, end - 1)); // within [first, end)
    const int play = m_session->play;
    const bool paused = m_session->paused;
    // The old session's reader thread ends before the new one reads the disc.
    m_session.reset();
    startSession(play, first, from, end, paused);
}

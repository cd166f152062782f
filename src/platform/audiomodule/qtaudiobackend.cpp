// The sound module: files through QMediaPlayer, PCM through QAudioSink.
#include "platform/audiobackend.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioOutput>
#include <QAudioSink>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>

namespace {

// Plays one local file through a QMediaPlayer wired to its own QAudioOutput. The player's error
// and state signals are forwarded to OnError and OnStateChanged, when those are set.
class TQtAudioFile final : public IAudioFile {
public:
    explicit TQtAudioFile(const QString &fileName)
    {
        m_player.setAudioOutput(&m_output);
        // These connections have no context object. They last as long as the player, which is a
        // member, so this stays valid while they exist.
        QObject::connect(&m_player, &QMediaPlayer::errorOccurred, [this](QMediaPlayer::Error, const QString &text) {
            if (OnError)
                OnError(text);
        });
        QObject::connect(&m_player, &QMediaPlayer::playbackStateChanged, [this] {
            if (OnStateChanged)
                OnStateChanged();
        });
        m_player.setSource(QUrl::fromLocalFile(fileName));
    }

    ~TQtAudioFile() override
    {
        // Disconnects first, so the state change caused by stop() does not call OnStateChanged
        // during destruction.
        m_player.disconnect();
        m_player.stop();
    }

    void Play() override { m_player.play(); }
    void Pause() override { m_player.pause(); }
    void Stop() override { m_player.stop(); }
    State PlayState() const override
    {
        switch (m_player.playbackState()) {
        case QMediaPlayer::PlayingState: return State::Playing;
        case QMediaPlayer::PausedState: return State::Paused;
        // Every other playback state reads as Stopped.
        default: return State::Stopped;
        }
    }
    qint64 Position() const override { return m_player.position(); }
    qint64 Duration() const override { return m_player.duration(); }
    void SetPosition(qint64 ms) override { m_player.setPosition(ms); }

private:
    // The output is declared first so that it outlives the player using it.
    QAudioOutput m_output;
    QMediaPlayer m_player;
};

class TQtPcmSink final : public IPcmSink {
public:
    TQtPcmSink(const QAudioFormat &format, int bufferBytes)
        : m_sink(QMediaDevices::defaultAudioOutput(), format)
    {
        // The buffer size is set before start(), because QAudioSink applies it only then.
        m_sink.setBufferSize(bufferBytes);
    }

    ~TQtPcmSink() override
    {
        m_sink.disconnect();
        m_sink.stop();
    }

    bool Start(QIODevice *source) override
    {
        m_sink.start(source);
        // Only an error present right after start() makes this false.
        return m_sink.error() == QAudio::NoError;
    }
    bool Failed() const override
    {
        // Only open and fatal errors count; an underrun does not.
        return m_sink.error() == QAudio::OpenError || m_sink.error() == QAudio::FatalError;
    }
    bool Drained() const override
    {
        // Idle means the source has run out of data.
        return m_sink.state() == QAudio::IdleState || m_sink.state() == QAudio::StoppedState;
    }
    qint64 ProcessedUSecs() const override { return m_sink.processedUSecs(); }
    void Suspend() override { m_sink.suspend(); }
    void Resume() override { m_sink.resume(); }
    void Stop() override { m_sink.stop(); }

private:
    QAudioSink m_sink;
};

class TQtAudioBackend final : public IAudioBackend {
public:
    // A null default device means no output can be reached.
    bool OutputAvailable() const override { return !QMediaDevices::defaultAudioOutput().isNull(); }
    std::unique_ptr<IAudioFile> OpenFile(const QString &fileName) override
    {
        return std::make_unique<TQtAudioFile>(fileName);
    }
    std::unique_ptr<IPcmSink> OpenPcmSink(int sampleRate, int channels, int bufferBytes) override
    {
        QAudioFormat format;
        format.setSampleRate(sampleRate);
        format.setChannelCount(channels);
        // The format is always 16-bit signed, as IPcmSink promises.
        format.setSampleFormat(QAudioFormat::Int16);
        return std::make_unique<TQtPcmSink>(format, bufferBytes);
    }
};

} // namespace

// The entry the program looks up by name (kAudioModuleEntry).
extern "C" __attribute__((visibility("default"))) IAudioBackend *kestrix_audio_backend();

IAudioBackend *kestrix_audio_backend()
{
    // A static here keeps one backend for the life of the module, so the returned pointer stays
    // valid.
    static TQtAudioBackend backend;
    return &backend;
}

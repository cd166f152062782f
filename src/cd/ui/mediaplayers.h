#pragma once

#include "app/nowplaying.h"

#include <QObject>
#include <QString>

#include <memory>

class IAudioFile;
class QTimer;

// The modes of a player that the window's commands look at.
enum TMPModes { mpNotReady, mpStopped, mpPlaying, mpPaused, mpOpen };

// Whether a sound output can be reached at all (no sound server, no device: false).
bool SoundOutputAvailable();

// Plays audio files (MediaPlayer1) through the sound module. The device follows
// the file's type; a file that cannot be played leaves the player stopped and
// says why (PlaybackError).
class TFilePlayer : public QObject, public INowPlaying {
    Q_OBJECT
public:
    explicit TFilePlayer(QObject *parent = nullptr);
    ~TFilePlayer() override;

    QString FileName;
    void Open();
    void Close();
    void Play();
    void Stop();
    // Pauses when playing, resumes when paused.
    void Pause();
    void Resume();
    TMPModes Mode() const;
    qint64 Position() const;
    // The last error the media backend reported, if any.
    QString ErrorText() const { return m_error; }

    // What a "now playing" strip shows and drives.
    State PlayState() const override;
    qint64 PositionMs() const override { return Position(); }
    qint64 LengthMs() const override;
    void SeekTo(qint64 ms) override;
    void TogglePause() override { Pause(); }
    void StopPlaying() override { Stop(); }

Q_SIGNALS:
    void ModeChanged();
    // The media backend could not play the file; `text` says why.
    void PlaybackError(const QString &text);

private:
    std::unique_ptr<IAudioFile> m_player;
    bool m_open = false;
    QString m_error;
};

// Plays tracks of an audio CD or disc image (MediaPlayer2): a reader thread
// takes the sectors off the disc and a QAudioSink plays the PCM, so a slow
// drive never holds up the window. Every play ends with one Notify, queued
// like a posted message: at the end of its last track, when it is stopped
// or when the player is closed.
class TCDPlayer : public QObject {
    Q_OBJECT
public:
    explicit TCDPlayer(QObject *parent = nullptr);
    ~TCDPlayer() override;

    // Opens the drive or disc image `source`; throws KError when it holds no
    // readable disc.
    void Open(const QString &source);
    void Close();
    bool IsOpen() const;
    // Plays from the start of track `startTrack` to the start of `endTrack`
    // (tracks counted from 1; a track past the last one means the end of the
    // disc). Returns the play's number, which its Notify carries. A play the
    // disc or the sound output refuses ends at once with an unsuccessful Notify.
    int Play(int startTrack, int endTrack);
    void Stop();
    void Pause();
    void Resume();
    TMPModes Mode() const;
    // Sound played of the current play, in milliseconds.
    qint64 PlayedMs() const;
    // Where the current play is within its tracks, and how long they are,
    // in milliseconds (0 when nothing plays).
    qint64 PositionMs() const;
    qint64 LengthMs() const;
    // Goes on from `ms` into the current play's tracks, paused if it was;
    // the play keeps its number and sends no Notify for the jump.
    void SeekTo(qint64 ms);

Q_SIGNALS:
    // `successful` is true when the play reached its end.
    void Notify(int play, bool successful);

private:
    struct Session;
    // Starts reading and playing the sectors [from, end) of the play
    // [first, end).
    void startSession(int play, int32_t first, int32_t from, int32_t end, bool paused);
    void finish(bool successful);
    void poll();

    struct Reader;
    std::unique_ptr<Reader> m_reader;
    std::unique_ptr<Session> m_session;
    QTimer *m_poll;
    int m_lastPlay = 0;
};

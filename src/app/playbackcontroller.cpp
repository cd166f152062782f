/*
 * Owns a file player and a CD player and turns the converter page's play, pause and stop commands
 * into calls on the file player. PlayFile stops what is playing, checks the file and the sound
 * output, and emits playing before Play so a listener follows the player from the start. Problems
 * are reported only through cannotPlay and statusText, and exceptions are swallowed.
 */
#include "app/playbackcontroller.h"

#include "cd/ui/mediaplayers.h"

#include <QFileInfo>

TPlaybackController::TPlaybackController(QObject *parent)
    : QObject(parent)
    , m_files(new TFilePlayer(this))
    , m_cd(new TCDPlayer(this))
{
    m_files->setObjectName(QStringLiteral("MediaPlayer1"));
    m_cd->setObjectName(QStringLiteral("MediaPlayer2"));
    connect(m_files, &TFilePlayer::PlaybackError, this, [this](const QString &why) {
        // The error names only the file, without its folder; for example, "/music/a.wav" is
        // reported as "a.wav".
        const QString name = QFileInfo(m_files->FileName).fileName();
        Q_EMIT cannotPlay(name, why);
        // The media framework may stay "playing" a file it gave up on.
        m_files->Stop();
        Q_EMIT statusText(QStringLiteral("Cannot play %1").arg(name));
    });
}

void TPlaybackController::PlayFile(const QString &fileName)
{
    // Nothing that goes wrong while starting a file is shown to the user.
    try {
        if (m_files->Mode() == mpPlaying || m_files->Mode() == mpPaused) {
            m_files->Stop();
            m_files->Close();
        }
        if (fileName.isEmpty()) {
            Q_EMIT statusText(QStringLiteral("Select a file to play"));
            return;
        }
        const QString name = QFileInfo(fileName).fileName();
        if (!QFileInfo(fileName).isFile()) {
            Q_EMIT cannotPlay(name, QStringLiteral("the file is not there any more"));
            return;
        }
        // FileName is set only after every check has passed, so a refused file leaves the player's
        // previous name unchanged.
        if (!SoundOutputAvailable()) {
            Q_EMIT cannotPlay(name, QStringLiteral("no sound output device"));
            Q_EMIT statusText(QStringLiteral("No sound output device"));
            return;
        }
        m_files->FileName = fileName;
        m_files->Open();
        Q_EMIT playing(m_files, name);
        m_files->Play();
        Q_EMIT playStarted();
    } catch (...) {
    }
}

void TPlaybackController::PauseCommand()
{
    if (m_files->Mode() == mpPlaying)
        m_files->Pause();
    else if (m_files->Mode() == mpPaused)
        m_files->Resume();
}

void TPlaybackController::StopCommand()
{
    if (m_files->Mode() == mpPaused || m_files->Mode() == mpPlaying)
        m_files->Stop();
}

void TPlaybackController::EndPlayback()
{
    // Closing must go on whatever state either player is in.
    try {
        if (m_files->Mode() == mpPlaying || m_files->Mode() == mpPaused)
            m_files->Stop();
    } catch (...) {
    }
    // The CD player is stopped and closed whatever its mode. It has its own try block, so a
    // failure in the file player cannot skip it.
    try {
        m_cd->Stop();
        m_cd->Close();
    } catch (...) {
    }
}

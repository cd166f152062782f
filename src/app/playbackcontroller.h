#pragma once

#include "app/nowplaying.h"

#include <QObject>

class TCDPlayer;
class TFilePlayer;

// The window's two players and the commands of the converter page's player:
// play a file of the list, pause or resume it, stop it. What plays is shown
// by whoever listens (the page's "now playing" strip and the status bar);
// nothing that goes wrong while starting a file is shown as an error box.
class TPlaybackController : public QObject {
    Q_OBJECT
public:
    explicit TPlaybackController(QObject *parent = nullptr);

    // Plays files of the list; the CD player plays tracks for the CD page.
    TFilePlayer *filePlayer() const { return m_files; }
    TCDPlayer *cdPlayer() const { return m_cd; }

    // Stops what plays and plays `fileName`; an empty name: no file was
    // chosen (only what played stops).
    void PlayFile(const QString &fileName);
    // Pauses what plays, or resumes what is paused.
    void PauseCommand();
    void StopCommand();
    // Ends both players, whatever their state; part of closing the window.
    void EndPlayback();

Q_SIGNALS:
    // `title` plays on `player`.
    void playing(INowPlaying *player, const QString &title);
    // The play of `playing` has been started.
    void playStarted();
    // `title` cannot be played, and why.
    void cannotPlay(const QString &title, const QString &why);
    // A line for the window's status bar.
    void statusText(const QString &text);

private:
    TFilePlayer *m_files;
    TCDPlayer *m_cd;
};

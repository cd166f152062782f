#pragma once

#include "app/nowplaying.h"

#include <QFrame>

class QLabel;
class QSlider;
class QTimer;
class QToolButton;

// The "now playing" strip of a page: the name of what plays, its position
// and length, a slider to seek with, and pause / resume and stop. It follows
// one player (INowPlaying) at a time, reading it while it plays; the page
// that hosts it says what started playing and what could not be played.
class TNowPlayingStrip : public QFrame {
    Q_OBJECT
public:
    explicit TNowPlayingStrip(QWidget *parent = nullptr);

    // Shows `title` from `player`, which must outlive the strip, and follows
    // it until it stops; the strip then stays with the title.
    void Follow(INowPlaying *player, const QString &title);
    // Shows that `title` cannot be played, and why.
    void ShowError(const QString &title, const QString &why);
    // Reads the player's state now (it is read five times a second while playing).
    void Refresh();

    // "m:ss", or "h:mm:ss" from an hour on.
    static QString FormatTime(qint64 ms);

    QLabel *LabelTitle = nullptr;
    QSlider *SliderPosition = nullptr;
    QLabel *LabelTime = nullptr;
    QToolButton *ButtonPause = nullptr;
    QToolButton *ButtonStop = nullptr;

    // What the title line says in full (the label may shorten it).
    QString TitleText() const { return m_titleText; }

private:
    void showTitle(const QString &text);
    void seekToSlider();

    INowPlaying *m_player = nullptr;
    QString m_title;
    QString m_titleText;
    QTimer *m_timer = nullptr;
    bool m_dragging = false;
    bool m_failed = false;
};

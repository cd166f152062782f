#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

// For start-up measurements (the program's KESTRIX_QUIT_WHEN_SHOWN and the
// benchmark's baseline programs): ends the event loop once `window` has
// painted its next frame. A window counts as shown when something is on the
// screen, not when show() returns.
class QuitAfterFirstFrame : public QObject {
public:
    explicit QuitAfterFirstFrame(QWidget *window, QObject *parent = nullptr)
        : QObject(parent)
        , m_window(window)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::Paint) {
            m_window->removeEventFilter(this);
            // Once the paint event has been handled in full.
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *m_window;
};

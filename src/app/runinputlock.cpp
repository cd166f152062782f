/*
 * Blocks user input to one window with an application-wide event filter for as long as a
 * RunInputLock exists. The destructor removes the filter, which ends the lock.
 */
#include "app/runinputlock.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

RunInputLock::RunInputLock(QWidget *window)
    : m_window(window)
{
    // With a null window no filter is installed, and the lock does nothing.
    if (m_window)
        qApp->installEventFilter(this);
}

RunInputLock::~RunInputLock() { qApp->removeEventFilter(this); }

bool RunInputLock::eventFilter(QObject *watched, QEvent *event)
{
    // Only input events are filtered; every other event, close events included, passes through
    // unchanged.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
        break;
    default:
        return false;
    }
    // Each reaches the widget it is for (the window forwards it there).
    if (!m_window || !watched->isWidgetType() || static_cast<QWidget *>(watched)->window() != m_window)
        return false;
    // An overridden key triggers no shortcut of the window.
    if (event->type() == QEvent::ShortcutOverride)
        event->accept();
    else
        event->ignore();
    // Returning true stops the event here, so the widget never receives it.
    return true;
}

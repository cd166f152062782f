/*
 * Makes a widget a top-level dialog that the window manager keeps above its owner, and provides a
 * guard that makes a window the owner of the program's questions while the guard lives.
 */
#include "app/ownedwindow.h"

#include "app/formutils.h"
#include "app/widgetquestions.h"

#include <QWidget>
#include <QWindow>

void MakeOwnedWindow(QWidget *window)
{
    window->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                           | Qt::WindowStaysOnTopHint);
}

void PlaceOverOwner(QWidget *window, QWidget *owner)
{
    if (!owner)
        return;
    // winId() creates the native window so that windowHandle() is not null; otherwise no transient
    // parent could be set on a window not yet shown.
    window->winId();
    if (window->windowHandle() && owner->windowHandle())
        window->windowHandle()->setTransientParent(owner->windowHandle());
    CenterOver(window, owner);
}

QuestionOwnerGuard::QuestionOwnerGuard(QWidget *window)
{
    // Only a WidgetQuestions implementation has an owner, so with any other kind the guard does
    // nothing.
    m_questions = dynamic_cast<WidgetQuestions *>(&Questions());
    if (m_questions) {
        m_previous = m_questions->owner();
        m_questions->setOwner(window);
    }
}

QuestionOwnerGuard::~QuestionOwnerGuard()
{
    if (m_questions)
        m_questions->setOwner(m_previous);
}

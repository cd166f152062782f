#pragma once

class QWidget;

// The skin selection dialog and the about box disable the main window while
// they are open. A child widget of a disabled window is disabled with it, so
// these boxes are top-level windows of their own, kept above their owner by
// the window manager (transient parent) instead of by the widget tree.
void MakeOwnedWindow(QWidget *window);
// Ties `window` to `owner` for the window manager and centres it over the owner.
void PlaceOverOwner(QWidget *window, QWidget *owner);

// While it lives, the message boxes and file dialogs of the program belong to
// `window`: a dialog owned by a disabled window could not be used.
class QuestionOwnerGuard {
public:
    explicit QuestionOwnerGuard(QWidget *window);
    ~QuestionOwnerGuard();
    QuestionOwnerGuard(const QuestionOwnerGuard &) = delete;
    QuestionOwnerGuard &operator=(const QuestionOwnerGuard &) = delete;

private:
    class WidgetQuestions *m_questions = nullptr;
    QWidget *m_previous = nullptr;
};

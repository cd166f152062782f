#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// While it lives, `window` and everything on it take no input from the
// user (clicks, keys and their shortcuts, the wheel, drops, context menus),
// as if a modal window stood over it; only its close still reaches it, so
// that closing it can ask what to do with what is running. Windows of their
// own (the progress window, questions, menus that pop up) are not affected.
class RunInputLock : public QObject {
public:
    explicit RunInputLock(QWidget *window);
    ~RunInputLock() override;
    RunInputLock(const RunInputLock &) = delete;
    RunInputLock &operator=(const RunInputLock &) = delete;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_window;
};

#pragma once

#include <QApplication>

// The application object: shows any error that escapes an event handler in
// the standard error box instead of ending the program, and closes the main
// window the normal way on SIGTERM and SIGINT.
class KestrixApplication : public QApplication {
    Q_OBJECT
public:
    KestrixApplication(int &argc, char **argv);
    ~KestrixApplication() override;

    bool notify(QObject *receiver, QEvent *event) override;

    // Closes `window` (running its close sequence) when SIGTERM or SIGINT arrives.
    void closeOnTerminationSignals(QWidget *window);

private:
    void handleSignal();

    QWidget *m_closeOnSignal = nullptr;
    class QSocketNotifier *m_signalNotifier = nullptr;
};

// The standard error display.
void ShowErrorMessage(const QString &message);

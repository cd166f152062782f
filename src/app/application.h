#pragma once

#include <QApplication>

#include <functional>

// The application object: shows any error that escapes an event handler in
// the standard error box instead of ending the program, and closes the main
// window the normal way on SIGTERM, SIGINT and SIGHUP.
class KestrixApplication : public QApplication {
    Q_OBJECT
public:
    KestrixApplication(int &argc, char **argv);
    ~KestrixApplication() override;

    bool notify(QObject *receiver, QEvent *event) override;

    // Calls `handler` when SIGTERM, SIGINT or SIGHUP arrives, with the signal
    // and how many have arrived so far (1 for the first, which closes the
    // program the normal way; a second one ends it at once).
    void onTerminationSignals(std::function<void(int signal, int count)> handler);

private:
    void handleSignal();

    std::function<void(int, int)> m_onSignal;
    int m_signals = 0;
    class QSocketNotifier *m_signalNotifier = nullptr;
};

// The standard error display.
void ShowErrorMessage(const QString &message);

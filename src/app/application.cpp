#include "app/application.h"

#include "settings/errors.h"
#include "settings/questions.h"

#include <QSocketNotifier>
#include <QWidget>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_signalFds[2] = {-1, -1};

// The signals that end the program the normal way: a logout or a service
// stop, Ctrl+C, a closed terminal.
constexpr int kTerminationSignals[] = {SIGTERM, SIGINT, SIGHUP};

void onSignal(int signal)
{
    const char byte = char(signal);
    // Only async-signal-safe work here: wake the event loop with the signal.
    [[maybe_unused]] const ssize_t n = ::write(g_signalFds[0], &byte, 1);
}

} // namespace

void ShowErrorMessage(const QString &message)
{
    ShowMessageBox(message, QStringLiteral("Kestrix"), mb::OK | mb::ICONERROR);
}

KestrixApplication::KestrixApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("kestrix"));
    // No display name: Qt would append it to every window's title, and the
    // main window's title is the program's own, "Sondrik V2.0".
    setApplicationVersion(QStringLiteral("2.0"));
}

KestrixApplication::~KestrixApplication()
{
    if (m_signalNotifier) {
        for (const int signal : kTerminationSignals)
            std::signal(signal, SIG_DFL);
        ::close(g_signalFds[0]);
        ::close(g_signalFds[1]);
        g_signalFds[0] = g_signalFds[1] = -1;
    }
}

bool KestrixApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const KError &error) {
        ShowErrorMessage(error.message());
    } catch (const std::exception &error) {
        ShowErrorMessage(QString::fromLocal8Bit(error.what()));
    }
    return false;
}

void KestrixApplication::onTerminationSignals(std::function<void(int signal, int count)> handler)
{
    m_onSignal = std::move(handler);
    if (m_signalNotifier)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalFds) != 0)
        return;
    m_signalNotifier = new QSocketNotifier(g_signalFds[1], QSocketNotifier::Read, this);
    connect(m_signalNotifier, &QSocketNotifier::activated, this, &KestrixApplication::handleSignal);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : kTerminationSignals)
        sigaction(signal, &action, nullptr);
}

void KestrixApplication::handleSignal()
{
    char byte = 0;
    if (::read(g_signalFds[1], &byte, 1) != 1)
        return;
    ++m_signals;
    if (m_onSignal)
        m_onSignal(int(quint8(byte)), m_signals);
    else
        quit();
}

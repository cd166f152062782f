/*
 * Starts a private Xvfb server on a free display number with an openbox window manager on it, and
 * stops both on destruction. The constructor first checks that the four needed programs exist. It
 * then waits for each process to answer through tool() before taking the next step. Any failure
 * leaves a message in m_error and stops the setup. environment() and tool() point child processes
 * at the display through DISPLAY.
 */
#include "support/xdisplay.h"
#include "support/waitfor.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <functional>

#include <unistd.h>

XDisplayWithWindowManager::XDisplayWithWindowManager(const QString &size)
{
    for (const char *program : {"Xvfb", "openbox", "wmctrl", "xdotool"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty()) {
            m_error = QStringLiteral("%1 is not installed (scripts/setup installs it)").arg(QString::fromLatin1(program));
            return;
        }
    }
    // A display nobody uses; tests run side by side, each picks its own.
    int number = 100 + int(::getpid() % 400);
    while (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number))
           || QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
        ++number;
    m_name = QStringLiteral(":%1").arg(number);
    // Output of the server is discarded instead of being collected in this process.
    m_server.setStandardErrorFile(QProcess::nullDevice());
    m_server.setStandardOutputFile(QProcess::nullDevice());
    m_server.start(QStringLiteral("Xvfb"), {m_name, QStringLiteral("-screen"), QStringLiteral("0"),
                                            size + QStringLiteral("x24"), QStringLiteral("-nolisten"),
                                            QStringLiteral("tcp")});
    // Up once it answers a client (its socket comes a moment earlier).
    if (!m_server.waitForStarted()
        || !waitUntil([&] { return tool(QStringLiteral("xdotool"), {QStringLiteral("getdisplaygeometry")}); }, 10000)) {
        m_error = QStringLiteral("Xvfb did not start on %1").arg(m_name);
        return;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_name);
    m_windowManager.setProcessEnvironment(env);
    m_windowManager.setStandardOutputFile(QProcess::nullDevice());
    m_windowManager.setStandardErrorFile(QProcess::nullDevice());
    m_windowManager.start(QStringLiteral("openbox"), {});
    // The window manager is up once it answers for itself.
    if (!m_windowManager.waitForStarted()
        || !waitUntil([&] { return tool(QStringLiteral("wmctrl"), {QStringLiteral("-m")}); }, 10000))
        m_error = QStringLiteral("openbox did not start on %1").arg(m_name);
}

XDisplayWithWindowManager::~XDisplayWithWindowManager()
{
    // The window manager is stopped first, while its display still exists. Each process gets 5 s
    // after terminate() before it is killed.
    for (QProcess *p : {&m_windowManager, &m_server}) {
        if (p->state() == QProcess::NotRunning)
            continue;
        p->terminate();
        if (!p->waitForFinished(5000)) {
            p->kill();
            p->waitForFinished();
        }
    }
}

QProcessEnvironment XDisplayWithWindowManager::environment(QProcessEnvironment base) const
{
    base.insert(QStringLiteral("DISPLAY"), m_name);
    // Forcing xcb and removing WAYLAND_DISPLAY keep a Qt program from choosing a Wayland session
    // over this display.
    base.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    base.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return base;
}

bool XDisplayWithWindowManager::tool(const QString &program, const QStringList &arguments, QString *output) const
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_name);
    p.setProcessEnvironment(env);
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(program, arguments);
    // A tool that runs past 10 s is killed and counts as failed.
    const bool ended = p.waitForFinished(10000);
    if (!ended) {
        p.kill();
        p.waitForFinished();
    }
    // Output is read even on failure, so a caller can see what a failing tool printed.
    if (output)
        *output = QString::fromLocal8Bit(p.readAllStandardOutput());
    return ended && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

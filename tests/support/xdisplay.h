#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// A real X display (Xvfb) with a small window manager (openbox) on it, for
// the tests that need windows as users have them: closed by the window
// manager, answered with keys. Both end with the object.
class XDisplayWithWindowManager {
public:
    // One screen of `size` ("1280x800").
    explicit XDisplayWithWindowManager(const QString &size = QStringLiteral("1280x800"));
    ~XDisplayWithWindowManager();
    XDisplayWithWindowManager(const XDisplayWithWindowManager &) = delete;
    XDisplayWithWindowManager &operator=(const XDisplayWithWindowManager &) = delete;

    // Whether the display and its window manager are up; why not otherwise.
    bool ready() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    // ":N"
    QString name() const { return m_name; }
    // `base` with this display, and Qt told to draw on it.
    QProcessEnvironment environment(QProcessEnvironment base) const;
    // Runs a tool of the display (wmctrl, xdotool) with `arguments`; true
    // when it succeeded, with its standard output in `output`.
    bool tool(const QString &program, const QStringList &arguments, QString *output = nullptr) const;

private:
    QString m_name;
    QString m_error;
    QProcess m_server;
    QProcess m_windowManager;
};

// The main window as the window manager places it, on a real display with a
// scale factor of 2: a window that was maximised when the program ended
// starts maximised, and once restored it lies on the screen with its title
// bar, where the user can take hold of it.
#include "support/programcopy.h"
#include "support/waitfor.h"
#include "support/xdisplay.h"

#include <QFile>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The visible main window's id, or empty.
QString mainWindow(const XDisplayWithWindowManager &display)
{
    QString ids;
    if (!display.tool(QStringLiteral("xdotool"),
                      {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                       QStringLiteral("^Sondrik")},
                      &ids))
        return {};
    return ids.split(u'\n', Qt::SkipEmptyParts).value(0);
}

// Where the window's inside lies on the screen, in the screen's pixels.
QRect insideOf(const XDisplayWithWindowManager &display, const QString &window)
{
    QString shell;
    if (!display.tool(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window},
                      &shell))
        return {};
    auto value = [&](const char *name) {
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("^%1=(-?\\d+)$").arg(QLatin1String(name)), QRegularExpression::MultilineOption)
                .match(shell);
        return m.hasMatch() ? m.captured(1).toInt() : -100000;
    };
    return {value("X"), value("Y"), value("WIDTH"), value("HEIGHT")};
}

TEST(WindowPlacement, ARestoredWindowLiesOnTheScreenWithItsTitleBar)
{
    const XDisplayWithWindowManager display(QStringLiteral("1280x1024"));
    ASSERT_TRUE(display.ready()) << display.error().toStdString();
    QTemporaryDir tmp;
    const QString exe = copyProgram(tmp.filePath("app"));
    {
        QFile ini(tmp.filePath("app/kestrix.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Form]\r\nx=0\r\ny=0\r\nwidth=640\r\nheight=512\r\nmaximized=1\r\n"
                  "[MusicBrainz]\r\nLook Up=0\r\n");
    }
    QProcess program;
    QProcessEnvironment env = display.environment(programEnvironment(tmp.filePath("home")));
    env.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    program.setProcessEnvironment(env);
    program.start(exe, {});
    QString window;
    ASSERT_TRUE(waitUntil([&] { return !(window = mainWindow(display)).isEmpty(); }, 20000)) << "no window";
    const QRect screen(0, 0, 1280, 1024);
    ASSERT_TRUE(waitUntil([&] { return insideOf(display, window).width() >= 1270; }, 5000))
        << "not maximised: " << insideOf(display, window).width();

    ASSERT_TRUE(display.tool(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-r"), window,
                                                         QStringLiteral("-b"),
                                                         QStringLiteral("remove,maximized_vert,maximized_horz")}));
    // The title bar (openbox's is more than 10 pixels high) above the inside,
    // on the screen.
    const auto placed = [&] {
        const QRect inside = insideOf(display, window);
        return inside.width() < 1270 && inside.top() >= 10 && screen.contains(inside);
    };
    EXPECT_TRUE(waitUntil(placed, 5000)) << "restored to " << insideOf(display, window).y() << ", "
                                         << insideOf(display, window).x() << " of size "
                                         << insideOf(display, window).width() << "x"
                                         << insideOf(display, window).height();

    program.terminate();
    if (!program.waitForFinished(10000))
        program.kill();
    program.waitForFinished();
}

} // namespace

// The main window as the window manager places it, on a real display with a
// scale factor of 2: a window that was maximised when the program ended
// starts maximised, and once restored it lies on the screen with its title
// bar, where the user can take hold of it; so does a window started where it
// last stood.
#include "support/programcopy.h"
#include "support/waitfor.h"
#include "support/xdisplay.h"

#include <QFile>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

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
    QString info;
    if (!display.tool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window}, &info))
        return {};
    auto value = [&](const char *name) {
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("^\\s*%1:\\s*(-?\\d+)$").arg(QLatin1String(name)),
                               QRegularExpression::MultilineOption)
                .match(info);
        return m.hasMatch() ? m.captured(1).toInt() : -100000;
    };
    return {value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"), value("Height")};
}

// The program at scale 2 on a 1280 x 1024 screen, started with `form` as
// its stored placement; its main window once it shows, checked with
// `check`, which may act on it.
void startAndCheck(const QByteArray &form, const std::function<void(const XDisplayWithWindowManager &, const QString &)> &check)
{
    const XDisplayWithWindowManager display(QStringLiteral("1280x1024"));
    ASSERT_TRUE(display.ready()) << display.error().toStdString();
    QTemporaryDir tmp;
    const QString exe = copyProgram(tmp.filePath("app"));
    {
        QFile ini(tmp.filePath("app/kestrix.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Form]\r\n" + form + "[MusicBrainz]\r\nLook Up=0\r\n");
    }
    QProcess program;
    QProcessEnvironment env = display.environment(programEnvironment(tmp.filePath("home")));
    env.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    program.setProcessEnvironment(env);
    program.start(exe, {});
    QString window;
    EXPECT_TRUE(waitUntil([&] { return !(window = mainWindow(display)).isEmpty(); }, 20000)) << "no window";
    if (!window.isEmpty())
        check(display, window);
    program.terminate();
    if (!program.waitForFinished(10000))
        program.kill();
    program.waitForFinished();
}

// The title bar (openbox's is more than 10 pixels high) above the inside,
// all on the screen.
bool placedOnScreen(const XDisplayWithWindowManager &display, const QString &window)
{
    const QRect inside = insideOf(display, window);
    return inside.width() < 1270 && inside.top() >= 10 && QRect(0, 0, 1280, 1024).contains(inside);
}

std::string where(const XDisplayWithWindowManager &display, const QString &window)
{
    const QRect inside = insideOf(display, window);
    return QStringLiteral("%1x%2 at %3, %4").arg(inside.width()).arg(inside.height()).arg(inside.x()).arg(inside.y()).toStdString();
}

TEST(WindowPlacement, AWindowStartsOnTheScreenWithItsTitleBar)
{
    // Where the window stood when the program last ended.
    startAndCheck("x=1\r\ny=10\r\nwidth=638\r\nheight=478\r\nmaximized=0\r\n",
                  [](const XDisplayWithWindowManager &display, const QString &window) {
                      EXPECT_TRUE(waitUntil([&] { return placedOnScreen(display, window); }, 5000))
                          << where(display, window);
                  });
}

TEST(WindowPlacement, ARestoredWindowLiesOnTheScreenWithItsTitleBar)
{
    startAndCheck("x=0\r\ny=0\r\nwidth=640\r\nheight=512\r\nmaximized=1\r\n",
                  [](const XDisplayWithWindowManager &display, const QString &window) {
                      ASSERT_TRUE(waitUntil([&] { return insideOf(display, window).width() >= 1270; }, 5000))
                          << "not maximised: " << where(display, window);
                      ASSERT_TRUE(display.tool(QStringLiteral("wmctrl"),
                                               {QStringLiteral("-i"), QStringLiteral("-r"), window,
                                                QStringLiteral("-b"),
                                                QStringLiteral("remove,maximized_vert,maximized_horz")}));
                      EXPECT_TRUE(waitUntil([&] { return placedOnScreen(display, window); }, 5000))
                          << where(display, window);
                  });
}

} // namespace

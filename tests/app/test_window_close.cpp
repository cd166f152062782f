// The main window closed the way users close it, through the window manager
// (the title bar's button), on a real display: during a run it asks, and
// "Yes" stops the run and ends the program.
#include "support/lamefixtures.h"
#include "support/programcopy.h"
#include "support/xdisplay.h"
#include "support/waitfor.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

TEST(WindowClose, ClosingTheWindowDuringARunAsksAndYesStopsIt)
{
    const XDisplayWithWindowManager display;
    ASSERT_TRUE(display.ready()) << display.error().toStdString();
    QTemporaryDir tmp;
    const QString exe = copyProgram(tmp.filePath("app"));
    {
        QFile ini(tmp.filePath("app/kestrix.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[System]\r\nJobs=1\r\n");
    }
    const QString music = tmp.filePath("music");
    QDir().mkpath(music);
    for (int i = 1; i <= 8; ++i)
        ASSERT_TRUE(MakeTone(music + QStringLiteral("/%1.wav").arg(i), 60));
    const auto parts = [&] { return QDir(music).entryList({".kx-*.part"}, QDir::Files | QDir::Hidden); };
    const auto mp3s = [&] { return QDir(music).entryList({"*.mp3"}, QDir::Files); };

    QProcess program;
    program.setProcessEnvironment(display.environment(programEnvironment(tmp.filePath("home"))));
    program.start(exe, {"--encode", music});
    ASSERT_TRUE(waitUntil([&] { return !parts().isEmpty(); }, 30000)) << "the run did not start";

    // As the title bar's close button does: the window manager asks the
    // window to close. A modal window used to swallow this.
    ASSERT_TRUE(display.tool("wmctrl", {"-c", "Sondrik"}));
    QString windows;
    ASSERT_TRUE(waitUntil(
        [&] { return display.tool("wmctrl", {"-l"}, &windows) && windows.contains(QRegularExpression(" Kestrix\n")); },
        10000))
        << "no question: " << windows.toStdString();
    EXPECT_FALSE(program.waitForFinished(100)) << "the program ended without asking";
    // "Yes", the question's default button.
    QThread::msleep(300);
    ASSERT_TRUE(display.tool("xdotool", {"key", "Return"}));
    ASSERT_TRUE(program.waitForFinished(20000)) << "the program did not end";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    EXPECT_TRUE(parts().isEmpty()) << "a temporary output was left behind";
    EXPECT_LT(mp3s().size(), 8) << "the run was not stopped";
    EXPECT_TRUE(readFile(tmp.filePath("app/kestrix.log")).contains("The run was stopped before"));
}

// Runs the built program itself, as a user would, from copies of its folder.
#include "settings/inifile.h"
#include "support/programdir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <pwd.h>
#include <unistd.h>

namespace {

// A copy of the built program folder, as a user would unpack it.
QString copyProgram(const QString &target)
{
    QDir().mkpath(target);
    const QDir bin(BuiltProgramDir());
    for (const QString &name : {QStringLiteral("kestrix"), QStringLiteral("kestrix.dat")})
        EXPECT_TRUE(QFile::copy(bin.filePath(name), target + u'/' + name));
    QFile::setPermissions(target + QStringLiteral("/kestrix"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                              | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                              | QFileDevice::ExeOther);
    QDir().mkpath(target + QStringLiteral("/Skins"));
    return target + QStringLiteral("/kestrix");
}

QProcessEnvironment programEnvironment(const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("HOME", home);
    env.insert("XDG_DATA_HOME", home + "/.local/share");
    env.insert("XDG_CONFIG_HOME", home + "/.config");
    return env;
}

TEST(Program, FirstStartInACopyOfTheProgramFolder)
{
    QTemporaryDir tmp;
    const QString exe = copyProgram(tmp.filePath("app"));
    QProcess p;
    QProcessEnvironment env = programEnvironment(tmp.filePath("home"));
    env.insert("KESTRIX_QUIT_WHEN_SHOWN", "1");
    p.setProcessEnvironment(env);
    p.start(exe, {});
    ASSERT_TRUE(p.waitForFinished(30000)) << p.readAllStandardError().toStdString();
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const IniFile ini(tmp.filePath("app/kestrix.ini"));
    EXPECT_EQ(ini.readString("General", "Description", ""), QStringLiteral("No Description"));
    EXPECT_EQ(IniFile(tmp.filePath("app/sondrik.ini")).readString("System", "Encoder", ""), tmp.filePath("app/lame"));
}

TEST(Program, TerminationSignalRunsTheCloseSequence)
{
    for (int sig : {SIGTERM, SIGINT}) {
        QTemporaryDir tmp;
        const QString exe = copyProgram(tmp.filePath("app"));
        QProcess p;
        p.setProcessEnvironment(programEnvironment(tmp.filePath("home")));
        p.start(exe, {});
        ASSERT_TRUE(p.waitForStarted());
        // The toolbar keys are written once the window has been set up.
        for (int i = 0; i < 300 && !QFileInfo(tmp.filePath("app/sondrik.ini")).exists(); ++i)
            QThread::msleep(20);
        QThread::msleep(300);
        ::kill(pid_t(p.processId()), sig);
        ASSERT_TRUE(p.waitForFinished(15000)) << sig;
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << sig;
        EXPECT_EQ(p.exitCode(), 0) << sig;
        EXPECT_EQ(IniFile(tmp.filePath("app/sondrik.ini")).readString("General", "Skin", ""), QStringLiteral("Devoir"));
        EXPECT_TRUE(IniFile(tmp.filePath("app/kestrix.ini")).valueExists("Form", "width")) << sig;
    }
}

TEST(Program, ReadOnlyProgramFolderUsesThePerUserFolder)
{
    if (::geteuid() != 0 || QStandardPaths::findExecutable("setpriv").isEmpty())
        GTEST_SKIP() << "needs root and setpriv to run the program as another user";
    const passwd *nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);

    QTemporaryDir tmp;
    QFile::setPermissions(tmp.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                          | QFileDevice::ReadOther | QFileDevice::ExeOther);
    const QString exe = copyProgram(tmp.filePath("app"));
    QFile::setPermissions(tmp.filePath("app"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                   | QFileDevice::ReadOther | QFileDevice::ExeOther);
    const QString home = tmp.filePath("home");
    QDir().mkpath(home);
    ASSERT_EQ(::chown(home.toLocal8Bit().constData(), nobody->pw_uid, nobody->pw_gid), 0);

    QProcess p;
    QProcessEnvironment env = programEnvironment(home);
    env.insert("KESTRIX_QUIT_WHEN_SHOWN", "1");
    env.insert("XDG_RUNTIME_DIR", home);
    p.setProcessEnvironment(env);
    p.start("setpriv", {"--reuid=" + QString::number(nobody->pw_uid), "--regid=" + QString::number(nobody->pw_gid),
                        "--clear-groups", exe});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_FALSE(QFile::exists(tmp.filePath("app/kestrix.ini")));
    EXPECT_TRUE(QFile::exists(home + "/.local/share/kestrix/kestrix.ini"));
    EXPECT_TRUE(QFile::exists(home + "/.local/share/kestrix/sondrik.ini"));
}

} // namespace

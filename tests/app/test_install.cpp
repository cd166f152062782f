// Installs the program into a temporary prefix, as a package would, and
// starts the installed copy from its read-only folder.
#include "support/programdir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

namespace {

// A file that is missing or cannot be opened reads as an empty string, so the checks that look for
// text in it fail instead of stopping the test.
QString readText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Everyone may read and enter `path` and what lies below; nobody may write
// the program folder.
void openForReading(const QString &path)
{
    // The owner keeps write access; group and others may only read and enter, as with mode 0755.
    // This lets the unprivileged user started at the end reach the installed files below a
    // temporary folder that would otherwise be open to its owner alone.
    const auto readable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                          | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                          | QFileDevice::ExeOther;
    QFile::setPermissions(path, readable);
}

TEST(Install, PutsTheProgramItsDataIconAndDesktopEntryInPlace)
{
    QTemporaryDir tmp;
    // Every folder on the way to the prefix must be enterable by the other user, so the temporary
    // root is opened first.
    openForReading(tmp.path());
    const QString prefix = tmp.filePath("usr");
    QProcess install;
    // absolutePath() gives the folder that holds BuiltProgramDir(), and cmake installs from that
    // folder into the prefix, as a package build would.
    install.start("cmake", {"--install", QFileInfo(BuiltProgramDir()).absolutePath(), "--prefix", prefix});
    ASSERT_TRUE(install.waitForFinished(120000));
    // On failure cmake's error output is shown beside the exit code.
    ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();

    const QString lib = prefix + "/lib/kestrix";
    const QFileInfo link(prefix + "/bin/kestrix");
    // The command on the search path is a link into the program's own folder, so the program can
    // find its data next to the file the link resolves to.
    EXPECT_TRUE(link.isSymLink());
    EXPECT_EQ(link.symLinkTarget(), QFileInfo(lib + "/kestrix").absoluteFilePath());
    EXPECT_TRUE(QFileInfo(lib + "/kestrix").isExecutable());
    EXPECT_TRUE(QFileInfo(lib + "/kestrix.dat").isFile());
    EXPECT_TRUE(QFileInfo(lib + "/Skins/Devoir.mskn").isFile());
    // Devoir is the skin checked later as the settings' default; at least four skins must be
    // installed in all.
    EXPECT_GE(QDir(lib + "/Skins").entryList({"*.mskn"}).size(), 4);
    EXPECT_TRUE(readText(lib + "/help/index.html").contains("<h2 id=\"skins\">"));
    // One icon per hicolor size; `<< size` names the size that is missing.
    for (int size : {16, 32, 48, 64, 128, 256})
        EXPECT_TRUE(QFileInfo(QStringLiteral("%1/share/icons/hicolor/%2x%2/apps/kestrix.png").arg(prefix).arg(size))
                        .isFile())
            << size;

    const QString entry = readText(prefix + "/share/applications/kestrix.desktop");
    // The program's path is quoted in the entry, and %F passes the chosen files on, for the main
    // entry and for each of its two actions.
    const QString exec = "\"" + prefix + "/bin/kestrix\"";
    EXPECT_TRUE(entry.contains("\nExec=" + exec + " %F\n")) << entry.toStdString();
    EXPECT_TRUE(entry.contains("\nIcon=kestrix\n"));
    EXPECT_TRUE(entry.contains("\nActions=encode;decode;\n"));
    EXPECT_TRUE(entry.contains("[Desktop Action encode]\nName=Convert to MP3\nExec=" + exec + " --encode %F\n"));
    EXPECT_TRUE(entry.contains("[Desktop Action decode]\nName=Convert to WAV\nExec=" + exec + " --decode %F\n"));
    // The entry is checked with desktop-file-validate only where that tool is installed.
    if (!QStandardPaths::findExecutable("desktop-file-validate").isEmpty()) {
        QProcess validate;
        validate.start("desktop-file-validate", {prefix + "/share/applications/kestrix.desktop"});
        ASSERT_TRUE(validate.waitForFinished(30000));
        EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().toStdString();
    }

    // Started as a user who cannot write the program folder, through the
    // link as the desktop entry does: the settings go to the user's folder.
    if (::geteuid() != 0 || QStandardPaths::findExecutable("setpriv").isEmpty())
        GTEST_SKIP() << "needs root and setpriv to run the installed program as another user";
    const passwd *nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    const QString home = tmp.filePath("home");
    QDir().mkpath(home);
    // The new home belongs to the other user, so the program can create its settings there while
    // the program folder stays unwritable to it.
    ASSERT_EQ(::chown(home.toLocal8Bit().constData(), nobody->pw_uid, nobody->pw_gid), 0);

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform needs no display; the second variable is set so that the program ends
    // by itself once its window is up.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("KESTRIX_QUIT_WHEN_SHOWN", "1");
    env.insert("HOME", home);
    env.insert("XDG_DATA_HOME", home + "/.local/share");
    env.insert("XDG_CONFIG_HOME", home + "/.config");
    // All the per-user folders point into the new home, so nothing of the user running the test is
    // read or written.
    env.insert("XDG_RUNTIME_DIR", home);
    p.setProcessEnvironment(env);
    // setpriv sets the real and effective user and group to the other user and drops extra groups,
    // then runs the program through the link in bin.
    p.start("setpriv", {"--reuid=" + QString::number(nobody->pw_uid), "--regid=" + QString::number(nobody->pw_gid),
                        "--clear-groups", prefix + "/bin/kestrix"});
    // A message box (an unusable skin, a missing data file) would keep the
    // program from ever quitting by itself.
    ASSERT_TRUE(p.waitForFinished(30000)) << "the installed program did not come up and quit";
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // Nothing is written beside the program, because that user cannot write there.
    EXPECT_FALSE(QFile::exists(lib + "/kestrix.ini"));
    const QString user = home + "/.local/share/kestrix";
    EXPECT_TRUE(QFile::exists(user + "/kestrix.ini"));
    // A first start writes its skin settings with the default skin.
    EXPECT_TRUE(readText(user + "/sondrik.ini").contains("Skin=Devoir"));
}

} // namespace

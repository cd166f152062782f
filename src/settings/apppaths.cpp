/*
 * Holds the program's folders in file-scope globals that AppPaths::init fills and every accessor
 * reads, so init must run before any accessor. Files shipped with the program (the .dat info file,
 * the Skins folder and help) are found in the program folder. Settings, log, list and user skins
 * go to the data folder, which is the program folder when it is writable and otherwise the given
 * user folder.
 */
#include "settings/apppaths.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

namespace {
QString g_appDir;
QString g_dataDir;
QString g_exeBase = QStringLiteral("kestrix");

bool folderWritable(const QString &dir)
{
    // Permission bits do not tell the whole story (read-only mounts, ACLs):
    // try to create a file.
    QTemporaryFile probe(dir + QStringLiteral("/.kestrix-write-test-XXXXXX"));
    // QTemporaryFile removes the file when probe goes out of scope, so the test leaves nothing
    // behind.
    return probe.open();
}
} // namespace

QString JoinPath(const QString &folder, const QString &name)
{
    // A slash is added only when missing, so "/" joined with "a" gives "/a", not "//a".
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

void AppPaths::init(const QString &exePath, const QString &userDir)
{
    const QFileInfo exe(exePath);
    g_appDir = exe.absolutePath();
    // Trailing slashes are removed, but a lone "/" is kept as the root.
    while (g_appDir.size() > 1 && g_appDir.endsWith(u'/'))
        g_appDir.chop(1);
    // Only the file name is lower-cased: folders on Linux are case-sensitive.
    g_exeBase = exe.completeBaseName().toLower();
    if (g_exeBase.isEmpty())
        g_exeBase = QStringLiteral("kestrix");
    // An empty userDir keeps the program folder as the data folder even when it is not writable.
    if (folderWritable(g_appDir) || userDir.isEmpty()) {
        g_dataDir = g_appDir;
    } else {
        QDir().mkpath(userDir);
        g_dataDir = QDir(userDir).absolutePath();
    }
}

QString AppPaths::appDir() { return g_appDir; }
QString AppPaths::dataDir() { return g_dataDir; }
// True only when init chose the user folder, since otherwise both globals hold the same path.
bool AppPaths::usesUserDir() { return g_dataDir != g_appDir; }
QString AppPaths::exeBaseName() { return g_exeBase; }
QString AppPaths::programIniFile() { return JoinPath(g_dataDir, g_exeBase + QStringLiteral(".ini")); }
QString AppPaths::sondrikIniFile() { return JoinPath(g_dataDir, QStringLiteral("sondrik.ini")); }
QString AppPaths::logFile() { return JoinPath(g_dataDir, g_exeBase + QStringLiteral(".log")); }
QString AppPaths::listFile() { return JoinPath(g_dataDir, g_exeBase + QStringLiteral(".lst")); }
QString AppPaths::infoFile() { return JoinPath(g_appDir, g_exeBase + QStringLiteral(".dat")); }
QString AppPaths::skinsDir() { return JoinPath(g_appDir, QStringLiteral("Skins")); }
QString AppPaths::userSkinsDir() { return JoinPath(g_dataDir, QStringLiteral("Skins")); }
QString AppPaths::helpFile() { return JoinPath(g_appDir, QStringLiteral("help/index.html")); }

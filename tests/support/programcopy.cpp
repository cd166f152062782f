/*
 * Builds runnable copies of the built program folder and the environment to start them in, for
 * tests that run the program as a separate process. copyRipper writes a kestrix.ini on top of what
 * copyProgram lays down.
 */
#include "support/programcopy.h"

#include "support/programdir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

QString copyProgram(const QString &target)
{
    QDir().mkpath(target);
    const QDir bin(BuiltProgramDir());
    // Each copy is checked; QFile::copy does not overwrite, so a target that already holds these
    // files fails the expectation.
    for (const QString &name : {QStringLiteral("kestrix"), QStringLiteral("kestrix.dat")})
        EXPECT_TRUE(QFile::copy(bin.filePath(name), target + u'/' + name));
    // Sets mode 755 on the copied program so that it can be started whatever permissions the copy
    // came with.
    QFile::setPermissions(target + QStringLiteral("/kestrix"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                              | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                              | QFileDevice::ExeOther);
    QDir().mkpath(target + QStringLiteral("/Skins"));
    EXPECT_TRUE(QFile::copy(bin.filePath(QStringLiteral("libkestrix_meta.so")),
                            target + QStringLiteral("/libkestrix_meta.so")));
    return target + QStringLiteral("/kestrix");
}

QString copyRipper(const QString &target, const QString &server)
{
    const QString exe = copyProgram(target);
    QFile ini(target + QStringLiteral("/kestrix.ini"));
    EXPECT_TRUE(ini.open(QIODevice::WriteOnly));
    // With no server, MusicBrainz lookups are turned off; with one, its address is written
    // together with Timeout=5. Lines end in CRLF.
    ini.write(server.isEmpty() ? QByteArray("[MusicBrainz]\r\nLook Up=0\r\n")
                               : "[MusicBrainz]\r\nServer=" + server.toUtf8() + "\r\nTimeout=5\r\n");
    // AccurateRip lookups are turned off in both cases.
    ini.write("[AccurateRip]\r\nLook Up=0\r\n");
    return exe;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QProcessEnvironment programEnvironment(const QString &home)
{
    // Starts from the test's own environment and overrides only the display platform and the home,
    // XDG data and XDG config folders.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    return env;
}

/*
 * Sets up a temporary program folder and points the program's paths and settings at it; the two
 * folder functions return paths fixed when the tests are compiled.
 */
#include "support/programdir.h"

#include "settings/apppaths.h"
#include "settings/mp3settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

// KESTRIX_BIN_DIR and KESTRIX_SOURCE_DIR must be defined as string macros at compile time.
QString BuiltProgramDir() { return QStringLiteral(KESTRIX_BIN_DIR); }
QString SourceDir() { return QStringLiteral(KESTRIX_SOURCE_DIR); }

ProgramDir::ProgramDir(bool withInfoFile)
{
    EXPECT_TRUE(m_dir.isValid());
    if (withInfoFile)
        QFile::copy(BuiltProgramDir() + QStringLiteral("/kestrix.dat"), file(QStringLiteral("kestrix.dat")));
    // AppPaths gets a "kestrix" executable path and a "user" folder inside the temporary folder;
    // neither is created here.
    AppPaths::init(file(QStringLiteral("kestrix")), file(QStringLiteral("user")));
    // The global settings are reset before the defaults are applied, so nothing carries over from
    // an earlier fixture.
    GlobalVars = TGlobalVars{};
    SetDefaultSettings(AppPaths::appDir());
}

ProgramDir::~ProgramDir() = default;

QString ProgramDir::write(const QString &name, const QByteArray &content) const
{
    const QString path = file(name);
    // Parent folders are created first, so a name such as "Skins/a.mskn" works.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(content);
    return path;
}

QByteArray ProgramDir::read(const QString &name) const
{
    QFile f(file(name));
    // A missing or unreadable file yields an empty array, the same as an empty file.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void ProgramDir::copyFromBuild(const QString &folder) const
{
    const QDir built(BuiltProgramDir() + u'/' + folder);
    QDir().mkpath(file(folder));
    // Only plain files are copied; sub-folders of the built folder are skipped.
    for (const QString &name : built.entryList(QDir::Files))
        EXPECT_TRUE(QFile::copy(built.filePath(name), file(folder + u'/' + name))) << name.toStdString();
}

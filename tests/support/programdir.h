#pragma once

#include <QString>
#include <QTemporaryDir>

// A fresh program folder for a test: a temporary folder that holds a copy of
// the built kestrix.dat (unless told otherwise), with AppPaths pointed at a
// "kestrix" executable inside it and the settings records reset to defaults.
class ProgramDir {
public:
    explicit ProgramDir(bool withInfoFile = true);
    ~ProgramDir();

    QString path() const { return m_dir.path(); }
    QString file(const QString &name) const { return m_dir.filePath(name); }
    // Writes a file below the folder, creating sub-folders.
    QString write(const QString &name, const QByteArray &content) const;
    QByteArray read(const QString &name) const;
    // Copies the built program folder's sub-folder `folder` (Skins, help)
    // into this one, as an installation has it.
    void copyFromBuild(const QString &folder) const;

private:
    QTemporaryDir m_dir;
};

// The folder the build puts the program into (kestrix, kestrix.dat, Skins).
QString BuiltProgramDir();
// The project's source folder.
QString SourceDir();

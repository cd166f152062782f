/*
 * Walks the folder tree once, turns each entry into one line by its kind, and sorts the lines so
 * that the result does not depend on the order in which the iterator returns entries.
 */
#include "support/foldersnapshot.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

std::string FolderSnapshot(const QString &folder)
{
    QStringList lines;
    const QDir root(folder);
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        const QString name = root.relativeFilePath(path);
        // Links are tested first because isDir and isFile follow a link, so a link to a folder
        // would otherwise be listed as a folder.
        if (info.isSymLink()) {
            lines << name + QStringLiteral(" -> ") + info.symLinkTarget();
        } else if (info.isDir()) {
            lines << name + u'/';
        } else if (info.isFile()) {
            QFile file(path);
            QCryptographicHash hash(QCryptographicHash::Sha1);
            // A file that cannot be opened still gets a line, with the hash of no data.
            if (file.open(QIODevice::ReadOnly))
                hash.addData(&file);
            // Only the first 12 hex digits of the SHA-1 are kept, giving lines like "a/b.wav (1024
            // bytes, ...)".
            lines << QStringLiteral("%1 (%2 bytes, %3)")
                         .arg(name)
                         .arg(info.size())
                         .arg(QString::fromLatin1(hash.result().toHex().left(12)));
        } else {
            lines << name + QStringLiteral(" (not a plain file)");
        }
    }
    lines.sort();
    return lines.join(u'\n').toStdString();
}

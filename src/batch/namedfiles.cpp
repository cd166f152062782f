#include "batch/namedfiles.h"

#include "batch/filelist.h"

#include <QFileInfo>
#include <QSet>

#include <sys/stat.h>

NamedFiles CollectNamedFiles(const QStringList &paths, const QStringList &types, const std::function<bool()> &stop)
{
    NamedFiles named;
    QSet<QString> seen;
    const auto take = [&](const QString &folder, const QString &name, qint64 size, const QString &base) {
        const QString path = folder + name;
        if (seen.contains(path))
            return;
        seen.insert(path);
        named.files.append({folder, name, size, base});
    };
    for (const QString &given : paths) {
        if (stop && stop())
            break;
        const QString path = CleanAbsolutePath(given);
        const QFileInfo info(path);
        if (info.isDir()) {
            TFolderScanner scanner;
            QString base;
            scanner.stopRequested = stop;
            scanner.onEnterFolder = [&base](const QString &folder) {
                if (base.isEmpty())
                    base = folder;
            };
            scanner.wantFile = [&types](const QString &file) { return IsInputFileType(ExtractFileExt(file), types); };
            scanner.onFile = [&](const QString &folder, const QString &file, const struct stat &status) {
                if (S_ISREG(status.st_mode))
                    take(folder, file, qint64(status.st_size), base);
            };
            scanner.onUndecodableName = [&](const QString &folder, const QString &shown) {
                named.refused.append({folder + shown, QStringLiteral("its name is not valid text (UTF-8)")});
            };
            scanner.scan(path);
            continue;
        }
        if (!info.exists()) {
            named.refused.append({path, QStringLiteral("it does not exist")});
        } else if (!info.isFile()) {
            named.refused.append({path, QStringLiteral("it is not a plain file")});
        } else if (!IsInputFileType(ExtractFileExt(path), types)) {
            named.refused.append({path, QStringLiteral("it is not a type of file the program converts")});
        } else {
            const qsizetype slash = path.lastIndexOf(u'/');
            take(path.left(slash + 1), path.mid(slash + 1), info.size(), QString());
        }
    }
    return named;
}

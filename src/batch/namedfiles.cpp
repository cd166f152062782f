/*
 * Turns the named paths into the files a run converts and the refused ones with their reasons.
 * Each path is made absolute first. A folder is walked by TFolderScanner, whose callbacks record
 * the base folder, filter names by type and collect regular files. A plain path is checked for
 * existence, kind and type in that order, so each refusal gives the first reason met. Every
 * accepted file passes through take, which keeps one entry per full path.
 */
#include "batch/namedfiles.h"

#include "batch/filelist.h"
#include "settings/utilfuncs.h"

#include <QFileInfo>
#include <QSet>

#include <sys/stat.h>

NamedFiles CollectNamedFiles(const QStringList &paths, const QStringList &types, const std::function<bool()> &stop)
{
    NamedFiles named;
    QSet<QString> seen;
    // The key is folder + name, so a file named directly and reached again through a named folder,
    // or named twice, is appended only once, at its first place.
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
            // Only the first folder the scanner reports becomes the base; the later ones leave it
            // unchanged.
            scanner.onEnterFolder = [&base](const QString &folder) {
                if (base.isEmpty())
                    base = folder;
            };
            scanner.wantFile = [&types](const QString &file) { return IsInputFileType(ExtractFileExt(file), types); };
            // Only regular files and undecodable names raise it, so a folder holding only links or
            // pipes of the accepted types counts as empty.
            qsizetype found = 0; // files of the accepted types met in the folder
            scanner.onFile = [&](const QString &folder, const QString &file, const struct stat &status) {
                if (S_ISREG(status.st_mode)) {
                    ++found;
                    take(folder, file, qint64(status.st_size), base);
                }
            };
            scanner.onUndecodableName = [&](const QString &folder, const QString &shown) {
                ++found;
                named.refused.append({folder + shown, QStringLiteral("its name is not valid text (UTF-8)")});
            };
            scanner.scan(path);
            // A folder that gives the run nothing is named, not passed over
            // as if it had been converted.
            if (found == 0 && !(stop && stop()))
                named.refused.append({path, QStringLiteral("it is a folder without a file of a type the program "
                                                           "converts")});
            continue;
        }
        if (!info.exists()) {
            named.refused.append({path, info.isSymLink() ? QStringLiteral("it is a link to \"%1\", which does not exist")
                                                               .arg(info.symLinkTarget())
                                                         : QStringLiteral("it does not exist")});
        } else if (const QString kind = NotAPlainFile(path); !kind.isEmpty()) {
            named.refused.append({path, QStringLiteral("it is %1, not a file with sound in it").arg(kind)});
        } else if (!IsInputFileType(ExtractFileExt(path), types)) {
            named.refused.append({path, QStringLiteral("it is not a type of file the program converts")});
        } else {
            // The folder keeps its trailing slash so that folder + name gives back the path take
            // uses as its key; a named file gets an empty base.
            const qsizetype slash = path.lastIndexOf(u'/');
            take(path.left(slash + 1), path.mid(slash + 1), info.size(), QString());
        }
    }
    return named;
}

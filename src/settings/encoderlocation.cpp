#include "settings/encoderlocation.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace {

bool isProgramFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

// Characters a shell would read as more than a file name: blanks that part
// arguments, quotes, variables, command separators and substitutions,
// redirections and patterns.
bool holdsShellWords(const QString &text)
{
    for (const QChar c : text) {
        if (c.isSpace() || QStringView(u";|&<>`$()'\"\\*?~{}[]!#").contains(c))
            return true;
    }
    return false;
}

} // namespace

QString FindOnSearchPath(const QString &name, const QString &searchPath)
{
    for (const QString &folder : searchPath.split(u':')) {
        // An empty entry and "." mean the current folder, as does any
        // relative entry: all are passed over.
        if (!folder.startsWith(u'/'))
            continue;
        const QString candidate = QDir::cleanPath(folder + u'/' + name);
        if (isProgramFile(candidate))
            return candidate;
    }
    return {};
}

EncoderLocation LocateEncoder(const QString &encoder, const QString &appDir, const QString &searchPath)
{
    if (encoder.trimmed().isEmpty())
        return {{}, QStringLiteral("No encoder is set.")};
    if (encoder.startsWith(u'/') && QFileInfo::exists(encoder))
        return {QDir::cleanPath(encoder), {}};
    if (holdsShellWords(encoder))
        return {{},
                QStringLiteral("The encoder \"%1\" is a command, not a program's path: give the path of the encoder "
                               "alone (its options belong in the LAME options).")
                    .arg(encoder)};
    if (encoder.startsWith(u'/'))
        return {{}, QStringLiteral("The file \"%1\" couldn't be found.").arg(encoder)};
    if (encoder.contains(u'/'))
        return {{},
                QStringLiteral("The encoder \"%1\" is a relative path; give its full path (beginning with \"/\"), or "
                               "its name alone to find it on PATH.")
                    .arg(encoder)};
    if (const QString found = FindOnSearchPath(encoder, searchPath); !found.isEmpty())
        return {found, {}};
    // The program folder is where the program was installed, never the
    // folder it was started in.
    if (appDir.startsWith(u'/')) {
        const QString beside = QDir::cleanPath(appDir + u'/' + encoder);
        if (QFileInfo::exists(beside))
            return {beside, {}};
    }
    return {{},
            QStringLiteral("The file \"%1\" couldn't be found in the folders of PATH or the program folder.")
                .arg(encoder)};
}

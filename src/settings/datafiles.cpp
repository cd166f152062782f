/*
 * Checks, before any is used, that the program's own text files hold no binary bytes.
 * StartDataFileProblem walks a fixed list of paths from AppPaths in order and asks NotATextFile
 * about each. It stops at the first that fails and wraps the reason in a message that names the
 * file and its role.
 */
#include "settings/datafiles.h"

#include "settings/apppaths.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Bytes from space upward except DEL, plus tab, line feed, carriage return and form feed; bytes
// 0x80 and above pass, so UTF-8 text is accepted.
bool isTextByte(unsigned char c) { return (c >= 0x20 && c != 0x7f) || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

} // namespace

QString NotATextFile(const QString &path)
{
    // A folder or an unreadable file in a data file's place is the business
    // of the code that reads or writes it, which says so itself.
    if (!QFileInfo(path).isFile())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    while (!file.atEnd()) {
        // Reads 64 KiB at a time so a large file is never held whole; an empty block ends the loop
        // even when atEnd has not turned true.
        const QByteArray block = file.read(64 * 1024);
        if (block.isEmpty())
            break;
        for (const char c : block) {
            if (!isTextByte(static_cast<unsigned char>(c)))
                return QStringLiteral("it is not a text file (it holds binary data)");
        }
    }
    return {};
}

QString StartDataFileProblem()
{
    // The order here is the order of checking: when several files are bad, the one listed first is
    // the one reported.
    const struct {
        QString path;
        const char *what;
    } files[] = {
        {AppPaths::infoFile(), "info-message file"},
        {AppPaths::programIniFile(), "settings file"},
        {AppPaths::sondrikIniFile(), "settings file"},
        {AppPaths::listFile(), "list file"},
    };
    for (const auto &f : files) {
        if (const QString why = NotATextFile(f.path); !why.isEmpty())
            return QStringLiteral("The %1 \"%2\" cannot be used: %3. Move it away or delete it, and start the program "
                                  "again.")
                .arg(QString::fromLatin1(f.what), f.path, why);
    }
    return {};
}

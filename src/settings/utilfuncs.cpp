/*
 * Helpers for the settings code. They cover decimal parsing and formatting that accept or emit the
 * locale's separator, folder creation, lookup and removal through POSIX calls, a nesting
 * busy-cursor counter with pluggable hooks, and reading and writing text files line by line.
 * ParseDecimal is the strict parser underneath ParseFloatDef. SplitTextLines reads the CR LF lines
 * that WriteTextLines writes, and VisibleLineBreaks keeps each written entry on a single line.
 */
#include "settings/utilfuncs.h"

#include "settings/errors.h"
#include "settings/safewrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

std::optional<double> ParseDecimal(const QString &text, QChar separator)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    auto isBlank = [&](qsizetype k) { return text[k] == u' ' || text[k] == u'\t'; };
    auto isDigit = [&](qsizetype k) { return k < n && text[k] >= u'0' && text[k] <= u'9'; };
    // The accepted form is blanks, an optional sign, digits, an optional separator with digits, an
    // optional exponent, then blanks. Example with ',': " -1,5e3 " is rebuilt as "-1.5e3" and
    // gives -1500, ",5" gives 0.5, and "1,2,3" stops at the second comma and fails.
    while (i < n && isBlank(i))
        ++i;
    QByteArray c; // the number in C notation for strtod
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        c += char(text[i++].unicode());
    qsizetype digits = 0;
    while (isDigit(i)) {
        c += char(text[i++].unicode());
        ++digits;
    }
    if (i < n && text[i] == separator) {
        c += '.';
        ++i;
        while (isDigit(i)) {
            c += char(text[i++].unicode());
            ++digits;
        }
    }
    // At least one digit, before or after the separator, is needed, so "+" or "," alone fails.
    if (digits == 0)
        return std::nullopt;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        c += 'e';
        ++i;
        if (i < n && (text[i] == u'+' || text[i] == u'-'))
            c += char(text[i++].unicode());
        // An exponent letter needs digits after it, so "1e" and "1e+" fail.
        if (!isDigit(i))
            return std::nullopt;
        while (isDigit(i))
            c += char(text[i++].unicode());
    }
    while (i < n && isBlank(i))
        ++i;
    // Anything left after the trailing blanks makes the whole text fail.
    if (i != n)
        return std::nullopt;
    bool ok = false;
    const double value = QLocale::c().toDouble(QString::fromLatin1(c), &ok);
    if (!ok)
        return std::nullopt;
    return value;
}

QChar LocaleDecimalSeparator()
{
    const QString sep = QLocale().decimalPoint();
    // Only the first character of the locale's separator is used, and an empty separator falls
    // back to '.'.
    return sep.isEmpty() ? QChar(u'.') : sep.front();
}

double ParseFloatDef(const QString &text, double def)
{
    QString s = text;
    // Only the first locale separator is turned into '.', so both forms parse. Example in a comma
    // locale: "1,5" and "1.5" both give 1.5, while text that does not parse gives def.
    const qsizetype at = s.indexOf(LocaleDecimalSeparator());
    if (at >= 0)
        s[at] = u'.';
    return ParseDecimal(s, u'.').value_or(def);
}

QString FormatFloatGeneral(double value)
{
    // QString::number always uses "." and drops trailing zeros with 'g'.
    return QString::number(value, 'g', 15);
}

QString FormatFloatLocale(double value)
{
    QString s = FormatFloatGeneral(value);
    // Example in a comma locale: 2.5 is written as "2,5", while "1e+20" has no point and stays as
    // it is.
    const qsizetype at = s.indexOf(u'.');
    if (at >= 0)
        s[at] = LocaleDecimalSeparator();
    return s;
}

QString DecodeHexEscapes(const QString &text)
{
    QString result;
    result.reserve(text.size());
    qsizetype pos = 0;
    for (;;) {
        // Each '#' takes up to two following characters as a hex code. Example: "a#41b" becomes
        // "aAb", and "#zz" becomes a single space with its two characters dropped. A '#' at the
        // very end also becomes a space.
        const qsizetype hash = text.indexOf(u'#', pos);
        if (hash < 0)
            break;
        result += QStringView(text).mid(pos, hash - pos);
        const QString hex = text.mid(hash + 1, 2);
        // Fewer than two characters remain at the end of the text; what is
        // there is still read as a number when it is one.
        bool ok = !hex.isEmpty();
        int code = 0;
        for (QChar h : hex) {
            // An index into 16 characters, or -1.
            const int digit = static_cast<int>(QStringLiteral("0123456789abcdef").indexOf(h.toLower()));
            // Only ASCII hex digits count, and any other character turns the whole escape into a
            // space.
            ok = ok && digit >= 0 && h.unicode() < 128;
            code = code * 16 + digit;
        }
        result += QChar(ok ? code : 32);
        pos = hash + 1 + hex.size();
    }
    result += QStringView(text).mid(pos);
    return result;
}

bool MakeFolder(const QString &path, QString *why)
{
    // A relative path is taken from the current folder. On failure the reason is written through
    // why without a null check, so callers must pass a string.
    const QString clean = QDir::cleanPath(QDir::current().absoluteFilePath(path));
    // Each missing folder from the top down, so that the reason names the
    // one that could not be made.
    QString made;
    for (const QString &part : clean.split(u'/', Qt::SkipEmptyParts)) {
        made += u'/' + part;
        const QByteArray name = QFile::encodeName(made);
        struct stat status;
        // stat follows links, so a link to a folder counts as a folder.
        if (::stat(name.constData(), &status) == 0) {
            if (S_ISDIR(status.st_mode))
                continue;
            *why = QStringLiteral("\"%1\" is not a folder").arg(made);
            return false;
        }
        // EEXIST means the folder appeared between the check and mkdir, and that case is accepted.
        if (::mkdir(name.constData(), 0777) != 0 && errno != EEXIST) {
            *why = QStringLiteral("\"%1\": %2").arg(made, QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
    }
    return true;
}

QStringList MissingFolders(const QStringList &folders)
{
    QStringList missing;
    for (const QString &folder : folders) {
        QString path = QDir::cleanPath(QDir::current().absoluteFilePath(folder));
        // A link, even one that leads nowhere, is there.
        for (QFileInfo info(path); !info.exists() && !info.isSymLink() && !path.isEmpty() && path != u'/';
             info = QFileInfo(path)) {
            if (!missing.contains(path))
                missing.append(path);
            path = info.path();
        }
    }
    // Sorting puts the deepest paths first (most slashes), the order in which a run of empty
    // folders can be removed one by one; paths of equal depth keep their first-seen order.
    std::stable_sort(missing.begin(), missing.end(),
                     [](const QString &a, const QString &b) { return a.count(u'/') > b.count(u'/'); });
    return missing;
}

// Failures are neither reported nor retried, so a folder that still holds anything stays.
void RemoveEmptyFolders(const QStringList &folders)
{
    // rmdir() takes only an empty folder, and never follows a link: that is
    // the whole check, with no moment between looking and removing.
    for (const QString &folder : folders)
        ::rmdir(QFile::encodeName(folder).constData());
}

QString CommonFolder(const QStringList &folders)
{
    // An empty list gives an empty string.
    if (folders.isEmpty())
        return {};
    // Paths are compared as parts split at '/', so "/ab" and "/ac" share only "/". Example: "/a/b"
    // and "/a/c" split into "", "a", "b" and "", "a", "c", and the result is "/a".
    QStringList common = QDir::cleanPath(QDir::current().absoluteFilePath(folders.first())).split(u'/');
    for (const QString &folder : folders) {
        const QStringList parts = QDir::cleanPath(QDir::current().absoluteFilePath(folder)).split(u'/');
        qsizetype same = 0;
        while (same < common.size() && same < parts.size() && common.at(same) == parts.at(same))
            ++same;
        common.resize(same);
    }
    const QString path = common.join(u'/');
    // When only the root is shared, the lone empty part joins to "", which is returned as "/".
    return path.isEmpty() ? QStringLiteral("/") : path;
}

bool DeleteFileIfEmpty(const QString &path)
{
    const QFileInfo info(path);
    // Only an existing regular file of zero bytes is removed, and the result says whether the
    // removal worked.
    if (!info.exists() || !info.isFile() || info.size() != 0)
        return false;
    return QFile::remove(path);
}

namespace {
int g_busyDepth = 0;
std::function<void()> g_showBusy;
std::function<void()> g_restoreCursor;
} // namespace

void BeginBusyCursor()
{
    // Every Begin calls the show hook, but only the End that brings the depth back to 0 restores
    // the cursor. Example: Begin, Begin, End leaves depth 1 with no restore, and the next End
    // restores.
    ++g_busyDepth;
    if (g_showBusy)
        g_showBusy();
}

void EndBusyCursor()
{
    // An unmatched End is ignored, so the depth never goes below 0.
    if (g_busyDepth == 0)
        return;
    if (--g_busyDepth == 0 && g_restoreCursor)
        g_restoreCursor();
}

int BusyCursorDepth() { return g_busyDepth; }

// Either hook may be empty, and an empty hook is skipped.
void SetBusyCursorHooks(std::function<void()> show, std::function<void()> restore)
{
    g_showBusy = std::move(show);
    g_restoreCursor = std::move(restore);
}

QStringList SplitTextLines(const QByteArray &bytes)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char ch = bytes[i];
        // CR, LF and CR LF each end one line. Example: "a\r\nb\n\nc" gives "a", "b", "" and "c",
        // and a break at the very end adds no empty line.
        if (ch != '\r' && ch != '\n')
            continue;
        lines << QString::fromUtf8(bytes.constData() + start, i - start);
        if (ch == '\r' && i + 1 < n && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    // Text after the last break is kept as a final line, and empty input gives an empty list.
    if (start < n)
        lines << QString::fromUtf8(bytes.constData() + start, n - start);
    return lines;
}

QStringList ReadTextLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EFileReadError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString()));
    return SplitTextLines(file.readAll());
}

QString VisibleLineBreaks(const QString &line)
{
    // A line with a break inside would split into several lines when read back, and the visible
    // symbols keep it on one.
    if (!line.contains(u'\r') && !line.contains(u'\n'))
        return line;
    QString visible = line;
    visible.replace(u'\r', QChar(0x240D)); // SYMBOL FOR CARRIAGE RETURN
    visible.replace(u'\n', QChar(0x240A)); // SYMBOL FOR LINE FEED
    return visible;
}

void WriteTextLines(const QString &path, const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines) {
        bytes += VisibleLineBreaks(line).toUtf8();
        // Every line ends in CR LF, the last one included.
        bytes += "\r\n";
    }
    WriteFileSafely(path, bytes);
}

QString NotAPlainFile(const QString &path)
{
    struct stat status;
    // A missing path, one that stat cannot reach, and a regular file all give an empty string.
    // stat follows links, so a link to a plain file counts as plain.
    if (::stat(QFile::encodeName(path).constData(), &status) != 0 || S_ISREG(status.st_mode))
        return {};
    if (S_ISDIR(status.st_mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(status.st_mode))
        return QStringLiteral("a named pipe");
    if (S_ISSOCK(status.st_mode))
        return QStringLiteral("a socket");
    if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode))
        return QStringLiteral("a device");
    return QStringLiteral("not a plain file");
}

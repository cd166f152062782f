/*
 * Reads an ini file into a list of lines that keep their raw bytes, and answers look-ups through a
 * lazily built, case-folded index of first sections and their first keys. Writes edit the lines
 * and save them all back through WriteFileSafely. Every change to m_lines must be followed by
 * linesChanged() so the next look-up re-indexes. An IniReadScope on the thread shares parsed lines
 * between IniFile objects of one file: the constructor takes them from it or stores what it read,
 * and save() refreshes or drops them. deferSaving and commit fold a run of writes into one save.
 */
#include "settings/inifile.h"

#include "settings/errors.h"
#include "settings/logcategories.h"
#include "settings/safewrite.h"
#include "settings/utilfuncs.h"

#include <QFile>
#include <QFileInfo>

#include <cctype>
#include <climits>

namespace {

// Names compare without case; folded, they can be hashed.
QString foldedName(const QString &name) { return name.toCaseFolded(); }

// Only spaces and tabs are trimmed, so a form feed or other blank at either end of a name or value
// is kept.
QString trimBlanks(const QString &s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && (s[b] == u' ' || s[b] == u'\t'))
        ++b;
    while (e > b && (s[e - 1] == u' ' || s[e - 1] == u'\t'))
        --e;
    return s.mid(b, e - b);
}

} // namespace

// Example: " -$1F " is trimmed, the "-" is noted, "$" selects base 16, "1F" gives 31, and the
// result is -31.
std::optional<int> ParseIniInteger(const QString &text)
{
    QString s = trimBlanks(text);
    bool negative = false;
    // Only one sign is taken: "--5" leaves "-5", whose "-" then fails the digit check.
    if (s.startsWith(u'-') || s.startsWith(u'+')) {
        negative = s.startsWith(u'-');
        s.remove(0, 1);
    }
    int base = 10;
    if (s.startsWith(u'$')) {
        base = 16;
        s.remove(0, 1);
    } else if (s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        s.remove(0, 2);
    }
    if (s.isEmpty())
        return std::nullopt;
    for (QChar c : s) {
        // The below-128 test keeps digits from other scripts, which QChar::isDigit accepts, from
        // reaching the conversion.
        const bool ok = base == 10 ? c.isDigit() && c.unicode() < 128 : isxdigit(c.unicode()) && c.unicode() < 128;
        if (!ok)
            return std::nullopt;
    }
    bool ok = false;
    // Digits alone can still exceed qlonglong; then ok is false and the text gives nothing.
    const qlonglong v = s.toLongLong(&ok, base);
    if (!ok)
        return std::nullopt;
    const qlonglong signedValue = negative ? -v : v;
    // Hexadecimal numbers may use the full 32 bits, as colour values do.
    if (base == 16 && !negative && v <= 0xFFFFFFFFLL)
        return int(quint32(v));
    // Decimal values and negative hexadecimal ones must fit an int: "4294967295" gives nothing,
    // while "0xFFFFFFFF" above gave -1.
    if (signedValue < INT_MIN || signedValue > INT_MAX)
        return std::nullopt;
    return int(signedValue);
}

namespace {
// One pointer per thread, so a scope opened on one thread is not seen by IniFile objects on
// another.
thread_local IniReadScope *g_readScope = nullptr;
} // namespace

IniReadScope::IniReadScope()
{
    // Only the first scope on the thread takes charge; an inner one leaves the pointer alone, and
    // its destructor, with m_inCharge false, leaves it set.
    if (!g_readScope) {
        g_readScope = this;
        m_inCharge = true;
    }
}

IniReadScope::~IniReadScope()
{
    if (m_inCharge)
        g_readScope = nullptr;
}

IniReadScope *IniReadScope::current() { return g_readScope; }

// Start::Empty skips both the disk and the scope, so the object begins with no lines and its first
// save writes only what has been added since.
IniFile::IniFile(const QString &fileName, Start from)
    : m_fileName(fileName)
{
    if (from == Start::Empty)
        return;
    IniReadScope *scope = IniReadScope::current();
    if (scope) {
        // A file already read in this scope is taken without touching the disk, including one that
        // was missing and read as empty.
        const auto known = scope->m_files.constFind(fileName);
        if (known != scope->m_files.cend()) {
            m_lines = *known;
            return;
        }
    }
    QFile file(fileName);
    // A file that cannot be read reads as empty, as a missing one does: every
    // setting keeps its default.
    if (QFileInfo(fileName).isFile() && !file.open(QIODevice::ReadOnly))
        qCWarning(lcSettings, "Cannot read %s: %s", qUtf8Printable(fileName), qUtf8Printable(file.errorString()));
    // A missing or unreadable file leaves the QFile closed, so m_lines stays empty.
    if (file.isOpen()) {
        const QByteArray bytes = file.readAll();
        m_lines.reserve(bytes.count('\n') + 1);
        qsizetype start = 0;
        const qsizetype n = bytes.size();
        // Splits on CR, LF or CRLF, each ending counted once: "a\r\nb\n" gives "a" and "b", while
        // "a\n\nb" keeps its empty middle line and a final ending adds no empty line.
        for (qsizetype i = 0; i < n; ++i) {
            if (bytes[i] != '\r' && bytes[i] != '\n')
                continue;
            m_lines << parseLine(bytes.mid(start, i - start));
            if (bytes[i] == '\r' && i + 1 < n && bytes[i + 1] == '\n')
                ++i;
            start = i + 1;
        }
        if (start < n)
            m_lines << parseLine(bytes.mid(start));
    }
    // Stores even an empty result, so a missing file is not looked for again within the scope.
    if (scope)
        scope->m_files.insert(fileName, m_lines);
}

bool IniFile::exists() const { return QFileInfo(m_fileName).isFile(); }

// Every line keeps raw for saving; a "[" line with no "]" is neither header nor key, even when it
// holds "=".
IniFile::Line IniFile::parseLine(const QByteArray &raw)
{
    Line line;
    line.raw = raw;
    const QString text = trimBlanks(QString::fromUtf8(raw));
    if (text.startsWith(u'[')) {
        const qsizetype close = text.indexOf(u']');
        if (close > 0) {
            line.isSection = true;
            line.section = trimBlanks(text.mid(1, close - 1));
        }
        return line;
    }
    if (text.startsWith(u';'))
        return line;
    const qsizetype eq = text.indexOf(u'=');
    // eq > 0 rejects a line that begins with "=": a key name is never empty.
    if (eq > 0) {
        line.isKey = true;
        line.key = trimBlanks(text.left(eq));
        line.value = trimBlanks(text.mid(eq + 1));
    }
    return line;
}

// A later section of an already-seen name sets keys to null, so its keys are neither indexed nor
// found; keys before the first header are skipped the same way.
void IniFile::index() const
{
    if (m_indexed)
        return;
    m_sectionIndex.clear();
    m_keyIndex.clear();
    QHash<QString, qsizetype> *keys = nullptr; // those of the first section of a name
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const Line &line = m_lines[i];
        if (line.isSection) {
            const QString section = foldedName(line.section);
            keys = nullptr;
            if (!m_sectionIndex.contains(section)) {
                m_sectionIndex.insert(section, i);
                keys = &m_keyIndex[section];
            }
        } else if (line.isKey && keys) {
            const QString key = foldedName(line.key);
            if (!keys->contains(key))
                keys->insert(key, i);
        }
    }
    m_indexed = true;
}

qsizetype IniFile::findSection(const QString &section) const
{
    index();
    return m_sectionIndex.value(foldedName(section), -1);
}

// Returns the next header's index or the list size; trailing blank and comment lines count as part
// of the section.
qsizetype IniFile::sectionEnd(qsizetype header) const
{
    qsizetype i = header + 1;
    while (i < m_lines.size() && !m_lines[i].isSection)
        ++i;
    return i;
}

qsizetype IniFile::findKey(const QString &section, const QString &key) const
{
    index();
    const auto keys = m_keyIndex.constFind(foldedName(section));
    return keys == m_keyIndex.cend() ? -1 : keys->value(foldedName(key), -1);
}

QString IniFile::readString(const QString &section, const QString &key, const QString &def) const
{
    const qsizetype at = findKey(section, key);
    // The default is cut too, so at most 2047 characters come back either way.
    return (at < 0 ? def : m_lines[at].value).left(MaxValueLength);
}

int IniFile::readInteger(const QString &section, const QString &key, int def) const
{
    const qsizetype at = findKey(section, key);
    if (at < 0)
        return def;
    // A stored value that is not an integer gives def rather than an error.
    return ParseIniInteger(m_lines[at].value).value_or(def);
}

bool IniFile::readBool(const QString &section, const QString &key, bool def) const
{
    return readInteger(section, key, def ? 1 : 0) != 0;
}

double IniFile::readFloat(const QString &section, const QString &key, double def) const
{
    // The default goes through the same conversion as a stored value. With a comma locale, "1.5"
    // becomes "1,5" and reads as 1.5; a stored value that still doesn't parse throws instead of
    // falling back to def.
    QString text = readString(section, key, FormatFloatGeneral(def));
    const qsizetype dot = text.indexOf(u'.');
    const QChar sep = LocaleDecimalSeparator();
    if (dot >= 0)
        text[dot] = sep;
    if (const auto value = ParseDecimal(text, sep))
        return *value;
    throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    // A line break would end the line there and make the rest of the value
    // lines of their own: a folder named "x\n[System]\nEncoder=..." would set
    // which program runs. The format has no way to hold one, so such a value
    // is not written and the key keeps what it held.
    if (value.contains(u'\n') || value.contains(u'\r') || key.contains(u'\n') || key.contains(u'\r'))
        return;
    // The raw line is compared below, so "Key = 1" on disk is rewritten as "key=1" when key is
    // written with that case, even though the value is the same.
    const QByteArray raw = (key + u'=' + value).toUtf8();
    const qsizetype at = findKey(section, key);
    if (at >= 0) {
        // The same line again changes nothing on disk: no write, no flush.
        if (m_lines[at].raw == raw)
            return;
        m_lines[at] = parseLine(raw);
        linesChanged();
    } else {
        qsizetype header = findSection(section);
        if (header < 0) {
            // A new section is separated from the previous one by a blank line.
            if (!m_lines.isEmpty() && !m_lines.last().raw.trimmed().isEmpty())
                m_lines << parseLine(QByteArray());
            m_lines << parseLine('[' + section.toUtf8() + ']');
            header = m_lines.size() - 1;
        }
        // After the section's last key, before any trailing blank lines.
        qsizetype insertAt = sectionEnd(header);
        // Stepping back over blank lines keeps the separator before the next section below the new
        // key, but never moves above the first line after the header.
        while (insertAt > header + 1 && m_lines[insertAt - 1].raw.trimmed().isEmpty())
            --insertAt;
        m_lines.insert(insertAt, parseLine(raw));
        linesChanged();
    }
    save();
}

void IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::writeFloat(const QString &section, const QString &key, double value)
{
    writeString(section, key, FormatFloatGeneral(value));
}

bool IniFile::sectionExists(const QString &section) const { return findSection(section) >= 0; }

bool IniFile::valueExists(const QString &section, const QString &key) const { return findKey(section, key) >= 0; }

QStringList IniFile::readSection(const QString &section) const
{
    QStringList keys;
    const qsizetype header = findSection(section);
    if (header < 0)
        return keys;
    const qsizetype end = sectionEnd(header);
    for (qsizetype i = header + 1; i < end; ++i)
        if (m_lines[i].isKey)
            keys << m_lines[i].key;
    return keys;
}

QStringList IniFile::readSectionValues(const QString &section) const
{
    QStringList lines;
    const qsizetype header = findSection(section);
    if (header < 0)
        return lines;
    const qsizetype end = sectionEnd(header);
    for (qsizetype i = header + 1; i < end; ++i)
        if (m_lines[i].isKey)
            lines << m_lines[i].key + u'=' + m_lines[i].value;
    return lines;
}

void IniFile::eraseSection(const QString &section)
{
    bool changed = false;
    // Looks up again after each removal, since the lines moved. Every section of that name goes,
    // not only the first, each with its trailing blank and comment lines.
    for (qsizetype header = findSection(section); header >= 0; header = findSection(section)) {
        m_lines.remove(header, sectionEnd(header) - header);
        linesChanged();
        changed = true;
    }
    if (changed)
        save();
}

void IniFile::deleteKey(const QString &section, const QString &key)
{
    const qsizetype at = findKey(section, key);
    if (at < 0)
        return;
    // Only the first key of that name in the first such section goes; a duplicate below it then
    // becomes the one found.
    m_lines.removeAt(at);
    linesChanged();
    save();
}

void IniFile::commit()
{
    // Cleared before saving so save() writes the file instead of marking it changed again.
    m_deferred = false;
    if (m_changed) {
        m_changed = false;
        save();
    }
}

void IniFile::save()
{
    if (m_deferred) {
        m_changed = true;
        return;
    }
    QByteArray bytes;
    // Lines are joined with CRLF whatever endings the file had, and the last line gets one too.
    for (const Line &line : m_lines) {
        bytes += line.raw;
        bytes += "\r\n";
    }
    IniReadScope *scope = IniReadScope::current();
    try {
        WriteFileSafely(m_fileName, bytes);
    } catch (const EFileWriteError &) {
        // The file is as it was: the next reader in the scope reads that.
        if (scope)
            scope->m_files.remove(m_fileName);
        throw;
    }
    // On success the scope's copy becomes these lines, so IniFile objects made later in the scope
    // see this write.
    if (scope)
        scope->m_files.insert(m_fileName, m_lines);
}

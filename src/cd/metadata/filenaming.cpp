/*
 * Builds relative paths for ripped tracks from a naming pattern and makes a list of such paths
 * unique. TrackFileStem fills the fields of each folder of the pattern and passes it through
 * SafeFileNamePart, which maps whitespace and reserved characters, caps the length in UTF-8 bytes
 * and trims dangling separators. UniqueFileNames numbers case-insensitive duplicates through
 * NumberedFileName and InsertBeforeExtension.
 */
#include "cd/metadata/filenaming.h"

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

namespace {

// The cap is per path part, not for the whole path.
constexpr qsizetype kMaxPartBytes = 180;

bool Unsafe(QChar c)
{
    static const QString reserved = QStringLiteral("/\\:*?\"<>|");
    // Control characters below 0x20 and DEL are unsafe as well as the reserved list.
    return c.unicode() < 0x20 || c.unicode() == 0x7F || reserved.contains(c);
}

// Blanks, dashes, underscores, dots and commas a missing field leaves at an end.
bool Dangling(QChar c)
{
    // Semicolons and the en dash U+2013 count too, so " – Title" loses its leading separator.
    return c.isSpace() || c == u'-' || c == u'_' || c == u'.' || c == u',' || c == u';' || c == QChar(0x2013);
}

QString Trimmed(QString text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && Dangling(text.at(begin)))
        ++begin;
    // Stopping at begin means text made only of such characters comes out empty.
    while (end > begin && Dangling(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

// Cut to `bytes` of UTF-8 without splitting a character.
QString CutToBytes(const QString &text, qsizetype bytes)
{
    QString cut = text;
    // Each pass re-encodes the whole text. When a chop leaves a high surrogate at the end, that
    // surrogate goes too, so no half of a pair remains.
    while (cut.toUtf8().size() > bytes) {
        cut.chop(1);
        if (!cut.isEmpty() && cut.back().isHighSurrogate())
            cut.chop(1);
    }
    return cut;
}

} // namespace

QString SafeFileNamePart(const QString &text)
{
    // Line breaks and tabs read as one blank.
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // Whitespace is collapsed before the unsafe check, so a tab becomes a blank, not "_".
    QString safe = QString(text).replace(blanks, QStringLiteral(" "));
    for (QChar &c : safe) {
        if (Unsafe(c))
            c = u'_';
    }
    // Trimming again after the cut removes a " -" that the cut may leave at the end.
    safe = Trimmed(CutToBytes(safe.trimmed(), kMaxPartBytes));
    // An empty result tells TrackFileStem to drop the folder.
    if (safe == u"." || safe == u"..")
        return {};
    return safe;
}

QString TrackFileStem(const QString &pattern, const TNamingFields &f)
{
    // No title or no pattern gives an unpadded number: track 3 is "Track3".
    if (f.title.trimmed().isEmpty() || pattern.trimmed().isEmpty())
        return QStringLiteral("Track%1").arg(f.track);
    const QString albumArtist = f.albumArtist.trimmed().isEmpty() ? f.artist : f.albumArtist;
    const QHash<QString, QString> values = {
        {QStringLiteral("track"), QStringLiteral("%1").arg(f.track, 2, 10, QLatin1Char('0'))},
        {QStringLiteral("title"), f.title},
        {QStringLiteral("artist"), f.artist},
        {QStringLiteral("album"), f.album},
        {QStringLiteral("albumartist"), albumArtist},
        {QStringLiteral("year"), f.year},
        {QStringLiteral("genre"), f.genre},
    };
    QStringList parts;
    for (const QString &folder : pattern.split(u'/')) {
        static const QRegularExpression field(QStringLiteral("%([A-Za-z]+)%"));
        QString expanded;
        qsizetype at = 0;
        for (auto it = field.globalMatch(folder); it.hasNext();) {
            const auto m = it.next();
            expanded += folder.mid(at, m.capturedStart() - at);
            // Field names match in any case: %Title% works. An unknown %foo% is kept as written.
            const QString key = m.captured(1).toLower();
            // A field's own "/" must not open a folder: AC/DC is one name.
            expanded += values.contains(key) ? QString(values.value(key)).replace(u'/', u'_') : m.captured(0);
            at = m.capturedEnd();
        }
        expanded += folder.mid(at);
        const QString part = SafeFileNamePart(expanded);
        // "%genre%/%title%" with no genre loses its first folder and gives just the title.
        if (!part.isEmpty())
            parts.append(part);
    }
    if (parts.isEmpty())
        return QStringLiteral("Track%1").arg(f.track);
    return parts.join(u'/');
}

QString InsertBeforeExtension(const QString &fileName, const QString &text)
{
    const qsizetype slash = fileName.lastIndexOf(u'/');
    const qsizetype dot = fileName.lastIndexOf(u'.');
    // The dot must follow at least one character of the last part. ".hidden" and "a.b/c" have no
    // extension, so the text is appended.
    if (dot > slash + 1)
        return fileName.left(dot) + text + fileName.mid(dot);
    return fileName + text;
}

QString NumberedFileName(const QString &fileName, int n)
{
    return InsertBeforeExtension(fileName, QStringLiteral(" (%1)").arg(n));
}

QStringList UniqueFileNames(const QStringList &names)
{
    QStringList result;
    QHash<QString, int> taken;
    for (const QString &name : names) {
        QString unique = name;
        // Numbers always derive from the original name: a, a, a gives a, a (2), a (3). A name
        // already taken, such as an earlier "a (2)", pushes the count on.
        for (int n = 2; taken.contains(unique.toCaseFolded()); ++n)
            unique = NumberedFileName(name, n);
        taken.insert(unique.toCaseFolded(), 1);
        result.append(unique);
    }
    return result;
}

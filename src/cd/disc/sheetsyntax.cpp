/*
 * Reads a sheet file as text and converts the small number and time formats that both sheet
 * readers use. ReadSheetText checks the size limit twice, once against the size fstat reports and
 * once against the bytes actually read, and then decodes the bytes. The other functions are pure
 * and work on the text that results.
 */
#include "cd/disc/sheetsyntax.h"

#include "cd/disc/readonlyfile.h"

#include <QByteArray>
#include <QStringDecoder>
#include <algorithm>

bool ReadSheetText(const QString &path, QString *text, QString *error)
{
    TReadOnlyFile file;
    if (!file.open(path, error))
        return false;
    const qint64 size = file.size();
    if (size > kSheetMaxBytes) {
        *error = QStringLiteral("%1 is larger than 1 MiB, too large for a sheet").arg(path);
        return false;
    }
    // One byte more than allowed tells a file that grew since fstat.
    QByteArray bytes(static_cast<qsizetype>(std::min(size, kSheetMaxBytes) + 1), Qt::Uninitialized);
    const qint64 got = file.readAt(0, bytes.data(), bytes.size());
    if (got < 0) {
        *error = QStringLiteral("%1 cannot be read").arg(path);
        return false;
    }
    if (got > kSheetMaxBytes) {
        *error = QStringLiteral("%1 is larger than 1 MiB, too large for a sheet").arg(path);
        return false;
    }
    bytes.truncate(static_cast<qsizetype>(got));
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString decoded = utf8.decode(bytes);
    // Any decoding error switches the whole file to Latin-1, which maps every byte to one
    // character and so cannot fail.
    if (utf8.hasError())
        decoded = QString::fromLatin1(bytes);
    *text = decoded;
    return true;
}

QStringList SplitSheetLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            continue;
        lines.append(text.mid(start, i - start));
        // CR followed by LF is a single break, so a CR LF b gives two lines, not three; a lone CR
        // or LF each end a line, so a LF LF b keeps the empty line between them.
        if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    // A final line break adds no empty line after it; only text after the last break forms one
    // more line.
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

bool ParseCount(QStringView text, qint64 max, qint64 *value)
{
    if (text.isEmpty())
        return false;
    qint64 v = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        const int digit = c.unicode() - '0';
        // Checked before multiplying, so that no digit string can overflow.
        if (v > (max - digit) / 10)
            return false;
        v = v * 10 + digit;
    }
    *value = v;
    return true;
}

bool ParseMsf(QStringView text, int32_t *sectors)
{
    const qsizetype first = text.indexOf(QLatin1Char(':'));
    if (first < 0)
        return false;
    const qsizetype second = text.indexOf(QLatin1Char(':'), first + 1);
    if (second < 0)
        return false;
    const QStringView mm = text.left(first);
    const QStringView ss = text.mid(first + 1, second - first - 1);
    const QStringView ff = text.mid(second + 1);
    // More than three digits in any part is refused before parsing, so 0001 is out even though its
    // value fits.
    if (mm.size() > 3 || ss.size() > 3 || ff.size() > 3)
        return false;
    qint64 m = 0;
    qint64 s = 0;
    qint64 f = 0;
    // Each part is range-checked before they are combined: 01:02:03 gives (1 × 60 + 2) × 75 + 3 =
    // 4653 sectors, and the largest, 999:59:74, gives 4499999, well inside 32 bits.
    if (!ParseCount(mm, 999, &m) || !ParseCount(ss, 59, &s) || !ParseCount(ff, 74, &f))
        return false;
    *sectors = static_cast<int32_t>((m * 60 + s) * 75 + f);
    return true;
}

QString SheetError(const QString &sheet, int line, const QString &message)
{
    return QStringLiteral("%1 line %2: %3").arg(sheet).arg(line).arg(message);
}

QString MsfText(qint64 sectors)
{
    // The reverse of ParseMsf at 75 frames a second and 60 seconds a minute: 4653 gives 01:02:03.
    // The width of 2 is only a minimum, so minutes above 99 print wider.
    return QStringLiteral("%1:%2:%3")
        .arg(sectors / 75 / 60, 2, 10, QLatin1Char('0'))
        .arg(sectors / 75 % 60, 2, 10, QLatin1Char('0'))
        .arg(sectors % 75, 2, 10, QLatin1Char('0'));
}

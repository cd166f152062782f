/*
 * Turns a RunEndSummary into the title and the one-line text of the window shown when a conversion
 * or a rip ends. The text is a comma-joined list of parts. The count of finished files or tracks
 * always leads it, and each other part appears only when its count is above zero.
 */
#include "batch/runendsummary.h"

#include "batch/outputparser.h"

#include <QStringList>

namespace {

QString counted(int count, const char *one, const char *many)
{
    // One takes the singular word; every other count takes the plural, so 0 gives "0 tracks
    // ripped" and 3 gives "3 tracks ripped".
    return count == 1 ? QStringLiteral("1 ") + QString::fromLatin1(one)
                      : QStringLiteral("%1 ").arg(count) + QString::fromLatin1(many);
}

} // namespace

QString RunEndSummaryText(const RunEndSummary &s)
{
    QStringList parts;
    // Only a rip reports AccurateRip results; Encode and Decode share the else branch and differ
    // only in the title.
    if (s.kind == RunEndSummary::Kind::Rip) {
        parts << counted(s.done, "track ripped", "tracks ripped");
        if (s.accurate > 0)
            parts << QStringLiteral("%1 accurate").arg(s.accurate);
        if (s.mismatched > 0)
            parts << QStringLiteral("%1 not matching AccurateRip").arg(s.mismatched);
        if (s.notInDatabase > 0)
            parts << QStringLiteral("%1 not in AccurateRip's database").arg(s.notInDatabase);
        if (s.failed > 0)
            parts << QStringLiteral("%1 failed").arg(s.failed);
        if (s.skipped > 0)
            parts << QStringLiteral("%1 kept (already there)").arg(s.skipped);
        if (s.stopped > 0)
            parts << QStringLiteral("%1 not ripped: stopped").arg(s.stopped);
    } else {
        QString head = counted(s.done, "file converted", "files converted");
        // A negative elapsed means the time is not known, so no " in …" is added; e.g. 8 done in a
        // known time gives "8 files converted in " followed by FormatRunTime's text.
        if (s.elapsed >= 0)
            head += QStringLiteral(" in ") + FormatRunTime(s.elapsed);
        parts << head;
        if (s.failed > 0)
            parts << QStringLiteral("%1 failed").arg(s.failed);
        if (s.skipped > 0)
            parts << QStringLiteral("%1 skipped").arg(s.skipped);
        if (s.stopped > 0)
            parts << QStringLiteral("%1 not converted: stopped").arg(s.stopped);
    }
    return parts.join(QStringLiteral(", "));
}

QString RunEndSummaryTitle(const RunEndSummary &s)
{
    switch (s.kind) {
    case RunEndSummary::Kind::Encode: return QStringLiteral("Encoding finished");
    case RunEndSummary::Kind::Decode: return QStringLiteral("Decoding finished");
    // Rip leaves the switch so that the return after it gives every path a value.
    case RunEndSummary::Kind::Rip: break;
    }
    return QStringLiteral("Rip finished");
}

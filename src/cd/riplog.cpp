/*
 * Builds a rip's log, its per-track lines, the summary line and the end-of-run summary from the
 * track records, and saves the log beside the files. In the log, `read` decides whether a track
 * gets a checksum block and `verification.tested` whether it gets a test-and-copy comparison. In
 * the track line and in both summaries, a verdict is shown or counted only for a track that is
 * `ripped` and whose `verification.checksummed` is set. RipLogLines ends with RipSummaryLine, so
 * the log's last line is that same summary. WriteRipLog never replaces a file: it tries the
 * album's name and then numbered variants.
 */
#include "cd/riplog.h"

#include "cd/metadata/filenaming.h"
#include "cd/ripchecksums.h"
#include "cd/ripreport.h"
#include "settings/logcategories.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>

namespace {

QString Peak(int peak)
{
    // 32768 shows as "100.0 %" and 16384 as "50.0 %".
    return QStringLiteral("%1 %").arg(peak * 100.0 / 32768.0, 0, 'f', 1);
}

// A test CRC counts only for a track read to the end; CopyOk then needs it to equal the copy CRC.
bool Tested(const TRipLogTrack &t) { return t.read && t.verification.tested; }
bool CopyOk(const TRipLogTrack &t) { return Tested(t) && t.verification.testCrc32 == t.verification.crc32; }

// What was verified of a track. Within brackets an accurate track's
// confidence follows a comma: "(Accurate, confidence 4)".
QStringList VerificationParts(const TRipLogTrack &track, bool inBrackets)
{
    QStringList parts;
    if (Tested(track))
        parts.append(CopyOk(track) ? QStringLiteral("Copy OK") : QStringLiteral("Test and copy differ"));
    // A track not kept at its name has no AccurateRip result to show.
    if (track.ripped && track.verification.checksummed) {
        const TAccurateRipVerdict &verdict = track.verdict;
        // Outside brackets the verdict's own Text() is used; inside them, an accurate track shows
        // its confidence after a comma.
        parts.append(inBrackets && verdict.status == TAccurateRipVerdict::Status::Accurate
                         ? QStringLiteral("Accurate, confidence %1").arg(verdict.confidence)
                         : verdict.Text());
    }
    return parts;
}

} // namespace

QString VerificationText(const TRipLogTrack &track)
{
    return VerificationParts(track, false).join(QStringLiteral("; "));
}

QString RipTrackLine(const TRipLogTrack &track, const QString &shownFile)
{
    if (track.kept)
        return QStringLiteral("kept Track %1: %2 exists").arg(track.number).arg(shownFile);
    if (!track.ripped)
        return track.problem;
    const QStringList verified = VerificationParts(track, true);
    // For example, "ripped Track 3 -> a/03.flac (Copy OK; Accurate, confidence 12)"; the brackets
    // are left out when nothing was verified.
    return QStringLiteral("ripped Track %1 -> %2").arg(track.number).arg(shownFile)
           + (verified.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(verified.join(QStringLiteral("; "))));
}

QString RipSummaryLine(const QList<TRipLogTrack> &tracks)
{
    int ripped = 0;
    int failed = 0;
    int kept = 0;
    int stopped = 0;
    // One count per AccurateRip status, indexed by the status's value.
    int counts[4] = {};
    int copyFailed = 0;
    for (const TRipLogTrack &t : tracks) {
        ripped += t.ripped ? 1 : 0;
        failed += t.failed ? 1 : 0;
        kept += t.kept ? 1 : 0;
        stopped += t.stopped ? 1 : 0;
        if (t.ripped && t.verification.checksummed)
            ++counts[static_cast<int>(t.verdict.status)];
        copyFailed += Tested(t) && !CopyOk(t) ? 1 : 0;
    }
    using S = TAccurateRipVerdict::Status;
    QString count = QStringLiteral("%1 of %2 tracks ripped").arg(ripped).arg(tracks.size());
    if (stopped > 0)
        count += QStringLiteral(", %1 not ripped: stopped").arg(stopped);
    QStringList parts{count};
    // The fixed order lists accurate tracks first whatever the order of the tracks; a status with
    // a count of 0 is left out.
    const std::pair<S, QString> kinds[] = {{S::Accurate, QStringLiteral("accurate")},
                                           {S::Mismatch, QStringLiteral("mismatched")},
                                           {S::NotInDatabase, QStringLiteral("not in database")},
                                           {S::NotChecked, QStringLiteral("not checked")}};
    QStringList accurateRip;
    for (const auto &[status, name] : kinds) {
        if (counts[static_cast<int>(status)] > 0)
            accurateRip.append(QStringLiteral("%1 %2").arg(counts[static_cast<int>(status)]).arg(name));
    }
    if (!accurateRip.isEmpty())
        parts.append(QStringLiteral("AccurateRip: ") + accurateRip.join(QStringLiteral(", ")));
    if (copyFailed > 0)
        parts.append(QStringLiteral("%1 with differing test and copy").arg(copyFailed));
    if (failed > 0)
        parts.append(QStringLiteral("%1 failed").arg(failed));
    if (kept > 0)
        parts.append(QStringLiteral("%1 kept (already there)").arg(kept));
    return QStringLiteral("Summary: ") + parts.join(QStringLiteral("; "));
}

RunEndSummary RipEndSummary(const QList<TRipLogTrack> &tracks)
{
    using S = TAccurateRipVerdict::Status;
    RunEndSummary s;
    s.kind = RunEndSummary::Kind::Rip;
    for (const TRipLogTrack &t : tracks) {
        s.done += t.ripped ? 1 : 0;
        s.failed += t.failed ? 1 : 0;
        s.skipped += t.kept ? 1 : 0;
        s.stopped += t.stopped ? 1 : 0;
        // Tracks whose status is NotChecked are not counted, and kept tracks count as skipped.
        if (t.ripped && t.verification.checksummed) {
            s.accurate += t.verdict.status == S::Accurate ? 1 : 0;
            s.mismatched += t.verdict.status == S::Mismatch ? 1 : 0;
            s.notInDatabase += t.verdict.status == S::NotInDatabase ? 1 : 0;
        }
        // The folder comes from the first track in list order that was ripped or kept and has a
        // file.
        if (s.outputFolder.isEmpty() && (t.ripped || t.kept) && !t.file.isEmpty())
            s.outputFolder = QFileInfo(t.file).absolutePath();
    }
    return s;
}

QStringList RipLogLines(const TRipLogHeader &header, const QList<TRipLogTrack> &tracks)
{
    QStringList lines;
    lines.append(header.program);
    lines.append(QStringLiteral("Source: ") + header.source);
    lines.append(header.settings);
    lines.append(header.notes);
    lines.append(QString());
    lines.append(QStringLiteral("Table of contents:"));
    lines.append(QStringLiteral("  Track  Type   Start     Length    Start sector  End sector"));
    // Each track ends where the next begins, and the last one ends at the lead-out. The end sector
    // shown is inclusive: starts of 0 and 15000 give track 1 sectors 0 to 14999. A track with no
    // audio entry is shown as Audio.
    for (int i = 0; i < header.toc.starts.size(); ++i) {
        const int32_t start = header.toc.starts.at(i);
        const int32_t end = i + 1 < header.toc.starts.size() ? header.toc.starts.at(i + 1) : header.toc.leadout;
        lines.append(QStringLiteral("  %1  %2  %3  %4  %5  %6")
                         .arg(i + 1, 5)
                         .arg(header.toc.audio.value(i, true) ? QStringLiteral("Audio") : QStringLiteral("Data "))
                         .arg(SectorTime(start), 8)
                         .arg(SectorTime(end - start), 8)
                         .arg(start, 12)
                         .arg(end - 1, 10));
    }
    lines.append(QStringLiteral("  Lead-out at sector %1").arg(header.toc.leadout));
    if (!header.accurateRipId.isEmpty())
        lines.append(QStringLiteral("AccurateRip disc ID: ") + header.accurateRipId);
    if (!header.accurateRip.isEmpty())
        lines.append(QStringLiteral("AccurateRip: ") + header.accurateRip);
    lines.append(QString());
    for (const TRipLogTrack &t : tracks) {
        lines.append(t.head);
        lines.append(t.details);
        // A track not read to the end gets only its head and details, since its checksums would
        // cover part of it.
        if (!t.read)
            continue;
        const TTrackVerification &v = t.verification;
        if (!v.checksummed) {
            lines.append(QStringLiteral("    Checksums: none (only 44.1 kHz stereo is checksummed)"));
            continue;
        }
        lines.append(QStringLiteral("    Peak level: ") + Peak(v.peak));
        if (v.tested)
            lines.append(QStringLiteral("    Test CRC32: ") + ChecksumText(v.testCrc32));
        lines.append(QStringLiteral("    Copy CRC32: ") + ChecksumText(v.crc32));
        if (v.tested)
            lines.append(CopyOk(t) ? QStringLiteral("    Copy OK") : QStringLiteral("    Failed (test and copy differ)"));
        lines.append(QStringLiteral("    AccurateRip v1: %1, v2: %2")
                         .arg(ChecksumText(v.accurateRipV1), ChecksumText(v.accurateRipV2)));
        QString verdict = QStringLiteral("    AccurateRip: ") + t.verdict.Text();
        // The AccurateRip version is shown only for an accurate match.
        if (t.verdict.status == TAccurateRipVerdict::Status::Accurate)
            verdict += QStringLiteral(", v%1").arg(t.verdict.version);
        lines.append(verdict);
    }
    lines.append(QString());
    lines.append(RipSummaryLine(tracks));
    return lines;
}

QString WriteRipLog(const QString &folder, const QString &album, const QStringList &lines, QString *error)
{
    // The album's name is made fit for a file name; when nothing is left, "Rip" is used instead.
    QString stem = SafeFileNamePart(album).trimmed();
    if (stem.isEmpty())
        stem = QStringLiteral("Rip");
    const QString wanted = QDir(folder).filePath(stem + QStringLiteral(".log"));
    QByteArray text;
    for (const QString &line : lines)
        text += line.toUtf8() + '\n';
    // Up to 999 names are tried: the plain name first, then NumberedFileName's forms from 2 on.
    // When all of them are taken, the attempt ends with an error.
    for (int n = 1; n < 1000; ++n) {
        const QString name = n == 1 ? wanted : NumberedFileName(wanted, n);
        QFile file(name);
        // NewOnly: a log of an earlier rip at that name stays.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            // An existing file only means the name is taken, so the next one is tried; any other
            // failure to open stops the attempt.
            if (file.exists())
                continue;
            if (error)
                *error = QStringLiteral("The rip log %1 cannot be created: %2").arg(name, file.errorString());
            return {};
        }
        // A short write and a failed flush both count as failure, and the partial file is then
        // removed.
        if (file.write(text) != text.size() || !file.flush()) {
            if (error)
                *error = QStringLiteral("The rip log %1 could not be written: %2").arg(name, file.errorString());
            file.close();
            // The user is told the log was not written; a part of it left
            // behind is only noted here.
            if (!file.remove() && file.exists())
                qCWarning(lcCd, "Cannot remove the incomplete rip log %s: %s", qUtf8Printable(name),
                          qUtf8Printable(file.errorString()));
            return {};
        }
        // The name returned is the one actually used, which may be a numbered one.
        return name;
    }
    if (error)
        *error = QStringLiteral("The rip log could not be given a free name in %1.").arg(folder);
    return {};
}

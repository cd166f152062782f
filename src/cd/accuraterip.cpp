/*
 * Works out a disc's freedb and AccurateRip identities from its table of contents, turns them into
 * the database file's address, reads that binary file into pressings, and judges one ripped track
 * against them. AccurateRipDiscId calls FreedbDiscId for the third part of the name, and Path
 * builds on Name. VerifyAccurateRip expects the pressings ParseAccurateRipFile produced together
 * with the id of the same disc, since it drops records whose three ids differ.
 */
#include "cd/accuraterip.h"

#include <QtEndian>
#include <algorithm>

namespace {

// Sectors before the first track's start in the addresses freedb counts in.
constexpr int32_t kLeadIn = 150;
constexpr int32_t kSectorsPerSecond = 75;
// A track record is a confidence byte and a 32-bit checksum.
constexpr int kTrackRecordBytes = 9;
// A pressing header is a track-count byte followed by three 32-bit ids.
constexpr int kHeaderBytes = 13;

// Adds the decimal digits, so 123 gives 6; zero and negative values give 0.
int DigitSum(int32_t n)
{
    int sum = 0;
    for (; n > 0; n /= 10)
        sum += n % 10;
    return sum;
}

QString Hex8(quint32 n) { return QStringLiteral("%1").arg(n, 8, 16, QLatin1Char('0')); }

} // namespace

quint32 FreedbDiscId(const TDiscToc &toc)
{
    if (toc.starts.isEmpty())
        return 0;
    // Each track adds the digit sum of its start in whole seconds: a start at sector 0 is (0 +
    // 150) / 75 = 2 seconds and adds 2.
    int sum = 0;
    for (int32_t start : toc.starts)
        sum += DigitSum((start + kLeadIn) / kSectorsPerSecond);
    const int32_t seconds =
        (toc.leadout + kLeadIn) / kSectorsPerSecond - (toc.starts.first() + kLeadIn) / kSectorsPerSecond;
    // The digit sums modulo 0xFF go in the top byte, the length in seconds in the middle bits, and
    // the track count in the low byte.
    return (quint32(sum % 0xFF) << 24) | (quint32(seconds) << 8) | quint32(toc.starts.size());
}

bool AccurateRipDiscId(const TDiscToc &toc, TAccurateRipDiscId *id)
{
    TAccurateRipDiscId r;
    for (int i = 0; i < toc.starts.size(); ++i) {
        // A track with no audio flag in the list counts as audio.
        if (!toc.audio.value(i, true))
            continue;
        const auto start = static_cast<quint32>(toc.starts.at(i));
        ++r.audioTracks;
        r.id1 += start;
        // Each start is weighted by its place among the audio tracks, and a start at sector 0
        // counts as 1.
        r.id2 += std::max(start, 1u) * static_cast<quint32>(r.audioTracks);
    }
    if (r.audioTracks == 0)
        return false;
    const auto leadout = static_cast<quint32>(toc.leadout);
    r.id1 += leadout;
    // The leadout is weighted one place past the last audio track.
    r.id2 += std::max(leadout, 1u) * static_cast<quint32>(r.audioTracks + 1);
    r.freedb = FreedbDiscId(toc);
    *id = r;
    return true;
}

QString TAccurateRipDiscId::Name() const
{
    return QStringLiteral("%1-%2-%3-%4")
        .arg(audioTracks, 3, 10, QLatin1Char('0'))
        .arg(Hex8(id1), Hex8(id2), Hex8(freedb));
}

QString TAccurateRipDiscId::Path() const
{
    // The folders are id1's three lowest hex digits, lowest first: 0x00164419 gives 9/1/4.
    return QStringLiteral("/accuraterip/%1/%2/%3/dBAR-%4.bin")
        .arg(id1 & 0xF, 0, 16)
        .arg((id1 >> 4) & 0xF, 0, 16)
        .arg((id1 >> 8) & 0xF, 0, 16)
        .arg(Name());
}

QString AccurateRipUrl(const QString &server, const TAccurateRipDiscId &id)
{
    QString base = server.trimmed();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + id.Path();
}

qint64 AccurateRipFileLimit(int audioTracks)
{
    // With 10 audio tracks the limit is 1000 * (13 + 10 * 9) = 103000 bytes; a negative count
    // counts as 0.
    return qint64(kAccurateRipMaxPressings) * (kHeaderBytes + qint64(std::max(audioTracks, 0)) * kTrackRecordBytes);
}

bool ParseAccurateRipFile(const QByteArray &data, QList<TAccurateRipPressing> *pressings, QString *error)
{
    QList<TAccurateRipPressing> result;
    const auto *p = reinterpret_cast<const uchar *>(data.constData());
    qsizetype at = 0;
    while (at < data.size()) {
        const int count = p[at];
        // A zero count, or fewer bytes left than the header and its track records, stops the parse
        // and names the record's offset.
        if (count == 0 || data.size() - at < kHeaderBytes + qsizetype(count) * kTrackRecordBytes) {
            if (error)
                *error = QStringLiteral("The AccurateRip answer is cut short or malformed at byte %1.").arg(at);
            return false;
        }
        TAccurateRipPressing pressing;
        pressing.id1 = qFromLittleEndian<quint32>(p + at + 1);
        pressing.id2 = qFromLittleEndian<quint32>(p + at + 5);
        pressing.freedb = qFromLittleEndian<quint32>(p + at + 9);
        at += kHeaderBytes;
        for (int t = 0; t < count; ++t, at += kTrackRecordBytes)
            pressing.tracks.append({p[at], qFromLittleEndian<quint32>(p + at + 1)});
        result.append(pressing);
    }
    *pressings = result;
    return true;
}

QString TAccurateRipVerdict::Text() const
{
    switch (status) {
    case Status::Accurate:
        return QStringLiteral("Accurate (confidence %1)").arg(confidence);
    case Status::Mismatch:
        return QStringLiteral("Mismatch");
    case Status::NotInDatabase:
        return QStringLiteral("Not in database");
    case Status::NotChecked:
        break;
    }
    return QStringLiteral("Not checked");
}

TAccurateRipVerdict VerifyAccurateRip(const QList<TAccurateRipPressing> &pressings, const TAccurateRipDiscId &id,
                                      int track, quint32 v1, quint32 v2)
{
    TAccurateRipVerdict verdict;
    verdict.status = TAccurateRipVerdict::Status::NotInDatabase;
    bool anyEntry = false;
    for (const TAccurateRipPressing &pressing : pressings) {
        // Records of another disc (a damaged answer) say nothing of this one.
        if (pressing.id1 != id.id1 || pressing.id2 != id.id2 || pressing.freedb != id.freedb)
            continue;
        if (track < 1 || track > pressing.tracks.size())
            continue;
        const TAccurateRipPressing::Track &entry = pressing.tracks.at(track - 1);
        // A track too short for the database has an empty record.
        if (entry.confidence == 0 && entry.checksum == 0)
            continue;
        anyEntry = true;
        // v2 is tried first, so a checksum equal to both counts as version 2.
        const int version = entry.checksum == v2 ? 2 : entry.checksum == v1 ? 1 : 0;
        // The strictly highest confidence among matching pressings wins, so on a tie the earlier
        // pressing is kept.
        if (version != 0 && entry.confidence > verdict.confidence) {
            verdict.status = TAccurateRipVerdict::Status::Accurate;
            verdict.confidence = entry.confidence;
            verdict.version = version;
        }
    }
    // The result is Mismatch only when some pressing had a record for the track and none matched;
    // with no record at all it stays NotInDatabase.
    if (anyEntry && verdict.status != TAccurateRipVerdict::Status::Accurate)
        verdict.status = TAccurateRipVerdict::Status::Mismatch;
    return verdict;
}

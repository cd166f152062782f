/*
 * Appends sector runs to a TDiscModel in disc order, keeping the next free sector in m_position.
 * Every append goes through grow, which refuses a negative count or one that would pass
 * kDiscMaxSectors, before add records the run. skipTo fills any gap with silence. finish comes
 * after all runs and tracks are in: it sets the leadout and takes each track's length from the
 * next track's index01.
 */
#include "cd/disc/discbuilder.h"

#include "cd/disc/sheetsyntax.h"

bool TDiscBuilder::grow(qint64 count)
{
    // Written as count > max - position and not as position + count > max, so the check itself
    // cannot overflow.
    if (count < 0 || count > kDiscMaxSectors - m_position) {
        m_error = QStringLiteral("the disc would be longer than %1").arg(MsfText(kDiscMaxSectors));
        return false;
    }
    return true;
}

bool TDiscBuilder::appendSilence(qint64 count)
{
    if (!grow(count))
        return false;
    add(TSectorRun{}, count);
    return true;
}

bool TDiscBuilder::appendFile(int file, qint64 offset, int sectorBytes, qint64 count, qint64 bytes, bool swap)
{
    if (!grow(count))
        return false;
    // Offsets past any real file are refused here, so that reading can add
    // to them without overflowing.
    constexpr qint64 kMaxOffset = qint64(1) << 48;
    // The bytes must end inside the last of the `count` sectors, so only that sector may be
    // partial. With 2352-byte sectors and a count of 3, bytes must lie in 4705..7056.
    if (file < 0 || file >= m_disc->files.size() || offset < 0 || offset > kMaxOffset || sectorBytes <= 0 || bytes < 0
        || bytes > count * sectorBytes || bytes <= (count - 1) * sectorBytes) {
        m_error = QStringLiteral("a run of sectors does not fit its file");
        return false;
    }
    TSectorRun run;
    run.file = file;
    run.offset = offset;
    run.sectorBytes = sectorBytes;
    run.bytes = bytes;
    run.swap = swap;
    add(run, count);
    return true;
}

void TDiscBuilder::add(TSectorRun run, qint64 count)
{
    // Empty runs are dropped, so every run in the list covers at least one sector.
    if (count == 0)
        return;
    run.first = m_position;
    // grow has already kept the count within kDiscMaxSectors, so it fits int32_t.
    run.count = static_cast<int32_t>(count);
    m_position += run.count;
    // Neighbouring silence stays one run, so that a sheet of many gaps
    // cannot make the list long.
    if (run.file < 0 && !m_disc->runs.isEmpty() && m_disc->runs.last().file < 0)
        m_disc->runs.last().count += run.count;
    else
        m_disc->runs.append(run);
}

bool TDiscBuilder::skipTo(qint64 sector)
{
    // Going back is refused; a sector equal to the position adds no silence.
    if (sector < m_position) {
        m_error = QStringLiteral("sector %1 is already taken by what comes before it").arg(sector);
        return false;
    }
    return appendSilence(sector - m_position);
}

bool TDiscBuilder::finish()
{
    m_disc->leadout = m_position;
    QList<TDiscTrack> &tracks = m_disc->tracks;
    if (tracks.isEmpty()) {
        m_error = QStringLiteral("there is no track");
        return false;
    }
    if (tracks.size() > kDiscMaxTracks) {
        m_error = QStringLiteral("more than %1 tracks").arg(kDiscMaxTracks);
        return false;
    }
    for (qsizetype i = 0; i < tracks.size(); ++i) {
        TDiscTrack &t = tracks[i];
        // Each track runs to the next track's index01, and the last one runs to the leadout.
        const int32_t next = i + 1 < tracks.size() ? tracks.at(i + 1).index01 : m_position;
        const int32_t previous = i > 0 ? tracks.at(i - 1).index01 : -1;
        // For example, a previous index01 of 100, this track's index00 150 and index01 300, and a
        // next index01 of 500 pass and give a length of 200. An index00 of 100 would fail, since a
        // pregap must start after the previous track's index01.
        if (t.index00 < 0 || t.index00 > t.index01 || t.index01 <= previous || t.index01 > next
            || (i > 0 && t.index00 <= previous)) {
            m_error = QStringLiteral("track %1 does not start after the track before it").arg(t.number);
            return false;
        }
        t.length = next - t.index01;
        int32_t last = t.index01;
        // Further indexes must rise strictly after index01 and stay before the next track's start.
        for (const int32_t index : t.indexes) {
            if (index <= last || index >= next) {
                m_error = QStringLiteral("an index of track %1 lies outside the track").arg(t.number);
                return false;
            }
            last = index;
        }
    }
    return true;
}

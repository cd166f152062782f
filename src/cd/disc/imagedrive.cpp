/*
 * Presents a disc model as a drive. Each data file is opened once and kept in m_files at the index
 * the runs use, and m_end is cut back to the first sector a file no longer holds in full. read
 * clips a request to m_end and fails it as a whole if it covers an unreadable sector. It then
 * walks the runs from the one holding the first sector, and readRun fills each stretch with
 * 2352-byte little-endian sectors. After reading, the unstable sectors are altered by a value
 * taken from the variant.
 */
#include "cd/disc/imagedrive.h"

#include "cd/disc/discimagereader.h"

#include <algorithm>
#include <cstring>

std::unique_ptr<TImageDrive> TImageDrive::Open(const QString &path, QString *error, const TDiscReadOptions &options)
{
    TDiscModel disc;
    if (!ReadDiscImage(path, &disc, error, options))
        return nullptr;
    return Open(disc, error);
}

std::unique_ptr<TImageDrive> TImageDrive::Open(const TDiscModel &disc, QString *error)
{
    // A plain new, because the constructor is private and std::make_unique cannot reach it.
    std::unique_ptr<TImageDrive> drive(new TImageDrive);
    drive->m_disc = disc;
    std::vector<qint64> sizes;
    for (const TDiscFile &file : disc.files) {
        TReadOnlyFile opened;
        // A file that cannot be opened gives null, with open's reason in `error`.
        if (!opened.open(file.path, error))
            return nullptr;
        sizes.push_back(opened.size());
        drive->m_files.push_back(std::move(opened));
    }
    // The disc ends at the first sector whose bytes its file does not hold
    // in full; everything after it is as good as missing.
    drive->m_end = disc.leadout;
    for (const TSectorRun &run : disc.runs) {
        if (run.file < 0)
            continue;
        // The file's size now is compared with the bytes the run needs. A run at offset 1000
        // needing 23520 bytes in a 12760-byte file has 11760 held, so whole is 5 and the end
        // becomes run.first + 5.
        const qint64 held = sizes.at(static_cast<size_t>(run.file)) - run.offset;
        if (held >= run.bytes)
            continue;
        const qint64 whole = std::max<qint64>(held, 0) / run.sectorBytes;
        drive->m_end = static_cast<int32_t>(run.first + std::min<qint64>(whole, run.count - 1));
        // Runs are in disc order, so the first short run decides the end.
        break;
    }
    return drive;
}

int32_t TImageDrive::trackStart(int index) const
{
    // An index out of range answers end(), like a track that starts past what can be read.
    if (index < 0 || index >= m_disc.tracks.size())
        return m_end;
    return std::min(m_disc.tracks.at(index).index01, m_end);
}

int TImageDrive::read(int32_t lsn, int count, char *buffer) const
{
    if (lsn < 0 || count <= 0 || lsn >= m_end)
        return 0;
    // For example, with m_end 1000, an lsn of 990 and a count of 26, only 10 sectors are read.
    count = static_cast<int>(std::min<qint64>(count, qint64(m_end) - lsn));
    // A read command that reaches an unreadable sector fails as a whole.
    const auto bad = std::lower_bound(m_unreadable.begin(), m_unreadable.end(), lsn);
    if (bad != m_unreadable.end() && *bad < lsn + count)
        return 0;
    const QList<TSectorRun> &runs = m_disc.runs;
    // The run holding `lsn`: the last one that starts at or before it.
    auto it = std::upper_bound(runs.begin(), runs.end(), lsn,
                               [](int32_t sector, const TSectorRun &run) { return sector < run.first; });
    int done = 0;
    while (done < count && it != runs.begin()) {
        const TSectorRun &run = *(it - 1);
        const int32_t at = lsn + done;
        // Stops if the sector lies past the run that was found.
        if (at >= run.first + run.count)
            break;
        const int n = static_cast<int>(std::min<qint64>(count - done, qint64(run.first) + run.count - at));
        const int got = readRun(run, at, n, buffer + qint64(done) * kDiscSectorBytes);
        done += got;
        // A short read from a file ends the whole read. So does having used the last run, since
        // there is no run after it.
        if (got < n || it == runs.end())
            break;
        ++it;
    }
    // Only the first byte of each unstable sector that was read is changed. The same variant gives
    // the same bytes each time, and another variant gives other bytes.
    for (int32_t sector : m_unstable) {
        if (sector >= lsn && sector < lsn + done)
            buffer[qint64(sector - lsn) * kDiscSectorBytes] ^= static_cast<char>(m_variant * 37 + 1);
    }
    return done;
}

void TImageDrive::setUnreadableSectors(const QList<int32_t> &sectors)
{
    m_unreadable = sectors;
    // Sorted, so that read can search it with lower_bound.
    std::sort(m_unreadable.begin(), m_unreadable.end());
}

void TImageDrive::setUnstableSectors(const QList<int32_t> &sectors, int variant)
{
    m_unstable = sectors;
    m_variant = variant;
}

int TImageDrive::readRun(const TSectorRun &run, int32_t first, int count, char *out) const
{
    // The whole output is zeroed first, so silence needs no file read and whatever a short sector
    // lacks stays zero.
    std::memset(out, 0, static_cast<size_t>(count) * kDiscSectorBytes);
    if (run.file < 0)
        return count;
    const TReadOnlyFile &file = m_files.at(static_cast<size_t>(run.file));
    // The byte position of `first` within the run's bytes in the file.
    const qint64 from = qint64(first - run.first) * run.sectorBytes;
    int done = 0;
    if (run.sectorBytes == kDiscSectorBytes) {
        // Sectors lie back to back as on the disc: one read for all of them.
        const qint64 want = std::min<qint64>(qint64(count) * kDiscSectorBytes, run.bytes - from);
        const qint64 got = file.readAt(run.offset + from, out, want);
        // On a short read only whole sectors count: 5000 bytes read gives 2.
        done = got == want ? count : static_cast<int>(std::max<qint64>(got, 0) / kDiscSectorBytes);
    } else {
        // Sectors of another size: each one's bytes at the start of its
        // 2352, the rest zero (audio sectors with subchannel drop it).
        for (; done < count; ++done) {
            const qint64 offset = from + qint64(done) * run.sectorBytes;
            // A 2448-byte sector gives its first 2352 bytes, and a partial last sector only what
            // run.bytes leaves.
            const qint64 want = std::min<qint64>({run.sectorBytes, kDiscSectorBytes, run.bytes - offset});
            if (file.readAt(run.offset + offset, out + qint64(done) * kDiscSectorBytes, want) != want)
                break;
        }
    }
    if (run.swap) {
        auto *bytes = reinterpret_cast<unsigned char *>(out);
        // Swaps the bytes of each pair in the sectors actually read, which turns big-endian
        // samples into little-endian ones.
        for (qint64 i = 0; i + 1 < qint64(done) * kDiscSectorBytes; i += 2)
            std::swap(bytes[i], bytes[i + 1]);
    }
    return done;
}

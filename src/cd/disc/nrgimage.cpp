/*
 * Reads a Nero image, whose own file is its only data file: the sectors lie at the start, and a
 * chain of chunks the footer points to lies near the end. NrgParser::parse opens the file, reads
 * the footer and copies the whole chunk area into memory. It then walks the chunks, collecting cue
 * positions, DAO and ETN track entries and session counts. When any DAO entry was seen, the tracks
 * are placed from DAO entries at their cue positions; otherwise the ETN entries are laid back to
 * back. TDiscBuilder checks every run, and its finish sets the track lengths and the leadout.
 */
#include "cd/disc/nrgimage.h"

#include "cd/disc/discbuilder.h"
#include "cd/disc/readonlyfile.h"

#include <QByteArray>
#include <QMap>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The chunks of an image of 99 tracks take a few kilobytes; a chain larger
// than this is not one.
constexpr qint64 kMaxChunkArea = 4 * 1024 * 1024;
// Caps the number of chunks walked, whatever their size.
constexpr int kMaxChunks = 4096;
// The fixed part of a DAO chunk, in bytes, before its per-track entries.
constexpr int kDaoHeaderBytes = 22;
constexpr int kCueEntryBytes = 8;
// A track value that is not BCD; entries that carry it are checked but never kept.
constexpr int kLeadoutTrack = 0xAA;
// Offsets are 64-bit in the newer chunks; nothing real comes near this.
constexpr quint64 kMaxOffset = quint64(1) << 48;

struct SectorFormat {
    int code;
    int bytes;
    bool audio;
};

// Sector modes as DAO and ETN entries give them.
constexpr SectorFormat kFormats[] = {
    {0x00, 2048, false}, // mode 1, user data
    {0x02, 2048, false}, // mode 2 form 1, user data
    {0x03, 2336, false}, // mode 2, user data
    {0x05, 2352, false}, // mode 1, raw
    {0x06, 2352, false}, // mode 2, raw
    {0x07, 2352, true},  // audio
    {0x0F, 2448, false}, // mode 1, raw with subchannel
    {0x10, 2448, true},  // audio with subchannel
    {0x11, 2448, false}, // mode 2, raw with subchannel
};

// A linear search of the small table. It returns null for a code the table does not list, which
// callers report as an unknown sector mode.
const SectorFormat *FindFormat(int code)
{
    for (const SectorFormat &f : kFormats) {
        if (f.code == code)
            return &f;
    }
    return nullptr;
}

// Two BCD digits, high nibble first: 0x42 gives 42, and a nibble above 9 fails.
bool FromBcd(uchar value, int *out)
{
    if ((value >> 4) > 9 || (value & 0x0F) > 9)
        return false;
    *out = (value >> 4) * 10 + (value & 0x0F);
    return true;
}

// Reads up to `size` bytes and stops at a zero byte. Any byte outside printable ASCII makes the
// whole field empty rather than cut short.
QString Printable(const uchar *bytes, int size)
{
    QString text;
    for (int i = 0; i < size && bytes[i]; ++i) {
        if (bytes[i] < 0x20 || bytes[i] > 0x7E)
            return {};
        text += QLatin1Char(static_cast<char>(bytes[i]));
    }
    return text;
}

// One track as a DAO chunk lists it, as byte offsets into the image: the pregap runs from
// pregapOffset to startOffset and the track from startOffset to endOffset.
struct DaoEntry {
    int number = 0;
    const SectorFormat *format = nullptr;
    quint64 pregapOffset = 0;
    quint64 startOffset = 0;
    quint64 endOffset = 0;
    QString isrc;
};

// One track as an ETN chunk lists it: `size` bytes from `offset`, with no pregap.
struct EtnEntry {
    quint64 offset = 0;
    quint64 size = 0;
    const SectorFormat *format = nullptr;
};

class NrgParser {
public:
    NrgParser(const QString &path, TDiscModel *disc) : m_path(path), m_disc(disc) {}

    const QString &error() const { return m_error; }

    // The image is added as file 0 before any chunk is read, so the runs built later can name it
    // by that index.
    bool parse()
    {
        QString why;
        if (!m_file.open(m_path, &why))
            return fail(why);
        TDiscFile data;
        data.path = m_path;
        data.dataBytes = m_file.size();
        m_disc->files.append(data);
        // The chain stops at the first failure. DAO entries win over ETN entries when both are
        // present.
        return readFooter() && walkChunks() && (m_dao.isEmpty() ? buildTrackAtOnce() : buildDiscAtOnce());
    }

private:
    bool fail(const QString &message)
    {
        // The image path is put in front only once, even when a message already starts with it.
        m_error = message.startsWith(m_path) ? message : QStringLiteral("%1: %2").arg(m_path, message);
        return false;
    }

    bool readFooter()
    {
        const qint64 size = m_file.size();
        // The last twelve bytes, right-aligned: "NER5" and a 64-bit offset,
        // or in the last eight "NERO" and a 32-bit one.
        uchar tail[12] = {};
        // A file shorter than 12 bytes is read right-aligned into `tail`, so the NERO check at
        // tail + 4 still looks at its last eight bytes.
        const qint64 have = std::min<qint64>(size, 12);
        if (have > 0 && m_file.readAt(size - have, tail + 12 - have, have) != have)
            return fail(QStringLiteral("the image cannot be read"));
        if (have == 12 && std::memcmp(tail, "NER5", 4) == 0) {
            const quint64 offset = qFromBigEndian<quint64>(tail + 4);
            m_footer = size - 12;
            // An offset past the footer becomes -1, so that the signed check below refuses it and
            // it cannot turn negative through the cast.
            m_chunks = offset > quint64(m_footer) ? -1 : static_cast<qint64>(offset);
        } else if (have >= 8 && std::memcmp(tail + 4, "NERO", 4) == 0) {
            m_footer = size - 8;
            m_chunks = qFromBigEndian<quint32>(tail + 8);
        } else {
            return fail(QStringLiteral("not a Nero image (no NER5 or NERO footer)"));
        }
        // The chunks must start before the footer; where they start is also where the sector data
        // ends.
        if (m_chunks < 0 || m_chunks >= m_footer)
            return fail(QStringLiteral("the footer points past the end of the image"));
        if (m_footer - m_chunks > kMaxChunkArea)
            return fail(QStringLiteral("the chunks take more than 4 MiB"));
        // The area is copied whole, so every later parse reads only memory inside m_area.
        m_area.resize(static_cast<size_t>(m_footer - m_chunks));
        if (m_file.readAt(m_chunks, m_area.data(), static_cast<qint64>(m_area.size())) != static_cast<qint64>(m_area.size()))
            return fail(QStringLiteral("the chunks cannot be read"));
        return true;
    }

    bool walkChunks()
    {
        const uchar *area = m_area.data();
        const qint64 total = static_cast<qint64>(m_area.size());
        qint64 pos = 0;
        int count = 0;
        while (pos < total) {
            if (total - pos < 8)
                return fail(QStringLiteral("the chunk at byte %1 is cut off").arg(m_chunks + pos));
            if (++count > kMaxChunks)
                return fail(QStringLiteral("more than %1 chunks").arg(kMaxChunks));
            // Chunk ids are 4 bytes, followed by a 32-bit big-endian body size.
            const QByteArray id(reinterpret_cast<const char *>(area + pos), 4);
            const qint64 size = qFromBigEndian<quint32>(area + pos + 4);
            // Written as size > total - pos - 8 so the check cannot overflow: the whole body must
            // lie inside the area.
            if (size > total - pos - 8)
                return fail(QStringLiteral("chunk %1 at byte %2 is longer than the image").arg(Printable(area + pos, 4)).arg(m_chunks + pos));
            const uchar *body = area + pos + 8;
            bool ok = true;
            // Chunks with any other id are passed over by their size.
            if (id == "CUEX" || id == "CUES")
                ok = cueChunk(body, size, id == "CUEX");
            else if (id == "DAOX" || id == "DAOI")
                ok = daoChunk(body, size, id == "DAOX");
            else if (id == "ETN2" || id == "ETNF")
                ok = etnChunk(body, size, id == "ETN2");
            else if (id == "SINF")
                ok = sessionChunk(body, size);
            else if (id == "END!")
                break;
            if (!ok)
                return false;
            pos += 8 + size;
        }
        return true;
    }

    // Entries of 8 bytes: track at byte 1 and index at byte 2, both BCD. The position is a
    // big-endian LBA at bytes 4 to 7 for CUEX, or minutes, seconds and frames at bytes 5 to 7 for
    // CUES.
    bool cueChunk(const uchar *body, qint64 size, bool lba)
    {
        if (size % kCueEntryBytes != 0)
            return fail(QStringLiteral("a %1 chunk of %2 bytes does not hold whole entries").arg(lba ? QLatin1String("CUEX") : QLatin1String("CUES")).arg(size));
        for (qint64 at = 0; at < size; at += kCueEntryBytes) {
            const uchar *e = body + at;
            int track = 0;
            int index = 0;
            if (!FromBcd(e[2], &index) || (e[1] != kLeadoutTrack && !FromBcd(e[1], &track)))
                return fail(QStringLiteral("a cue entry holds a track or index that is not a number"));
            qint64 lsn = 0;
            if (lba) {
                lsn = qFromBigEndian<qint32>(e + 4);
            } else {
                if (e[6] > 59 || e[7] > 74)
                    return fail(QStringLiteral("a cue entry holds a time that is not mm:ss:ff"));
                // MSF counts 150 sectors more than the LSN, so 00:02:00 gives (0 * 60 + 2) * 75 +
                // 0 - 150 = 0.
                lsn = (qint64(e[5]) * 60 + e[6]) * 75 + e[7] - 150;
            }
            // Bounded before it is kept, so index arithmetic later stays far from overflow.
            if (lsn < -150 || lsn > kDiscMaxSectors)
                return fail(QStringLiteral("a cue entry lies outside a disc"));
            // Entries for track 0 and for the leadout value are checked but not kept.
            if (e[1] == kLeadoutTrack || track == 0)
                continue;
            // For example, track 3 index 1 gets the key 301. A repeated key fails instead of one
            // entry silently replacing the other.
            const int key = track * 100 + index;
            if (m_cue.contains(key))
                return fail(QStringLiteral("track %1 index %2 is given twice").arg(track).arg(index));
            m_cue.insert(key, lsn);
        }
        return true;
    }

    // Reads a 64-bit or 32-bit big-endian offset and refuses one above kMaxOffset, so later sums
    // and casts to qint64 stay in range.
    bool readOffset(const uchar *p, bool wide, quint64 *value)
    {
        *value = wide ? qFromBigEndian<quint64>(p) : qFromBigEndian<quint32>(p);
        if (*value > kMaxOffset)
            return fail(QStringLiteral("an offset lies beyond any file"));
        return true;
    }

    // A 22-byte header, with the catalog at bytes 4 to 16 and the first and last track numbers at
    // bytes 20 and 21. One entry per track follows, 42 bytes wide or 30 bytes narrow.
    bool daoChunk(const uchar *body, qint64 size, bool wide)
    {
        const int entryBytes = wide ? 42 : 30;
        if (size < kDaoHeaderBytes)
            return fail(QStringLiteral("a DAO chunk is shorter than its header"));
        const int first = body[20];
        const int last = body[21];
        // Trailing bytes too few for a whole entry are dropped by the integer division.
        const qint64 entries = (size - kDaoHeaderBytes) / entryBytes;
        // A further DAO chunk must go on numbering where the one before stopped, so the track
        // numbers stay consecutive across chunks.
        const int expectedFirst = m_dao.isEmpty() ? first : m_dao.last().number + 1;
        // The entries must match first to last exactly: a first of 1 and a last of 12 need 12
        // entries.
        if (first < 1 || last > kDiscMaxTracks || last < first || first != expectedFirst || entries != last - first + 1)
            return fail(QStringLiteral("a DAO chunk numbers its %1 tracks %2 to %3").arg(entries).arg(first).arg(last));
        // Only the first printable catalog is kept; a later chunk fills it only while it is still
        // empty.
        if (m_disc->catalog.isEmpty())
            m_disc->catalog = Printable(body + 4, 13);
        for (int i = 0; i < entries; ++i) {
            const uchar *e = body + kDaoHeaderBytes + qint64(i) * entryBytes;
            DaoEntry entry;
            entry.number = first + i;
            entry.isrc = Printable(e, 12);
            entry.format = FindFormat(e[14]);
            if (!entry.format)
                return fail(QStringLiteral("track %1 has the unknown sector mode 0x%2").arg(entry.number).arg(e[14], 2, 16, QLatin1Char('0')));
            // The sector size at bytes 12 and 13 must agree with the table's size for the mode at
            // byte 14.
            if (qFromBigEndian<quint16>(e + 12) != entry.format->bytes)
                return fail(QStringLiteral("track %1 has sectors of %2 bytes, not the %3 of its mode")
                                .arg(entry.number)
                                .arg(qFromBigEndian<quint16>(e + 12))
                                .arg(entry.format->bytes));
            // Three offsets follow from byte 18, namely pregap, start and end, each 8 bytes wide
            // or 4 bytes narrow.
            const int step = wide ? 8 : 4;
            if (!readOffset(e + 18, wide, &entry.pregapOffset) || !readOffset(e + 18 + step, wide, &entry.startOffset)
                || !readOffset(e + 18 + 2 * step, wide, &entry.endOffset))
                return false;
            m_dao.append(entry);
        }
        return true;
    }

    // Entries of 32 bytes wide or 20 bytes narrow: an offset and a size, then a mode. The count
    // over all ETN chunks is held to 99 tracks.
    bool etnChunk(const uchar *body, qint64 size, bool wide)
    {
        const int entryBytes = wide ? 32 : 20;
        if (size % entryBytes != 0 || size / entryBytes + m_etn.size() > kDiscMaxTracks)
            return fail(QStringLiteral("an ETN chunk of %1 bytes does not hold up to 99 whole entries").arg(size));
        for (qint64 at = 0; at < size; at += entryBytes) {
            const uchar *e = body + at;
            EtnEntry entry;
            const int step = wide ? 8 : 4;
            if (!readOffset(e, wide, &entry.offset) || !readOffset(e + step, wide, &entry.size))
                return false;
            // The mode is the last byte of the 4-byte field after the two offsets, which in
            // big-endian order is its low byte.
            const int mode = e[2 * step + 3];
            entry.format = FindFormat(mode);
            if (!entry.format)
                return fail(QStringLiteral("track %1 has the unknown sector mode 0x%2").arg(m_etn.size() + 1).arg(mode, 2, 16, QLatin1Char('0')));
            m_etn.append(entry);
        }
        return true;
    }

    // Only checked and counted: the track count of a session and the number of sessions are
    // bounded, and nothing of them is stored.
    bool sessionChunk(const uchar *body, qint64 size)
    {
        if (size != 4)
            return fail(QStringLiteral("a SINF chunk of %1 bytes").arg(size));
        const quint32 tracks = qFromBigEndian<quint32>(body);
        if (tracks > kDiscMaxTracks || ++m_sessions > kDiscMaxTracks)
            return fail(QStringLiteral("a session of %1 tracks").arg(tracks));
        return true;
    }

    // Sectors of a track at `offset`..`end` in the image, before the chunks.
    bool checkData(int track, quint64 offset, quint64 end, int sectorBytes)
    {
        // The data must end before the chunks begin, and offset > end is refused before the
        // unsigned difference below could wrap.
        if (offset > end || end > quint64(m_chunks))
            return fail(QStringLiteral("the sectors of track %1 lie outside the image data").arg(track));
        // For example, 4704 bytes at 2352 bytes a sector pass, and 4000 fail.
        if ((end - offset) % quint64(sectorBytes) != 0)
            return fail(QStringLiteral("track %1 does not hold whole sectors").arg(track));
        return true;
    }

    bool append(quint64 offset, quint64 end, const SectorFormat *format)
    {
        // checkData has already run, so the byte count is a whole number of sectors and the run's
        // last sector is full. An empty pregap adds no run.
        const qint64 bytes = static_cast<qint64>(end - offset);
        if (!m_builder.appendFile(0, static_cast<qint64>(offset), format->bytes, bytes / format->bytes, bytes, false))
            return fail(m_builder.error());
        return true;
    }

    bool buildDiscAtOnce()
    {
        for (const DaoEntry &entry : m_dao) {
            const int n = entry.number;
            const int sb = entry.format->bytes;
            if (!checkData(n, entry.pregapOffset, entry.startOffset, sb) || !checkData(n, entry.startOffset, entry.endOffset, sb))
                return false;
            // The pregap in sectors: 352800 bytes at 2352 bytes a sector gives 150.
            const qint64 pregap = static_cast<qint64>(entry.startOffset - entry.pregapOffset) / sb;
            // Where the cue entries place the track, else right after the track before.
            const qint64 index01 = m_cue.value(n * 100 + 1, m_builder.position() + pregap);
            // skipTo fills any gap before the pregap with silence, and fails when the pregap would
            // start before the current position. A negative start is refused first.
            if (index01 - pregap < 0 || !m_builder.skipTo(index01 - pregap))
                return fail(QStringLiteral("track %1 overlaps the track before it").arg(n));
            if (!append(entry.pregapOffset, entry.startOffset, entry.format) || !append(entry.startOffset, entry.endOffset, entry.format))
                return false;
            TDiscTrack track;
            track.number = n;
            track.audio = entry.format->audio;
            track.mode = track.audio ? QStringLiteral("AUDIO") : QStringLiteral("DATA");
            track.index01 = static_cast<int32_t>(index01);
            const qint64 index00 = m_cue.value(n * 100, -1);
            // A cue index 00 is used only when it lies at or before index01; otherwise the pregap
            // start implied by the data is used. The sectors themselves are always placed from
            // index01 - pregap.
            track.index00 = index00 >= 0 && index00 <= index01 ? static_cast<int32_t>(index00) : static_cast<int32_t>(index01 - pregap);
            // Indexes 02 onward are taken while their numbers are consecutive, so the first
            // missing number ends the list.
            for (int i = 2; i <= 99 && m_cue.contains(n * 100 + i); ++i)
                track.indexes.append(static_cast<int32_t>(m_cue.value(n * 100 + i)));
            track.isrc = entry.isrc;
            m_disc->tracks.append(track);
        }
        // finish checks the track order and sets the lengths; on failure its error is passed
        // through fail.
        return m_builder.finish() || fail(m_builder.error());
    }

    // Track-at-once entries also hold a start sector, which readers of the
    // format take in different ways; the tracks are laid one after another
    // as the image holds them, without the gaps a recorder leaves between them.
    bool buildTrackAtOnce()
    {
        if (m_etn.isEmpty())
            return fail(QStringLiteral("no DAOX, DAOI, ETN2 or ETNF chunk lists a track"));
        for (qsizetype i = 0; i < m_etn.size(); ++i) {
            const EtnEntry &entry = m_etn.at(i);
            const int n = static_cast<int>(i + 1);
            if (!checkData(n, entry.offset, entry.offset + entry.size, entry.format->bytes))
                return false;
            TDiscTrack track;
            track.number = n;
            track.audio = entry.format->audio;
            track.mode = track.audio ? QStringLiteral("AUDIO") : QStringLiteral("DATA");
            // Each track starts where the builder stands, with no pregap.
            track.index00 = track.index01 = m_builder.position();
            if (!append(entry.offset, entry.offset + entry.size, entry.format))
                return false;
            m_disc->tracks.append(track);
        }
        return m_builder.finish() || fail(m_builder.error());
    }

    QString m_path;
    TDiscModel *m_disc;
    // Built from m_disc, which is declared before it and so already set; moving m_disc below this
    // member would hand the builder an unset pointer.
    TDiscBuilder m_builder{m_disc};
    TReadOnlyFile m_file;
    QString m_error;
    qint64 m_footer = 0; // where the footer begins
    qint64 m_chunks = 0; // where the chunks begin: the end of the sectors
    // Exactly the chunks, no spare room: a read past them is a read past
    // the allocation, which the sanitizers see.
    std::vector<uchar> m_area;
    QMap<int, qint64> m_cue; // LSN by track * 100 + index
    QList<DaoEntry> m_dao;
    QList<EtnEntry> m_etn;
    // Counts the SINF chunks seen, which must not pass 99.
    int m_sessions = 0;
};

} // namespace

bool ReadNrgImage(const QString &path, TDiscModel *disc, QString *error)
{
    NrgParser parser(path, disc);
    if (parser.parse())
        return true;
    *error = parser.error();
    return false;
}

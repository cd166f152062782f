/*
 * Parses a cue sheet into a TDiscModel in two passes. In the first pass, CueParser reads the lines
 * in order and records FILE, TRACK, INDEX and gap lines in its own CueFile and CueTrack lists,
 * checking their order as it goes; CD-Text, CATALOG, ISRC and REM values go straight into the
 * model. In the second pass, layout() walks the tracks' indexes and hands a TDiscBuilder each run
 * of file sectors and each gap of silence, noting the builder's position as each index's place on
 * the disc. Any failure stops at the first bad line and leaves a message naming the sheet and that
 * line.
 */
#include "cd/disc/cuesheet.h"

#include "cd/disc/discbuilder.h"
#include "cd/disc/sheetsyntax.h"

#include <QList>
#include <QStringList>

namespace {

// CDG carries 96 bytes of subchannel after each audio sector.
constexpr TSheetTrackMode kTrackModes[] = {
    {"AUDIO", 2352, true},       {"CDG", 2448, true},         {"MODE1/2048", 2048, false},
    {"MODE1/2352", 2352, false}, {"MODE2/2048", 2048, false}, {"MODE2/2324", 2324, false},
    {"MODE2/2336", 2336, false}, {"MODE2/2352", 2352, false}, {"CDI/2336", 2336, false},
    {"CDI/2352", 2352, false},
};

// One word of a line, and where it stands, so that a value may be taken as
// the rest of the line.
struct Word {
    // The word without its quotes; begin and end are character offsets in the line, and for a
    // quoted word they include both quotes.
    QString text;
    qsizetype begin = 0;
    qsizetype end = 0;
    bool quoted = false;
};

// line is that of the FILE command and is used to report a file that no INDEX uses; motorola and
// wave come from the FILE type; used turns true at the file's first INDEX.
struct CueFile {
    int line = 0;
    bool motorola = false;
    bool wave = false;
    bool used = false;
};

// file is a position in the parser's file list: the last FILE seen when the INDEX was read.
struct CueIndex {
    int number = 0;
    int file = 0;
    int32_t position = 0; // sectors from the start of its file
    int line = 0;
};

// pregap and postgap are lengths in sectors of silence that the sheet adds, not data from a file;
// the Seen flags reject a second PREGAP or POSTGAP in one track.
struct CueTrack {
    TDiscTrack info;
    int sectorBytes = kDiscSectorBytes;
    int32_t pregap = 0;
    int32_t postgap = 0;
    bool pregapSeen = false;
    bool postgapSeen = false;
    QList<CueIndex> indexes;
};

// Splits a line at blanks; "quoted text" is one word, without its quotes.
bool SplitWords(const QString &line, QList<Word> *words)
{
    // A quote opens a quoted word only at the start of a word, so ab"c stays one unquoted word; a
    // quote left open makes the whole line fail, and words may already hold the words before it.
    const qsizetype n = line.size();
    qsizetype i = 0;
    while (i < n) {
        while (i < n && line.at(i).isSpace())
            ++i;
        if (i >= n)
            break;
        Word w;
        w.begin = i;
        if (line.at(i) == QLatin1Char('"')) {
            const qsizetype close = line.indexOf(QLatin1Char('"'), i + 1);
            if (close < 0)
                return false;
            w.text = line.mid(i + 1, close - i - 1);
            w.quoted = true;
            i = close + 1;
        } else {
            while (i < n && !line.at(i).isSpace())
                ++i;
            w.text = line.mid(w.begin, i - w.begin);
        }
        w.end = i;
        words->append(w);
    }
    return true;
}

// The rest of the line from word `from` on, without surrounding quotes.
QString ValueFrom(const QString &line, const QList<Word> &words, qsizetype from)
{
    // Example: for TITLE Live at Home with from 1, the result is "Live at Home"; for TITLE "Live"
    // at Home, the trimmed rest starts with a quote but does not end with one, so it is kept as it
    // stands.
    if (from >= words.size())
        return {};
    if (from == words.size() - 1 && words.at(from).quoted)
        return words.at(from).text;
    QString value = line.mid(words.at(from).begin).trimmed();
    if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
        value = value.mid(1, value.size() - 2);
    return value;
}

class CueParser {
public:
    // m_path is used only to resolve data files and to name the sheet in errors.
    CueParser(const QString &path, const TDiscReadOptions &options, TDiscModel *disc)
        : m_path(path), m_options(options), m_disc(disc)
    {
    }

    bool parse(const QStringList &lines)
    {
        // Line numbers passed on are 1-based, as error messages show them.
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (!command(static_cast<int>(i + 1), lines.at(i)))
                return false;
        }
        const int end = static_cast<int>(lines.size());
        // These checks, which TRACK and FILE lines make for what came before them, must run once
        // more for the last FILE and the last TRACK.
        if (!checkFileUsed() || !checkTrackComplete())
            return false;
        if (m_tracks.isEmpty())
            return fail(end, QStringLiteral("the sheet has no TRACK"));
        return layout();
    }

    const QString &error() const { return m_error; }

private:
    bool fail(int line, const QString &message)
    {
        m_error = SheetError(m_path, line, message);
        return false;
    }

    bool command(int line, const QString &text)
    {
        QList<Word> words;
        if (!SplitWords(text, &words))
            return fail(line, QStringLiteral("a quote is not closed"));
        if (words.isEmpty())
            return true;
        // Keywords are matched without regard to case; any values keep the case they were written
        // in.
        const QString keyword = words.first().text.toUpper();
        if (keyword == QLatin1String("FILE"))
            return fileLine(line, text, words);
        if (keyword == QLatin1String("TRACK"))
            return trackLine(line, words);
        if (keyword == QLatin1String("INDEX"))
            return indexLine(line, words);
        if (keyword == QLatin1String("PREGAP") || keyword == QLatin1String("POSTGAP"))
            return gapLine(line, words, keyword == QLatin1String("PREGAP"));
        // CD-Text lines before the first TRACK describe the disc, and later ones describe the
        // latest track; an ISRC before any TRACK is dropped.
        TCdText &cdText = m_tracks.isEmpty() ? m_disc->text : m_tracks.last().info.text;
        if (keyword == QLatin1String("TITLE"))
            cdText.title = ValueFrom(text, words, 1);
        else if (keyword == QLatin1String("PERFORMER"))
            cdText.performer = ValueFrom(text, words, 1);
        else if (keyword == QLatin1String("SONGWRITER"))
            cdText.songwriter = ValueFrom(text, words, 1);
        else if (keyword == QLatin1String("CATALOG"))
            m_disc->catalog = ValueFrom(text, words, 1);
        else if (keyword == QLatin1String("ISRC") && !m_tracks.isEmpty())
            m_tracks.last().info.isrc = ValueFrom(text, words, 1);
        else if (keyword == QLatin1String("REM") && words.size() >= 2) {
            // The REM key is uppercased, so REM genre and REM GENRE write the same entry, and the
            // later line wins.
            QMap<QString, QString> &rem = m_tracks.isEmpty() ? m_disc->rem : m_tracks.last().info.rem;
            rem.insert(words.at(1).text.toUpper(), ValueFrom(text, words, 2));
        }
        // FLAGS, CDTEXTFILE and whatever else writers add say nothing about
        // where the sectors are.
        return true;
    }

    bool fileLine(int line, const QString &text, const QList<Word> &words)
    {
        if (words.size() < 3)
            return fail(line, QStringLiteral("FILE needs a file name and a type"));
        // A new FILE closes the previous one, which must have held at least one INDEX.
        if (!checkFileUsed())
            return false;
        if (m_files.size() >= kDiscMaxTracks)
            return fail(line, QStringLiteral("more than %1 FILE lines").arg(kDiscMaxTracks));
        // An unquoted name may hold blanks: it is everything up to the type.
        const Word &typeWord = words.last();
        // Example: FILE My Song.bin BINARY splits into four words, so the name is the text from My
        // up to BINARY, giving "My Song.bin".
        QString name = words.size() == 3 ? words.at(1).text
                                         : text.mid(words.at(1).begin, typeWord.begin - words.at(1).begin).trimmed();
        if (words.size() > 3 && name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))
            name = name.mid(1, name.size() - 2);
        const QString type = typeWord.text.toUpper();
        CueFile file;
        file.line = line;
        file.motorola = type == QLatin1String("MOTOROLA");
        file.wave = type == QLatin1String("WAVE");
        if (type != QLatin1String("BINARY") && !file.motorola && !file.wave)
            return fail(line, QStringLiteral("FILE type %1 is not supported (BINARY, MOTOROLA or WAVE)").arg(typeWord.text));
        QString path;
        QString why;
        TDiscFile data;
        // On failure, why holds the message from resolving or probing, and it is reported against
        // this FILE line.
        if (!ResolveDataFile(name, m_path, m_options, &path, &why) || !ProbeDataFile(path, file.wave, &data, &why))
            return fail(line, why);
        // The data file and its CueFile are appended together, so a CueIndex's file number also
        // picks the matching TDiscFile in layout().
        m_disc->files.append(data);
        m_files.append(file);
        return true;
    }

    bool trackLine(int line, const QList<Word> &words)
    {
        if (m_files.isEmpty())
            return fail(line, QStringLiteral("TRACK before any FILE"));
        if (m_tracks.size() >= kDiscMaxTracks)
            return fail(line, QStringLiteral("more than %1 tracks").arg(kDiscMaxTracks));
        if (words.size() != 3)
            return fail(line, QStringLiteral("TRACK needs a number and a mode"));
        if (!checkTrackComplete())
            return false;
        qint64 number = 0;
        // number < 1 rejects track 0, which the range given to ParseCount leaves open; the first
        // track may carry any number up to the limit, and each later one must be one more than the
        // one before.
        if (!ParseCount(words.at(1).text, kDiscMaxTracks, &number) || number < 1)
            return fail(line, QStringLiteral("track number %1 is not between 1 and 99").arg(words.at(1).text));
        if (!m_tracks.isEmpty() && number != m_tracks.last().info.number + 1)
            return fail(line, QStringLiteral("track %1 does not follow track %2")
                                  .arg(number)
                                  .arg(m_tracks.last().info.number));
        const QString mode = words.at(2).text.toUpper();
        const TSheetTrackMode *found = FindTrackMode(kTrackModes, mode);
        if (!found)
            return fail(line, QStringLiteral("unknown track mode %1").arg(words.at(2).text));
        CueTrack track;
        track.info.number = static_cast<int>(number);
        track.info.audio = found->audio;
        track.info.mode = mode;
        track.info.line = line;
        track.sectorBytes = found->sectorBytes;
        m_tracks.append(track);
        return true;
    }

    bool indexLine(int line, const QList<Word> &words)
    {
        if (m_tracks.isEmpty())
            return fail(line, QStringLiteral("INDEX outside a TRACK"));
        if (words.size() != 3)
            return fail(line, QStringLiteral("INDEX needs a number and a time"));
        CueTrack &track = m_tracks.last();
        qint64 number = 0;
        if (!ParseCount(words.at(1).text, 99, &number))
            return fail(line, QStringLiteral("index number %1 is not between 0 and 99").arg(words.at(1).text));
        // A track opens with INDEX 00 or 01, and each later INDEX number is one more than the
        // last, so 00, 01, 02 passes and 01, 03 does not.
        if (track.indexes.isEmpty() && number > 1)
            return fail(line, QStringLiteral("the first INDEX of a track must be 00 or 01"));
        if (!track.indexes.isEmpty() && number != track.indexes.last().number + 1)
            return fail(line, QStringLiteral("INDEX %1 does not follow INDEX %2").arg(number).arg(track.indexes.last().number));
        CueIndex index;
        index.number = static_cast<int>(number);
        // An INDEX always belongs to the most recent FILE, even when that FILE line came after the
        // TRACK line.
        index.file = static_cast<int>(m_files.size() - 1);
        index.line = line;
        if (!ParseMsf(words.at(2).text, &index.position))
            return fail(line, QStringLiteral("%1 is not a time mm:ss:ff with ss below 60 and ff below 75").arg(words.at(2).text));
        if (m_files.last().wave && track.info.mode != QLatin1String("AUDIO"))
            return fail(line, QStringLiteral("a WAVE file holds only AUDIO tracks"));
        // Positions must rise strictly within one file, across track boundaries as well; the first
        // INDEX of a newly opened file may have any position, 00:00:00 included.
        if (m_files.last().used && index.position <= m_lastPosition)
            return fail(line, QStringLiteral("INDEX %1 does not lie after the INDEX before it").arg(words.at(2).text));
        track.indexes.append(index);
        m_lastPosition = index.position;
        m_files.last().used = true;
        return true;
    }

    bool gapLine(int line, const QList<Word> &words, bool pregap)
    {
        const QString name = pregap ? QStringLiteral("PREGAP") : QStringLiteral("POSTGAP");
        if (m_tracks.isEmpty())
            return fail(line, QStringLiteral("%1 outside a TRACK").arg(name));
        CueTrack &track = m_tracks.last();
        int32_t length = 0;
        // Gap lengths are read as times and come back from ParseMsf as sector counts, as index
        // positions do.
        if (words.size() != 2 || !ParseMsf(words.at(1).text, &length))
            return fail(line, QStringLiteral("%1 needs a time mm:ss:ff").arg(name));
        if (pregap) {
            if (track.pregapSeen)
                return fail(line, QStringLiteral("a second PREGAP in one track"));
            // A POSTGAP may stand anywhere in its track, but a PREGAP must come before the track's
            // first INDEX.
            if (!track.indexes.isEmpty())
                return fail(line, QStringLiteral("PREGAP must come before the INDEX lines of its track"));
            track.pregapSeen = true;
            track.pregap = length;
        } else {
            if (track.postgapSeen)
                return fail(line, QStringLiteral("a second POSTGAP in one track"));
            track.postgapSeen = true;
            track.postgap = length;
        }
        return true;
    }

    bool checkFileUsed()
    {
        if (!m_files.isEmpty() && !m_files.last().used)
            return fail(m_files.last().line, QStringLiteral("no INDEX lies in this FILE"));
        return true;
    }

    bool checkTrackComplete()
    {
        if (m_tracks.isEmpty())
            return true;
        const CueTrack &track = m_tracks.last();
        // Any index numbered 1 completes the track, wherever it stands in the list.
        for (const CueIndex &index : track.indexes) {
            if (index.number == 1)
                return true;
        }
        return fail(track.info.line, QStringLiteral("track %1 has no INDEX 01").arg(track.info.number));
    }

    // Sectors of the current file up to `position`, in the format of the
    // track they belong to.
    bool advance(int32_t position, int line)
    {
        // Example: at 2352 bytes a sector, moving from sector 0 to position 150 (00:02:00) takes
        // 150 sectors, or 352800 bytes, starting at m_fileByte.
        const qint64 count = position - m_filePosition;
        const qint64 bytes = count * m_sectorBytes;
        if (!m_builder.appendFile(m_file, m_fileByte, m_sectorBytes, count, bytes, m_swap))
            return fail(line, m_builder.error());
        m_fileByte += bytes;
        m_filePosition = position;
        return true;
    }

    // The rest of the current file; its last sector may be short.
    bool finishFile(int line)
    {
        if (m_file < 0)
            return true;
        const TDiscFile &file = m_disc->files.at(m_file);
        // Bytes left from the read point to the end of the file's data; nothing is appended when
        // none are left.
        const qint64 left = file.dataOffset + file.dataBytes - m_fileByte;
        if (left > 0) {
            // The count rounds up: 3000 bytes left at 2352 a sector make 2 sectors, and the second
            // holds only 648 bytes.
            const qint64 count = (left + m_sectorBytes - 1) / m_sectorBytes;
            if (!m_builder.appendFile(m_file, m_fileByte, m_sectorBytes, count, left, m_swap))
                return fail(line, m_builder.error());
        }
        // -1 means no file is open, so the next INDEX always counts as a change of file.
        m_file = -1;
        return true;
    }

    void useFormatOf(const CueTrack &track, int file)
    {
        m_sectorBytes = track.sectorBytes;
        // Bytes are swapped only for audio tracks in MOTOROLA files; data tracks in those files
        // are copied as they are.
        m_swap = track.info.audio && m_files.at(file).motorola;
    }

    bool layout()
    {
        for (qsizetype t = 0; t < m_tracks.size(); ++t) {
            CueTrack &track = m_tracks[t];
            const CueTrack *previous = t > 0 ? &m_tracks.at(t - 1) : nullptr;
            bool first = true;
            for (const CueIndex &index : track.indexes) {
                // The first index of all always opens a file here, since m_file starts at -1.
                if (index.file != m_file) {
                    if (!finishFile(index.line))
                        return false;
                    m_file = index.file;
                    m_filePosition = 0;
                    // Reading starts at the file's data offset, so anything that comes before it,
                    // a WAVE header for one, never reaches the disc.
                    m_fileByte = m_disc->files.at(m_file).dataOffset;
                    // What the file holds before its first INDEX still
                    // belongs to the track before (track 1's own for the first).
                    useFormatOf(first && previous ? *previous : track, m_file);
                }
                if (!advance(index.position, index.line))
                    return false;
                if (first) {
                    // The previous track's postgap is placed only after that track's sectors that
                    // lie in the file before this index, then this track's pregap follows, and the
                    // format switches to this track's after both.
                    if (previous && !m_builder.appendSilence(previous->postgap))
                        return fail(index.line, m_builder.error());
                    if (!m_builder.appendSilence(track.pregap))
                        return fail(index.line, m_builder.error());
                    useFormatOf(track, m_file);
                    // index00 marks where the pregap silence starts. With no PREGAP and a first
                    // INDEX 01, it equals index01, and INDEX 00 itself is not recorded otherwise.
                    track.info.index00 = m_builder.position() - track.pregap;
                    first = false;
                }
                // Example: in one file, INDEX 00 03:00:00 and INDEX 01 03:02:00 make the 150
                // sectors between them part of this track's pregap in its own format, so index01
                // lies 150 sectors past index00 plus any PREGAP.
                if (index.number == 1)
                    track.info.index01 = m_builder.position();
                else if (index.number > 1)
                    track.info.indexes.append(m_builder.position());
            }
        }
        // Errors about the end of the disc are reported on the last TRACK line.
        const int end = m_tracks.last().info.line;
        if (!finishFile(end))
            return false;
        if (!m_builder.appendSilence(m_tracks.last().postgap))
            return fail(end, m_builder.error());
        // Track entries are copied only after all file sectors and gaps are in place, so they
        // carry their final index positions.
        for (const CueTrack &track : m_tracks)
            m_disc->tracks.append(track.info);
        if (!m_builder.finish())
            return fail(end, m_builder.error());
        return true;
    }

    QString m_path;
    TDiscReadOptions m_options;
    TDiscModel *m_disc;
    // m_builder is declared after m_disc so that it receives the already set model pointer.
    TDiscBuilder m_builder{m_disc};
    QList<CueFile> m_files;
    QList<CueTrack> m_tracks;
    int32_t m_lastPosition = 0; // of the last INDEX, in the last FILE
    QString m_error;

    // Layout state: the file being laid out and how far.
    int m_file = -1;
    int32_t m_filePosition = 0;
    qint64 m_fileByte = 0;
    int m_sectorBytes = kDiscSectorBytes;
    bool m_swap = false;
};

} // namespace

bool ParseCueSheet(const QString &path, const QString &text, const TDiscReadOptions &options, TDiscModel *disc,
                   QString *error)
{
    CueParser parser(path, options, disc);
    // When parsing fails, disc may already hold part of what was read, and error is only written
    // in that case.
    if (parser.parse(SplitSheetLines(text)))
        return true;
    *error = parser.error();
    return false;
}

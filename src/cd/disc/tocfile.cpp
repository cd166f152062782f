/*
 * Parses a toc sheet into the disc model. TocLexer turns the text into tokens that carry line
 * numbers. TocParser reads global items up to the first TRACK, then each track in turn, and
 * finally asks the builder to finish. Every source inside a track (audio file, data file, silence
 * or zeros) goes to a TDiscBuilder as sectors in sheet order, and the builder's position before
 * and after a track gives the track's extent and index points. Data files are appended to the
 * model's file list and referred to by their position in it. The first error stops parsing; its
 * message, with sheet path and line, is what ParseTocFile returns.
 */
#include "cd/disc/tocfile.h"

#include "cd/disc/discbuilder.h"
#include "cd/disc/sheetsyntax.h"

namespace {

// A sample is four bytes throughout this parser (starts and lengths are multiplied by 4), so a
// time in mm:ss:ff read as samples counts this many per sector.
constexpr int kSamplesPerSector = kDiscSectorBytes / 4;
// RW and RW_RAW add this many bytes to every sector of a track, and to each block a ZERO item
// names.
constexpr int kSubchannelBytes = 96;
// CD_TEXT blocks nest two deep; anything deeper is not a toc file.
constexpr int kMaxBlockDepth = 4;
// "#offset" values past this lie beyond any real file.
constexpr qint64 kMaxByteOffset = qint64(1) << 40;

// Looked up by exact, case-sensitive name, so a lowercase mode word is reported as an unknown
// track mode.
constexpr TSheetTrackMode kTrackModes[] = {
    {"AUDIO", 2352, true},        {"MODE0", 2336, false},       {"MODE1", 2048, false},
    {"MODE1_RAW", 2352, false},   {"MODE2", 2336, false},       {"MODE2_RAW", 2352, false},
    {"MODE2_FORM1", 2048, false}, {"MODE2_FORM2", 2324, false}, {"MODE2_FORM_MIX", 2336, false},
};

const TSheetTrackMode *FindMode(const QString &word)
{
    return FindTrackMode(kTrackModes, word);
}

// line is where the token starts; an End token carries the line the text ends on, so errors at the
// end still name a line.
struct Token {
    enum Kind { Word, String, Open, Close, Hash, End, Bad };
    Kind kind = End;
    QString text;
    int line = 1;
};

// Splits a toc file into words, strings, braces and "#", skipping blanks,
// commas and // comments.
class TocLexer {
public:
    explicit TocLexer(const QString &text) : m_text(text) {}

    // Scans at most one token ahead. The returned reference points at m_peek, whose contents
    // change at the next scan, so callers copy a token before taking more.
    const Token &peek()
    {
        if (!m_havePeek) {
            m_peek = scan();
            m_havePeek = true;
        }
        return m_peek;
    }

    // Returns a copy, because the stored token is overwritten by the next peek.
    Token take()
    {
        peek();
        m_havePeek = false;
        return m_peek;
    }

private:
    // Past the end this gives a null QChar, so lookahead of up to three characters near the end
    // needs no bounds check of its own.
    QChar at(qsizetype i) const { return i < m_text.size() ? m_text.at(i) : QChar(); }

    Token scan()
    {
        for (;;) {
            // Commas count as blanks, so they may separate items anywhere; only LF advances the
            // line count.
            while (m_pos < m_text.size() && (m_text.at(m_pos).isSpace() || m_text.at(m_pos) == QLatin1Char(','))) {
                if (m_text.at(m_pos) == QLatin1Char('\n'))
                    ++m_line;
                ++m_pos;
            }
            // A comment runs up to its LF, which is left for the blank skipping above to count.
            if (at(m_pos) == QLatin1Char('/') && at(m_pos + 1) == QLatin1Char('/')) {
                while (m_pos < m_text.size() && m_text.at(m_pos) != QLatin1Char('\n'))
                    ++m_pos;
                continue;
            }
            break;
        }
        Token t;
        t.line = m_line;
        if (m_pos >= m_text.size())
            return t;
        const QChar c = m_text.at(m_pos);
        if (c == QLatin1Char('{') || c == QLatin1Char('}') || c == QLatin1Char('#')) {
            t.kind = c == QLatin1Char('{') ? Token::Open : c == QLatin1Char('}') ? Token::Close : Token::Hash;
            ++m_pos;
            return t;
        }
        if (c == QLatin1Char('"'))
            return scanString(t);
        t.kind = Token::Word;
        const qsizetype begin = m_pos;
        // A word runs until a blank, quote, brace, comma, # or the start of a comment, so
        // 00:02:00,5 gives the two words 00:02:00 and 5.
        while (m_pos < m_text.size()) {
            const QChar w = m_text.at(m_pos);
            if (w.isSpace() || w == QLatin1Char('"') || w == QLatin1Char('{') || w == QLatin1Char('}')
                || w == QLatin1Char(',') || w == QLatin1Char('#')
                || (w == QLatin1Char('/') && at(m_pos + 1) == QLatin1Char('/')))
                break;
            ++m_pos;
        }
        t.text = m_text.mid(begin, m_pos - begin);
        return t;
    }

    // "text" with \" for a quote and \ooo for an octal byte; no line breaks.
    Token scanString(Token t)
    {
        // Skips the opening quote; the token's line was already set by scan.
        ++m_pos;
        t.kind = Token::String;
        while (m_pos < m_text.size()) {
            const QChar c = m_text.at(m_pos);
            if (c == QLatin1Char('"')) {
                ++m_pos;
                return t;
            }
            // An LF or the end of the text before the closing quote leaves a Bad token, and the LF
            // stays unread.
            if (c == QLatin1Char('\n'))
                break;
            if (c == QLatin1Char('\\') && at(m_pos + 1) == QLatin1Char('"')) {
                t.text += QLatin1Char('"');
                m_pos += 2;
                continue;
            }
            // A backslash followed by exactly three digits is an octal byte, e.g. backslash 101 is
            // (1 × 8 + 0) × 8 + 1 = 65; any other backslash is kept as it is.
            if (c == QLatin1Char('\\') && at(m_pos + 1).isDigit() && at(m_pos + 2).isDigit() && at(m_pos + 3).isDigit()) {
                const int value = (at(m_pos + 1).digitValue() * 8 + at(m_pos + 2).digitValue()) * 8
                                  + at(m_pos + 3).digitValue();
                // Only the low eight bits are kept, so the character is always in the Latin-1
                // range.
                t.text += QChar(value & 0xff);
                m_pos += 4;
                continue;
            }
            t.text += c;
            ++m_pos;
        }
        t.kind = Token::Bad;
        return t;
    }

    QString m_text;
    qsizetype m_pos = 0;
    int m_line = 1;
    Token m_peek;
    bool m_havePeek = false;
};

// Reads the tokens in one pass and keeps the state of the current track in members; m_builder
// receives every sector in order, so the order of sources in the sheet is their order on the disc.
class TocParser {
public:
    TocParser(const QString &path, const QString &text, const TDiscReadOptions &options, TDiscModel *disc)
        : m_path(path), m_lexer(text), m_options(options), m_disc(disc)
    {
    }

    const QString &error() const { return m_error; }

    // Global items may appear only before the first TRACK. After the last track, anything other
    // than the end of the text is an error.
    bool parse()
    {
        for (;;) {
            const Token &t = m_lexer.peek();
            if (t.kind == Token::Word && t.text == QLatin1String("TRACK"))
                break;
            if (t.kind == Token::End)
                return fail(t.line, QStringLiteral("the sheet has no TRACK"));
            if (!globalItem())
                return false;
        }
        while (m_lexer.peek().kind == Token::Word && m_lexer.peek().text == QLatin1String("TRACK")) {
            if (!track())
                return false;
        }
        const Token t = m_lexer.take();
        if (t.kind != Token::End)
            return unexpected(t);
        // finish runs only after every track was read; its error is reported at the line where the
        // text ends.
        if (!m_builder.finish())
            return fail(t.line, m_builder.error());
        return true;
    }

private:
    bool fail(int line, const QString &message)
    {
        m_error = SheetError(m_path, line, message);
        return false;
    }

    // Words and strings are cut to 40 characters in messages.
    bool unexpected(const Token &t)
    {
        switch (t.kind) {
        case Token::End:
            return fail(t.line, QStringLiteral("the sheet ends too early"));
        case Token::Bad:
            return fail(t.line, QStringLiteral("a string is not closed on its line"));
        case Token::Word:
            return fail(t.line, QStringLiteral("unexpected %1").arg(t.text.left(40)));
        default:
            return fail(t.line, QStringLiteral("unexpected \"%1\"").arg(t.kind == Token::String ? t.text.left(40)
                                                                          : t.kind == Token::Open  ? QStringLiteral("{")
                                                                          : t.kind == Token::Close ? QStringLiteral("}")
                                                                                                   : QStringLiteral("#")));
        }
    }

    // Only looks; the caller takes the token when it matches.
    bool isWord(const char *word)
    {
        const Token &t = m_lexer.peek();
        return t.kind == Token::Word && t.text == QLatin1String(word);
    }

    bool takeString(QString *value)
    {
        const Token t = m_lexer.take();
        if (t.kind != Token::String)
            return unexpected(t);
        *value = t.text;
        return true;
    }

    // CATALOG stores its string in the model; the disc type words are accepted and nothing of them
    // is kept.
    bool globalItem()
    {
        const Token t = m_lexer.take();
        if (t.kind == Token::Word && t.text == QLatin1String("CATALOG"))
            return takeString(&m_disc->catalog);
        if (t.kind == Token::Word
            && (t.text == QLatin1String("CD_DA") || t.text == QLatin1String("CD_ROM") || t.text == QLatin1String("CD_ROM_XA")
                || t.text == QLatin1String("CD_I")))
            return true;
        if (t.kind == Token::Word && t.text == QLatin1String("CD_TEXT"))
            return cdText(&m_disc->text);
        return unexpected(t);
    }

    // CD_TEXT { LANGUAGE_MAP { ... } LANGUAGE 0 { TITLE "..." ... } }: the
    // strings of language 0 are kept; binary items and other languages are
    // skipped.
    bool cdText(TCdText *text)
    {
        const Token open = m_lexer.take();
        if (open.kind != Token::Open)
            return unexpected(open);
        // depth counts open braces, with the first brace at 1; languageDepth is the depth of the
        // open LANGUAGE block, 0 when none is open.
        int depth = 1;
        int languageDepth = 0;
        bool languageZero = false;
        while (depth > 0) {
            const Token t = m_lexer.take();
            switch (t.kind) {
            case Token::End:
            case Token::Bad:
                // Reported at the line of the opening brace. An unclosed string inside the block
                // ends it the same way.
                return fail(open.line, QStringLiteral("a CD_TEXT block is not closed"));
            case Token::Open:
                if (++depth > kMaxBlockDepth)
                    return fail(t.line, QStringLiteral("CD_TEXT blocks are nested too deep"));
                break;
            case Token::Close:
                // Compared before the decrement, so closing the LANGUAGE block itself ends it and
                // later words are no longer stored.
                if (depth-- == languageDepth)
                    languageDepth = 0;
                break;
            case Token::Word:
                // Only a LANGUAGE directly inside the outer block starts a language; LANGUAGE_MAP
                // and anything nested deeper only raise depth and are skipped.
                if (depth == 1 && t.text == QLatin1String("LANGUAGE")) {
                    const Token number = m_lexer.take();
                    const Token block = m_lexer.take();
                    // The token reported is the one that broke the pattern: the block token if it
                    // is not a brace, otherwise the number.
                    if (number.kind != Token::Word || block.kind != Token::Open)
                        return unexpected(block.kind != Token::Open ? block : number);
                    ++depth;
                    languageDepth = depth;
                    // Compared as text, so only the word 0 selects this language, not 00.
                    languageZero = number.text == QLatin1String("0");
                } else if (depth == languageDepth && languageZero && m_lexer.peek().kind == Token::String) {
                    // Reached only for a word directly inside language 0 that is followed by a
                    // string. A word followed by a brace, such as a binary item, leaves the brace
                    // to the Open case, which skips its contents.
                    const QString value = m_lexer.take().text;
                    if (t.text == QLatin1String("TITLE"))
                        text->title = value;
                    else if (t.text == QLatin1String("PERFORMER"))
                        text->performer = value;
                    else if (t.text == QLatin1String("SONGWRITER"))
                        text->songwriter = value;
                }
                break;
            default:
                break;
            }
        }
        return true;
    }

    // A length or position: mm:ss:ff, counted in units of `unitsPerSector`,
    // or a plain count of units (samples of audio, bytes of data).
    bool takeLength(qint64 unitsPerSector, const char *units, qint64 *value)
    {
        const Token t = m_lexer.take();
        int32_t sectors = 0;
        // A time counts sectors times unitsPerSector: 00:02:00 read as samples is 150 ×
        // kSamplesPerSector. A word with a colon that is not a valid time falls through to
        // ParseCount, which refuses the colon.
        if (t.kind == Token::Word && t.text.contains(QLatin1Char(':')) && ParseMsf(t.text, &sectors)) {
            *value = sectors * unitsPerSector;
            return true;
        }
        // A plain count may be at most kDiscMaxSectors sectors' worth of these units.
        if (t.kind == Token::Word && ParseCount(t.text, kDiscMaxSectors * unitsPerSector, value))
            return true;
        if (t.kind == Token::Word)
            return fail(t.line, QStringLiteral("%1 is neither a time mm:ss:ff nor a number of %2").arg(t.text.left(40), QLatin1String(units)));
        return unexpected(t);
    }

    bool takeSamples(qint64 *samples) { return takeLength(kSamplesPerSector, "samples", samples); }
    bool takeDataLength(int blockBytes, qint64 *bytes) { return takeLength(blockBytes, "bytes", bytes); }

    bool nextIsLength()
    {
        const Token &t = m_lexer.peek();
        // A length begins with a digit; anything else, such as INDEX or the next TRACK, means the
        // optional length is left out.
        return t.kind == Token::Word && !t.text.isEmpty() && t.text.at(0).isDigit();
    }

    bool takeByteOffset(qint64 *offset)
    {
        *offset = 0;
        // Without # the offset is 0; with it, the next word must be a count of at most 2^40 bytes.
        if (m_lexer.peek().kind != Token::Hash)
            return true;
        m_lexer.take();
        const Token t = m_lexer.take();
        if (t.kind != Token::Word || !ParseCount(t.text, kMaxByteOffset, offset))
            return fail(t.line, QStringLiteral("# needs a byte offset"));
        return true;
    }

    bool dataFile(const Token &keyword, bool wave, int *index)
    {
        QString name;
        if (!takeString(&name))
            return false;
        // A name of - is refused before any file is looked up.
        if (name == QLatin1String("-"))
            return fail(keyword.line, QStringLiteral("reading from standard input is not supported"));
        QString path;
        QString why;
        TDiscFile file;
        // The name is resolved against the sheet's path and the read options, then probed; the
        // reason either step gives is reported at the keyword's line.
        if (!ResolveDataFile(name, m_path, m_options, &path, &why) || !ProbeDataFile(path, wave, &file, &why))
            return fail(keyword.line, why);
        // Caps the list at four files per possible track before appending; the index returned is
        // the new entry's position in the list.
        if (m_disc->files.size() >= 4 * kDiscMaxTracks)
            return fail(keyword.line, QStringLiteral("too many files"));
        m_disc->files.append(file);
        *index = static_cast<int>(m_disc->files.size() - 1);
        return true;
    }

    // Appends `bytes` of a source as whole sectors of `sectorBytes`; only the
    // last source of a track may end inside a sector.
    bool appendSource(int line, int file, qint64 offset, int sectorBytes, qint64 bytes, bool swap)
    {
        if (m_partial)
            return fail(line, QStringLiteral("the source before this one does not end on a sector boundary"));
        // Rounds up to whole sectors: 5000 bytes in 2352-byte sectors are 3 sectors, and the
        // source is marked partial because 5000 is not a multiple of 2352.
        const qint64 count = (bytes + sectorBytes - 1) / sectorBytes;
        m_partial = bytes % sectorBytes != 0;
        // A file index below 0 means silence, appended as count empty sectors; offset and swap are
        // then unused.
        const bool ok = file < 0 ? m_builder.appendSilence(count)
                                 : m_builder.appendFile(file, offset, sectorBytes, count, bytes, swap);
        return ok || fail(line, m_builder.error());
    }

    bool audioFile(const Token &keyword)
    {
        if (!m_mode->audio || m_subchannel)
            return fail(keyword.line, QStringLiteral("FILE is only for AUDIO tracks without subchannel data"));
        // The name decides: only ".wav" files are WAVE files.
        const QString name = m_lexer.peek().text;
        // The name is only peeked here, so dataFile still takes it as the string; a token that is
        // not a string is reported by dataFile.
        const bool wave = name.endsWith(QLatin1String(".wav"), Qt::CaseInsensitive);
        int file = -1;
        if (!dataFile(keyword, wave, &file))
            return false;
        // SWAP is optional. The swap requested is wave == swapKeyword, so a raw file is swapped
        // unless SWAP is given, and a WAVE file only when it is.
        bool swapKeyword = false;
        if (isWord("SWAP")) {
            m_lexer.take();
            swapKeyword = true;
        }
        qint64 offset = 0;
        qint64 start = 0;
        qint64 length = 0;
        if (!takeByteOffset(&offset) || !takeSamples(&start))
            return false;
        if (nextIsLength() && !takeSamples(&length))
            return false;
        const TDiscFile &data = m_disc->files.at(file);
        // start counts four-byte samples from the file's data offset plus the # offset: start 588
        // with no # begins 2352 bytes into the data.
        const qint64 from = data.dataOffset + offset + start * 4;
        qint64 bytes = length * 4;
        // With 10 bytes of data left after from, bytes becomes 8; a start at or past the end gives
        // 0 or less and is refused.
        if (length == 0) {
            // No length, or 0: everything from the start on, in whole samples.
            bytes = (data.dataOffset + data.dataBytes - from) / 4 * 4;
            if (bytes <= 0)
                return fail(keyword.line, QStringLiteral("the start lies at or past the end of %1").arg(data.path));
        }
        // Raw files are big-endian, WAVE files little-endian; SWAP turns either round.
        return appendSource(keyword.line, file, from, kDiscSectorBytes, bytes, wave == swapKeyword);
    }

    bool dataFileItem(const Token &keyword)
    {
        int file = -1;
        if (!dataFile(keyword, false, &file))
            return false;
        qint64 offset = 0;
        if (!takeByteOffset(&offset))
            return false;
        const TDiscFile &data = m_disc->files.at(file);
        // Without a length, the source is the rest of the file after the # offset. A length given
        // as mm:ss:ff counts sectors of m_sectorBytes, subchannel bytes included.
        qint64 bytes = data.dataBytes - offset;
        if (nextIsLength() && !takeDataLength(m_sectorBytes, &bytes))
            return false;
        if (bytes <= 0)
            return fail(keyword.line, QStringLiteral("the data lies at or past the end of %1").arg(data.path));
        // Audio from a DATAFILE is raw audio, big-endian as cdrdao keeps it.
        return appendSource(keyword.line, file, data.dataOffset + offset, m_sectorBytes, bytes, m_mode->audio);
    }

    bool silence(const Token &keyword, bool zero)
    {
        qint64 bytes = 0;
        if (zero) {
            // ZERO may name its own mode and RW to size its blocks, but the zeros appended are
            // sectors of the track's own size.
            int blockBytes = m_sectorBytes;
            if (m_lexer.peek().kind == Token::Word && FindMode(m_lexer.peek().text))
                blockBytes = FindMode(m_lexer.take().text)->sectorBytes;
            if (isWord("RW") || isWord("RW_RAW")) {
                m_lexer.take();
                blockBytes += kSubchannelBytes;
            }
            if (!takeDataLength(blockBytes, &bytes))
                return false;
            // Converts blocks of the named size into the track's sectors: ZERO MODE1 10000 in an
            // AUDIO track is ceil(10000 / 2048) = 5 blocks, so 5 × 2352 = 11760 bytes, or 5
            // sectors.
            bytes = (bytes + blockBytes - 1) / blockBytes * m_sectorBytes;
        } else {
            qint64 samples = 0;
            if (!takeSamples(&samples))
                return false;
            bytes = samples * 4;
        }
        // A length of zero is refused for SILENCE and ZERO alike.
        if (bytes == 0)
            return fail(keyword.line, QStringLiteral("%1 of length 0").arg(keyword.text));
        return appendSource(keyword.line, -1, 0, m_sectorBytes, bytes, false);
    }

    // An optional mm:ss:ff after START or END.
    bool optionalMsf(int32_t *sectors, bool *given)
    {
        *given = false;
        const Token &t = m_lexer.peek();
        // A word without a colon is not taken, so START followed directly by a source keyword
        // gives no time.
        if (t.kind != Token::Word || !t.text.contains(QLatin1Char(':')))
            return true;
        const Token msf = m_lexer.take();
        if (!ParseMsf(msf.text, sectors))
            return fail(msf.line, QStringLiteral("%1 is not a time mm:ss:ff").arg(msf.text.left(40)));
        *given = true;
        return true;
    }

    bool track()
    {
        const Token keyword = m_lexer.take();
        // Checked first, so a track past the limit fails at its TRACK keyword.
        if (m_disc->tracks.size() >= kDiscMaxTracks)
            return fail(keyword.line, QStringLiteral("more than %1 tracks").arg(kDiscMaxTracks));
        const Token modeWord = m_lexer.take();
        m_mode = modeWord.kind == Token::Word ? FindMode(modeWord.text) : nullptr;
        if (!m_mode)
            return modeWord.kind == Token::Word ? fail(modeWord.line, QStringLiteral("unknown track mode %1").arg(modeWord.text.left(40)))
                                                : unexpected(modeWord);
        // RW and RW_RAW are handled alike: both add kSubchannelBytes to each sector in the data
        // file.
        m_subchannel = isWord("RW") || isWord("RW_RAW");
        if (m_subchannel)
            m_lexer.take();
        m_sectorBytes = m_mode->sectorBytes + (m_subchannel ? kSubchannelBytes : 0);
        // Each track starts with no partial sector pending, so a partial last source in the
        // previous track does not block this one.
        m_partial = false;

        TDiscTrack track;
        track.number = static_cast<int>(m_disc->tracks.size() + 1);
        track.audio = m_mode->audio;
        track.mode = modeWord.text;
        track.line = keyword.line;
        // Flags may come in any order before CD_TEXT; only ISRC is kept, and the others are read
        // and dropped.
        for (;;) {
            if (isWord("ISRC")) {
                m_lexer.take();
                if (!takeString(&track.isrc))
                    return false;
            } else if (isWord("NO")) {
                m_lexer.take();
                // After NO, only COPY or PRE_EMPHASIS may follow; the wrong token is taken so that
                // its text appears in the message.
                if (!isWord("COPY") && !isWord("PRE_EMPHASIS"))
                    return unexpected(m_lexer.take());
                m_lexer.take();
            } else if (isWord("COPY") || isWord("PRE_EMPHASIS") || isWord("TWO_CHANNEL_AUDIO")
                       || isWord("FOUR_CHANNEL_AUDIO")) {
                m_lexer.take();
            } else {
                break;
            }
        }
        if (isWord("CD_TEXT")) {
            m_lexer.take();
            if (!cdText(&track.text))
                return false;
        }

        // The builder's position before the first source of this track; the pregap and index
        // points are measured from here.
        const int32_t trackStart = m_builder.position();
        int32_t pregap = 0;
        bool startGiven = false;
        bool endGiven = false;
        bool anySource = false;
        // PREGAP appends that much silence as the pregap, and a later START is then refused.
        // PREGAP 00:02:00 at position 1000 gives 150 silent sectors, index 0 at 1000 and index 1
        // at 1150.
        if (isWord("PREGAP")) {
            const Token t = m_lexer.take();
            const Token msf = m_lexer.take();
            if (msf.kind != Token::Word || !ParseMsf(msf.text, &pregap) || pregap == 0)
                return fail(t.line, QStringLiteral("PREGAP needs a time mm:ss:ff above zero"));
            if (!m_builder.appendSilence(pregap))
                return fail(t.line, m_builder.error());
            startGiven = true;
        }
        for (;;) {
            const Token &next = m_lexer.peek();
            if (next.kind != Token::Word)
                break;
            // Copied because the take below replaces the token that next refers to.
            const Token t = next;
            if (t.text == QLatin1String("FILE") || t.text == QLatin1String("AUDIOFILE")) {
                m_lexer.take();
                if (!audioFile(t))
                    return false;
            } else if (t.text == QLatin1String("DATAFILE")) {
                m_lexer.take();
                if (!dataFileItem(t))
                    return false;
            } else if (t.text == QLatin1String("SILENCE") || t.text == QLatin1String("ZERO")) {
                m_lexer.take();
                if (!silence(t, t.text == QLatin1String("ZERO")))
                    return false;
            } else if (t.text == QLatin1String("FIFO")) {
                return fail(t.line, QStringLiteral("FIFO sources are not supported"));
            } else if (t.text == QLatin1String("START")) {
                m_lexer.take();
                if (startGiven)
                    return fail(t.line, QStringLiteral("the track start is already given"));
                bool given = false;
                if (!optionalMsf(&pregap, &given))
                    return false;
                // START without a time puts index 1 at the current position: after a source of 300
                // sectors, the pregap is 300.
                if (!given)
                    pregap = m_builder.position() - trackStart;
                startGiven = true;
                // START and END skip the line that sets anySource, so a track holding only START
                // or END still counts as having no source.
                continue;
            } else if (t.text == QLatin1String("END")) {
                m_lexer.take();
                int32_t ignored = 0;
                bool given = false;
                if (endGiven)
                    return fail(t.line, QStringLiteral("the track end is already given"));
                if (!optionalMsf(&ignored, &given))
                    return false;
                // The time after END is checked and then dropped; the track ends where its last
                // source ends.
                endGiven = true;
                continue;
            } else {
                break;
            }
            anySource = true;
        }
        if (!anySource)
            return fail(keyword.line, QStringLiteral("the track has no FILE, DATAFILE, SILENCE or ZERO"));
        const int32_t trackEnd = m_builder.position();
        // Index 1 must leave at least one sector of the track after it.
        if (pregap >= trackEnd - trackStart)
            return fail(keyword.line, QStringLiteral("the track start lies at or past the end of the track"));
        track.index01 = trackStart + pregap;
        // Without a pregap, index 0 and index 1 coincide.
        track.index00 = pregap > 0 ? trackStart : track.index01;
        while (isWord("INDEX")) {
            const Token t = m_lexer.take();
            const Token msf = m_lexer.take();
            int32_t offset = 0;
            if (msf.kind != Token::Word || !ParseMsf(msf.text, &offset))
                return fail(t.line, QStringLiteral("INDEX needs a time mm:ss:ff"));
            // INDEX times count from index 1: INDEX 00:10:00 with index 1 at 1150 lies at 1900,
            // which must come after the previous index and before the track's end.
            const qint64 at = qint64(track.index01) + offset;
            const qint64 last = track.indexes.isEmpty() ? track.index01 : track.indexes.last();
            if (at <= last || at >= trackEnd)
                return fail(t.line, QStringLiteral("INDEX %1 lies outside the track or before the index before it").arg(msf.text));
            track.indexes.append(static_cast<int32_t>(at));
        }
        m_disc->tracks.append(track);
        return true;
    }

    QString m_path;
    TocLexer m_lexer;
    TDiscReadOptions m_options;
    TDiscModel *m_disc;
    // Declared after m_disc, so m_disc is already set when the builder is constructed from it.
    TDiscBuilder m_builder{m_disc};
    QString m_error;

    // The track being read.
    const TSheetTrackMode *m_mode = nullptr;
    bool m_subchannel = false;
    int m_sectorBytes = kDiscSectorBytes;
    // True when the last source appended to the current track ended inside a sector.
    bool m_partial = false;
};

} // namespace

// The parser writes into `disc` as it reads, so after a failure `disc` holds the files and tracks
// appended before the failing item; `error` is set only on failure.
bool ParseTocFile(const QString &path, const QString &text, const TDiscReadOptions &options, TDiscModel *disc,
                  QString *error)
{
    TocParser parser(path, text, options, disc);
    if (parser.parse())
        return true;
    *error = parser.error();
    return false;
}

/*
 * Turns the name a sheet's FILE line gives into an existing path, and reads the size of that data
 * file and, for a WAVE file, where its PCM data lies, which a TDiscFile records. ResolveDataFile
 * first tries the exact name from the sheet's folder. It then tries a Windows-style name with its
 * backslashes turned and any drive prefix dropped, then a case-insensitive match. Unless the user
 * opened the sheet, it refuses a file outside the sheet's folder tree. ProbeDataFile opens the
 * resolved path read-only, rejects an empty file and, for WAVE, walks the RIFF chunks up to the
 * data chunk.
 */
#include "cd/disc/datafile.h"

#include "cd/disc/readonlyfile.h"

#include <QDir>
#include <QFileInfo>
#include <QtEndian>
#include <algorithm>
#include <cstring>

namespace {

// A WAVE file is walked chunk by chunk up to its data chunk; a file with
// more chunks than this before it is not a WAVE file anyone wrote.
constexpr int kMaxWaveChunks = 4096;

// An absolute name is kept as it is and a relative one is joined to the sheet's folder. Both are
// cleaned, so "a/../b.bin" beside a sheet in "/rips" becomes "/rips/b.bin".
QString FromSheetFolder(const QString &sheetFolder, const QString &name)
{
    return QDir::isAbsolutePath(name) ? QDir::cleanPath(name) : QDir::cleanPath(sheetFolder + QLatin1Char('/') + name);
}

// A file of that name in `folder`, letter case aside; empty when none.
QString FindIgnoringCase(const QString &folder, const QString &fileName)
{
    if (fileName.isEmpty())
        return {};
    // Lists every file, hidden and system ones included, and compares names without regard to
    // case. When several names differ only in case, the first in listing order wins.
    const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &entry : entries) {
        if (entry.compare(fileName, Qt::CaseInsensitive) == 0)
            return QDir(folder).filePath(entry);
    }
    return {};
}

bool InsideFolder(const QString &path, const QString &folder)
{
    // Canonical paths resolve symbolic links and "..". A path that does not exist gives an empty
    // canonical path and so counts as outside.
    const QString file = QFileInfo(path).canonicalFilePath();
    const QString root = QFileInfo(folder).canonicalFilePath();
    // The added slash keeps "/rips2/x" from passing as inside "/rips".
    return !file.isEmpty() && !root.isEmpty() && file.startsWith(root + QLatin1Char('/'));
}

// Checks the 12-byte RIFF/WAVE header, then steps through the chunks from byte 12. It requires a
// fitting fmt chunk before the data chunk, and on success records in `out` where the data bytes
// start and how many there are.
bool ProbeWave(const TReadOnlyFile &file, const QString &path, qint64 size, TDiscFile *out, QString *error)
{
    uchar head[12];
    if (file.readAt(0, head, 12) != 12 || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0) {
        *error = QStringLiteral("%1 is not a WAVE file").arg(path);
        return false;
    }
    bool haveFormat = false;
    qint64 pos = 12;
    // The walk ends on the chunk limit, when fewer than 8 bytes are left for a header, or when a
    // header cannot be read. Each of these ends in the no-data-chunk error.
    for (int chunk = 0; chunk < kMaxWaveChunks && pos + 8 <= size; ++chunk) {
        uchar header[8];
        if (file.readAt(pos, header, 8) != 8)
            break;
        const qint64 chunkSize = qFromLittleEndian<quint32>(header + 4);
        if (std::memcmp(header, "fmt ", 4) == 0) {
            uchar fmt[40] = {};
            // At most 40 bytes are read, which is enough for the extensible sub-format; `fmt`
            // starts zeroed, so bytes not read stay 0. Fewer than 16 bytes read means the basic
            // fields are not all there.
            if (chunkSize < 16 || file.readAt(pos + 8, fmt, std::min<qint64>(chunkSize, 40)) < 16) {
                *error = QStringLiteral("%1 has a broken format chunk").arg(path);
                return false;
            }
            const int tag = qFromLittleEndian<quint16>(fmt);
            const int channels = qFromLittleEndian<quint16>(fmt + 2);
            const quint32 rate = qFromLittleEndian<quint32>(fmt + 4);
            const int bits = qFromLittleEndian<quint16>(fmt + 14);
            // WAVE_FORMAT_EXTENSIBLE names the sample format in its sub-format GUID.
            const bool pcm = tag == 1 || (tag == 0xFFFE && chunkSize >= 40 && qFromLittleEndian<quint16>(fmt + 24) == 1);
            if (!pcm || channels != 2 || rate != 44100 || bits != 16) {
                *error = QStringLiteral("%1 is not 16-bit 44.1 kHz stereo PCM (it holds %2 channels of %3 bits at %4 Hz%5)")
                             .arg(path)
                             .arg(channels)
                             .arg(bits)
                             .arg(rate)
                             .arg(pcm ? QString() : QStringLiteral(", not PCM"));
                return false;
            }
            haveFormat = true;
        } else if (std::memcmp(header, "data", 4) == 0) {
            if (!haveFormat) {
                *error = QStringLiteral("%1 has its data before its format chunk").arg(path);
                return false;
            }
            // The data begins right past the 8-byte chunk header.
            out->dataOffset = pos + 8;
            // A writer that streamed the file leaves the size unset.
            const bool unset = chunkSize == 0 || chunkSize == 0xFFFFFFFFu;
            // For example, a 1,000,044-byte file with its data at 44 and the size unset gives
            // 1,000,000 data bytes.
            out->dataBytes = unset ? size - out->dataOffset : chunkSize;
            return true;
        }
        // Chunks are padded to even length, so a size of 17 moves `pos` by 8 + 17 + 1 = 26. A size
        // that runs past the file makes the loop condition fail.
        pos += 8 + chunkSize + (chunkSize & 1);
    }
    *error = QStringLiteral("%1 has no data chunk").arg(path);
    return false;
}

} // namespace

bool ResolveDataFile(const QString &name, const QString &sheet, const TDiscReadOptions &options, QString *path,
                     QString *error)
{
    // The sheet's absolute folder: every relative name and every fallback search is taken from it.
    const QString sheetFolder = QFileInfo(sheet).absolutePath();
    if (name.isEmpty()) {
        *error = QStringLiteral("the FILE line names no file");
        return false;
    }
    // A NUL would cut the name short once it reaches the file system, so it is refused before any
    // lookup.
    if (name.contains(QChar(0))) {
        *error = QStringLiteral("the file name holds a NUL character");
        return false;
    }
    const QString exact = FromSheetFolder(sheetFolder, name);
    QString found;
    if (QFileInfo::exists(exact)) {
        found = exact;
    } else {
        // "C:\Rips\Album.bin" or "..\Album.bin" from a sheet written on Windows.
        QString slashed = name;
        slashed.replace(QLatin1Char('\\'), QLatin1Char('/'));
        // A drive letter means nothing here, so only the last path component is kept:
        // "C:/Rips/Album.bin" becomes "Album.bin".
        if (slashed.size() >= 2 && slashed.at(1) == QLatin1Char(':'))
            slashed = slashed.mid(slashed.lastIndexOf(QLatin1Char('/')) + 1);
        const QString candidate = FromSheetFolder(sheetFolder, slashed);
        if (QFileInfo::exists(candidate))
            found = candidate;
        else
            found = FindIgnoringCase(QFileInfo(candidate).absolutePath(), QFileInfo(candidate).fileName());
        if (found.isEmpty())
            found = FindIgnoringCase(sheetFolder, QFileInfo(candidate).fileName());
    }
    // The message names the path as written, not any of the forms tried.
    if (found.isEmpty()) {
        *error = QStringLiteral("the data file %1 does not exist").arg(exact);
        return false;
    }
    // The check is made on the path actually found, after every fallback, so a case-insensitive
    // match is held to it as well.
    if (!options.openedByUser && !InsideFolder(found, sheetFolder)) {
        *error = QStringLiteral("the data file %1 lies outside the folder of the sheet").arg(found);
        return false;
    }
    *path = found;
    return true;
}

bool ProbeDataFile(const QString &path, bool wave, TDiscFile *out, QString *error)
{
    TReadOnlyFile file;
    // open puts its own reason into `error`; it only gains a prefix here.
    if (!file.open(path, error)) {
        *error = QStringLiteral("the data file ") + *error;
        return false;
    }
    const qint64 size = file.size();
    if (size <= 0) {
        *error = QStringLiteral("the data file %1 is empty").arg(path);
        return false;
    }
    TDiscFile probed;
    probed.path = path;
    probed.wave = wave;
    // Without WAVE the whole file counts as sector data from offset 0; ProbeWave replaces the
    // offset and the size for a WAVE file.
    probed.dataBytes = size;
    if (wave && !ProbeWave(file, path, size, &probed, error))
        return false;
    *out = probed;
    return true;
}

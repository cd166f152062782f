#include "batch/filelist.h"

#include "settings/errors.h"
#include "settings/mp3settings.h"
#include "settings/safewrite.h"
#include "settings/utilfuncs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHashFunctions>

#include <algorithm>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// No path the system accepts is longer than this (bytes, without the NUL).
constexpr qsizetype MaxPathBytes = PATH_MAX - 1;
// Compared without regard to case when a line is read.
const QByteArray FileUrlPrefix = QByteArrayLiteral("file://");
// The last part of a list file line that names the folder of the entries
// after it; alone, the line says they were added on their own.
const QString FolderMark = QStringLiteral("#folder");
// A list file line holds at most a path of that length, or a folder and the
// mark, percent-escaped as a file URL.
constexpr qsizetype MaxLineBytes = 3 * (MaxPathBytes + 7) + 7;

// Both characters are checked, since the reader ends a line at either one.
bool hasLineBreak(const QString &text) { return text.contains(u'\n') || text.contains(u'\r'); }

QByteArray fileUrl(const QString &path)
{
    // Everything but '/' is escaped, so line breaks and '%' cannot break the line. The path is
    // made absolute, so the reader never resolves it against the list file's folder.
    return FileUrlPrefix + CleanAbsolutePath(path).toUtf8().toPercentEncoding("/");
}

QDateTime modificationTime(const struct stat &status)
{
    // Sub-millisecond parts of the time are dropped.
    const qint64 ms = qint64(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1000000;
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

bool statPath(const QString &path, struct stat &status)
{
    const QByteArray encoded = QFile::encodeName(path);
    return ::stat(encoded.constData(), &status) == 0;
}

// Two names in one folder that differ only in case are one file where the
// file system ignores case; there both names lead to the same inode.
bool sameFile(const QString &a, const QString &b)
{
    struct stat sa, sb;
    // Both names must stat, and only the same device and inode make them one file.
    return statPath(a, sa) && statPath(b, sb) && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// A path a file or the user gave, with text no file name can hold refused
// early: it could only fail later, and a NUL would cut the name short.
bool plausiblePath(const QString &path)
{
    // A cheap check on the character count; fitsAPath later checks the encoded bytes.
    return !path.isEmpty() && path.size() <= MaxPathBytes && !path.contains(QChar(0));
}

} // namespace

QString ExtractFileExt(const QString &path)
{
    const qsizetype dot = path.lastIndexOf(u'.');
    // The dot must lie in the last path part. "/a.b/c" gives empty, and "x.WAV" gives ".WAV".
    if (dot < 0 || path.indexOf(u'/', dot) >= 0)
        return {};
    return path.mid(dot);
}

static QString typeValue(const QString &line)
{
    const qsizetype eq = line.indexOf(u'=');
    // The text after the first '='; a line without one has no value.
    return eq < 0 ? QString() : line.mid(eq + 1);
}

bool IsInputFileType(const QString &extension, const QStringList &types)
{
    // A bare dot would be found in every pattern and let any name ending in
    // a dot through; an empty extension is never found.
    if (extension.size() < 2)
        return false;
    // Lower-cased and searched as text within each pattern value, so ".wav" is found in
    // "*.wav;*.mp3".
    const QString ext = extension.toLower();
    for (const QString &line : types)
        if (typeValue(line).toLower().contains(ext))
            return true;
    return false;
}

bool IsInputFileType(const QString &extension) { return IsInputFileType(extension, GlobalVars.InputFileTypes); }

QString BuildOpenFilter(const QStringList &types)
{
    QString filter;
    for (const QString &line : types) {
        const qsizetype eq = line.indexOf(u'=');
        // A line without '=' serves whole as the name, with an empty pattern.
        const QString name = eq < 0 ? line : line.left(eq);
        filter += name + u'|' + typeValue(line) + u'|';
    }
    // Pairs of "name|patterns|", closed by an entry for every file.
    return filter + QStringLiteral("All Files|*.*");
}

qint64 GetFileSize(const QString &path)
{
    struct stat status;
    if (!plausiblePath(path) || !statPath(path, status))
        return -1;
    return qint64(status.st_size);
}

QDateTime GetFileDate(const QString &path)
{
    struct stat status;
    if (!plausiblePath(path) || !statPath(path, status))
        return {};
    return modificationTime(status);
}

QByteArray ListFileLine(const QString &path)
{
    // A path as it is, unless it would break into lines or read as a URL.
    if (hasLineBreak(path) || path.startsWith(QLatin1StringView(FileUrlPrefix), Qt::CaseInsensitive))
        return fileUrl(path);
    return path.toUtf8();
}

QByteArray ListFileFolderLine(const QString &base)
{
    // The bare mark tells the reader that the entries after it were added on their own.
    if (base.isEmpty())
        return FolderMark.toUtf8();
    return ListFileLine(base + FolderMark);
}

// The path a line stands for, of any length; empty when it can be none.
static QString listLinePath(const QByteArray &line, const QString &folder)
{
    if (line.isEmpty())
        return {};
    QString path;
    // The prefix test ignores case, matching the one in ListFileLine.
    if (line.size() >= FileUrlPrefix.size() && qstrnicmp(line.constData(), FileUrlPrefix.constData(),
                                                          size_t(FileUrlPrefix.size())) == 0) {
        // Only this machine's files: "file:///path", no host.
        const QByteArray rest = line.mid(FileUrlPrefix.size());
        if (!rest.startsWith('/'))
            return {};
        const QByteArray decoded = QByteArray::fromPercentEncoding(rest);
        // Escapes can smuggle in a NUL, which would cut the name short.
        if (decoded.contains('\0'))
            return {};
        path = QString::fromUtf8(decoded);
    } else {
        if (line.contains('\0'))
            return {};
        path = QString::fromUtf8(line);
    }
    // Relative lines are taken from the list file's own folder.
    if (QDir::isRelativePath(path))
        path = QDir(folder).absoluteFilePath(path);
    return path;
}

static bool fitsAPath(const QString &path)
{
    // Checks the encoded bytes as well, since multi-byte characters can push a short string past
    // the limit.
    return path.size() <= MaxPathBytes && QFile::encodeName(path).size() <= MaxPathBytes;
}

QString ListFileEntry(const QByteArray &line, const QString &folder)
{
    QString path = listLinePath(line, folder);
    return fitsAPath(path) ? path : QString();
}

QList<TListEntry> ReadListEntries(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFileReadError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    // The folder that relative lines are resolved against.
    const QString folder = QFileInfo(fileName).absolutePath();

    QList<TListEntry> entries;
    QString base; // the folder the entries being read were found in
    QByteArray line;
    bool unusable = false; // the current line holds a NUL or is too long
    bool afterCR = false;
    const QByteArray noFolder = FolderMark.toUtf8();
    const QString folderEnd = u'/' + FolderMark;
    auto endLine = [&] {
        // The bare mark ends the current folder, so later entries get no base.
        if (line == noFolder) {
            base.clear();
        } else if (!unusable && !line.isEmpty()) {
            QString path = listLinePath(line, folder);
            // The URL or plain form of "/music/#folder" sets the base, and chop keeps its trailing
            // slash.
            if (path.endsWith(folderEnd)) {
                path.chop(FolderMark.size());
                // A folder too long to hold a file holds none of the entries.
                base = fitsAPath(path) ? CleanAbsoluteFolder(path) : QString();
            } else if (!path.isEmpty() && fitsAPath(path)) {
                // Each entry takes the base that stands at the moment it is read.
                entries.push_back({std::move(path), base});
            }
        }
        line.clear();
        unusable = false;
    };
    QByteArray chunk;
    for (;;) {
        // Reads 1 MiB chunks. line and afterCR outlive each chunk, so a line or CRLF split across
        // chunks still reads as one.
        chunk = file.read(1 << 20);
        if (chunk.isEmpty())
            break;
        for (const char ch : std::as_const(chunk)) {
            // The LF of a CRLF pair ends nothing more.
            if (ch == '\n' && afterCR) {
                afterCR = false;
                continue;
            }
            afterCR = ch == '\r';
            if (ch == '\r' || ch == '\n') {
                endLine();
            } else if (!unusable) {
                // A NUL or an overlong line spoils the whole line until its break. The bytes are
                // dropped at once, so memory stays bounded.
                if (ch == '\0' || line.size() >= MaxLineBytes) {
                    unusable = true;
                    line.clear();
                } else {
                    line += ch;
                }
            }
        }
    }
    // The last line may have no break after it.
    endLine();
    return entries;
}

QStringList ReadListFile(const QString &fileName)
{
    QStringList paths;
    for (TListEntry &entry : ReadListEntries(fileName))
        paths << std::move(entry.path);
    return paths;
}

void WriteListFile(const QString &fileName, const QStringList &paths)
{
    QByteArray bytes;
    for (const QString &path : paths) {
        bytes += ListFileLine(path);
        // CRLF endings; the reader accepts CR, LF or CRLF.
        bytes += "\r\n";
    }
    WriteFileSafely(fileName, bytes);
}

void WriteListFile(const QString &fileName, const TFileList &list)
{
    QByteArray bytes;
    // Points at the last item's folder string, so equal folders in a row are encoded once.
    const QString *lastFolder = nullptr;
    QByteArray folderBytes;
    bool folderBreaks = false;
    QString base; // named by the last folder line; none before the first
    for (qsizetype row = 0; row < list.size(); ++row) {
        const TFileItem &item = list.at(row);
        // A folder line is written each time the base changes, including back to none, which
        // writes the bare mark.
        if (item.BaseFolder != base) {
            base = item.BaseFolder;
            bytes += ListFileFolderLine(base);
            bytes += "\r\n";
        }
        // Entries of one folder follow each other; encode the folder once.
        if (!lastFolder || *lastFolder != item.FilePath) {
            folderBytes = item.FilePath.toUtf8();
            folderBreaks = hasLineBreak(item.FilePath);
            lastFolder = &item.FilePath;
        }
        // Listed paths are absolute, so only a line break calls for the URL.
        if (folderBreaks || hasLineBreak(item.FileName)) {
            bytes += fileUrl(item.fullPath());
        } else {
            bytes += folderBytes;
            bytes += item.FileName.toUtf8();
        }
        bytes += "\r\n";
    }
    WriteFileSafely(fileName, bytes);
}

// BeginBusyCursor and EndBusyCursor stay paired even when the scope is left by an exception.
BusyCursorScope::BusyCursorScope() { BeginBusyCursor(); }
BusyCursorScope::~BusyCursorScope() { EndBusyCursor(); }

QString CleanAbsolutePath(const QString &path)
{
    if (QDir::isAbsolutePath(path))
        return QDir::cleanPath(path);
    // A relative path is taken from the current folder.
    return QDir::cleanPath(QDir::current().absoluteFilePath(path));
}

QString CleanAbsoluteFolder(const QString &path)
{
    QString clean = CleanAbsolutePath(path);
    // The trailing slash lets folder + name form the full path.
    if (!clean.endsWith(u'/'))
        clean += u'/';
    return clean;
}

// ---------------------------------------------------------------------------

TFileList::TFileList() = default;
TFileList::~TFileList() = default;

size_t TFileList::keyOf(const QString &folder, const QString &name) const
{
    // Case-folding the name lets names differing only in case share a key; the folder stays
    // case-sensitive.
    return qHashMulti(0, folder, name.toCaseFolded());
}

const TFileItem *TFileList::find(const QString &folder, const QString &name, size_t key) const
{
    // Keys can collide, so each candidate's folder and name are compared.
    const auto [first, last] = m_index.equal_range(key);
    for (auto it = first; it != last; ++it) {
        const TFileItem *item = it->second;
        if (item->FilePath != folder)
            continue;
        if (item->FileName == name)
            return item;
        // A name that differs only in case is the same item only when both stat to one inode, as
        // on a file system that ignores case.
        if (item->FileName.compare(name, Qt::CaseInsensitive) == 0 && sameFile(folder + item->FileName, folder + name))
            return item;
    }
    return nullptr;
}

bool TFileList::acceptedName(const QString &name)
{
    // The lower-cased pattern values are rebuilt only when the global type list has changed since
    // the last call.
    if (GlobalVars.InputFileTypes != m_typesSeen) {
        m_typesSeen = GlobalVars.InputFileTypes;
        m_typeValues.clear();
        for (const QString &line : std::as_const(m_typesSeen))
            m_typeValues << typeValue(line).toLower();
    }
    const qsizetype dot = name.lastIndexOf(u'.');
    // A name without a dot or ending in one has no extension to match.
    if (dot < 0 || dot == name.size() - 1)
        return false;
    const QString ext = name.mid(dot).toLower();
    for (const QString &value : std::as_const(m_typeValues))
        if (value.contains(ext))
            return true;
    return false;
}

void TFileList::append(std::unique_ptr<TFileItem> item, size_t key)
{
    // Files of one folder share the folder text.
    if (!m_items.empty() && m_items.back()->FilePath == item->FilePath)
        item->FilePath = m_items.back()->FilePath;
    // The index holds raw pointers into the owned items. These stay valid while the unique_ptrs
    // move within m_items.
    m_index.emplace(key, item.get());
    m_items.push_back(std::move(item));
}

bool TFileList::add(const QString &path, const QString &base)
{
    if (!plausiblePath(path))
        return false;
    const QString clean = CleanAbsolutePath(path);
    const qsizetype slash = clean.lastIndexOf(u'/');
    const QString name = clean.mid(slash + 1);
    // The name is empty when the path ends in a slash.
    if (name.isEmpty() || !acceptedName(name))
        return false;
    const QString folder = clean.left(slash + 1);
    const size_t key = keyOf(folder, name);
    // A duplicate leaves the list unchanged and returns false.
    if (find(folder, name, key))
        return false;
    struct stat status;
    // stat follows links, so a link to a regular file is accepted and anything else is refused.
    if (!statPath(clean, status) || !S_ISREG(status.st_mode))
        return false;
    // A folder the file is not inside (a list file edited by hand) is none of its.
    appendFound(folder, name, status, key, base.endsWith(u'/') && folder.startsWith(base) ? base : QString());
    return true;
}

void TFileList::appendFound(const QString &folder, const QString &name, const struct stat &status, size_t key,
                            const QString &base)
{
    auto item = std::make_unique<TFileItem>();
    item->FileName = name;
    item->FilePath = folder;
    item->BaseFolder = base;
    item->FileSize = qint64(status.st_size);
    item->FileDate = modificationTime(status);
    append(std::move(item), key);
}

bool TFileList::addFound(const QString &folder, const QString &name, const struct stat &status, const QString &base)
{
    // The scanner's stat result is reused, so no second stat is made.
    if (!S_ISREG(status.st_mode) || !acceptedName(name))
        return false;
    const size_t key = keyOf(folder, name);
    if (find(folder, name, key))
        return false;
    appendFound(folder, name, status, key, base);
    return true;
}

qsizetype TFileList::indexOf(const QString &fullPath) const
{
    if (!plausiblePath(fullPath))
        return -1;
    const QString clean = CleanAbsolutePath(fullPath);
    const qsizetype slash = clean.lastIndexOf(u'/');
    const QString name = clean.mid(slash + 1);
    const QString folder = clean.left(slash + 1);
    const TFileItem *item = find(folder, name, keyOf(folder, name));
    if (!item)
        return -1;
    // Finding the row takes a linear scan, since the index stores no rows.
    for (size_t row = 0; row < m_items.size(); ++row)
        if (m_items[row].get() == item)
            return qsizetype(row);
    return -1;
}

void TFileList::unindex(const TFileItem *item)
{
    // The key is computed again from the item's fields, so it matches only while FilePath and
    // FileName are unchanged since append.
    const auto [first, last] = m_index.equal_range(keyOf(item->FilePath, item->FileName));
    for (auto it = first; it != last; ++it) {
        if (it->second == item) {
            m_index.erase(it);
            return;
        }
    }
}

void TFileList::removeAt(qsizetype row)
{
    // The item must leave the index before erase destroys it.
    unindex(m_items[size_t(row)].get());
    m_items.erase(m_items.begin() + row);
}

void TFileList::clear()
{
    m_index.clear();
    m_items.clear();
}

void TFileList::moveToEnd(qsizetype row)
{
    // Only the order changes; the index stores pointers, not rows.
    std::rotate(m_items.begin() + row, m_items.begin() + row + 1, m_items.end());
}

std::vector<qsizetype> TFileList::moveRows(std::vector<qsizetype> rows, qsizetype before)
{
    const size_t n = m_items.size();
    // Sorted and deduplicated, with rows out of range dropped, so the block keeps its original
    // order.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.erase(std::remove_if(rows.begin(), rows.end(), [n](qsizetype r) { return r < 0 || size_t(r) >= n; }),
               rows.end());
    std::vector<char> moving(n, 0);
    for (const qsizetype r : rows)
        moving[size_t(r)] = 1;

    std::vector<std::unique_ptr<TFileItem>> reordered;
    reordered.reserve(n);
    std::vector<qsizetype> newRow(n, -1);
    auto placeBlock = [&] {
        for (const qsizetype r : rows) {
            newRow[size_t(r)] = qsizetype(reordered.size());
            reordered.push_back(std::move(m_items[size_t(r)]));
        }
    };
    for (size_t i = 0; i < n; ++i) {
        // The block goes in before row `before`, even when that row is itself one of those moving.
        if (qsizetype(i) == before)
            placeBlock();
        if (!moving[i]) {
            newRow[i] = qsizetype(reordered.size());
            reordered.push_back(std::move(m_items[i]));
        }
    }
    // A `before` out of range puts the block at the end.
    if (before < 0 || size_t(before) >= n)
        placeBlock();
    m_items = std::move(reordered);
    // Maps each old row to its new one. With 4 rows, {3} moved before 1, the order becomes 0,3,1,2
    // and the map [0,2,3,1].
    return newRow;
}

QStringList TFileList::paths() const
{
    QStringList result;
    result.reserve(size());
    for (const auto &item : m_items)
        result << item->fullPath();
    return result;
}

// ---------------------------------------------------------------------------

namespace {

// The decoded name serves the callbacks and the sort; the raw bytes serve the system calls.
struct DirEntry {
    QString name;
    QByteArray raw;
    unsigned char type;
};

} // namespace

void TFolderScanner::scan(const QString &folder)
{
    // The trailing slash lets sub-folder and file paths be built by concatenation.
    const QString dir = CleanAbsoluteFolder(folder);
    if (onEnterFolder)
        onEnterFolder(dir);
    // O_DIRECTORY makes the open fail on anything but a folder, and O_CLOEXEC keeps the descriptor
    // from encoders started meanwhile.
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat status;
    // A folder that cannot be opened is counted as skipped. onLeaveFolder still follows, so enter
    // and leave calls stay paired.
    if (fd < 0 || ::fstat(fd, &status) != 0) {
        ++m_skipped;
        if (fd >= 0)
            ::close(fd);
    } else if (m_visited.insert({quint64(status.st_dev), quint64(status.st_ino)}).second) {
        scanDir(fd, dir); // takes the descriptor
    } else {
        ::close(fd);
    }
    if (onLeaveFolder)
        onLeaveFolder(dir);
}

void TFolderScanner::scanDir(int dirFd, const QString &folder)
{
    DIR *dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        ++m_skipped;
        return;
    }
    std::vector<DirEntry> entries;
    while (const dirent *entry = ::readdir(dir)) {
        const char *raw = entry->d_name;
        // Skips "." and "..".
        if (raw[0] == '.' && (raw[1] == 0 || (raw[1] == '.' && raw[2] == 0)))
            continue;
        QString name = QFile::decodeName(raw);
        // A name that is not valid in the system's encoding cannot be handed
        // on as text and found again; it is reported, not listed.
        if (name.contains(QChar::ReplacementCharacter) && !std::strstr(raw, "\xEF\xBF\xBD")) {
            // A name the filter would refuse is not reported either.
            if (onUndecodableName && (!wantFile || wantFile(name)))
                onUndecodableName(folder, name);
            continue;
        }
        entries.push_back({std::move(name), QByteArray(raw), entry->d_type});
    }
    // Directory order on Linux is arbitrary; list in name order as a user reads it.
    std::sort(entries.begin(), entries.end(), [](const DirEntry &a, const DirEntry &b) {
        const int c = a.name.compare(b.name, Qt::CaseInsensitive);
        // Names equal apart from case are ordered case-sensitively, so the order is the same on
        // each scan.
        return c != 0 ? c < 0 : a.name < b.name;
    });

    for (const DirEntry &entry : entries) {
        // Checked between entries; the break still reaches closedir.
        if (stopRequested && stopRequested())
            break;
        const QByteArray &raw = entry.raw;
        unsigned char type = entry.type;
        struct stat status;
        bool haveStatus = false;
        // Without a known type, or for a link, fstatat follows the link, so links to folders and
        // files are taken as their targets.
        if (type == DT_UNKNOWN || type == DT_LNK) {
            if (::fstatat(dirFd, raw.constData(), &status, 0) != 0)
                continue; // a dangling link or an entry that vanished
            haveStatus = true;
            // Anything other than a folder or a regular file falls to DT_UNKNOWN and is passed
            // over below.
            type = S_ISDIR(status.st_mode) ? DT_DIR : S_ISREG(status.st_mode) ? DT_REG : DT_UNKNOWN;
        }
        if (type == DT_DIR) {
            const QString sub = folder + entry.name + u'/';
            if (onEnterFolder)
                onEnterFolder(sub);
            // The raw bytes open the entry relative to dirFd, so its name is never decoded or
            // joined into a path.
            const int fd = ::openat(dirFd, raw.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            struct stat dirStatus;
            if (fd < 0 || ::fstat(fd, &dirStatus) != 0) {
                ++m_skipped;
                if (fd >= 0)
                    ::close(fd);
            } else if (m_visited.insert({quint64(dirStatus.st_dev), quint64(dirStatus.st_ino)}).second) {
                // Each level of recursion holds its folder's descriptor open until its loop ends.
                scanDir(fd, sub);
            } else {
                ::close(fd);
            }
            if (onLeaveFolder)
                onLeaveFolder(sub);
            continue;
        }
        if (type != DT_REG)
            continue; // pipes, sockets and devices are not audio files
        if (wantFile && !wantFile(entry.name))
            continue;
        // Only files the filter wants are stat'ed, unless they already were.
        if (!haveStatus && ::fstatat(dirFd, raw.constData(), &status, 0) != 0)
            continue;
        if (onFile)
            onFile(folder, entry.name, status);
    }
    ::closedir(dir); // closes dirFd
}

#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

struct stat;

// One entry of the file list: the file as it was when it was added.
struct TFileItem {
    QString FileName;   // name with extension, no folder
    QString FilePath;   // folder, ending with "/"
    qint64 FileSize = -1; // bytes; -1 when the size could not be read
    QDateTime FileDate;   // last modification (UTC; shown in local time)
    // The folder that was added (dropped, named, chosen) when the file was
    // found inside it, ending with "/"; empty for a file added on its own.
    // An output folder that keeps the tree puts the output in the file's
    // place below it.
    QString BaseFolder;

    QString fullPath() const { return FilePath + FileName; }
};

// The extension of a path or name: from the last dot of the name, dot
// included; empty when the name has no dot.
QString ExtractFileExt(const QString &path);

// Whether files with `extension` are accepted as input: true when the
// lower-cased extension occurs inside the lower-cased value of one of the
// "Description=*.wav;*.aif" lines (so ".aif" is found in "*.aiff"). An empty
// extension, or a bare "." (a name ending in a dot), is never accepted.
bool IsInputFileType(const QString &extension, const QStringList &types);
// The same against GlobalVars.InputFileTypes.
bool IsInputFileType(const QString &extension);

// The open dialog's filter: "Name|patterns|" for each type line, then
// "All Files|*.*".
QString BuildOpenFilter(const QStringList &types);

// The size of a file, -1 when there is none; its last-write time.
qint64 GetFileSize(const QString &path);
QDateTime GetFileDate(const QString &path);

// List and task files hold one path per line, UTF-8, each line ending in
// CR LF. A path with a line break in it cannot be one line as it is: it is
// written as a file URL, "file://" and the path with every byte other than
// letters, digits, "-._~" and "/" percent-escaped ("file:///m/a%0Ab.wav"),
// which the reader turns back into the path. Every other path is written as
// it is, so lists that earlier versions wrote read as they always did.
//
// The folder an entry was found in when a folder was added (its BaseFolder)
// is a line of its own before the entries found in it: the folder followed
// by "#folder" ("/music/lib/#folder", a URL as above when the folder has a
// line break), and "#folder" alone before entries added on their own. A
// line names a folder only when it is written so: files without an
// extension are never listed, so such a line is no entry to any version,
// and earlier versions, which read every line as a path, pass over it
// without listing anything. A list without such lines (every list earlier
// versions wrote) holds no folders.
QByteArray ListFileLine(const QString &path);
// The line that names `base` as the folder of the entries that follow it;
// "#folder" for none.
QByteArray ListFileFolderLine(const QString &base);
// The path a line of a list or task file stands for: a file URL decoded, a
// relative path taken from `folder` (the folder of the list file, never the
// working folder). Empty for a line that can be no path: a NUL in it, a URL
// of another host, longer than any path the system accepts.
QString ListFileEntry(const QByteArray &line, const QString &folder);

// An entry of a list or task file and the folder it was found in (empty:
// added on its own).
struct TListEntry {
    QString path;
    QString base;
    bool operator==(const TListEntry &) const = default;
};
// Reads a list or task file into the entries it holds, in file order (see
// ListFileEntry); lines end in CR LF, LF or CR, and blank lines and lines
// that can be no path are dropped without being kept in memory. Throws
// EFileReadError when the file cannot be opened.
QList<TListEntry> ReadListEntries(const QString &fileName);
// The same without the folders: only the paths.
QStringList ReadListFile(const QString &fileName);
// Writes the paths, one line each (see ListFileLine), replacing the file
// whole or not at all. Throws EFileWriteError "Unable to write to <file>".
void WriteListFile(const QString &fileName, const QStringList &paths);
class TFileList;
// The same for every entry of a list, with the folders they were found in,
// without building the paths as strings first.
void WriteListFile(const QString &fileName, const TFileList &list);

// Shows the busy cursor for as long as it lives, also when an exception
// leaves the scope.
class BusyCursorScope {
public:
    BusyCursorScope();
    ~BusyCursorScope();
    BusyCursorScope(const BusyCursorScope &) = delete;
    BusyCursorScope &operator=(const BusyCursorScope &) = delete;
};

// The files of the list, in list order, with the rule that keeps a file from
// being listed twice.
//
// A file is already listed when an entry has the same folder text and the
// same name. Names are compared exactly: Linux file systems tell "a.wav" and
// "A.WAV" apart, and folding case would silently drop one of two real files.
// Where a file system does ignore case (a FAT stick, a case-folding folder),
// names that differ only in case reach the same file, and such an entry is
// treated as already listed. An index keyed on folder and case-folded name
// finds the candidates, so adding a file costs no search of the whole list.
class TFileList {
public:
    TFileList();
    ~TFileList();
    TFileList(const TFileList &) = delete;
    TFileList &operator=(const TFileList &) = delete;

    qsizetype size() const { return qsizetype(m_items.size()); }
    bool isEmpty() const { return m_items.empty(); }
    const TFileItem &at(qsizetype row) const { return *m_items[size_t(row)]; }

    // Adds the file at `path` when it exists as a file, has an accepted
    // extension and is not yet listed, with `base` as the folder it was
    // found in when the file is inside it. Returns whether an entry was added.
    bool add(const QString &path, const QString &base = {});
    // The same for a file a folder scan of `base` found, with the status it read.
    bool addFound(const QString &folder, const QString &name, const struct stat &status, const QString &base = {});

    // The row of the entry for `fullPath` by the duplicate rule, or -1.
    qsizetype indexOf(const QString &fullPath) const;

    void removeAt(qsizetype row);
    void clear();
    // Moves the entry at `row` to the end; the same item travels.
    void moveToEnd(qsizetype row);
    // Moves the given rows, in their order, so that they stand before the
    // entry that was at `before` (size(): at the end). Returns, for each old
    // row, its new row.
    std::vector<qsizetype> moveRows(std::vector<qsizetype> rows, qsizetype before);

    // The full paths in list order.
    QStringList paths() const;

private:
    size_t keyOf(const QString &folder, const QString &name) const;
    const TFileItem *find(const QString &folder, const QString &name, size_t key) const;
    void append(std::unique_ptr<TFileItem> item, size_t key);
    void appendFound(const QString &folder, const QString &name, const struct stat &status, size_t key,
                     const QString &base = {});
    void unindex(const TFileItem *item);
public:
    // Whether a file name has an accepted extension (GlobalVars.InputFileTypes).
    bool acceptedName(const QString &name);

private:

    std::vector<std::unique_ptr<TFileItem>> m_items;
    // key -> entries whose folder and case-folded name hash to it
    std::unordered_multimap<size_t, const TFileItem *> m_index;
    // The accepted types as last seen, lower-cased values only.
    QStringList m_typesSeen;
    QStringList m_typeValues;
};

// Walks a folder tree depth first, entries of each folder in name order, and
// hands every file it finds to `onFile`. Follows symbolic links, but enters
// each folder only once, so a link back up the tree cannot loop. Folders it
// cannot read are skipped.
class TFolderScanner {
public:
    // Called with the folder ("/" at the end) when the scan enters it and
    // when it has finished it.
    std::function<void(const QString &folder)> onEnterFolder;
    std::function<void(const QString &folder)> onLeaveFolder;
    // A file (anything that is not a folder) in `folder`.
    std::function<void(const QString &folder, const QString &name, const struct stat &status)> onFile;
    // Asked before a regular file's status is read; a file it declines is
    // passed over without a system call. Unset: every file is wanted.
    std::function<bool(const QString &name)> wantFile;
    // A file whose name is not valid text (UTF-8): it cannot be handed on
    // by name, so it is reported here, with the name as well as it decodes,
    // instead of being listed. Only names `wantFile` would take come here.
    std::function<void(const QString &folder, const QString &shownName)> onUndecodableName;
    // Asked before each entry; true ends the scan there (another thread may
    // be the one that decides). Unset: the scan runs to its end.
    std::function<bool()> stopRequested;

    void scan(const QString &folder);
    int skippedFolders() const { return m_skipped; }

private:
    void scanDir(int dirFd, const QString &folder);

    std::set<std::pair<quint64, quint64>> m_visited; // (device, inode) of entered folders
    int m_skipped = 0;
};

// Folder with a trailing "/" and absolute, clean form of a path given by the
// user or a file (relative paths are taken from the current folder).
QString CleanAbsolutePath(const QString &path);
// The same for a folder, always ending with "/".
QString CleanAbsoluteFolder(const QString &path);

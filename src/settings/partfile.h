#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The lock that says a part file is still being written: an advisory lock
// (flock) on the file, taken before anyone else can have taken it and held
// until the file is renamed or removed. It belongs to the open file, so it
// lasts as long as any process holds the descriptor (an encoder the
// descriptor is handed to included), and the system drops it when the last
// one ends, however it ends: the part file of a killed writer is free.
class PartFileHold {
public:
    PartFileHold() = default;
    ~PartFileHold() { release(); }
    PartFileHold(PartFileHold &&other) noexcept;
    PartFileHold &operator=(PartFileHold &&other) noexcept;
    PartFileHold(const PartFileHold &) = delete;
    PartFileHold &operator=(const PartFileHold &) = delete;

    // The descriptor that holds the lock, for a child to inherit; -1 when none.
    int descriptor() const { return m_fd; }
    void release();

private:
    friend QString CreateTemporaryBeside(const QString &, PartFileHold &, QString *);
    int m_fd = -1;
};

// Creates an empty file with a short hidden name (".kx-XXXXXX.part") in the
// folder of `finalName`, exclusively and with the user's usual permissions,
// and returns its path, with `hold` holding it; empty, with the reason in
// `error`, when the folder takes no new file. Whatever is written there
// becomes `finalName` only by a rename once it is known to be whole, and the
// hold should last until then. The name is short, so that any final name the
// file system accepts leaves room for it.
QString CreateTemporaryBeside(const QString &finalName, PartFileHold &hold, QString *error = nullptr);

// Removes from `folders` the part files a killed or crashed writer left:
// files of exactly our naming that no running process holds. Anything else
// (another program's file, a part file being written now, a link, a folder)
// stays. Returns a line for each file removed, for the log of the run.
QStringList RemoveLeftoverParts(const QStringList &folders);

// What a final name held when a writer planned to take it: no file, or one
// file, known by its device, inode, size and modification time. Its
// status-change time is left out on purpose: a rename moves it, and a file
// is replaced by first trading names with it (PlaceFinishedFile).
struct NameHolder {
    bool exists = false;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    bool operator==(const NameHolder &) const = default;
};

// What the name `path` holds now: a link is the link itself, not what it
// leads to, since a rename replaces the link.
NameHolder HolderOfName(const QString &path);

enum class Placement {
    Placed,
    // The final name holds something else than what the writer planned
    // against (a file appeared, or was replaced or removed): it is left as
    // it is, and the temporary file still holds the new one.
    NameChanged,
    // errno says why; the temporary file still holds the new one.
    Failed,
};

// Gives the finished file at `temporary` the name `finalName` if, and only
// if, that name still holds what `planned` says, so that two programs
// writing one folder never replace each other's files unasked. A name that
// held nothing is taken by a rename that refuses to replace (or a hard link
// where the file system has no such rename): a file that appeared meanwhile
// stays. A file is replaced by trading names with it in one step and looking
// at what came out: when it is not the file planned against, the names are
// traded back. Where the file system can do neither, the name is looked at
// just before a plain rename, which leaves another writer only the moment
// between the two.
Placement PlaceFinishedFile(const QString &temporary, const QString &finalName, const NameHolder &planned);

// Writes all of `size` bytes to `fd` at `offset`, or at its end when `offset`
// is negative; false when the file took fewer (errno says why).
bool WriteFully(int fd, const char *data, qint64 size, qint64 offset);

// A file written under a temporary name in the folder of its final name and
// renamed over that name only once it is whole, so that the final name holds
// either what it held before or the complete new file, never a part of it.
//
// The temporary name is ".kx-XXXXXX.part": short, so that any final name the
// file system accepts leaves room for it; hidden, and plainly unfinished in a
// folder where a crash or kill -9 leaves it behind, for the next run there to
// remove (RemoveLeftoverParts). Anything else that ends the writer early
// removes it. The file is held (PartFileHold) until it has its final name or
// is gone.
class PartFile {
public:
    explicit PartFile(const QString &finalName);
    // Removes the temporary file unless it was put in place.
    ~PartFile();
    PartFile(const PartFile &) = delete;
    PartFile &operator=(const PartFile &) = delete;

    // The final name is to hold what `planned` says when the file is put in
    // place (by default, what it held when the file was created): the
    // caller's record of it from before it decided to write.
    void planAgainst(const NameHolder &planned);
    // Creates the temporary file exclusively: it never opens a file that
    // existed before. A file at the final name lends its permissions (and its
    // owner, where the process may give one) to the new one. False when the
    // folder takes no new file (error() says why) or the final name is not a
    // regular file (a folder or a device is never replaced).
    bool create();
    // The errno of the last failed step, 0 when none failed.
    int error() const { return m_error; }
    // Appends all `size` bytes; false when the file took fewer.
    bool write(const void *data, qint64 size);
    bool write(const QByteArray &data) { return write(data.constData(), data.size()); }
    // Overwrites bytes already written, such as a header whose sizes are
    // known only at the end.
    bool writeAt(qint64 offset, const QByteArray &data);
    // Forces the data onto the disk and closes the file; false when either
    // fails, because then the disk may not hold what was written.
    bool finish();
    // Gives the finished file the final name, as long as that name still
    // holds what it was planned against (PlaceFinishedFile); false when it
    // does not (nameChanged() says so) or the rename failed (error()).
    bool putInPlace();
    // The same under `name` in place of the final name, a name that must
    // still hold nothing.
    bool putInPlaceAs(const QString &name);
    // The last putInPlace() found the name changed by another program.
    bool nameChanged() const { return m_nameChanged; }

    const QString &finalName() const { return m_finalName; }
    const QString &temporaryName() const { return m_temporaryName; }

private:
    bool place(const QString &name, const NameHolder &planned);
    void discard();
    // Passes `ok` on, keeping the errno of the first failure.
    bool checked(bool ok);

    QString m_finalName;
    QString m_temporaryName;
    NameHolder m_planned;
    bool m_plannedGiven = false;
    bool m_nameChanged = false;
    PartFileHold m_hold;
    int m_fd = -1;
    int m_error = 0;
    bool m_finished = false;
    bool m_placed = false;
};

#pragma once

#include <QByteArray>
#include <QString>

// Replaces the file at `path` with `content`, or leaves it exactly as it was.
//
// The content goes into a new file beside the target; every write, the sync
// to disk and the close are checked, and only then is the new file renamed
// over the target, so that the target holds the old content or the new one,
// never a part of either. The target keeps its permission bits (and its
// owner, where the process may set it); a symbolic link is followed and stays
// a link. A target that exists but is not a plain file (a folder, a pipe, a
// device) is refused without being opened.
//
// Where the folder refuses a new file but the target itself may be written,
// the target is rewritten in place instead, and only once the space for the
// new content is reserved; should a write fail after that, the old content
// is written back.
//
// On any failure whatever was created is removed and EFileWriteError
// "Unable to write to <path>" is thrown.
void WriteFileSafely(const QString &path, const QByteArray &content);

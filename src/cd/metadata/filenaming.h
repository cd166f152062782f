#pragma once

#include <QString>
#include <QStringList>

// Names of ripped tracks from a naming pattern. The pattern is a relative
// path whose "/" separate folders; its fields are filled from the track's
// names:
//   %track% (two digits), %title%, %artist%, %album%, %albumartist% (the
//   artist when the disc names none), %year%, %genre%
// Text that is not a field stays as written.

inline constexpr const char *kDefaultNamingPattern = "%albumartist% - %album%/%track% - %title%";

struct TNamingFields {
    int track = 0;
    QString title;
    QString artist;
    QString album;
    QString albumArtist;
    QString year;
    QString genre;
};

// The track's path below the destination folder, without extension. A
// track without a title is "TrackN", whatever the pattern says: a pattern
// of empty fields would give names that say nothing. Each part is made safe
// (SafeFileNamePart); separators left dangling by empty fields go, and so do
// folders that come out empty.
QString TrackFileStem(const QString &pattern, const TNamingFields &fields);

// `text` as one part of a path: characters that a file system or a file
// manager trips over (/ \ : * ? " < > |, control characters) become "_";
// blanks, dashes, underscores and dots at either end go (a leading "-" is
// read as an option by command-line tools, a leading dot hides the file, a
// trailing one is dropped by some file systems, and a missing field leaves
// a dangling " - "); it is cut to 180 bytes of UTF-8 so that a suffix such
// as " (2).mp3" still fits into a name.
QString SafeFileNamePart(const QString &text);

// "dir/name.ext" with `text` before its extension: "dir/name<text>.ext".
QString InsertBeforeExtension(const QString &fileName, const QString &text);
// "dir/name.ext" with " (n)" before its extension: "dir/name (n).ext".
QString NumberedFileName(const QString &fileName, int n);

// The names in order, each later one that equals an earlier one (ignoring
// case, as some file systems and file managers do) numbered " (2)", " (3)".
QStringList UniqueFileNames(const QStringList &names);

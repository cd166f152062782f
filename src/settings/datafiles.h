#pragma once

#include <QString>

// The program's own text files read at start (settings, the remembered list,
// the info messages) are checked before any is used: a file overwritten with
// binary data would otherwise be read as an empty or nonsensical one, and
// the program would go on with the defaults as if nothing were wrong.

// Why the file at `path` is not text (it holds bytes that no text file
// holds: NUL and the other control characters but tab, line ends and form
// feed); empty when it is text, absent, or not a plain file it can read.
QString NotATextFile(const QString &path);

// The message for the first of the start's data files that is not text,
// naming it; empty when all are text.
QString StartDataFileProblem();

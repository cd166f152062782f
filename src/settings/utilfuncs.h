#pragma once

#include <QChar>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// Reads a decimal number: leading blanks, optional sign, digits with an
// optional `separator` and fraction, optional exponent, trailing blanks.
// Returns nothing for any other text, an empty one or blanks only.
std::optional<double> ParseDecimal(const QString &text, QChar separator);

// Replaces the first locale decimal separator by "." and reads the number;
// any text that is not a number gives `def`.
double ParseFloatDef(const QString &text, double def);

// The locale's decimal separator (the default QLocale's).
QChar LocaleDecimalSeparator();

// General floating format with up to 15 significant digits, no trailing
// zeros, always "." as the decimal point ("16", "0.5", "15.75").
QString FormatFloatGeneral(double value);

// The same number with the locale's decimal separator, as shown in edit boxes.
QString FormatFloatLocale(double value);

// "#" and two hexadecimal digits stand for that character; a "#" whose next
// two characters are not hexadecimal stands, with them, for a blank.
QString DecodeHexEscapes(const QString &text);

// Makes the folder `path` with the parents it lacks. True when it is a
// folder now; otherwise `why` says what stopped it ("Permission denied",
// "\"/a/b\" is a file").
bool MakeFolder(const QString &path, QString *why);

// Of `folders` and their parents, those that are not there, each once and
// the deepest first: what making them all would make.
QStringList MissingFolders(const QStringList &folders);
// Removes each of `folders` that is an empty folder, in the order given, so
// that a parent emptied by its child's going goes after it. Anything with
// a file in it, and anything that is not a folder, stays.
void RemoveEmptyFolders(const QStringList &folders);
// The deepest folder that holds every one of `folders` (one of them, when it
// holds the others); empty for none.
QString CommonFolder(const QStringList &folders);

// Deletes the file when it exists with size 0; returns whether it was deleted.
bool DeleteFileIfEmpty(const QString &path);

// What is at `path` when it is there but not a plain file ("a folder", "a
// named pipe", "a socket", "a device"), for a message; empty for a plain
// file or nothing at all. A pipe or a device given where a file is read
// would stop the program until something wrote to it, so such names are
// refused before they are opened.
QString NotAPlainFile(const QString &path);

// A nesting busy cursor. The windows install the functions that show and
// restore the cursor; without them only the counter moves.
void BeginBusyCursor();
void EndBusyCursor();
int BusyCursorDepth();
void SetBusyCursorHooks(std::function<void()> show, std::function<void()> restore);

// Reads a text file into lines; CR LF, LF and CR all end a line. Throws
// EFileReadError when the file cannot be opened.
QStringList ReadTextLines(const QString &path);

// Writes the lines as UTF-8, each ending with CR LF, replacing the file whole
// or not at all (WriteFileSafely). Each line stays one line: a line break
// inside it is written as its visible symbol. Throws EFileWriteError.
void WriteTextLines(const QString &path, const QStringList &lines);

// The line with each CR shown as U+240D and each LF as U+240A, the symbols
// Unicode has for showing them: a log line that quotes a file name with a
// line break in it reads as one line, with the break still to be seen.
QString VisibleLineBreaks(const QString &line);

// Splits raw bytes into lines at CR LF, LF or CR (the last line may lack an end).
QStringList SplitTextLines(const QByteArray &bytes);

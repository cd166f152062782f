#pragma once

#include <QString>
#include <QStringList>

// Command lines are text in the Windows form: the child runner splits them
// into an argument list with the rules the Windows C runtime and
// CommandLineToArgvW use, and never hands them to a shell. Whoever builds a
// command line quotes each argument with QuoteArgument, so that any text,
// including blanks, double quotes, "$()", backquotes, ";", "*", a leading
// "-" or non-ASCII letters, comes back from the split unchanged.

// Splits a whole command line. The first word is the program: it ends at the
// next blank or tab, or, when it begins with a double quote, at the next
// double quote; backslashes in it are plain characters. The remaining words
// follow SplitArguments.
QStringList SplitCommandLine(const QString &commandLine);

// Splits words with the argument rules only:
// - blanks and tabs outside double quotes separate words;
// - a double quote toggles quoting and is dropped;
// - 2n backslashes before a double quote give n backslashes, and the double
//   quote toggles quoting; 2n+1 backslashes before a double quote give n
//   backslashes and a literal double quote;
// - backslashes not followed by a double quote are literal;
// - inside quotes, two double quotes give a literal double quote and end the
//   quoted part; three double quotes in a row always give one literal one.
QStringList SplitArguments(const QString &text);

// `argument` as one word for SplitArguments: always enclosed in double quotes,
// an inner double quote preceded by a backslash, and backslash runs doubled
// where they come before a double quote (also the closing one).
QString QuoteArgument(const QString &argument);

// `program` as the first word of a command line: quoted when it is empty or
// holds a blank or a tab. The first word cannot hold a double quote; such a
// name is returned quoted and will not be found.
QString QuoteProgram(const QString &program);

// The program and its arguments joined into one command line.
QString BuildCommandLine(const QString &program, const QStringList &arguments);

#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>

// Tests that run the built program itself, as a user would, from copies of
// its folder.

// A copy of the built program folder in `target` (the program, its data
// file and its tag module), as a user would unpack it; returns the program.
QString copyProgram(const QString &target);

// A program folder for rips: track names come from the images' sheets, or
// from the stand-in server at `server`; nothing here may reach the internet.
QString copyRipper(const QString &target, const QString &server = QString());

// The whole file, or nothing when it cannot be read.
QByteArray readFile(const QString &path);

// The environment of a start: drawn off screen, with `home` as the user's
// home and data folders.
QProcessEnvironment programEnvironment(const QString &home);

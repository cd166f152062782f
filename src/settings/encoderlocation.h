#pragma once

#include <QString>

// Where the encoder setting points. The setting is a program's path, never a
// command: it is run with an argument list, so a text that holds options or
// shell words would fail every file. A relative setting is never taken from
// the folder the program was started in, where anyone could have put a file
// of that name.
struct EncoderLocation {
    QString program; // absolute and clean; empty when `problem` says why not
    QString problem; // the message for the user, naming the setting
};

// The setting `encoder` as a program:
// - an absolute path is taken as it stands;
// - a bare name ("lame") is looked up in the absolute folders of
//   `searchPath` (PATH: empty entries, "." and other relative entries are
//   passed over), then in the program folder `appDir`;
// - any other relative path ("./lame", "bin/lame") is refused;
// - a text that names no file and holds blanks or shell words ("lame -V2",
//   "lame; rm x", "$(which lame)") is refused as a command.
// Whether the program can run is CheckEncoderProgram's question.
EncoderLocation LocateEncoder(const QString &encoder, const QString &appDir, const QString &searchPath);

// The executable file `name` in the absolute folders of `searchPath`
// (a PATH value), or empty.
QString FindOnSearchPath(const QString &name, const QString &searchPath);

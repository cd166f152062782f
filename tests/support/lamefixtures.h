#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Audio fixtures made at test time with sox, and the real encoder's console
// output captured the way the program reads it (standard error on a pipe).

// Runs sox with `args`; true on exit status 0.
bool RunSox(const QStringList &args);
// A sine tone of `seconds` as a 16-bit WAV (or any format sox infers from the name).
bool MakeTone(const QString &path, double seconds, int channels = 2, int rate = 44100);

struct ProgramRun {
    int exitCode = -1;
    bool crashed = false;
    QByteArray output; // stdout and stderr, merged in the order written
};
// Runs `program` with an argument list, no shell, both streams on one pipe.
ProgramRun RunProgram(const QString &program, const QStringList &args, int timeoutMs = 60000);

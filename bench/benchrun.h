#pragma once

// Running the built program as a benchmark does: a copy of its folder with
// settings of the benchmark's own, started without a shell, its time and
// peak memory taken from the kernel's account of it.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char **environ;

namespace benchrun {

struct RunResult {
    bool ok = false;
    double seconds = 0;
    double peakMb = 0; // the process's own peak resident memory
};

// The null-terminated list of pointers exec takes, into `strings`.
inline std::vector<char *> CStrings(std::vector<QByteArray> &strings)
{
    std::vector<char *> pointers;
    for (QByteArray &s : strings)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Runs `program` in `dir` with `env`, its output to /dev/null, and takes
// its time and peak memory from the kernel's account of it.
inline RunResult Run(const QString &program, const QStringList &args, const QString &dir, const QStringList &env)
{
    std::vector<QByteArray> argBytes{QFile::encodeName(program)};
    for (const QString &a : args)
        argBytes.push_back(a.toLocal8Bit());
    std::vector<char *> argv = CStrings(argBytes);
    // This process's environment, with `env` in place of what it names.
    std::vector<QByteArray> envBytes;
    for (char **e = environ; *e; ++e) {
        const QByteArray entry(*e);
        const QByteArray name = entry.left(entry.indexOf('=') + 1);
        const bool replaced = std::any_of(env.begin(), env.end(), [&](const QString &v) { return v.toLocal8Bit().startsWith(name); });
        if (!replaced)
            envBytes.push_back(entry);
    }
    for (const QString &e : env)
        envBytes.push_back(e.toLocal8Bit());
    std::vector<char *> envp = CStrings(envBytes);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray where = QFile::encodeName(dir);
    posix_spawn_file_actions_addchdir_np(&actions, where.constData());
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    RunResult r;
    QElapsedTimer t;
    t.start();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return r;
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    r.seconds = t.nsecsElapsed() / 1e9;
    r.peakMb = usage.ru_maxrss / 1024.0;
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!r.ok)
        std::fprintf(stderr, "%s ended with status %d\n", argv[0], status);
    return r;
}

// A copy of the built program folder below `dir` (app/) with `ini` as its
// settings; it rips into itself. Empty when it cannot be made.
inline QString ProgramCopy(const QDir &dir, const QByteArray &ini)
{
    const QDir bin(QStringLiteral(KESTRIX_BIN_DIR));
    dir.mkpath(QStringLiteral("app/Skins"));
    for (const char *name : {"kestrix", "kestrix.dat", "libkestrix_meta.so"}) {
        const QString to = dir.filePath(QStringLiteral("app/") + QLatin1String(name));
        if (!QFile::exists(to) && !QFile::copy(bin.filePath(QLatin1String(name)), to))
            return {};
    }
    const QString exe = dir.filePath(QStringLiteral("app/kestrix"));
    QFile::setPermissions(exe, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile settings(dir.filePath(QStringLiteral("app/kestrix.ini")));
    if (!settings.open(QIODevice::WriteOnly) || settings.write(ini) != ini.size())
        return {};
    return exe;
}

} // namespace benchrun

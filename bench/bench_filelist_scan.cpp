// Scans a tree of 100,000 small audio files into the main window's file list
// (reading each size and date, writing the list file) and compares the time
// with `find TREE -type f -printf '%s %T@\n' | wc -l` on the same tree.
// Prints the ratio, the seconds and the peak memory against the window with
// an empty list.

#include "app/filelistcontroller.h"
#include "app/mainwindow.h"
#include "batch/ui/filelistmodel.h"
#include "settings/apppaths.h"
#include "settings/mp3settings.h"
#include "benchtiming.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// 10 × 10 × 1000 = 100,000 files; the result must list exactly this many rows.
constexpr int TopFolders = 10;
constexpr int SubFolders = 10;
constexpr int FilesPerFolder = 1000;

double peakMegabytes()
{
    // ru_maxrss is the process's high-water mark in kilobytes, so it never falls; the later value
    // minus the empty-list value bounds what listing added.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

void makeTree(const QString &root)
{
    // Chosen by f % 4, so each folder holds 250 files of each extension.
    static const char *const types[] = {".wav", ".mp3", ".aiff", ".aif"};
    // Fifteen characters plus the terminating NUL fill the 16 bytes exactly, and all 16 are
    // written to each file.
    const char header[16] = "RIFF....WAVEfmt";
    for (int t = 0; t < TopFolders; ++t) {
        for (int s = 0; s < SubFolders; ++s) {
            const QString dir = QStringLiteral("%1/artist %2/album %3").arg(root).arg(t).arg(s);
            QDir().mkpath(dir);
            // Files are created through POSIX calls on the name in the local 8-bit encoding; a
            // file that cannot be created is skipped, and the row count check then fails.
            const QByteArray base = QFile::encodeName(dir);
            for (int f = 0; f < FilesPerFolder; ++f) {
                const QByteArray name = base + "/track " + QByteArray::number(f) + types[f % 4];
                const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                if (fd >= 0) {
                    [[maybe_unused]] const ssize_t n = ::write(fd, header, sizeof header);
                    ::close(fd);
                }
            }
        }
    }
}

// find's output read through a pipe and its lines counted, as wc -l does.
qint64 countFind(const QString &root)
{
    QProcess find;
    find.start(QStringLiteral("find"), {root, QStringLiteral("-type"), QStringLiteral("f"), QStringLiteral("-printf"),
                                        QStringLiteral("%s %T@\n")});
    qint64 count = 0;
    // Reads until the process has ended and no bytes remain; the 100 ms wait lets the loop notice
    // the end. find prints one line per file, so the newline count is the file count.
    while (find.state() != QProcess::NotRunning || find.bytesAvailable() > 0) {
        if (!find.waitForReadyRead(100) && find.state() == QProcess::NotRunning && find.bytesAvailable() == 0)
            break;
        count += find.readAll().count('\n');
    }
    find.waitForFinished();
    return count;
}

qint64 listTree(TFormMain &window, const QString &root)
{
    TFileListController &list = window.fileList();
    list.DropFiles({root});
    // The scan runs in the background; the rows are in once it is idle.
    while (list.busy())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return list.model()->rowCount();
}

} // namespace

int main(int argc, char **argv)
{
    // Offscreen is set only when unset, so a platform chosen in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QTemporaryDir work;
    const QString programDir = work.filePath(QStringLiteral("program"));
    const QString tree = work.filePath(QStringLiteral("tree"));
    QDir().mkpath(programDir);
    // The info file is copied from ../bin beside this program; a failed copy is not checked.
    QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/kestrix.dat"),
                programDir + QStringLiteral("/kestrix.dat"));
    AppPaths::init(programDir + QStringLiteral("/kestrix"), work.filePath(QStringLiteral("user")));
    makeTree(tree);

    TFormMain window;
    bool loaded = false;
    QObject::connect(&window, &TFormMain::shownAndLoaded, [&] { loaded = true; });
    // Events are processed in 50 ms slices until shownAndLoaded fires, so emptyPeak includes the
    // fully loaded window.
    while (!loaded)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const double emptyPeak = peakMegabytes();

    qint64 findLines = 0, rows = 0;
    BestTime find, list;
    findLines = countFind(tree); // warms the caches for both
    for (int run = 0; run < 3; ++run) {
        find.measure(RUSAGE_CHILDREN, [&] { findLines = countFind(tree); });
        // Clearing and then processing events makes each timed listing start from an empty list.
        window.fileList().ClearList();
        QCoreApplication::processEvents();
        list.measure(RUSAGE_SELF, [&] { rows = listTree(window, tree); });
    }
    const double listedPeak = peakMegabytes();
    const double ratio = list.wall / find.wall;
    // Passes only when the rows match find and the 100,000 files, the scan is at most 3x find and
    // 1 s of wall time, and listing added at most 100 MB.
    const bool ok = rows == findLines && rows == TopFolders * SubFolders * FilesPerFolder && ratio <= 3.0 &&
                    list.wall <= 1.0 && listedPeak - emptyPeak <= 100.0;

    std::printf("file list scan of %lld files (find counted %lld)\n", static_cast<long long>(rows),
                static_cast<long long>(findLines));
    std::printf("  find | wc -l : %.3f s (cpu %.3f s)\n", find.wall, find.cpu);
    std::printf("  kestrix      : %.3f s (cpu %.3f s)  ratio %.2fx find (targets: <= 3x, <= 1 s)\n", list.wall,
                list.cpu, ratio);
    std::printf("  peak memory  : %.1f MB with an empty list, %.1f MB listed, +%.1f MB (target: <= 100 MB)\n",
                emptyPeak, listedPeak, listedPeak - emptyPeak);
    std::printf("  %s (best of 3 runs each; wall times depend on the machine's load)\n",
                ok ? "targets met" : "TARGETS MISSED");
    return ok ? 0 : 1;
}

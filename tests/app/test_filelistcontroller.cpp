#include "app/filelistcontroller.h"
#include "batch/filelist.h"
#include "batch/infofile.h"
#include "batch/ui/filelistmodel.h"
#include "settings/apppaths.h"
#include "support/programdir.h"
#include "support/scriptedquestions.h"
#include "support/waitfor.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class FileListControllerTest : public ::testing::Test {
protected:
    FileListControllerTest() { LoadInfoFile(AppPaths::infoFile()); }

    // `folders` folders of `perFolder` WAV files each, a text file beside
    // each folder's files that is not listed.
    QString tree(int folders, int perFolder)
    {
        const QString root = media.path() + QStringLiteral("/tree");
        for (int f = 0; f < folders; ++f) {
            const QString folder = root + QStringLiteral("/f%1").arg(f, 3, 10, QLatin1Char('0'));
            QDir().mkpath(folder);
            QFile(folder + QStringLiteral("/notes.txt")).open(QIODevice::WriteOnly);
            for (int n = 0; n < perFolder; ++n)
                QFile(folder + QStringLiteral("/t%1.wav").arg(n, 3, 10, QLatin1Char('0'))).open(QIODevice::WriteOnly);
        }
        return root;
    }

    // What a scan on this thread lists, in its order.
    static QStringList scannedDirectly(const QString &root)
    {
        TFileList list;
        TFolderScanner scanner;
        scanner.onFile = [&list](const QString &dir, const QString &name, const struct stat &status) {
            list.addFound(dir, name, status);
        };
        scanner.scan(root);
        return list.paths();
    }

    ProgramDir program;
    ScriptedQuestions questions;
    QTemporaryDir media;
    TFileListController controller;
};

} // namespace

// A large folder comes in a few insertions, not one per file, in the order
// a scan on the window's thread would list it; the list file is written
// once it is all in.
TEST_F(FileListControllerTest, AFolderArrivesInBatchesInScanOrder)
{
    const QString root = tree(6, 250);
    const QStringList expected = scannedDirectly(root);
    ASSERT_EQ(expected.size(), 1500);
    QSignalSpy inserted(controller.model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy idle(&controller, &TFileListController::idle);

    controller.DropFiles({root});
    EXPECT_TRUE(controller.busy());
    ASSERT_TRUE(waitFor([&] { return idle.count() == 1; }));
    EXPECT_FALSE(controller.busy());
    EXPECT_EQ(controller.model()->list().paths(), expected);
    EXPECT_GE(inserted.count(), 3);
    EXPECT_LT(inserted.count(), 100);
    // The folder is named once, before the files found in it.
    EXPECT_EQ(QString::fromUtf8(readAll(AppPaths::listFile())).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts),
              QStringList(root + QStringLiteral("/#folder")) + expected);
}

// Commands asked for during an addition run once it is in, in their order;
// with nothing being added they run at once.
TEST_F(FileListControllerTest, CommandsWaitForTheAdditionsAskedBefore)
{
    const QString root = tree(4, 200);
    const QString single = media.path() + QStringLiteral("/single.wav");
    QFile(single).open(QIODevice::WriteOnly);
    QList<int> rowsSeen;
    controller.DropFiles({root});
    controller.whenIdle([&] { rowsSeen << controller.model()->rowCount(); });
    controller.DropFiles({single});
    controller.whenIdle([&] { rowsSeen << controller.model()->rowCount(); });
    EXPECT_TRUE(rowsSeen.isEmpty());
    ASSERT_TRUE(waitFor([&] { return rowsSeen.size() == 2; }));
    EXPECT_EQ(rowsSeen, QList<int>({801, 801}));
    EXPECT_EQ(controller.model()->list().paths().last(), single);

    controller.whenIdle([&] { rowsSeen << -1; });
    EXPECT_EQ(rowsSeen.last(), -1);
}

// Stopping (the window closing) ends the scan where it is: nothing found
// later turns up, the additions and commands still waiting are dropped, the
// status panel is cleared, and what was added is in the list file.
TEST_F(FileListControllerTest, StopEndsTheScanAndKeepsWhatWasAdded)
{
    const QString root = tree(20, 100);
    const QString other = media.path() + QStringLiteral("/other.wav");
    QFile(other).open(QIODevice::WriteOnly);
    QSignalSpy status(&controller, &TFileListController::statusChanged);
    bool commandRan = false;
    QObject::connect(controller.model(), &QAbstractItemModel::rowsInserted, &controller, [&] { controller.stop(); },
                     Qt::SingleShotConnection);
    controller.DropFiles({root});
    controller.DropFiles({other});
    controller.whenIdle([&] { commandRan = true; });

    ASSERT_TRUE(waitFor([&] { return !controller.busy(); }));
    const QStringList kept = controller.model()->list().paths();
    EXPECT_GT(kept.size(), 0);
    EXPECT_LT(kept.size(), 2000);
    EXPECT_FALSE(kept.contains(other));
    // Batches sent before the stop are dropped on arrival.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(controller.model()->list().paths(), kept);
    EXPECT_FALSE(commandRan);
    ASSERT_FALSE(status.isEmpty());
    EXPECT_EQ(status.last().at(0).toString(), QString());
    EXPECT_EQ(QString::fromUtf8(readAll(AppPaths::listFile())).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts),
              QStringList(root + QStringLiteral("/#folder")) + kept);

    // The controller takes new additions afterwards.
    controller.DropFiles({other});
    ASSERT_TRUE(waitFor([&] { return !controller.busy(); }));
    EXPECT_EQ(controller.model()->list().paths().last(), other);
}

// The remembered list: the entries older versions kept in the settings
// file, then the list file's, once each; loading writes nothing.
TEST_F(FileListControllerTest, TheRememberedListLoadsWithoutWriting)
{
    const QString a = media.path() + QStringLiteral("/a.wav"), b = media.path() + QStringLiteral("/b.mp3");
    QFile(a).open(QIODevice::WriteOnly);
    QFile(b).open(QIODevice::WriteOnly);
    program.write(QStringLiteral("kestrix.ini"), QStringLiteral("[Files]\r\n1=%1\r\n").arg(a).toUtf8());
    program.write(QStringLiteral("kestrix.lst"), (b + QStringLiteral("\r\n") + a + QStringLiteral("\r\n")).toUtf8());
    QSignalSpy status(&controller, &TFileListController::statusChanged);
    controller.LoadFileList();
    ASSERT_FALSE(status.isEmpty());
    EXPECT_EQ(status.first().at(0).toString(), QStringLiteral("Loading files..."));
    EXPECT_FALSE(controller.busy());
    EXPECT_EQ(controller.model()->list().paths(), QStringList({a, b}));
    EXPECT_EQ(status.last().at(0).toString(), QString());
    EXPECT_EQ(readAll(AppPaths::listFile()), (b + QStringLiteral("\r\n") + a + QStringLiteral("\r\n")).toUtf8());
}

#include "batch/infofile.h"
#include "batch/ui/filelistmodel.h"
#include "settings/apppaths.h"
#include "support/programdir.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The file list as the main window shows it: column texts and rows held back
// while many are added. The list itself is tested in test_filelist.cpp.

namespace {

QString S(const char *text) { return QString::fromUtf8(text); }

class FileListModelTest : public ::testing::Test {
protected:
    FileListModelTest() { LoadInfoFile(AppPaths::infoFile()); }
    // Creates a small file below the test's folder, with its folders.
    QString file(const char *name)
    {
        const QString created = path(name);
        QDir().mkpath(QFileInfo(created).absolutePath());
        QFile out(created);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly)) << created.toStdString();
        out.resize(4);
        return created;
    }
    QString path(const char *name) const { return tmp.path() + u'/' + S(name); }

    ProgramDir program;
    QTemporaryDir tmp;
};

} // namespace

TEST_F(FileListModelTest, ColumnTextsFollowTheLocale)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(TFileListModel::sizeText(0), S("0"));
    EXPECT_EQ(TFileListModel::sizeText(1234567), S("1,234,567"));
    EXPECT_EQ(TFileListModel::sizeText(-1), S("-1"));
    const QDateTime when(QDate(2024, 3, 9), QTime(14, 5, 0));
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(TFileListModel::sizeText(1234567), S("1.234.567"));
    EXPECT_EQ(TFileListModel::dateText(when.toUTC()), S("09.03.24 14:05"));
    QLocale::setDefault(saved);

    EXPECT_EQ(TFileListModel::typeText(S("x.wav")), S("WAV file"));
    EXPECT_EQ(TFileListModel::typeText(S("my.song.aiff")), S("AIFF file"));
    EXPECT_EQ(TFileListModel::headerLabels(),
              QStringList({S("File Name"), S("File Location"), S("File Size (Byte)"), S("Time"), S("File Size")}));
}

TEST_F(FileListModelTest, HoldsBulkAdditionsBackUntilTheUpdateEnds)
{
    TFileListModel model;
    int inserted = 0, deleted = 0;
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, [&] { ++inserted; });
    QObject::connect(&model, &TFileListModel::rowsDeleted, [&] { ++deleted; });
    model.beginUpdate();
    for (const char *name : {"m/1.wav", "m/2.wav", "m/3.wav"})
        model.addFile(file(name));
    EXPECT_EQ(model.rowCount(), 0);
    model.endUpdate();
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(inserted, 1);

    model.beginUpdate();
    model.addFile(file("m/4.wav"));
    model.removeRowsAt({3, 0}); // one shown row, one held back
    model.endUpdate();
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.list().paths(), QStringList({path("m/2.wav"), path("m/3.wav")}));
    EXPECT_EQ(model.data(model.index(0, TFileListModel::ColName), Qt::DisplayRole).toString(), S("2.wav"));
    EXPECT_EQ(model.data(model.index(0, TFileListModel::ColLocation), Qt::DisplayRole).toString(), path("m/"));
    EXPECT_EQ(model.data(model.index(0, TFileListModel::ColType), Qt::DisplayRole).toString(), S("WAV file"));
    EXPECT_EQ(deleted, 1);
    model.clear();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(deleted, 2);
}

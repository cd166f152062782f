#include "batch/infofile.h"
#include "batch/ui/durationreader.h"
#include "batch/ui/filelistmodel.h"
#include "settings/apppaths.h"
#include "support/lamefixtures.h"
#include "support/programdir.h"
#include "support/waitfor.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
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
    QString file(const char *name, qint64 size = 4)
    {
        const QString created = path(name);
        QDir().mkpath(QFileInfo(created).absolutePath());
        QFile out(created);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly)) << created.toStdString();
        out.resize(size);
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

    // "File Size" holds the size in units, "File Size (Byte)" the bytes.
    const struct {
        qint64 size;
        const char *text;
    } sizes[] = {{-1, ""}, {0, "0 bytes"}, {999, "999 bytes"}, {1234567, "1.2 MB"}, {4'700'000'000, "4.7 GB"}};
    for (const auto &c : sizes)
        EXPECT_EQ(TFileListModel::unitSizeText(c.size), S(c.text)) << c.size;
    EXPECT_EQ(TFileListModel::headerLabels(),
              QStringList({S("File Name"), S("File Location"), S("File Size (Byte)"), S("Time"), S("File Size"),
                           S("Duration"), S("Status")}));

    const struct {
        qint64 ms;
        const char *text;
    } durations[] = {{-1, ""}, {0, "0:00:00"}, {499, "0:00:00"}, {500, "0:00:01"}, {59'600, "0:01:00"},
                     {3'723'000, "1:02:03"}};
    for (const auto &d : durations)
        EXPECT_EQ(TFileListModel::durationText(d.ms), S(d.text)) << d.ms;

    const struct {
        FileRunStatus::State state;
        int percent;
        const char *reason, *text;
    } statuses[] = {
        {FileRunStatus::None, 0, "", ""},
        {FileRunStatus::Waiting, 0, "", "Waiting"},
        {FileRunStatus::Converting, 42, "", "Converting 42%"},
        {FileRunStatus::Failed, 0, "The encoder ended with exit code 1", "Failed: The encoder ended with exit code 1"},
        {FileRunStatus::Failed, 0, "", "Failed"},
        {FileRunStatus::Skipped, 0, "it is an MP3 file", "Skipped: it is an MP3 file"},
        {FileRunStatus::Stopped, 0, "", "Stopped"},
    };
    for (const auto &c : statuses)
        EXPECT_EQ(TFileListModel::statusText({c.state, c.percent, S(c.reason)}), S(c.text)) << c.text;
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
    EXPECT_EQ(model.data(model.index(0, TFileListModel::ColSize), Qt::DisplayRole).toString(), S("4 bytes"));
    EXPECT_EQ(deleted, 1);
    model.clear();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(deleted, 2);
}

// How long each file plays is read in the background: WAV and AIFF from
// their headers, MP3 from its frames; what cannot be read stays empty.
TEST_F(FileListModelTest, DurationsAreReadInTheBackground)
{
    const QString wav = path("d/two.wav"), aiff = path("d/one and a half.aiff"), mp3 = path("d/three.mp3");
    QDir().mkpath(path("d"));
    ASSERT_TRUE(MakeTone(wav, 2.0));
    ASSERT_TRUE(MakeTone(aiff, 1.5, 1, 22050));
    ASSERT_TRUE(MakeTone(path("d/three.wav"), 3.0));
    ASSERT_EQ(RunProgram(S("lame"), {S("--quiet"), path("d/three.wav"), mp3}).exitCode, 0);
    QFile::remove(path("d/three.wav"));
    const QString broken = file("d/broken.wav", 100);

    TFileListModel model;
    int read = 0;
    QObject::connect(model.durationReader(), &TDurationReader::durationRead, [&] { ++read; });
    int changed = 0;
    QObject::connect(&model, &QAbstractItemModel::dataChanged, [&](const QModelIndex &from, const QModelIndex &to) {
        if (from.column() <= TFileListModel::ColDuration && to.column() >= TFileListModel::ColDuration)
            ++changed;
    });
    for (const QString &f : {wav, aiff, mp3, broken})
        ASSERT_TRUE(model.addFile(f));
    ASSERT_TRUE(waitFor([&] { return read == 4; }));
    EXPECT_EQ(changed, 4);
    const auto shown = [&](int row) {
        return model.data(model.index(row, TFileListModel::ColDuration), Qt::DisplayRole).toString();
    };
    EXPECT_EQ(model.duration(0), 2000);
    EXPECT_EQ(shown(0), S("0:00:02"));
    EXPECT_EQ(model.duration(1), 1500);
    // An MP3 holds the encoder's delay and padding besides the sound.
    EXPECT_GE(model.duration(2), 3000);
    EXPECT_LT(model.duration(2), 3100);
    EXPECT_EQ(shown(2), S("0:00:03"));
    EXPECT_EQ(model.duration(3), -1);
    EXPECT_EQ(shown(3), QString());

    // A removed entry is forgotten; listed again, it is read again.
    model.removeRowAt(0);
    EXPECT_EQ(model.duration(0), 1500);
    ASSERT_TRUE(model.addFile(wav));
    EXPECT_EQ(model.duration(3), -1);
    ASSERT_TRUE(waitFor([&] { return read == 5; }));
    EXPECT_EQ(model.duration(3), 2000);

    // Closing with reads still asked for waits for the one in hand only.
    for (int i = 0; i < 200; ++i)
        model.durationReader()->request(mp3);
}

// A run's states stick to their files when rows move, go with a removed
// row, and are cleared together.
TEST_F(FileListModelTest, StatusesFollowTheirFiles)
{
    TFileListModel model;
    const QString a = file("s/a.wav"), b = file("s/b.wav"), c = file("s/c.wav");
    for (const QString &f : {a, b, c})
        model.addFile(f);
    const auto shown = [&](int row, int role = Qt::DisplayRole) {
        return model.data(model.index(row, TFileListModel::ColStatus), role).toString();
    };
    QList<int> changedRows;
    QObject::connect(&model, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex &from, const QModelIndex &) { changedRows << from.row(); });

    model.setStatus(a, {FileRunStatus::Failed, 0, S("The encoder ended with exit code 1")});
    model.setStatus(b, {FileRunStatus::Converting, 42, {}});
    model.setStatus(path("s/not listed.wav"), {FileRunStatus::Waiting, 0, {}});
    EXPECT_EQ(changedRows, QList<int>({0, 1}));
    EXPECT_EQ(shown(0), S("Failed: The encoder ended with exit code 1"));
    EXPECT_EQ(shown(0, Qt::ToolTipRole), S("Failed: The encoder ended with exit code 1"));
    EXPECT_EQ(shown(1), S("Converting 42%"));
    EXPECT_EQ(shown(2), QString());
    EXPECT_EQ(shown(2, Qt::ToolTipRole), c) << "no state: the path as in the other columns";

    model.moveToEnd(0);
    EXPECT_EQ(model.list().paths(), QStringList({b, c, a}));
    EXPECT_EQ(shown(2), S("Failed: The encoder ended with exit code 1"));
    EXPECT_EQ(model.status(0).percent, 42);

    model.setStatus(b, {});
    EXPECT_EQ(shown(0), QString());
    model.removeRowAt(2);
    model.addFile(a);
    EXPECT_EQ(shown(2), QString()) << "a file listed again starts without a state";

    model.setStatus(c, {FileRunStatus::Skipped, 0, S("it is kept")});
    changedRows.clear();
    model.clearStatuses();
    EXPECT_FALSE(changedRows.isEmpty());
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(shown(row), QString()) << row;
}

// Every header shows its whole text; the name takes the room the others
// leave, so it follows the window, and any column can still be widened.
TEST_F(FileListModelTest, ColumnsShowTheirHeadersWholeAndTheNameFollowsTheWidth)
{
    TFileListModel model;
    model.addFile(file("v/a.wav"));
    TFileListView view;
    view.setFileModel(&model);
    view.resize(1400, 300);
    view.show();
    QHeaderView *header = view.header();
    const auto fills = [&] { return header->length() == view.viewport()->width(); };
    ASSERT_TRUE(waitFor(fills, 2000)) << header->length() << " " << view.viewport()->width();
    for (int c = 0; c < TFileListModel::ColumnCount; ++c) {
        EXPECT_GE(header->sectionSize(c), header->sectionSizeHint(c)) << c;
        EXPECT_GT(header->sectionSize(c), header->fontMetrics().horizontalAdvance(TFileListModel::headerLabels()[c])) << c;
        EXPECT_EQ(header->sectionResizeMode(c), QHeaderView::Interactive) << c;
    }
    // The run's state and the length are seen beside the name.
    EXPECT_EQ(header->logicalIndex(0), TFileListModel::ColName);
    EXPECT_EQ(header->logicalIndex(1), TFileListModel::ColDuration);
    EXPECT_EQ(header->logicalIndex(2), TFileListModel::ColStatus);

    const int name = header->sectionSize(TFileListModel::ColName);
    view.resize(1700, 300);
    ASSERT_TRUE(waitFor(fills, 2000));
    EXPECT_EQ(header->sectionSize(TFileListModel::ColName), name + 300);

    // The user widens the location: the name gives way.
    header->resizeSection(TFileListModel::ColLocation, header->sectionSize(TFileListModel::ColLocation) + 100);
    EXPECT_EQ(header->sectionSize(TFileListModel::ColName), name + 200);
    EXPECT_TRUE(fills());

    // Too narrow for all: the name keeps a readable width and the list scrolls.
    view.resize(300, 300);
    ASSERT_TRUE(waitFor([&] { return header->sectionSize(TFileListModel::ColName) == view.minimumNameWidth(); }, 2000));
    EXPECT_GT(view.minimumNameWidth(), header->fontMetrics().horizontalAdvance(S("File Name")));
}

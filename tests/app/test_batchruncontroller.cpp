// The run controller against a recording stand-in for the window, with the
// real encoder: what a run tells the window, and when it starts.
#include "app/batchruncontroller.h"
#include "app/filelistcontroller.h"
#include "batch/batchdriver.h"
#include "batch/infofile.h"
#include "batch/ui/filelistmodel.h"
#include "batch/ui/progresswindow.h"
#include "settings/apppaths.h"
#include "settings/mp3settings.h"
#include "settings/questions.h"
#include "support/lamefixtures.h"
#include "support/programdir.h"
#include "support/scriptedquestions.h"
#include "support/waitfor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

class RecordingWindow final : public IBatchRunWindow {
public:
    QWidget owner;
    bool tray = true;
    QStringList summaries;
    QStringList tips;
    QStringList trayMessages;
    int stateChanges = 0;
    int optionsShown = 0;
    int broughtBack = 0;
    int closes = 0;

    QWidget *runOwner() override { return &owner; }
    OverwritePolicy overwritePolicy() const override { return OverwritePolicy::Yes; }
    void showProgramOptions() override { ++optionsShown; }
    void showRunSummary(const QString &summary) override { summaries << summary; }
    void runStateChanged() override { ++stateChanges; }
    bool inTray() const override { return tray; }
    void setTrayTip(const QString &tip) override { tips << tip; }
    void trayMessage(const QString &title, const QString &text, bool warning) override
    {
        trayMessages << title + u'|' + text + (warning ? QStringLiteral("|warning") : QString());
    }
    void bringBack() override { ++broughtBack; }
    void closeLater() override { ++closes; }
};

class BatchRunControllerTest : public ::testing::Test {
protected:
    BatchRunControllerTest()
        : runs(window, fileList, false, false)
    {
        LoadInfoFile(AppPaths::infoFile());
        GlobalVars.Encoder = QStringLiteral("/usr/bin/lame");
        GlobalVars.Jobs = 1;
    }

    QString tone(const QString &name)
    {
        const QString p = media.path() + u'/' + name;
        QDir().mkpath(QFileInfo(p).absolutePath());
        EXPECT_TRUE(MakeTone(p, 0.5));
        return p;
    }
    static QString mp3Of(const QString &wav) { return wav.left(wav.size() - 4) + QStringLiteral(".mp3"); }

    ProgramDir program;
    ScriptedQuestions questions;
    QTemporaryDir media;
    RecordingWindow window;
    TFileListController fileList;
    TBatchRunController runs;
};

} // namespace

// With the windows in the tray, the end of a run is the tray's message; a
// failed file brings the windows back and is asked about. The window learns
// the summary, its commands' states and the tip back to plain.
TEST_F(BatchRunControllerTest, ARunWithAFailureEndsInTheTrayAndBringsTheWindowsBack)
{
    const QString good = tone(QStringLiteral("good.wav"));
    const QString bad = media.path() + QStringLiteral("/bad.wav");
    {
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Empty: the encoder fails on it.
    }
    fileList.AddFiles({good, bad});
    questions.answerMessageBox(IDNO); // the question about the failure
    runs.EncodeCommand();

    EXPECT_FALSE(runs.running());
    EXPECT_EQ(runs.progressWindow(), nullptr);
    EXPECT_TRUE(QFileInfo::exists(mp3Of(good)));
    EXPECT_TRUE(runs.failed());
    ASSERT_EQ(window.summaries.size(), 1);
    ASSERT_EQ(window.trayMessages.size(), 1);
    EXPECT_EQ(window.trayMessages[0], QStringLiteral("Encoding finished|") + window.summaries[0] + QStringLiteral("|warning"));
    EXPECT_EQ(window.broughtBack, 1);
    EXPECT_EQ(window.stateChanges, 1);
    ASSERT_FALSE(window.tips.isEmpty());
    EXPECT_EQ(window.tips.last(), QStringLiteral("Kestrix"));
    EXPECT_EQ(window.closes, 0);
    EXPECT_EQ(questions.messageBoxes.size(), 1);
    // The encoded file left the list; the failed one stays for another try.
    EXPECT_EQ(fileList.model()->list().paths(), QStringList{bad});
}

// A run asked for while files are being added starts once they are in, and
// takes them all; with nothing listed it only says so.
TEST_F(BatchRunControllerTest, ARunWaitsForTheFilesBeingAdded)
{
    questions.answerMessageBox(IDOK);
    runs.EncodeCommand();
    ASSERT_EQ(questions.messageBoxes.size(), 1);
    EXPECT_EQ(questions.messageBoxes[0].text, QStringLiteral("There are no files to encode!"));
    EXPECT_TRUE(window.summaries.isEmpty());

    const QString a = tone(QStringLiteral("in/a.wav")), b = tone(QStringLiteral("in/sub/b.wav"));
    fileList.DropFiles({media.path() + QStringLiteral("/in")});
    runs.EncodeCommand();
    EXPECT_TRUE(window.summaries.isEmpty());
    ASSERT_TRUE(waitFor([&] { return !window.summaries.isEmpty(); }, 60000));
    EXPECT_TRUE(QFileInfo::exists(mp3Of(a)));
    EXPECT_TRUE(QFileInfo::exists(mp3Of(b)));
    EXPECT_FALSE(runs.failed());
    EXPECT_EQ(window.trayMessages.size(), 1);
    EXPECT_EQ(window.broughtBack, 0);
    EXPECT_TRUE(fileList.model()->list().paths().isEmpty());
}

// The main window's CD Ripper menu opens disc images, lists the recent ones,
// and the rip's log becomes the log of the last run; closing the window
// stops a rip first.
#include "app/mainwindow.h"
#include "cd/ui/ripperpage.h"
#include "settings/apppaths.h"
#include "settings/mp3settings.h"
#include "support/ripperpagefixture.h"
#include "support/waitfor.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

TEST(RipperPageMenu, OpensDiscImagesAndRecentOnesAndKeepsTheRipLog)
{
    ProgramDir program;
    program.write(QStringLiteral("kestrix.ini"), kNoLookups);
    ScriptedQuestions questions;
    QTemporaryDir images;
    const DiscImage first = DiscImage::write(images.path(), QStringLiteral("first"), {{75}, {75}});
    const DiscImage second = DiscImage::write(images.path(), QStringLiteral("second"), {{75}, {75}, {75}});
    TFormMain w;
    QAction *open = w.menuItem(QStringLiteral("CD Ripper"), QStringLiteral("Open disc image..."));
    ASSERT_NE(open, nullptr);
    questions.answerFiles({first.cue});
    open->trigger();
    ASSERT_EQ(questions.fileDialogs.size(), 1);
    EXPECT_EQ(questions.fileDialogs.first().title, QStringLiteral("Open Disc Image"));
    EXPECT_EQ(w.pages()->currentIndex(), 1);
    EXPECT_EQ(w.CDRipperPage()->listbox1->topLevelItemCount(), 2);
    questions.answerFiles({second.cue});
    open->trigger();
    EXPECT_EQ(w.CDRipperPage()->listbox1->topLevelItemCount(), 3);

    // The recent images, newest first; choosing one opens it.
    QMenu *recent = w.menuItem(QStringLiteral("CD Ripper"), QStringLiteral("Recent disc images"))->menu();
    ASSERT_NE(recent, nullptr);
    Q_EMIT recent->aboutToShow();
    ASSERT_EQ(recent->actions().size(), 2);
    EXPECT_EQ(recent->actions().at(0)->text(), second.cue);
    recent->actions().at(1)->trigger();
    EXPECT_EQ(w.CDRipperPage()->listbox1->topLevelItemCount(), 2);

    // A rip's log is the log of the last run, kept in kestrix.log.
    TCDRipperPage *page = w.CDRipperPage();
    page->Checkbox2->click();
    page->listbox1->topLevelItem(0)->setCheckState(TCDRipperPage::ColTrack, Qt::Checked);
    page->SpeedButton7->click();
    EXPECT_EQ(page->listbox1->topLevelItem(0)->text(TCDRipperPage::ColStatus), QStringLiteral("Done"));
    EXPECT_EQ(GlobalVars.LogLines, page->RunLog());
    EXPECT_TRUE(program.read(QStringLiteral("kestrix.log")).contains("Track1: " + program.file("Track1.wav").toUtf8()));
    EXPECT_TRUE(questions.messageBoxes.isEmpty());
    w.close();
}

// Closing the main window while track 2 of 5 is read asks first: "No" lets
// the rip go on, "Yes" stops it as Cancel does. The window closes once the
// rip has ended; track 1 and the log stay, track 2 leaves nothing, and the
// log counts the four tracks not ripped.
TEST(RipperPageMenu, ClosingTheWindowMidTrackStopsTheRipAndKeepsWhatIsDone)
{
    ProgramDir program;
    program.write(QStringLiteral("kestrix.ini"), kNoLookups);
    ScriptedQuestions questions;
    QTemporaryDir images;
    const DiscImage image =
        DiscImage::write(images.path(), QStringLiteral("disc"), {{75}, {75 * 30}, {75}, {75}, {75}});
    TFormMain w;
    bool loaded = false;
    QObject::connect(&w, &TFormMain::shownAndLoaded, &w, [&] { loaded = true; });
    ASSERT_TRUE(waitFor([&] { return loaded; }));
    TCDRipperPage *page = w.CDRipperPage();
    ASSERT_TRUE(page->OpenDiscImage(CDRipLibrary(), image.cue));
    page->Checkbox2->click();
    page->SelectAll2Click();
    int closes = 0;
    bool wentOn = false;
    bool waited = false;
    QObject::connect(page, &TCDRipperPage::StatusPanelChanged, page, [&](int panel, const QString &) {
        if (panel != 1 || page->PanelText(0) != QStringLiteral("Ripping Track2") || closes == 2)
            return;
        ++closes;
        // As the window manager's close button does, between two chunks.
        QTimer::singleShot(0, &w, [&, no = closes == 1] {
            questions.answerMessageBox(no ? IDNO : IDYES);
            w.close();
            // "Yes" too leaves the window open until the rip has ended.
            (no ? wentOn : waited) = w.isVisible() && page->RipRunning();
        });
    });
    page->SpeedButton7->click();
    EXPECT_EQ(closes, 2);
    EXPECT_TRUE(wentOn);
    EXPECT_TRUE(waited);
    EXPECT_FALSE(w.isVisible());
    ASSERT_EQ(questions.messageBoxes.size(), 2);
    for (const MessageBoxRequest &question : questions.messageBoxes)
        EXPECT_EQ(question.text, QStringLiteral("Stop the rip and quit?"));

    EXPECT_TRUE(WavData(program.read(QStringLiteral("Track1.wav"))) == image.trackBytes(1));
    for (int t = 2; t <= 5; ++t)
        EXPECT_FALSE(QFile::exists(program.file(QStringLiteral("Track%1.wav").arg(t)))) << t;
    EXPECT_EQ(RipLeftovers(program.path()), QStringList());
    const QString log = QString::fromUtf8(program.read(QStringLiteral("Audio CD.log")));
    EXPECT_TRUE(log.contains(QStringLiteral("Track1: ") + program.file(QStringLiteral("Track1.wav"))))
        << log.toStdString();
    for (int t = 2; t <= 5; ++t)
        EXPECT_TRUE(log.contains(QStringLiteral("Track%1: not ripped: stopped\n").arg(t))) << log.toStdString();
    EXPECT_TRUE(log.contains(
        QStringLiteral("\nSummary: 1 of 5 tracks ripped, 4 not ripped: stopped; AccurateRip: 1 not checked\n")))
        << log.toStdString();
    // The log of the last run is the rip's.
    EXPECT_TRUE(program.read(QStringLiteral("kestrix.log")).contains("Summary: 1 of 5 tracks ripped, 4 not ripped"));
}

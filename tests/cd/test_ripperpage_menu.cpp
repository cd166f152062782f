// The main window's CD Ripper menu opens disc images, lists the recent ones,
// and the rip's log becomes the log of the last run.
#include "app/mainwindow.h"
#include "cd/ui/ripperpage.h"
#include "settings/apppaths.h"
#include "settings/mp3settings.h"
#include "support/ripperpagefixture.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QTabWidget>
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

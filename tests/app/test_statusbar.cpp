// The main window's status bar: its first field shows a message whole where
// the window has the room (the whole text is the tool tip where it has not),
// and each page has its own messages.
#include "app/mainwindow.h"
#include "app/statusfield.h"
#include "cd/ui/ripperpage.h"
#include "support/programdir.h"
#include "support/scriptedquestions.h"

#include <QAction>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

void PrintTo(const QString &text, std::ostream *out) { *out << text.toStdString(); }

namespace {

QString S(const char *text) { return QString::fromUtf8(text); }

class StatusBar : public ::testing::Test {
protected:
    StatusBar()
    {
        // No look-up of names: nothing here may reach the internet.
        dir.write(S("kestrix.ini"), "[MusicBrainz]\r\nLook Up=0\r\n");
    }
    ProgramDir dir;
    ScriptedQuestions questions;
};

TEST_F(StatusBar, TheFirstFieldWidensForItsMessageAndShowsTheRestAsToolTip)
{
    TFormMain w;
    w.resize(719, 489);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    TStatusField *field = w.statusField(0);
    ASSERT_NE(field, nullptr);
    const auto settle = [&] { QTest::qWait(20); };

    // A run's summary longer than the designed 200 pixels.
    const QString summary = S("1 file converted, 1 failed, 30 skipped");
    w.SetStatusText(0, summary);
    settle();
    EXPECT_TRUE(field->showsWhole()) << field->text().toStdString();
    EXPECT_GE(field->contentsRect().width(), field->fontMetrics().horizontalAdvance(summary));
    EXPECT_TRUE(field->toolTip().isEmpty());
    EXPECT_EQ(w.StatusText(0), summary);

    // Longer than the window: the window keeps its width, the field ends in
    // "…" and its tool tip is the whole message.
    const QString reason =
        S("MusicBrainz cannot be reached: the server did not answer within 20 seconds (connection timed out); the "
          "names of the tracks can be typed in or looked up again later");
    w.SetStatusText(0, reason);
    settle();
    EXPECT_EQ(w.width(), 719);
    EXPECT_FALSE(field->showsWhole());
    EXPECT_TRUE(field->text().endsWith(QChar(0x2026))) << field->text().toStdString();
    EXPECT_EQ(field->toolTip(), reason);
    EXPECT_EQ(w.StatusText(0), reason);
    EXPECT_LE(field->geometry().right(), w.statusBar()->width());

    // A short message: the field is back at its designed width.
    w.SetStatusText(0, S("Loading files..."));
    settle();
    EXPECT_TRUE(field->showsWhole());
    EXPECT_TRUE(field->toolTip().isEmpty());
    EXPECT_EQ(field->width(), 200);
}

TEST_F(StatusBar, EachPageShowsItsOwnMessages)
{
    TFormMain w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    TCDRipperPage *cd = w.CDRipperPage();
    ASSERT_EQ(w.pages()->currentIndex(), 0);

    w.SetStatusText(0, S("3 files converted"));
    // The CD page says something while the converter page is shown: it waits
    // for its page.
    Q_EMIT cd->StatusPanelChanged(0, S("MusicBrainz cannot be reached: no network"));
    Q_EMIT cd->StatusPanelChanged(1, S("Current Progress:42%"));
    EXPECT_EQ(w.StatusText(0), S("3 files converted"));
    EXPECT_EQ(w.StatusText(1), QString());

    w.ShowPage(1);
    EXPECT_EQ(w.StatusText(0), S("MusicBrainz cannot be reached: no network"));
    EXPECT_EQ(w.StatusText(1), S("Current Progress:42%"));
    // The converter's messages while the CD page is shown wait too.
    w.SetStatusText(0, S("Loading files..."));
    EXPECT_EQ(w.StatusText(0), S("MusicBrainz cannot be reached: no network"));

    w.ShowPage(0);
    EXPECT_EQ(w.StatusText(0), S("Loading files..."));
    EXPECT_EQ(w.StatusText(1), QString());

    // A command of a page's menu shows its page first.
    w.ShowPage(1);
    w.menuItem(S("Wav MP3 Converter"), S("Clear List"))->trigger();
    EXPECT_EQ(w.pages()->currentIndex(), 0);
    w.menuItem(S("CD Ripper"), S("Stop"))->trigger();
    EXPECT_EQ(w.pages()->currentIndex(), 1);
}

} // namespace

// At a scale factor of 2 a 1280 x 800 screen is 640 x 400 for the program:
// the main window is made to fit it, and at its smallest it still shows
// every side bar item and every tool bar button whole.
#include "app/formabout.h"
#include "app/mainwindow.h"
#include "app/nowplayingstrip.h"
#include "app/selectskinform.h"
#include "app/sidebar.h"
#include "settings/mp3settings.h"
#include "support/programdir.h"
#include "support/scaledscreen.h"
#include "support/scriptedquestions.h"

#include <QApplication>
#include <QScreen>
#include <QSplitter>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>

#include <functional>

namespace {

// The offscreen platform with one 1280 x 800 screen, scaled by 2, set before
// the application object reads the environment.
[[maybe_unused]] const bool g_screen = (UseOffscreenScreenAtScaleTwo({1280, 800}), true);

QRect screenArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }

TEST(ScaleTwo, TheScreenIsHalfItsPixels)
{
    EXPECT_EQ(screenArea().size(), QSize(640, 400));
}

TEST(ScaleTwo, TheMainWindowFitsTheScreen)
{
    ProgramDir dir;
    ScriptedQuestions questions;
    TFormMain w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // With both pages built, and the strip of a file that plays.
    w.CDRipperPage();
    w.nowPlayingStrip()->show();
    w.nowPlayingStrip()->ShowError(QStringLiteral("A rather long file name of a live recording.wav"),
                                 QStringLiteral("the file is not there any more"));
    QApplication::processEvents();
    EXPECT_TRUE(screenArea().contains(w.frameGeometry()))
        << w.frameGeometry().width() << "x" << w.frameGeometry().height();
    // Room kept for a window manager's frame, which this platform does not draw.
    EXPECT_LE(w.height(), screenArea().height() - 30);
    EXPECT_LE(w.minimumSizeHint().width(), screenArea().width());
    EXPECT_LE(w.minimumSizeHint().height(), screenArea().height() - 30);
}

// Every button of the tool bar shows, in each of its layouts, in the window
// as it opens and at its smallest: none hides behind the overflow arrow.
TEST(ScaleTwo, TheToolBarShowsEveryButton)
{
    ProgramDir dir;
    ScriptedQuestions questions;
    TFormMain w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const auto expectAllShown = [&](const char *when) {
        QApplication::processEvents();
        const QToolBar *bar = w.toolBar();
        for (QAction *action : bar->actions()) {
            const QWidget *button = bar->widgetForAction(action);
            if (action->isSeparator() || !button)
                continue;
            EXPECT_TRUE(button->isVisible()) << when << ": " << action->toolTip().toStdString();
            EXPECT_TRUE(bar->rect().contains(button->geometry())) << when << ": " << action->toolTip().toStdString();
            // Not squeezed, its caption cut.
            if (bar->toolButtonStyle() != Qt::ToolButtonIconOnly) {
                EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(action->iconText()) + 4)
                    << when << ": " << action->toolTip().toStdString();
            }
        }
    };
    for (QAction *layout : {w.ActionToolbarBoth, w.ActionToolbarCaptions, w.ActionToolbarIcons}) {
        layout->trigger();
        w.resize(640, 370);
        expectAllShown(layout->text().toStdString().c_str());
        w.resize(w.minimumSize().expandedTo(w.minimumSizeHint()));
        expectAllShown((layout->text() + QStringLiteral(" at the smallest")).toStdString().c_str());
    }
    // The captions the user chose come back where there is room for them.
    w.ActionToolbarBoth->trigger();
    w.resize(1200, 370);
    QApplication::processEvents();
    EXPECT_EQ(w.toolBar()->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
}

TEST(ScaleTwo, AtItsSmallestTheSideBarShowsEveryItemWhole)
{
    ProgramDir dir;
    ScriptedQuestions questions;
    TFormMain w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.resize(w.minimumSize().expandedTo(w.minimumSizeHint()));
    // The user drags the splitter as far left as it goes.
    w.splitter()->setSizes({0, 10000});
    QApplication::processEvents();
    const TSideBar *bar = w.sideBar();
    ASSERT_GT(bar->width(), 0);
    for (int i = 0; i < bar->itemCount(); ++i) {
        const QString caption = bar->itemCaption(i);
        EXPECT_LE(bar->fontMetrics().horizontalAdvance(caption), bar->width()) << caption.toStdString();
        EXPECT_LE(bar->itemRect(i).bottom(), bar->height() - 1) << caption.toStdString();
    }
}

// The windows the program opens from the main window fit the same screen,
// with room for their frames; what does not fit scrolls.
TEST(ScaleTwo, TheDialogsFitTheScreen)
{
    ProgramDir dir;
    ScriptedQuestions questions;
    TFormMain w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    auto fits = [](const QWidget *window, const char *name) {
        ASSERT_NE(window, nullptr) << name;
        EXPECT_TRUE(screenArea().contains(window->frameGeometry())) << name;
        EXPECT_LE(window->height(), screenArea().height() - 30) << name;
    };
    auto modal = [&](const std::function<void()> &open, const char *name) {
        bool seen = false;
        QTimer::singleShot(0, [&] {
            QWidget *dialog = QApplication::activeModalWidget();
            fits(dialog, name);
            seen = dialog != nullptr;
            if (dialog)
                dialog->close();
        });
        open();
        EXPECT_TRUE(seen) << name;
    };
    modal([&] { w.menuItem("Option", "Option")->trigger(); }, "LAME options");
    modal([&] { w.menuItem("Option", "Program Options...")->trigger(); }, "program options");
    GlobalVars.LogLines = QStringList(200, QStringLiteral("a line of the log"));
    modal([&] { w.ActionViewLogExecute(); }, "log");
    w.CustomItem19Click();
    fits(w.FormAbout(), "about");
    w.FormAbout()->close();
    w.CustomItem11Click();
    fits(w.SelectSkinForm(), "skins");
}

} // namespace

/*
 * Tests the shutdown dialog TFormShutdown: its texts and default button, a 30-second countdown
 * driven by calling its tick slot TimerShutdownTimer directly, cancelling with Escape or the
 * Cancel button, modal runs through exec(), and an optional screenshot. Each test that builds a
 * dialog creates a ProgramDir first. The second constructor argument is the tick interval: 1h
 * where the test drives the ticks itself, so the real timer never fires, and 2ms where the
 * dialog's own timer must run it to the end. Thirty ticks take the label from 30 to 0, and the
 * next one accepts the dialog.
 */
#include "batch/ui/shutdownwindow.h"
#include "support/programdir.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QDir>
#include <QGuiApplication>
#include <QThread>
#include <QPixmap>
#include <chrono>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {
void pressEscape(QWidget *widget)
{
    // sendEvent delivers the key synchronously, so the dialog has handled Escape, which a QDialog
    // turns into reject(), before this returns.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
}
} // namespace

// The countdown is driven step by step: the window's own timer is set so long
// that it never fires during the test.
TEST(ShutdownWindow, CountsFrom30To0AndClosesWithOkAtThe31stTick)
{
    ProgramDir dir;
    TFormShutdown form(nullptr, 1h);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Shutdown"));
    EXPECT_EQ(form.LabelWarning->text(), QStringLiteral("Warning!"));
    EXPECT_TRUE(form.LabelWarning->font().bold());
    EXPECT_EQ(form.LabelWarning->font().pixelSize(), 19);
    EXPECT_EQ(form.LabelShutdownDescription->text(),
              QStringLiteral("If you don't press cancel now, \nKestrix will shutdown \nthe computer."));
    EXPECT_TRUE(form.ButtonCancel->isDefault());
    EXPECT_TRUE(form.TimerShutdown->isActive());

    form.show();
    EXPECT_EQ(form.LabelTimeOut->text(), QStringLiteral("Time left: 30"));
    // Ticks 1 to 30 take the label from 30 down to 0 while the window stays open; the first tick
    // shows 29.
    for (int expected = 29; expected >= 0; --expected) {
        form.TimerShutdownTimer();
        ASSERT_EQ(form.LabelTimeOut->text(), QStringLiteral("Time left: %1").arg(expected));
        ASSERT_TRUE(form.isVisible()) << expected;
    }
    form.TimerShutdownTimer(); // the 31st
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.LabelTimeOut->text(), QStringLiteral("Time left: 0"));
}

TEST(ShutdownWindow, EscapeOrCancelStopsTheCountdownAtAnyMoment)
{
    ProgramDir dir;
    // Zero, 17 and 30 ticks cover before any tick, midway, and at 0 seconds left just before the
    // closing tick, each with Escape and with Cancel.
    for (int ticks : {0, 17, 30}) {
        for (bool escape : {true, false}) {
            TFormShutdown form(nullptr, 1h);
            form.show();
            for (int i = 0; i < ticks; ++i)
                form.TimerShutdownTimer();
            if (escape)
                pressEscape(&form);
            else
                form.ButtonCancel->click();
            EXPECT_FALSE(form.isVisible()) << ticks;
            EXPECT_EQ(form.result(), QDialog::Rejected) << ticks;
        }
    }
}

// The window's own timer drives a modal run to its end (with short steps).
TEST(ShutdownWindow, ModalRunEndsWithOkOnItsOwnTimer)
{
    ProgramDir dir;
    QWidget owner;
    owner.setGeometry(0, 0, 300, 200);
    TFormShutdown form(&owner, 2ms);
    form.move(5, 5);
    QRect shownAt;
    // A zero-delay single shot runs only once exec() has shown the dialog and entered its loop, so
    // this records where it was actually shown, after the move(5, 5).
    QTimer::singleShot(0, [&] { shownAt = form.frameGeometry(); });
    EXPECT_EQ(form.exec(), QDialog::Accepted);
    // Thirty ticks bring the count from 30 to 0 and the closing 31st takes it to -1.
    EXPECT_EQ(form.SecondsLeft, -1);

    // Centred on the screen, not where the creator put it.
    const QRect screen = form.screen()->availableGeometry();
    // One pixel of tolerance allows for rounding when centring an odd width or height.
    EXPECT_LE(std::abs(shownAt.center().x() - screen.center().x()), 1);
    EXPECT_LE(std::abs(shownAt.center().y() - screen.center().y()), 1);
}

TEST(ShutdownWindow, ModalRunCancelledWithEscape)
{
    ProgramDir dir;
    TFormShutdown form(nullptr, 1h);
    // This runs inside exec(): one tick takes the count from 30 to 29, then Escape rejects, so the
    // count stays at 29.
    QTimer::singleShot(0, [&] {
        form.TimerShutdownTimer();
        pressEscape(&form);
    });
    EXPECT_EQ(form.exec(), QDialog::Rejected);
    EXPECT_EQ(form.SecondsLeft, 29);
}

TEST(ShutdownWindow, Screenshot)
{
    const QString shots = qEnvironmentVariable("KESTRIX_SCREENSHOT_DIR");
    if (shots.isEmpty() || QGuiApplication::platformName() != QStringLiteral("xcb"))
        GTEST_SKIP() << "no display for a screenshot";
    ProgramDir dir;
    TFormShutdown form(nullptr, 1h);
    form.show();
    for (int i = 0; i < 4; ++i)
        form.TimerShutdownTimer();
    // About half a second (25 × 20 ms) of event processing lets the window be mapped and painted
    // before the grab.
    for (int i = 0; i < 25; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(20);
    }
    // A 20-pixel margin on each side keeps the whole frame in the shot.
    const QRect r = form.frameGeometry().adjusted(-20, -20, 20, 20);
    EXPECT_TRUE(form.screen()->grabWindow(0, r.x(), r.y(), r.width(), r.height())
                    .save(QDir(shots).filePath(QStringLiteral("shutdown.png"))));
}

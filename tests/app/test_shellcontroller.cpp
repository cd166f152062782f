// The tray menu's commands and the following windows, with plain widgets
// standing in for the main and the progress window.
#include "app/shellcontroller.h"

#include <QAction>
#include <QMenu>
#include <QWidget>
#include <gtest/gtest.h>

TEST(ShellController, TheTrayMenuStopsARunOrEndsTheProgram)
{
    QWidget window, progress;
    QMenu menu;
    TShellController shell(window, menu);
    ASSERT_EQ(menu.actions(), QList<QAction *>({shell.showItem(), shell.exitItem()}));
    bool running = true;
    shell.setProgressWindowProvider([&]() -> QWidget * { return running ? &progress : nullptr; });
    window.show();
    progress.show();

    Q_EMIT menu.aboutToShow();
    EXPECT_EQ(shell.exitItem()->text(), QStringLiteral("Stop encoding"));
    shell.exitItem()->trigger();
    EXPECT_FALSE(progress.isVisible());
    EXPECT_TRUE(window.isVisible());

    running = false;
    Q_EMIT menu.aboutToShow();
    EXPECT_EQ(shell.exitItem()->text(), QStringLiteral("Exit Kestrix"));
    window.hide();
    EXPECT_EQ(shell.inTray(), shell.trayAvailable());
    shell.showItem()->trigger();
    EXPECT_TRUE(window.isVisible());
    shell.exitItem()->trigger();
    EXPECT_FALSE(window.isVisible());
}

// Minimising the main window takes the other windows along, restoring it
// brings them back; a change the controller makes itself is not followed again.
TEST(ShellController, OtherWindowsFollowTheMainWindow)
{
    QWidget window, other;
    QMenu menu;
    TShellController shell(window, menu);
    window.show();
    other.show();

    shell.WindowStateChanged(false, true);
    EXPECT_TRUE(other.windowState() & Qt::WindowMinimized);
    EXPECT_TRUE(window.windowState() & Qt::WindowMinimized);
    shell.WindowStateChanged(true, false);
    EXPECT_FALSE(other.windowState() & Qt::WindowMinimized);
    EXPECT_FALSE(window.windowState() & Qt::WindowMinimized);
    // No change of the minimised state: nothing follows.
    other.setWindowState(Qt::WindowMinimized);
    shell.WindowStateChanged(false, false);
    EXPECT_TRUE(other.windowState() & Qt::WindowMinimized);
}

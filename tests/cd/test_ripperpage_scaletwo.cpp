// At a scale factor of 2 a 1280 x 1024 screen is 640 x 512 for the program:
// in the window made to fit it, the CD ripper page still shows whole, in
// every skin, also with the list of releases beside the drive, and its
// settings dialog fits the screen.
#include "cd/ui/ripperpage.h"
#include "support/ripperpagelook.h"
#include "support/scaledscreen.h"

#include <QComboBox>
#include <QDialog>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// The offscreen platform with one 1280 x 1024 screen, scaled by 2, set before
// the application object reads the environment.
[[maybe_unused]] const bool g_screen = (UseOffscreenScreenAtScaleTwo({1280, 1024}), true);

} // namespace

TEST(RipperPageAtScaleTwo, EveryControlFitsTheWindowInEverySkin)
{
    ASSERT_EQ(QGuiApplication::primaryScreen()->availableGeometry().size(), QSize(640, 512));
    QTemporaryDir images;
    const DiscImage image = NamedDiscImage(images.path());
    for (const QString &name : SkinsToLookAt()) {
        const std::string skin = name.toStdString();
        RipperPageOnScreen screen(name, image);
        TCDRipperPage *page = screen.page;
        EXPECT_LE(screen.window->width(), 640);
        ExpectPageShowsWhole(page, skin);

        // Several releases: their list joins the drive's row.
        page->ReleaseList->addItem(QStringLiteral("Choose one of 2 releases..."));
        page->ReleaseList->addItem(QStringLiteral("The Quintet - Kind of Evening (1959, Columbia, CD, remastered)"));
        page->ReleaseList->show();
        QTest::qWait(50);
        ExpectPageShowsWhole(page, skin + " with releases");

        page->SettingsButton->click();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page->SettingsDialog));
        EXPECT_TRUE(QRect(QPoint(), QSize(640, 512)).contains(page->SettingsDialog->frameGeometry())) << skin;
        EXPECT_GE(page->SettingsDialog->width(), page->SettingsDialog->minimumSizeHint().width()) << skin;
        page->SettingsDialog->reject();
    }
}

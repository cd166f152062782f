// The CD ripper page as users see it, in every shipped skin and with none,
// at the main window's designed size: the whole page shows without
// scrolling, with room for eight tracks and the progress under them, nothing
// squeezed below the size it needs, the disc's names readable; the settings
// set once are in the dialog "Settings..." opens, each with its tool tip.
// With KESTRIX_SCREENSHOT_DIR set (run under Xvfb with a window manager), it
// also saves pictures of the page and its settings per skin
// ("cd-<skin>.png", "cd-settings-<skin>.png").
#include "cd/ui/ripperpage.h"
#include "support/ripperpagelook.h"

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QScreen>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

TEST(RipperPageLook, EverySkinShowsThePageWholeAtTheDesignedSize)
{
    const QString shots = qEnvironmentVariable("KESTRIX_SCREENSHOT_DIR");
    QTemporaryDir images;
    const DiscImage image = NamedDiscImage(images.path());
    for (const QString &name : SkinsToLookAt()) {
        const std::string skin = name.toStdString();
        RipperPageOnScreen screen(name, image);
        TCDRipperPage *page = screen.page;
        // The designed size, or as much of it as the screen has (at a
        // scale factor of 2 a screen holds less).
        const QSize designed(719, 489);
        const QSize frame = screen.window->frameGeometry().size() - screen.window->size();
        const QSize size = designed.boundedTo(screen.window->screen()->availableGeometry().size() - frame);
        screen.window->resize(size);
        QTest::qWait(100);
        ExpectPageShowsWhole(page, skin);
        EXPECT_EQ(page->AlbumEdit->text(), QStringLiteral("Kind of Evening"));
        // Eight tracks show, and the progress below them.
        const int rowHeight = page->listbox1->visualItemRect(page->listbox1->topLevelItem(0)).height();
        if (size == designed) {
            EXPECT_GE(page->listbox1->viewport()->height(), 8 * rowHeight) << skin;
        }
        EXPECT_TRUE(page->GroupBox15->isVisible()) << skin;
        const QString scale = screen.window->devicePixelRatio() == 1
                                  ? QString()
                                  : QStringLiteral("-x%1").arg(screen.window->devicePixelRatio());
        if (!shots.isEmpty()) {
            EXPECT_TRUE(screen.window->grab().save(shots + QStringLiteral("/cd-") + name.toLower() + scale
                                                   + QStringLiteral(".png")));
        }

        // The settings set once: in their dialog, each with its tool tip,
        // the dialog whole on the screen.
        EXPECT_FALSE(page->ParanoiaBox->isVisible());
        page->SettingsButton->click();
        QDialog *settings = page->SettingsDialog;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(settings));
        for (QWidget *control : std::initializer_list<QWidget *>{page->PatternEdit, page->ParanoiaBox, page->TestCopyBox,
                                                                 page->OffsetEdit, page->FlacLevelEdit}) {
            EXPECT_TRUE(control->isVisible()) << skin << ' ' << control->objectName().toStdString();
            EXPECT_FALSE(control->toolTip().isEmpty()) << control->objectName().toStdString();
            EXPECT_TRUE(settings->rect().contains(QRect(control->mapTo(settings, QPoint()), control->size())));
        }
        EXPECT_TRUE(settings->screen()->availableGeometry().contains(settings->geometry())) << skin;
        // The default pattern shows whole.
        EXPECT_GE(page->PatternEdit->width(),
                  page->PatternEdit->fontMetrics().horizontalAdvance(page->PatternEdit->text()) + 8)
            << skin;
        if (!shots.isEmpty()) {
            EXPECT_TRUE(settings->grab().save(shots + QStringLiteral("/cd-settings-") + name.toLower() + scale
                                              + QStringLiteral(".png")));
        }
        settings->reject();
        EXPECT_FALSE(settings->isVisible());
    }
}

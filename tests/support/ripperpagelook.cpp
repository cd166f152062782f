/*
 * Supplies what tests of the ripper page's look need: the skins to check, a disc image with
 * CD-Text, the main window opened on the ripper page, and a check that the page fits its scroll
 * area and gives each control at least its minimum size.
 */
#include "support/ripperpagelook.h"

#include "cd/ui/ripperpage.h"
#include "platform/cdparanoia.h"
#include "settings/apppaths.h"
#include "settings/inifile.h"
#include "support/ripperpagefixture.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

QStringList SkinsToLookAt()
{
    // "None" comes first, then each .mskn file's name without its last suffix; for example,
    // "Dark.v2.mskn" gives "Dark.v2".
    QStringList names = {QStringLiteral("None")};
    for (const QString &file :
         QDir(BuiltProgramDir() + QStringLiteral("/Skins")).entryList({QStringLiteral("*.mskn")}))
        names << QFileInfo(file).completeBaseName();
    return names;
}

DiscImage NamedDiscImage(const QString &folder)
{
    // Three audio tracks of 200, 241 and 187 seconds at 75 frames per second, then a 40-frame
    // track marked true, the data track.
    const DiscImage image =
        DiscImage::write(folder, QStringLiteral("disc"), {{75 * 200}, {75 * 241}, {75 * 187}, {40, true}});
    // Only three track titles are given, so the data track gets none.
    AddCueText(image.cue,
               {QStringLiteral("REM GENRE Jazz"), QStringLiteral("REM DATE 1959"),
                QStringLiteral("PERFORMER \"The Quintet\""), QStringLiteral("TITLE \"Kind of Evening\"")},
               {QStringLiteral("TITLE \"So Now\""), QStringLiteral("TITLE \"Freddie's Blues\""),
                QStringLiteral("TITLE \"Blue in Grey\"")});
    return image;
}

RipperPageOnScreen::RipperPageOnScreen(const QString &skin, const DiscImage &image)
{
    // The skins and the chosen skin name are in place before the window is made.
    dir.copyFromBuild(QStringLiteral("Skins"));
    IniFile(AppPaths::sondrikIniFile()).writeString(QStringLiteral("General"), QStringLiteral("Skin"), skin);
    dir.write(QStringLiteral("kestrix.ini"), kNoLookups);
    window = std::make_unique<TFormMain>();
    window->show();
    window->ShowPage(1);
    page = window->CDRipperPage();
    EXPECT_TRUE(page->OpenDiscImage(CDRipLibrary(), image.cue));
    // Row 0 ticked and row 1 marked Done put both states on screen.
    page->listbox1->topLevelItem(0)->setCheckState(TCDRipperPage::ColTrack, Qt::Checked);
    page->listbox1->topLevelItem(1)->setText(TCDRipperPage::ColStatus, QStringLiteral("Done"));
    // A folder as a user's would be, for the pictures (nothing is ripped).
    const QString music = QStringLiteral("/home/you/Music");
    page->DestinationEdit->setText(music);
    // setText does not emit textEdited, so the signal is sent by hand to run the page's reaction
    // to a user's edit.
    Q_EMIT page->DestinationEdit->textEdited(music);
    // Lets pending events, such as layout, be handled before a test looks at the page.
    QTest::qWait(100);
}

RipperPageOnScreen::~RipperPageOnScreen() { window->close(); }

void ExpectPageShowsWhole(TCDRipperPage *page, const std::string &label)
{
    QScrollArea *area = nullptr;
    // Climbs the parents to the nearest scroll area; the assertion stops the check if there is
    // none.
    for (QWidget *up = page->parentWidget(); up && !area; up = up->parentWidget())
        area = qobject_cast<QScrollArea *>(up);
    ASSERT_NE(area, nullptr);
    EXPECT_LE(page->width(), area->viewport()->width()) << label;
    EXPECT_LE(page->height(), area->viewport()->height()) << label;
    EXPECT_FALSE(area->horizontalScrollBar()->isVisible()) << label;
    EXPECT_FALSE(area->verticalScrollBar()->isVisible()) << label;
    // findChildren searches the whole tree, so only visible direct children of the page are
    // checked.
    for (QWidget *control : page->findChildren<QWidget *>()) {
        if (!control->isVisible() || control->parentWidget() != page)
            continue;
        const std::string what =
            label + ' ' + control->metaObject()->className() + ' ' + control->objectName().toStdString();
        EXPECT_GE(control->width(), control->minimumSizeHint().width()) << what;
        EXPECT_GE(control->height(), control->minimumSizeHint().height()) << what;
        // A direct child's geometry is in the page's coordinates, so it must lie within the page's
        // rect.
        EXPECT_TRUE(page->rect().contains(control->geometry())) << what;
    }
}

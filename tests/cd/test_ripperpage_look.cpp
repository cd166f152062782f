// The CD ripper page as users see it, in every shipped skin and with none:
// nothing squeezed below the size it needs, the disc's names readable. With
// KESTRIX_SCREENSHOT_DIR set (run under Xvfb with a window manager), it also
// saves a picture of the page per skin ("cd-<skin>.png").
#include "app/mainwindow.h"
#include "cd/ui/ripperpage.h"
#include "platform/cdparanoia.h"
#include "settings/apppaths.h"
#include "settings/inifile.h"
#include "support/discimage.h"
#include "support/programdir.h"
#include "support/ripperpagefixture.h"
#include "support/scriptedquestions.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

TEST(RipperPageLook, EverySkinShowsThePageWhole)
{
    const QString shots = qEnvironmentVariable("KESTRIX_SCREENSHOT_DIR");
    QStringList names = {QStringLiteral("None")};
    const QStringList shipped =
        QDir(BuiltProgramDir() + QStringLiteral("/Skins")).entryList({QStringLiteral("*.mskn")});
    for (const QString &file : shipped)
        names << QFileInfo(file).completeBaseName();
    QTemporaryDir images;
    const DiscImage image =
        DiscImage::write(images.path(), QStringLiteral("disc"), {{75 * 200}, {75 * 241}, {75 * 187}, {40, true}});
    AddCueText(image.cue,
               {QStringLiteral("REM GENRE Jazz"), QStringLiteral("REM DATE 1959"),
                QStringLiteral("PERFORMER \"The Quintet\""), QStringLiteral("TITLE \"Kind of Evening\"")},
               {QStringLiteral("TITLE \"So Now\""), QStringLiteral("TITLE \"Freddie's Blues\""),
                QStringLiteral("TITLE \"Blue in Grey\"")});
    for (const QString &name : names) {
        ProgramDir dir;
        QDir().mkpath(dir.file(QStringLiteral("Skins")));
        for (const QString &file : shipped)
            QFile::copy(BuiltProgramDir() + QStringLiteral("/Skins/") + file,
                        dir.file(QStringLiteral("Skins/") + file));
        IniFile(AppPaths::sondrikIniFile()).writeString(QStringLiteral("General"), QStringLiteral("Skin"), name);
        dir.write(QStringLiteral("kestrix.ini"), kNoLookups);
        ScriptedQuestions questions;
        TFormMain w;
        w.show();
        w.ShowPage(1);
        TCDRipperPage *page = w.CDRipperPage();
        ASSERT_TRUE(page->OpenDiscImage(CDRipLibrary(), image.cue));
        page->listbox1->topLevelItem(0)->setCheckState(TCDRipperPage::ColTrack, Qt::Checked);
        page->listbox1->topLevelItem(1)->setText(TCDRipperPage::ColStatus, QStringLiteral("Done"));
        // A folder as a user's would be, for the pictures (nothing is ripped).
        const QString music = QStringLiteral("/home/you/Music");
        page->DestinationEdit->setText(music);
        Q_EMIT page->DestinationEdit->textEdited(music);
        QTest::qWait(100);
        // Every control of the page gets at least the room it asks for.
        for (QWidget *control : page->findChildren<QWidget *>()) {
            if (!control->isVisible() || control->parentWidget() != page)
                continue;
            EXPECT_GE(control->width(), control->minimumSizeHint().width())
                << name.toStdString() << ' ' << control->metaObject()->className() << ' '
                << control->objectName().toStdString();
            EXPECT_GE(control->height(), control->minimumSizeHint().height())
                << name.toStdString() << ' ' << control->metaObject()->className();
            EXPECT_TRUE(page->rect().contains(control->geometry())) << name.toStdString();
        }
        // The page fits the window's width: nothing hides to the right of
        // a scroll bar.
        QScrollArea *area = nullptr;
        for (QWidget *up = page->parentWidget(); up && !area; up = up->parentWidget())
            area = qobject_cast<QScrollArea *>(up);
        ASSERT_NE(area, nullptr);
        EXPECT_LE(page->width(), area->viewport()->width()) << name.toStdString();
        EXPECT_FALSE(area->horizontalScrollBar()->isVisible()) << name.toStdString();
        EXPECT_EQ(page->AlbumEdit->text(), QStringLiteral("Kind of Evening"));
        EXPECT_GE(page->listbox1->viewport()->height(),
                  4 * page->listbox1->visualItemRect(page->listbox1->topLevelItem(0)).height());
        if (!shots.isEmpty()) {
            EXPECT_TRUE(w.grab().save(shots + QStringLiteral("/cd-") + name.toLower() + QStringLiteral(".png")));
        }
        w.close();
    }
}

/*
 * Tests the program options dialog by driving it with scripted answers instead of a user, then
 * checking the global settings and the settings file it leaves behind. The fixture installs the
 * scripted file choosers, colour pickers and message boxes before each test and removes them
 * afterwards. Some tests build the dialog directly and click its buttons. Others go through the
 * real modal entry point via execute, which queues the actions to run once the modal loop is open.
 * Results are read back from GlobalVars and from the settings file through IniFile.
 */
#include "settings/apppaths.h"
#include "settings/inifile.h"
#include "settings/mp3settings.h"
#include "settings/ui/optionsdialog.h"
#include "support/programdir.h"
#include "support/scriptedquestions.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

// Lets googletest print QString values as quoted text, so a failed EXPECT_EQ on strings shows
// readable values.
void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

class OptionsDialog : public ::testing::Test {
protected:
    // Every chooser and message box the dialog opens takes its answer from this queue, so it must
    // be installed before any dialog exists.
    void SetUp() override { SetQuestions(&questions); }
    // Clearing the pointer keeps later code from reaching a fixture member that is about to be
    // destroyed.
    void TearDown() override { SetQuestions(nullptr); }
    QByteArray iniBytes() const
    {
        QFile f(AppPaths::programIniFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    }
    // Runs the real modal dialog; `act` works on it once it is open.
    bool execute(std::function<void(TFormOptions &)> act)
    {
        // A zero-delay timer only fires once ExecuteOptions has entered its modal loop, so the
        // active modal widget is the dialog by then.
        QTimer::singleShot(0, [act] {
            auto *d = qobject_cast<TFormOptions *>(QApplication::activeModalWidget());
            // A failed ASSERT here only leaves the lambda; the dialog then stays open.
            ASSERT_NE(d, nullptr);
            act(*d);
        });
        // As the tests show, this is true when OK closes the dialog and false when Cancel does.
        return ExecuteOptions(&owner);
    }

    ProgramDir programDir;
    ScriptedQuestions questions;
    QWidget owner;
};

TEST_F(OptionsDialog, ShowsTheDefaults)
{
    TFormOptions d(&owner);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Program Options"));
    EXPECT_EQ(d.EditEncoder->text(), GlobalVars.Encoder);
    EXPECT_EQ(d.ComboBoxPriority->currentText(), QStringLiteral("Idle"));
    // The stored colour keeps red in the low byte: 8112111 is 0x7BC7EF, so red is 0xEF, green 0xC7
    // and blue 0x7B, which matches the swatch checked below.
    EXPECT_EQ(d.lrColor(), 8112111);
    EXPECT_EQ(d.msColor(), 15005438);
    EXPECT_EQ(d.ShapeLRColor->palette().color(QPalette::Window), QColor(0xEF, 0xC7, 0x7B));
    EXPECT_EQ(d.ComboBoxShutdownFlag->currentText(), QStringLiteral("Shutdown"));
    QStringList items;
    for (int i = 0; i < d.ComboBoxShutdownFlag->count(); ++i)
        items << d.ComboBoxShutdownFlag->itemText(i);
    // The index order matters: index 4, picked later, is "Hibernate".
    EXPECT_EQ(items, QStringList({QStringLiteral("Close Sondrik"), QStringLiteral("Shutdown"), QStringLiteral("Log off"),
                                  QStringLiteral("Restart"), QStringLiteral("Hibernate"), QStringLiteral("Suspend")}));
    EXPECT_FALSE(d.ComboBoxShutdownFlag->isHidden());
    EXPECT_EQ(d.LabelShutdownFlag->text(), QStringLiteral("\"Shutdown\" really does:"));
    EXPECT_TRUE(d.GroupBoxUserInterface->isHidden());
    EXPECT_EQ(d.CheckBoxXPMenu->isChecked(), GlobalVars.XPMenu);
    EXPECT_TRUE(d.CheckBoxShowRunSummary->isChecked());
    EXPECT_FALSE(d.CheckBoxShowRunSummary->isHidden());
}

TEST_F(OptionsDialog, EncoderChooserAndTheNameCheck)
{
    // The path does not end in "lame", which is what the later name check looks at.
    GlobalVars.Encoder = QStringLiteral("/usr/local/bin/encoder");
    {
        // The stored path is not questioned even though it is not named lame.
        TFormOptions d(&owner);
        d.show();
        d.ButtonOK->click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_TRUE(questions.messageBoxes.isEmpty());
    }
    {
        TFormOptions d(&owner);
        d.show();
        questions.answerFiles({QStringLiteral("/opt/Tools/LAME")});
        d.SpeedButtonEncoder->click();
        ASSERT_EQ(questions.fileDialogs.size(), 1);
        // The filter is description|pattern pairs; the chooser starts at the current encoder path.
        EXPECT_EQ(questions.fileDialogs[0].filter, QStringLiteral("LAME|lame|All files (*)|*"));
        EXPECT_EQ(questions.fileDialogs[0].fileName, QStringLiteral("/usr/local/bin/encoder"));
        EXPECT_EQ(d.EditEncoder->text(), QStringLiteral("/opt/Tools/LAME"));
        d.ButtonOK->click();
        EXPECT_EQ(d.result(), QDialog::Accepted) << "upper-case LAME passes without a question";
        EXPECT_TRUE(questions.messageBoxes.isEmpty());
    }
    // Only a Yes answer lets OK close the dialog; No and Cancel leave it open with the typed path
    // kept.
    for (const int answer : {IDNO, IDCANCEL, IDYES}) {
        SCOPED_TRACE(answer);
        TFormOptions d(&owner);
        d.show();
        // An empty answer list stands for a cancelled chooser, which must not clear the edit.
        questions.answerFiles({}); // the chooser cancelled: the text stays
        d.SpeedButtonEncoder->click();
        EXPECT_EQ(d.EditEncoder->text(), GlobalVars.Encoder);
        d.EditEncoder->setText(QStringLiteral("/usr/bin/lame-3.99"));
        questions.answerMessageBox(answer);
        d.ButtonOK->click();
        ASSERT_EQ(questions.messageBoxes.size(), 1);
        // takeFirst empties the list, so each loop pass counts only its own question.
        const MessageBoxRequest q = questions.messageBoxes.takeFirst();
        EXPECT_EQ(q.text, QStringLiteral("The file you've selected isn't named \"lame\".\r\nAre you sure that you've selected the right file?"));
        EXPECT_EQ(q.caption, QStringLiteral("Question"));
        EXPECT_EQ(q.flags, mb::YESNOCANCEL | mb::ICONQUESTION);
        EXPECT_EQ(d.isVisible(), answer != IDYES);
        EXPECT_EQ(d.EditEncoder->text(), QStringLiteral("/usr/bin/lame-3.99"));
    }
}

TEST_F(OptionsDialog, OkStoresEveryValueAndWritesTheSettings)
{
    GlobalVars.Font = QStringLiteral("No Such Font Family 123");
    // The answers are used in order: the first goes to the L/R button clicked first, the second to
    // M/S.
    questions.answerColor(0x112233).answerColor(0x445566);
    EXPECT_TRUE(execute([](TFormOptions &d) {
        d.EditEncoder->setText(QStringLiteral("/usr/bin/lame"));
        d.ComboBoxPriority->setCurrentIndex(2);
        d.ComboBoxShutdownFlag->setCurrentIndex(4);
        d.CheckBoxXPMenu->setChecked(false);
        d.CheckBoxShowRunSummary->setChecked(false);
        d.ButtonPickLRStereoColor->click();
        d.ButtonPickMSStereoColor->click();
        // The uninstalled font selects nothing in the list, yet OK must not overwrite the stored
        // name.
        EXPECT_EQ(d.ComboBoxFonts->currentIndex(), -1);
        d.ButtonOK->click();
    }));
    EXPECT_EQ(GlobalVars.Encoder, QStringLiteral("/usr/bin/lame"));
    EXPECT_EQ(GlobalVars.Priority, 2);
    EXPECT_EQ(GlobalVars.ShutdownFlag, 4);
    EXPECT_FALSE(GlobalVars.XPMenu);
    EXPECT_EQ(GlobalVars.LRColor, 0x112233);
    EXPECT_EQ(GlobalVars.MSColor, 0x445566);
    EXPECT_EQ(GlobalVars.Font, QStringLiteral("No Such Font Family 123")) << "a font that is not installed is kept";
    IniFile ini(AppPaths::programIniFile());
    EXPECT_EQ(ini.readString(QStringLiteral("System"), QStringLiteral("Encoder"), {}), QStringLiteral("/usr/bin/lame"));
    EXPECT_EQ(ini.readInteger(QStringLiteral("System"), QStringLiteral("Priority"), -1), 2);
    EXPECT_EQ(ini.readInteger(QStringLiteral("System"), QStringLiteral("LRColor"), -1), 0x112233);
    EXPECT_FALSE(GlobalVars.ShowRunSummary);
    EXPECT_FALSE(ini.readBool(QStringLiteral("System"), QStringLiteral("ShowRunSummary"), true));
}

// The summary at the end of a run, turned off in its own window, comes back here.
TEST_F(OptionsDialog, TurnsTheRunSummaryBackOn)
{
    GlobalVars.ShowRunSummary = false;
    EXPECT_TRUE(execute([](TFormOptions &d) {
        EXPECT_FALSE(d.CheckBoxShowRunSummary->isChecked());
        d.CheckBoxShowRunSummary->setChecked(true);
        d.ButtonOK->click();
    }));
    EXPECT_TRUE(GlobalVars.ShowRunSummary);
    EXPECT_TRUE(IniFile(AppPaths::programIniFile()).readBool(QStringLiteral("System"), QStringLiteral("ShowRunSummary"), false));
}

TEST_F(OptionsDialog, CancelChangesNothing)
{
    const QByteArray before = iniBytes();
    // A full copy, so the fields can be compared after Cancel.
    const TGlobalVars saved = GlobalVars;
    // -1 is the answer for a cancelled colour chooser, which keeps the default M/S colour.
    questions.answerColor(0x010203).answerColor(-1);
    EXPECT_FALSE(execute([](TFormOptions &d) {
        d.ButtonPickLRStereoColor->click();
        EXPECT_EQ(d.lrColor(), 0x010203);
        d.ButtonPickMSStereoColor->click(); // chooser cancelled
        EXPECT_EQ(d.msColor(), 15005438);
        d.EditEncoder->setText(QStringLiteral("/elsewhere/lame"));
        d.ButtonCancel->click();
    }));
    EXPECT_EQ(GlobalVars.LRColor, saved.LRColor);
    EXPECT_EQ(GlobalVars.MSColor, saved.MSColor);
    EXPECT_EQ(GlobalVars.Encoder, saved.Encoder);
    // The file's bytes must be identical: Cancel may not write anything at all.
    EXPECT_EQ(iniBytes(), before);
}

TEST_F(OptionsDialog, AWriteFailureIsShownAfterTheValuesAreTaken)
{
    // A folder where the settings file should be: every write fails.
    QFile::remove(AppPaths::programIniFile());
    // A folder at the file's path makes every open for writing fail.
    ASSERT_TRUE(QDir().mkpath(AppPaths::programIniFile()));
    questions.answerMessageBox(IDOK);
    EXPECT_TRUE(execute([](TFormOptions &d) {
        d.ComboBoxPriority->setCurrentIndex(1);
        d.ButtonOK->click();
    }));
    // The new value is already in GlobalVars even though saving failed, and OK still counts as
    // accepted.
    EXPECT_EQ(GlobalVars.Priority, 1);
    ASSERT_EQ(questions.messageBoxes.size(), 1);
    EXPECT_TRUE(questions.messageBoxes[0].text.contains(QStringLiteral("Unable to write")))
        << questions.messageBoxes[0].text.toStdString();
    // The mask keeps only the icon bits of the flags, so other button flags don't affect the
    // check.
    EXPECT_EQ(questions.messageBoxes[0].flags & mb::ICON_MASK, mb::ICONERROR);
}

} // namespace

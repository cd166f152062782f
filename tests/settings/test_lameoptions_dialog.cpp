// The LAME options dialog, driven through its real controls on the offscreen
// platform: filling and reading, the enabling rules, the number check of the
// filter boxes, option sets, the side-bar page, and a round trip through OK,
// kestrix.ini and the real encoder.

#include "app/formutils.h"
#include "app/sidebar.h"
#include "app/skinengine.h"
#include "app/widgetquestions.h"
#include "batch/infofile.h"
#include "settings/apppaths.h"
#include "settings/inifile.h"
#include "settings/mp3settings.h"
#include "settings/settingsfiles.h"
#include "settings/ui/lameoptionsdialog.h"
#include "support/foldersnapshot.h"
#include "support/programdir.h"
#include "support/scriptedquestions.h"
#include "support/smallfs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Turns a UTF-8 literal into a QString; every expected text in these tests goes through it.
QString S(const char *text) { return QString::fromUtf8(text); }

// Sets the default locale for one test and puts "C" back afterwards.
struct LocaleGuard {
    explicit LocaleGuard(QLocale::Language language) { QLocale::setDefault(QLocale(language)); }
    // Also runs when an ASSERT leaves the test early, so a failed case cannot leave its locale to
    // the next test.
    ~LocaleGuard() { QLocale::setDefault(QLocale::c()); }
};

void processEvents()
{
    // Handling one event can post another, such as a focus change or a queued slot, so a single
    // pass could leave work waiting; three passes let such chains settle before the checks.
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// Shows the dialog as the user gets it: filled from MP3Settings, active.
void open(TFormLameOptions &dialog)
{
    // Filled before show(), so the enabling rules have run on the stored values before anything is
    // drawn or checked.
    dialog.FillFromSettings();
    dialog.show();
    // Both calls are needed: the offscreen platform has no window manager to activate the dialog,
    // and focus checks such as hasFocus() hold only in the active window.
    QApplication::setActiveWindow(&dialog);
    dialog.activateWindow();
    processEvents();
}

class LameOptionsDialog : public ::testing::Test {
protected:
    // Built anew for each test by gtest. questions records every message box, file chooser and
    // colour picker the dialog asks for and supplies queued answers, so a test queues an answer
    // before the click that asks.
    ProgramDir dir;
    ScriptedQuestions questions;
};

TEST_F(LameOptionsDialog, OpensWithTheDefaults)
{
    TFormLameOptions d(nullptr);
    open(d);

    // Opens on General unless a stored custom-only mode chooses the VBR page, as a later test
    // shows.
    EXPECT_EQ(d.PageControl->currentWidget(), d.TabSheetGeneral);
    EXPECT_EQ(d.PageControl->count(), 6);
    QStringList tabs;
    for (int i = 0; i < d.PageControl->count(); ++i)
        tabs << d.PageControl->tabText(i);
    EXPECT_EQ(tabs, (QStringList{S("General"), S("Advanced"), S("VBR"), S("Expert"), S("Audio Processing"),
                                 S("Others")}));
    EXPECT_EQ(d.EditDescription->text(), S("No Description"));
    // Slider positions index a bitrate table; pairs traced in these tests are 1→8, 4→32, 8→64,
    // 12→128, 15→192, 17→256 and 18→320 kbit.
    EXPECT_EQ(d.TrackBarBitrate->value(), 12);
    EXPECT_EQ(d.LabelBitrate->text(), S("Current bitrate: 128 kbit"));
    EXPECT_EQ(d.TrackBarVbrMaxBitrate->value(), 18);
    EXPECT_EQ(d.LabelVbrMaxBitrate->text(), S("Current bitrate: 320 kbit"));
    EXPECT_EQ(d.ComboBoxMode->currentText(), S("Joint Stereo"));
    EXPECT_EQ(d.ComboBoxOptimization->currentText(), S("None"));
    EXPECT_EQ(d.ComboBoxATH->currentText(), S("default"));
    EXPECT_EQ(d.ComboBoxqLevel->currentText(), S("default"));
    EXPECT_EQ(d.ComboBoxResample->currentText(), S("default"));
    // maxVisibleItems equals the count, so all ten rates show without scrolling.
    EXPECT_EQ(d.ComboBoxResample->count(), 10);
    EXPECT_EQ(d.ComboBoxResample->itemText(2), S("11.025 kHz"));
    EXPECT_EQ(d.ComboBoxResample->maxVisibleItems(), 10);

    // The input-folder choice greys the output folder edit, its browse button and the keep-tree
    // box.
    EXPECT_TRUE(d.RadioButtonInputDir->isChecked());
    EXPECT_FALSE(d.EditOutputDir->isEnabled());
    EXPECT_FALSE(d.SpeedButtonOutputDir->isEnabled());
    EXPECT_FALSE(d.CheckBoxKeepTree->isChecked());
    EXPECT_FALSE(d.CheckBoxKeepTree->isEnabled());

    EXPECT_FALSE(d.CheckBoxVBR->isChecked());
    EXPECT_TRUE(d.CheckBoxVBR->isEnabled());
    // With VBR off, every control of the VBR page is off except the VBR box itself.
    for (QWidget *w : std::initializer_list<QWidget *>{
             d.GroupBoxVBRMaxBitrate, d.LabelVbrMaxBitrate, d.TrackBarVbrMaxBitrate, d.LabelVbrHelp,
             d.CheckBoxVBRDisableTag, d.CheckBoxVBRStrictMin, d.CheckBoxVBRUseABR, d.LabelABRTarget,
             d.SpinEditVBRABRTargetBitrate, d.GroupBoxVBRQuality, d.SpinEditVBRQuality})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();

    // The filter edits show 0, stay off while their filters are not enabled and take at most five
    // characters.
    for (QLineEdit *e : {d.EditHighpassFreq, d.EditHighpassWidth, d.EditLowpassFreq, d.EditLowpassWidth}) {
        EXPECT_EQ(e->text(), S("0")) << e->objectName().toStdString();
        EXPECT_FALSE(e->isEnabled()) << e->objectName().toStdString();
        EXPECT_EQ(e->maxLength(), 5);
    }
    // A bold caption marks the custom-only mode, which is off by default.
    EXPECT_FALSE(d.CheckBoxOnlyCustomOptions->font().bold());

    // Hints keep their line breaks.
    EXPECT_EQ(d.SpinEditVBRQuality->toolTip(), S("default=4\n0=highest quality"));
    EXPECT_EQ(d.EditOutputDir->toolTip(), S("if you leave this field empty, \nthe output file will be created in "
                                            "the \nfolder of the source file"));
    EXPECT_EQ(d.CheckBoxKeepTree->toolTip(),
              S("Files added from inside a folder go to the same sub-folder below the output folder"));

    // Reading the untouched dialog gives back what filled it.
    const TMP3Settings before = MP3Settings;
    d.ReadToSettings();
    // Equality over the whole struct catches any control that would change a value on the way
    // through.
    EXPECT_EQ(MP3Settings, before);
}

TEST_F(LameOptionsDialog, ShowsEveryStoredValueAndReadsItBack)
{
    // Every field gets a non-default value, so a field the dialog fails to fill or read back shows
    // up as a difference.
    TMP3Settings &m = MP3Settings;
    m.Description = S("Speech");
    m.Bitrate = 32;
    m.Mode = 3;
    m.Optimization = 2;
    m.VbrEnabled = true;
    m.VbrQuality = 2;
    m.MaxBitrate = 160;
    m.DisableTag = true;
    m.StrictMin = true;
    m.UseABR = true;
    m.ABRTargetBitrate = 96;
    m.Resampling = 8;
    m.HighpassEnabled = true;
    m.HighpassFreq = 0.5;
    m.HighWidthEnabled = true;
    m.HighpassWidth = 0.25;
    m.LowpassEnabled = true;
    m.LowpassFreq = 15.75;
    // The width stays stored while its box is unticked: the edit is greyed, but the value 2 must
    // survive.
    m.LowWidthEnabled = false;
    m.LowpassWidth = 2;
    m.Crc = true;
    m.Flags = Copy | Copyright;
    m.ATHControl = 3;
    m.DifferentBlockTypes = true;
    m.DisableFiltering = true;
    m.NoRes = true;
    m.NoShort = true;
    m.ISO = true;
    m.CustomOptions = S(" --noreplaygain ");
    m.OutDir = S("/srv/music/");
    m.DeleteSource = true;
    m.UseInputDir = false;
    m.KeepTree = true;
    m.qLevel = 0;
    const TMP3Settings stored = m;

    TFormLameOptions d(nullptr);
    open(d);
    EXPECT_EQ(d.LabelBitrate->text(), S("Current bitrate: 32 kbit"));
    EXPECT_EQ(d.ComboBoxMode->currentText(), S("Mono"));
    // Resampling 8 shows as the third entry, which the defaults test shows to be 11.025 kHz.
    EXPECT_EQ(d.ComboBoxResample->currentIndex(), 2);
    EXPECT_EQ(d.ComboBoxqLevel->currentText(), S("0"));
    EXPECT_EQ(d.ComboBoxATH->currentText(), S("only for short blocks"));
    EXPECT_EQ(d.EditLowpassFreq->text(), S("15.75"));
    EXPECT_TRUE(d.EditOutputDir->isEnabled());
    EXPECT_TRUE(d.CheckBoxKeepTree->isChecked());
    EXPECT_TRUE(d.CheckBoxKeepTree->isEnabled());
    EXPECT_FALSE(d.EditLowpassWidth->isEnabled());

    // Cleared first, so the equality proves that every value came from a control.
    MP3Settings = TMP3Settings{};
    d.ReadToSettings();
    EXPECT_EQ(MP3Settings, stored);
}

TEST_F(LameOptionsDialog, BitratesOutsideTheTableFallBack)
{
    // Stored bitrates, the slider positions they should give, and what reading the dialog back
    // stores.
    struct Case {
        qint32 bitrate, maxBitrate;
        int position, maxPosition;
        qint32 readBitrate, readMax;
    };
    // Traced: 100 is not in the table, so the bitrate slider falls to 8 and reads back 64, and 0
    // does the same. A missing maximum such as 321 or 7 falls to 18 (320), while 8 is in the table
    // at position 1.
    const Case cases[] = {
        {100, 321, 8, 18, 64, 320},
        {0, 8, 8, 1, 64, 8},
        {320, 7, 18, 18, 320, 320},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bitrate);
        MP3Settings.Bitrate = c.bitrate;
        MP3Settings.MaxBitrate = c.maxBitrate;
        TFormLameOptions d(nullptr);
        open(d);
        EXPECT_EQ(d.TrackBarBitrate->value(), c.position);
        EXPECT_EQ(d.TrackBarVbrMaxBitrate->value(), c.maxPosition);
        EXPECT_EQ(d.LabelVbrMaxBitrate->text(), S("Current bitrate: %1 kbit").arg(c.readMax));
        d.ReadToSettings();
        EXPECT_EQ(MP3Settings.Bitrate, c.readBitrate);
        EXPECT_EQ(MP3Settings.MaxBitrate, c.readMax);
    }
}

TEST_F(LameOptionsDialog, SliderLabelsFollowThePosition)
{
    TFormLameOptions d(nullptr);
    open(d);
    // setValue alone moves the label, so the labels follow every value change and not only drags.
    d.TrackBarBitrate->setValue(1);
    EXPECT_EQ(d.LabelBitrate->text(), S("Current bitrate: 8 kbit"));
    d.TrackBarVbrMaxBitrate->setValue(15);
    EXPECT_EQ(d.LabelVbrMaxBitrate->text(), S("Current bitrate: 192 kbit"));
}

TEST_F(LameOptionsDialog, FilterBoxesAcceptOnlyNumbersOfZeroOrMore)
{
    struct Case {
        QLocale::Language locale;
        const char *typed;
        bool accepted;
        const char *suggestion;
    };
    // German takes both a point and a comma, while C and English take only a point. Empty, blank,
    // negative and lettered input is refused. The suggested example uses the locale's separator:
    // 22,05 in German, 22.05 otherwise.
    const Case cases[] = {
        {QLocale::German, "abc", false, "22,05"},  {QLocale::German, "-1", false, "22,05"},
        {QLocale::German, "15.5", true, ""},       {QLocale::German, "15,5", true, ""},
        {QLocale::C, "15.5", true, ""},            {QLocale::C, "15,5", false, "22.05"},
        {QLocale::C, "", false, "22.05"},          {QLocale::C, "   ", false, "22.05"},
        {QLocale::English, "0", true, ""},         {QLocale::English, "x1", false, "22.05"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " in " + QLocale::languageToString(c.locale).toStdString());
        // Set before the dialog exists, so the whole case runs under this locale.
        LocaleGuard locale(c.locale);
        // Enables the highpass edit; a greyed edit cannot take the focus.
        MP3Settings.HighpassEnabled = true;
        TFormLameOptions d(nullptr);
        open(d);
        // Only a widget on the page shown can take the focus.
        d.PageControl->setCurrentWidget(d.TabSheetAudio);
        processEvents();
        d.EditHighpassFreq->setFocus(Qt::TabFocusReason);
        processEvents();
        ASSERT_TRUE(d.EditHighpassFreq->hasFocus());
        // setText does not move the focus; the check runs when the box loses it.
        d.EditHighpassFreq->setText(S(c.typed));
        // Queued before the focus leaves the box, since that is when the refusal is shown.
        if (!c.accepted)
            questions.answerMessageBox(IDOK);
        // Counted after queuing, so the comparisons below count only what leaving the box asked.
        const qsizetype asked = questions.messageBoxes.size();

        // Leave the box for the next control, as the Tab key does.
        d.CheckBoxHighpassWidth->setFocus(Qt::TabFocusReason);
        processEvents();

        if (c.accepted) {
            EXPECT_EQ(questions.messageBoxes.size(), asked);
            EXPECT_TRUE(d.CheckBoxHighpassWidth->hasFocus());
        } else {
            ASSERT_EQ(questions.messageBoxes.size(), asked + 1);
            const MessageBoxRequest &box = questions.messageBoxes.back();
            EXPECT_EQ(box.text, S("Sorry, but \"%1\" is not a valid value!\r\n\r\nTry something like \"%2\" instead!")
                                    .arg(S(c.typed), S(c.suggestion)));
            EXPECT_EQ(box.caption, S("Invalid value"));
            EXPECT_EQ(box.flags, mb::OK | mb::ICONINFORMATION);
            // Refused: the focus goes back into the box.
            EXPECT_TRUE(d.EditHighpassFreq->hasFocus());
        }
        d.close();
    }
}

// The same with the real message box: its own window takes the activation
// while it is open, and the focus still ends in the refused box.
TEST(LameOptionsFilterCheck, RealMessageBoxPutsTheFocusBack)
{
    // No fixture: this test answers a real QMessageBox instead of scripted questions.
    ProgramDir dir;
    WidgetQuestions real;
    // Installed for the whole application; taken out again below, while real still exists.
    SetQuestions(&real);
    MP3Settings.LowpassEnabled = true;
    TFormLameOptions d(nullptr);
    // The boxes get the dialog as their parent.
    real.setOwner(&d);
    open(d);
    d.PageControl->setCurrentWidget(d.TabSheetAudio);
    d.EditLowpassFreq->setFocus(Qt::TabFocusReason);
    processEvents();
    d.EditLowpassFreq->setText(S("k"));
    QString shown;
    // Fires while the box's own event loop runs, takes its text and presses OK; shown stays empty
    // if no box came up.
    QTimer::singleShot(50, &d, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            shown = box->text();
            box->accept();
        }
    });
    d.CheckBoxLowpassWidth->setFocus(Qt::TabFocusReason);
    processEvents();
    // Uninstalled before real is destroyed at the end of the test.
    SetQuestions(nullptr);
    EXPECT_TRUE(shown.startsWith(S("Sorry, but \"k\" is not a valid value!")));
    // The offscreen platform does not give the activation back as a window
    // manager does; the dialog's focus is what it gets back.
    EXPECT_EQ(d.focusWidget(), d.EditLowpassFreq);
    QApplication::setActiveWindow(&d);
    processEvents();
    EXPECT_TRUE(d.EditLowpassFreq->hasFocus());
}

TEST_F(LameOptionsDialog, ConfirmingStoresAFilterValueThatIsNoNumberAsZero)
{
    LocaleGuard locale(QLocale::German);
    TFormLameOptions d(nullptr);
    open(d);
    d.EditLowpassFreq->setText(S("15,5"));
    d.EditHighpassFreq->setText(S("1.25"));
    d.EditLowpassWidth->setText(S("zz"));
    d.ReadToSettings();
    // 15,5 and 1.25 both parse under German, while zz is stored as 0.
    EXPECT_DOUBLE_EQ(MP3Settings.LowpassFreq, 15.5);
    EXPECT_DOUBLE_EQ(MP3Settings.HighpassFreq, 1.25);
    EXPECT_DOUBLE_EQ(MP3Settings.LowpassWidth, 0);
}

TEST_F(LameOptionsDialog, VbrAndAbrEnabling)
{
    struct Case {
        bool vbr, abr;
        bool maxGroup, checks, abrTarget, quality;
    };
    // Each row gives the VBR and ABR ticks, then whether these are on: the max-bitrate group, the
    // three option boxes, the ABR target and the quality box. ABR alone enables nothing; with VBR,
    // ABR swaps the quality box for the target bitrate.
    const Case cases[] = {
        {false, false, false, false, false, false},
        {false, true, false, false, false, false},
        {true, false, true, true, false, true},
        {true, true, true, true, true, false},
    };
    TFormLameOptions d(nullptr);
    open(d);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "vbr " << c.vbr << " abr " << c.abr);
        // Clicked in both orders: the result depends on the state, not on the path.
        for (int order = 0; order < 2; ++order) {
            if (order == 0) {
                d.CheckBoxVBR->setChecked(c.vbr);
                d.CheckBoxVBRUseABR->setChecked(c.abr);
            } else {
                // VBR is first set to the opposite state, so its final toggle has to recompute
                // everything from both ticks.
                d.CheckBoxVBR->setChecked(!c.vbr);
                d.CheckBoxVBRUseABR->setChecked(c.abr);
                d.CheckBoxVBR->setChecked(c.vbr);
            }
            EXPECT_EQ(d.GroupBoxVBRMaxBitrate->isEnabled(), c.maxGroup);
            EXPECT_EQ(d.TrackBarVbrMaxBitrate->isEnabled(), c.maxGroup);
            EXPECT_EQ(d.LabelVbrHelp->isEnabled(), c.maxGroup);
            EXPECT_EQ(d.CheckBoxVBRDisableTag->isEnabled(), c.checks);
            EXPECT_EQ(d.CheckBoxVBRStrictMin->isEnabled(), c.checks);
            EXPECT_EQ(d.CheckBoxVBRUseABR->isEnabled(), c.checks);
            EXPECT_EQ(d.LabelABRTarget->isEnabled(), c.abrTarget);
            EXPECT_EQ(d.SpinEditVBRABRTargetBitrate->isEnabled(), c.abrTarget);
            EXPECT_EQ(d.GroupBoxVBRQuality->isEnabled(), c.quality);
            EXPECT_EQ(d.SpinEditVBRQuality->isEnabled(), c.quality);
            // The VBR box itself is never greyed by these two.
            EXPECT_TRUE(d.CheckBoxVBR->isEnabled());
        }
    }
}

// The VBR quality is typed as well as stepped: a digit takes the place of
// the one shown, wherever the cursor stands; anything else is refused.
TEST_F(LameOptionsDialog, VbrQualityTakesTypedDigits)
{
    MP3Settings.VbrEnabled = true;
    MP3Settings.VbrQuality = 4;
    TFormLameOptions d(nullptr);
    open(d);
    d.PageControl->setCurrentWidget(d.TabSheetVBR);
    QSpinBox *quality = d.SpinEditVBRQuality;
    quality->setFocus(Qt::TabFocusReason);
    processEvents();
    ASSERT_TRUE(quality->hasFocus());

    // Trace from 4: typing 7 gives 7, End then 2 gives 2 (not 72), and Home then 0 gives 0. x and
    // - are dropped, leaving 0; Up steps to 1, and 9 then replaces it.
    QTest::keyClicks(quality, S("7"));
    EXPECT_EQ(quality->value(), 7);
    QTest::keyClick(quality, Qt::Key_End);
    QTest::keyClicks(quality, S("2"));
    EXPECT_EQ(quality->value(), 2);
    QTest::keyClick(quality, Qt::Key_Home);
    QTest::keyClicks(quality, S("0"));
    EXPECT_EQ(quality->value(), 0);
    QTest::keyClicks(quality, S("x-"));
    EXPECT_EQ(quality->text(), S("0"));
    QTest::keyClick(quality, Qt::Key_Up);
    EXPECT_EQ(quality->value(), 1);
    QTest::keyClicks(quality, S("9"));

    d.ReadToSettings();
    // The typed 9 reaches the settings, not only the screen.
    EXPECT_EQ(MP3Settings.VbrQuality, 9);
}

TEST_F(LameOptionsDialog, FilterAndOutputFolderEnabling)
{
    TFormLameOptions d(nullptr);
    open(d);
    struct Case {
        bool freq, width;
        bool freqEdit, widthCheck, widthEdit;
    };
    // A width box is on only while its frequency box is ticked, and its edit only while both are;
    // a ticked width with no frequency stays off.
    const Case cases[] = {
        {false, false, false, false, false},
        {false, true, false, false, false},
        {true, false, true, true, false},
        {true, true, true, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "freq " << c.freq << " width " << c.width);
        d.CheckBoxHighpassFreq->setChecked(c.freq);
        d.CheckBoxHighpassWidth->setChecked(c.width);
        d.CheckBoxLowpassFreq->setChecked(c.freq);
        d.CheckBoxLowpassWidth->setChecked(c.width);
        EXPECT_EQ(d.EditHighpassFreq->isEnabled(), c.freqEdit);
        EXPECT_EQ(d.CheckBoxHighpassWidth->isEnabled(), c.widthCheck);
        EXPECT_EQ(d.EditHighpassWidth->isEnabled(), c.widthEdit);
        EXPECT_EQ(d.EditLowpassFreq->isEnabled(), c.freqEdit);
        EXPECT_EQ(d.CheckBoxLowpassWidth->isEnabled(), c.widthCheck);
        EXPECT_EQ(d.EditLowpassWidth->isEnabled(), c.widthEdit);
    }
    // The output-folder choice turns on the edit, the browse button and the keep-tree box.
    d.RadioButtonOutputDir->click();
    EXPECT_TRUE(d.EditOutputDir->isEnabled());
    EXPECT_TRUE(d.SpeedButtonOutputDir->isEnabled());
    EXPECT_TRUE(d.CheckBoxKeepTree->isEnabled());
    // Ticked while enabled, then greyed by going back to the input folder.
    d.CheckBoxKeepTree->click();
    d.RadioButtonInputDir->click();
    EXPECT_FALSE(d.EditOutputDir->isEnabled());
    EXPECT_FALSE(d.SpeedButtonOutputDir->isEnabled());
    EXPECT_FALSE(d.CheckBoxKeepTree->isEnabled());
    // Greyed, it keeps its tick for when an output folder is chosen again.
    d.ReadToSettings();
    EXPECT_TRUE(MP3Settings.KeepTree);
    EXPECT_TRUE(MP3Settings.UseInputDir);
}

TEST_F(LameOptionsDialog, OnlyCustomOptionsDisablesWhatFeedsTheOptionString)
{
    MP3Settings.VbrEnabled = true;
    MP3Settings.HighpassEnabled = true;
    MP3Settings.HighWidthEnabled = true;
    MP3Settings.UseInputDir = false;
    TFormLameOptions d(nullptr);
    open(d);

    // The settings above turn all of these on at first, so the first loop can expect each one
    // enabled. Controls that start greyed, such as the lowpass width box and the ABR target, are
    // not listed.
    const std::initializer_list<QWidget *> governed = {
        d.GroupBoxBitrate, d.TrackBarBitrate, d.LabelBitrate, d.LabelLowQuality, d.LabelHighQuality, d.ComboBoxMode,
        d.RadioButtonInputDir, d.RadioButtonOutputDir, d.EditOutputDir, d.SpeedButtonOutputDir, d.CheckBoxKeepTree,
        d.GroupBoxOptimization, d.ComboBoxOptimization, d.GroupBoxFlags, d.CheckBoxCopy, d.CheckBoxCopyright,
        d.GroupBoxCRC, d.CheckBoxCRC, d.CheckBoxVBR, d.GroupBoxVBRMaxBitrate, d.TrackBarVbrMaxBitrate,
        d.CheckBoxVBRDisableTag, d.CheckBoxVBRStrictMin, d.CheckBoxVBRUseABR, d.GroupBoxVBRQuality,
        d.SpinEditVBRQuality, d.CheckBoxDifferentBlockTypes, d.CheckBoxDisableFiltering, d.CheckBoxNoRes,
        d.CheckBoxNoShort, d.CheckBoxISO, d.LabelATH, d.ComboBoxATH, d.LabelqLevel, d.ComboBoxqLevel,
        d.GroupBoxResample, d.ComboBoxResample, d.GroupBoxHighpass, d.CheckBoxHighpassFreq, d.EditHighpassFreq,
        d.CheckBoxHighpassWidth, d.EditHighpassWidth, d.GroupBoxLowpass, d.CheckBoxLowpassFreq};
    // Controls that do not feed the option string; they stay on whatever the custom-only box says.
    const std::initializer_list<QWidget *> neverTouched = {
        d.EditDescription, d.CheckBoxDeleteFileAfterProcessing, d.EditCustomOptions, d.CheckBoxOnlyCustomOptions,
        d.GroupBoxSideBar, d.ButtonSaveOptions, d.ButtonLoadOptions, d.ButtonOK, d.ButtonCancel};

    for (QWidget *w : governed)
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();

    // One click greys every governed control, leaves the others on and makes the caption bold.
    d.CheckBoxOnlyCustomOptions->click();
    for (QWidget *w : governed)
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    for (QWidget *w : neverTouched)
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(d.CheckBoxOnlyCustomOptions->font().bold());
    for (QGroupBox *g : {d.GroupBoxFlags, d.GroupBoxHighpass, d.GroupBoxLowpass, d.GroupBoxOptimization,
                         d.GroupBoxCRC, d.GroupBoxResample, d.GroupBoxVBRMaxBitrate, d.GroupBoxVBRQuality,
                         d.GroupBoxBitrate})
        EXPECT_FALSE(g->isEnabled()) << g->objectName().toStdString(); // drawn with the grey-text colour

    // The second click restores every governed control, since the stored VBR, highpass and
    // output-folder choices allow each of them.
    d.CheckBoxOnlyCustomOptions->click();
    for (QWidget *w : governed)
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_FALSE(d.CheckBoxOnlyCustomOptions->font().bold());

    // Unchecked with VBR off: the "VBR" page stays off apart from its check box.
    d.CheckBoxVBR->setChecked(false);
    // Two clicks with VBR off: switching back must apply the VBR rule again rather than turn the
    // whole page on.
    d.CheckBoxOnlyCustomOptions->click();
    d.CheckBoxOnlyCustomOptions->click();
    EXPECT_TRUE(d.CheckBoxVBR->isEnabled());
    for (QWidget *w : std::initializer_list<QWidget *>{d.GroupBoxVBRMaxBitrate, d.CheckBoxVBRDisableTag,
                                                       d.CheckBoxVBRStrictMin, d.CheckBoxVBRUseABR,
                                                       d.LabelABRTarget, d.SpinEditVBRABRTargetBitrate,
                                                       d.GroupBoxVBRQuality})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
}

// An Alt key reaches one control of the page shown: no two of a page's
// captions, nor one of them and a caption around the pages, share a key.
TEST_F(LameOptionsDialog, EveryAltKeyOfAPageIsItsOwn)
{
    TFormLameOptions d(nullptr);
    // Returns the lower-cased letter after the first single '&' in a button, label or group-box
    // caption, or a null QChar. A doubled && is a literal ampersand, so the search resumes two
    // places on. For "A && &B", the & at 2 is followed by &, the search goes on from 4, finds & at
    // 5 and returns b.
    auto key = [](const QWidget *w) -> QChar {
        QString text;
        if (auto *b = qobject_cast<const QAbstractButton *>(w))
            text = b->text();
        else if (auto *l = qobject_cast<const QLabel *>(w))
            text = l->text();
        else if (auto *g = qobject_cast<const QGroupBox *>(w))
            text = g->title();
        for (qsizetype i = text.indexOf(u'&'); i >= 0 && i + 1 < text.size(); i = text.indexOf(u'&', i + 2))
            if (text[i + 1] != u'&')
                return text[i + 1].toLower();
        return {};
    };
    // Captions outside the page control can be reached from every page, so each page's keys are
    // checked against them too.
    QStringList frame;
    for (const QWidget *w : d.findChildren<QWidget *>())
        if (!key(w).isNull() && !d.PageControl->isAncestorOf(w))
            frame << w->objectName();
    for (int page = 0; page < d.PageControl->count(); ++page) {
        QHash<QChar, QString> taken;
        // findChildren searches the whole subtree, so captions inside group boxes count for their
        // page.
        for (const QWidget *w : d.PageControl->widget(page)->findChildren<QWidget *>()) {
            const QChar k = key(w);
            if (k.isNull())
                continue;
            EXPECT_FALSE(taken.contains(k))
                << d.PageControl->tabText(page).toStdString() << ": " << w->objectName().toStdString() << " and "
                << taken.value(k).toStdString() << " share Alt+" << QString(k).toStdString();
            taken.insert(k, w->objectName());
        }
        for (const QString &name : std::as_const(frame))
            EXPECT_FALSE(taken.contains(key(d.findChild<QWidget *>(name)))) << name.toStdString();
    }
    // The keep-tree caption's key is o.
    EXPECT_EQ(d.CheckBoxKeepTree->text(), S("Keep the f&older tree"));
}

TEST_F(LameOptionsDialog, StoredOnlyCustomOptionsOpensOnTheVbrPageDisabled)
{
    // Custom-only stored: the dialog opens on the VBR page, where even the VBR box is greyed.
    MP3Settings.OnlyCustomOptions = true;
    MP3Settings.CustomOptions = S("-V 2");
    TFormLameOptions d(nullptr);
    open(d);
    EXPECT_EQ(d.PageControl->currentWidget(), d.TabSheetVBR);
    EXPECT_FALSE(d.CheckBoxVBR->isEnabled());
    EXPECT_TRUE(d.CheckBoxOnlyCustomOptions->font().bold());
}

TEST_F(LameOptionsDialog, CustomOutputFolderIsTrimmedAndEndsInASlash)
{
    struct Case {
        const char *typed;
        const char *stored;
    };
    // Blanks at both ends go and a slash is added if missing; blanks alone give an empty folder
    // with no slash; blanks inside the name stay.
    const Case cases[] = {
        {"  /srv/mp3s  ", "/srv/mp3s/"},
        {"/srv/mp3s/", "/srv/mp3s/"},
        {"   ", ""},
        {"", ""},
        {" /srv/my mp3s ", "/srv/my mp3s/"},
    };
    TFormLameOptions d(nullptr);
    open(d);
    // The output-folder choice stays on, and every round checks that UseInputDir stays false.
    d.RadioButtonOutputDir->click();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        d.EditOutputDir->setText(S(c.typed));
        d.ReadToSettings();
        EXPECT_EQ(MP3Settings.OutDir, S(c.stored));
        EXPECT_FALSE(MP3Settings.UseInputDir);
    }
}

TEST_F(LameOptionsDialog, BrowsingForTheOutputFolder)
{
    TFormLameOptions d(nullptr);
    open(d);
    d.RadioButtonOutputDir->click();
    d.EditOutputDir->setText(S(" /srv/old "));
    // Two answers queued: a folder for this click, then an empty list, meaning cancel, for the
    // next.
    questions.answerFiles({S("/srv/new folder")}).answerFiles({});
    d.SpeedButtonOutputDir->click();
    ASSERT_EQ(questions.fileDialogs.size(), 1);
    EXPECT_EQ(questions.fileDialogs[0].kind, FileDialogRequest::Directory);
    EXPECT_EQ(questions.fileDialogs[0].title, S("Choose folder where encoded mp3s should be saved:"));
    // The chooser starts in the typed folder, trimmed of its blanks.
    EXPECT_EQ(questions.fileDialogs[0].directory, S("/srv/old"));
    // The chosen folder is shown with a slash added.
    EXPECT_EQ(d.EditOutputDir->text(), S("/srv/new folder/"));

    // Cancelling the chooser leaves the box alone.
    d.SpeedButtonOutputDir->click();
    EXPECT_EQ(d.EditOutputDir->text(), S("/srv/new folder/"));
}

TEST_F(LameOptionsDialog, SavingAnOptionSetLeavesTheSettingsAlone)
{
    // The set file already holds a section the dialog never writes, to show that saving replaces
    // the file rather than merging into it.
    const QString set = dir.file(S("sets/high.kxo"));
    QDir().mkpath(QFileInfo(set).absolutePath());
    dir.write(S("sets/high.kxo"), "[Junk]\r\nkept=1\r\n");
    GlobalVars.LastOpenDir = S("/srv/in");
    const TMP3Settings before = MP3Settings;

    TFormLameOptions d(nullptr);
    open(d);
    // Position 15 is 192 kbit, the value expected in the file.
    d.TrackBarBitrate->setValue(15);
    d.EditDescription->setText(S("High"));
    questions.answerFiles({set});
    d.ButtonSaveOptions->click();

    ASSERT_EQ(questions.fileDialogs.size(), 1);
    const FileDialogRequest &r = questions.fileDialogs[0];
    EXPECT_EQ(r.kind, FileDialogRequest::SaveFile);
    EXPECT_EQ(r.filter, S("Kestrix Lame Options|*.kxo|All files|*.*"));
    EXPECT_EQ(r.defaultSuffix, S("kxo"));
    EXPECT_EQ(r.directory, AppPaths::dataDir());
    EXPECT_TRUE(r.confirmOverwrite);

    // The file holds the dialog's values, and only them: a replaced file
    // keeps nothing of what it held.
    const IniFile saved(set);
    EXPECT_EQ(saved.readInteger(S("General"), S("Bitrate"), 0), 192);
    EXPECT_EQ(saved.readString(S("General"), S("Description"), {}), S("High"));
    // The set also carries the global LastOpenDir under System.
    EXPECT_EQ(saved.readString(S("System"), S("LastOpenDir"), {}), S("/srv/in"));
    EXPECT_FALSE(saved.sectionExists(S("Junk")));
    // Only one file in the folder: the save leaves no second copy beside the set.
    EXPECT_EQ(QDir(QFileInfo(set).absolutePath()).entryList(QDir::Files | QDir::Hidden).size(), 1);

    // Saving puts the dialog's values into the file only, not into MP3Settings, and Cancel
    // afterwards changes nothing either.
    EXPECT_EQ(MP3Settings, before);
    d.reject();
    EXPECT_EQ(MP3Settings, before);
    EXPECT_TRUE(questions.messageBoxes.isEmpty());
}

TEST_F(LameOptionsDialog, SavingIntoAMissingFolderReportsAndChangesNothing)
{
    const TMP3Settings before = MP3Settings;
    TFormLameOptions d(nullptr);
    open(d);
    d.TrackBarBitrate->setValue(3);
    // Answers: a path in a folder that does not exist, then OK for the error box.
    questions.answerFiles({dir.file(S("missing/set.kxo"))}).answerMessageBox(IDOK);
    d.ButtonSaveOptions->click();
    ASSERT_EQ(questions.messageBoxes.size(), 1);
    EXPECT_TRUE(questions.messageBoxes[0].text.contains(S("missing/set.kxo")));
    EXPECT_EQ(questions.messageBoxes[0].flags, mb::OK | mb::ICONERROR);
    // The failed save leaves the settings as they were.
    EXPECT_EQ(MP3Settings, before);
}

TEST_F(LameOptionsDialog, SavingOntoAFullDiskKeepsTheSetThatWasThere)
{
    // A small file system mounted for the test; the test is skipped where it cannot be mounted.
    SmallFileSystem fs;
    SKIP_UNLESS_MOUNTED(fs);
    const QString set = fs.file(S("high.kxo"));
    {
        QFile f(set);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[General]\r\nBitrate=320\r\n");
    }
    // Filled up, so that the next write runs out of space.
    fs.fill();
    // A snapshot of the whole folder, so the check also catches a shortened set or any file left
    // behind.
    const std::string before = FolderSnapshot(fs.path());
    const TMP3Settings settings = MP3Settings;
    TFormLameOptions d(nullptr);
    open(d);
    d.TrackBarBitrate->setValue(3);
    questions.answerFiles({set}).answerMessageBox(IDOK);
    d.ButtonSaveOptions->click();
    ASSERT_EQ(questions.messageBoxes.size(), 1);
    // The same message IniFile gives for a file it cannot write.
    EXPECT_EQ(questions.messageBoxes[0].text, S("Unable to write to ") + set);
    EXPECT_EQ(FolderSnapshot(fs.path()), before);
    EXPECT_EQ(MP3Settings, settings);
}

TEST_F(LameOptionsDialog, LoadingAnOptionSetTakesEffectAtOnce)
{
    // Holds only some keys; Flags and LastOpenDir are not among them.
    const QString set = dir.write(S("low.kxo"), "[General]\r\nDescription=Low\r\nBitrate=32\r\n"
                                                "[VBR]\r\nEnabled=1\r\nMaxBitrate=96\r\n"
                                                "[Expert]\r\nOnlyCustomOptions=0\r\n"
                                                "[Audio]\r\nLowpassEnabled=1\r\nLowpassFreq=11.5\r\n");
    // German, so the loaded 11.5 has to appear with a comma.
    LocaleGuard locale(QLocale::German);
    GlobalVars.LastOpenDir = S("/srv/in");
    // Copy is on now but absent from the set; after loading Flags is 0, so keys the set lacks do
    // not keep the values they had.
    MP3Settings.Flags = Copy;
    TFormLameOptions d(nullptr);
    open(d);
    questions.answerFiles({set});
    d.ButtonLoadOptions->click();

    ASSERT_EQ(questions.fileDialogs.size(), 1);
    EXPECT_EQ(questions.fileDialogs[0].kind, FileDialogRequest::OpenFile);
    EXPECT_EQ(questions.fileDialogs[0].filter, S("Kestrix Lame Options|*.kxo|All files|*.*"));
    EXPECT_EQ(questions.fileDialogs[0].directory, AppPaths::dataDir());

    EXPECT_EQ(d.EditDescription->text(), S("Low"));
    EXPECT_EQ(d.LabelBitrate->text(), S("Current bitrate: 32 kbit"));
    EXPECT_TRUE(d.CheckBoxVBR->isChecked());
    EXPECT_TRUE(d.GroupBoxVBRMaxBitrate->isEnabled());
    EXPECT_EQ(d.LabelVbrMaxBitrate->text(), S("Current bitrate: 96 kbit"));
    // The loaded 11.5 in its German form.
    EXPECT_EQ(d.EditLowpassFreq->text(), S("11,5"));
    EXPECT_TRUE(d.EditLowpassFreq->isEnabled());
    EXPECT_FALSE(d.CheckBoxCopy->isChecked());

    // Cancelling keeps what was loaded.
    d.reject();
    EXPECT_EQ(MP3Settings.Bitrate, 32);
    EXPECT_TRUE(MP3Settings.VbrEnabled);
    EXPECT_DOUBLE_EQ(MP3Settings.LowpassFreq, 11.5);
    EXPECT_EQ(MP3Settings.Flags, 0);
    // LastOpenDir is replaced too, and the set has none.
    EXPECT_TRUE(GlobalVars.LastOpenDir.isEmpty());
    EXPECT_TRUE(questions.messageBoxes.isEmpty());
}

TEST_F(LameOptionsDialog, AnOptionSetThatFailsToLoadChangesNothing)
{
    // The bitrate comes before the bad number and would be half applied.
    const QString set = dir.write(S("bad.kxo"), "[General]\r\nBitrate=32\r\n[Audio]\r\nHighpassFreq=abc\r\n");
    GlobalVars.LastOpenDir = S("/srv/in");
    const TMP3Settings before = MP3Settings;
    TFormLameOptions d(nullptr);
    open(d);
    // All four answers are queued at once: a file and OK for the first click, a missing name and
    // OK for the second.
    questions.answerFiles({set}).answerMessageBox(IDOK).answerFiles({dir.file(S("gone.kxo"))}).answerMessageBox(IDOK);
    d.ButtonLoadOptions->click();
    ASSERT_EQ(questions.messageBoxes.size(), 1);
    EXPECT_EQ(questions.messageBoxes[0].text, S("'abc' is not a valid floating point value"));
    // The bitrate read before the bad float did not stick: a load applies all of the set or
    // nothing.
    EXPECT_EQ(MP3Settings, before);
    EXPECT_EQ(GlobalVars.LastOpenDir, S("/srv/in"));
    // Nor was the dialog refilled.
    EXPECT_EQ(d.LabelBitrate->text(), S("Current bitrate: 128 kbit"));

    // A name that is not there (typed into the chooser) loads nothing either.
    d.ButtonLoadOptions->click();
    ASSERT_EQ(questions.messageBoxes.size(), 2);
    // The error names the missing file.
    EXPECT_TRUE(questions.messageBoxes[1].text.contains(S("gone.kxo")));
    EXPECT_EQ(MP3Settings, before);
    EXPECT_EQ(GlobalVars.LastOpenDir, S("/srv/in"));
}

// ---- The "Others" page and the side bar ----

class LameOptionsSideBar : public LameOptionsDialog {
protected:
    // Writes an 8 by 8 one-colour image into dir, in the format its suffix names, and returns its
    // path.
    QString picture(const char *name, const QColor &color)
    {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(color);
        const QString path = dir.file(S(name));
        EXPECT_TRUE(image.save(path));
        return path;
    }
    // Built before each test's dialog, which takes it as parent, so the test can read what the
    // dialog did to it.
    TSideBar sideBar;
};

TEST_F(LameOptionsSideBar, OpeningLeavesTheSideBarAsItWas)
{
    const QString pic = picture("bar.bmp", Qt::red);
    struct Case {
        const char *ini;
        bool image;
    };
    // Picture mode uses Use Background Color=0 with an image and both colours; the colour-mode
    // file holds only a begin colour.
    const QByteArray withPicture = "[Others]\r\nUse Background Color=0\r\nBegin Color=255\r\nEnd Color=65280\r\n"
                                   "Background Image=" + pic.toUtf8() + "\r\n";
    for (bool pictureMode : {false, true}) {
        SCOPED_TRACE(pictureMode);
        // The file is rewritten each round, and the side bar is set to other colours, to show that
        // opening the dialog does not apply the file to it.
        dir.write(S("sondrik.ini"), pictureMode ? withPicture : QByteArray("[Others]\r\nBegin Color=255\r\n"));
        sideBar.clearBackgroundImage();
        sideBar.setGradient(QColor(1, 2, 3), QColor(4, 5, 6));
        if (pictureMode)
            sideBar.setBackgroundImage(pic);

        TFormLameOptions d(&sideBar);
        open(d);
        EXPECT_EQ(sideBar.gradientBegin(), QColor(1, 2, 3));
        EXPECT_EQ(sideBar.gradientEnd(), QColor(4, 5, 6));
        EXPECT_EQ(sideBar.hasBackgroundImage(), pictureMode);

        EXPECT_EQ(d.RadioButtonColor->isChecked(), !pictureMode);
        EXPECT_EQ(d.RadioButtonImage->isChecked(), pictureMode);
        EXPECT_EQ(d.SpeedButtonBC->isEnabled(), !pictureMode);
        EXPECT_EQ(d.SpeedButtonEC->isEnabled(), !pictureMode);
        EXPECT_EQ(d.EditImage->isEnabled(), pictureMode);
        EXPECT_EQ(d.SpeedButtonImage->isEnabled(), pictureMode);
        // Begin Color 255 shows in both rounds; in colour mode End Color is absent and shows as 0.
        EXPECT_EQ(d.startColorRef(), 255);
        EXPECT_EQ(d.endColorRef(), pictureMode ? 65280 : 0);
        EXPECT_EQ(d.EditImage->text(), pictureMode ? pic : QString());
        // Even the custom options leave the page alone.
        d.CheckBoxOnlyCustomOptions->click();
        EXPECT_TRUE(d.GroupBoxSideBar->isEnabled());
        EXPECT_EQ(d.SpeedButtonBC->isEnabled(), !pictureMode);
    }
}

TEST_F(LameOptionsSideBar, ChoicesShowAtOnceAndOkWritesThem)
{
    const QString pic = picture("bar.png", Qt::blue);
    TFormLameOptions d(&sideBar);
    open(d);
    ASSERT_TRUE(d.RadioButtonColor->isChecked());

    // Colours: the swatch and the side bar's gradient.
    questions.answerColor(0x0000FF).answerColor(-1).answerColor(0x0000FF);
    d.SpeedButtonBC->click();
    EXPECT_EQ(d.startColorRef(), 0x0000FF);
    // 0x0000FF shows as QColor(255, 0, 0): the low byte of the stored value is the red part.
    EXPECT_EQ(sideBar.gradientBegin(), QColor(255, 0, 0));
    d.SpeedButtonEC->click(); // cancelled
    // The cancelled picker leaves the end colour at 0.
    EXPECT_EQ(d.endColorRef(), 0);
    d.SpeedButtonEC->click();
    EXPECT_EQ(sideBar.gradientEnd(), QColor(255, 0, 0));
    EXPECT_EQ(sideBar.color(), QColor(255, 0, 0)); // equal ends show as the plain colour
    EXPECT_EQ(d.startcolor->palette().color(QPalette::Window), QColor(255, 0, 0));

    // A picture: chosen, loaded, named in the box.
    d.RadioButtonImage->click();
    EXPECT_TRUE(d.SpeedButtonImage->isEnabled());
    EXPECT_FALSE(d.SpeedButtonBC->isEnabled());
    EXPECT_FALSE(sideBar.hasBackgroundImage()); // the box is empty
    questions.answerFiles({pic});
    d.SpeedButtonImage->click();
    ASSERT_FALSE(questions.fileDialogs.isEmpty());
    // The picture filter starts with a combined entry for all supported formats.
    EXPECT_TRUE(questions.fileDialogs.back().filter.startsWith(S("All Support Graphics|*.bmp;*.jpg;*.jpeg;*.ico")));
    EXPECT_TRUE(sideBar.hasBackgroundImage());
    EXPECT_EQ(d.EditImage->text(), pic);

    // Back to colours: the picture goes; equal ends also set the plain colour.
    d.RadioButtonColor->click();
    EXPECT_FALSE(sideBar.hasBackgroundImage());
    EXPECT_EQ(sideBar.color(), QColor(255, 0, 0));
    // The picture comes back from the name in the box.
    d.RadioButtonImage->click();
    EXPECT_TRUE(sideBar.hasBackgroundImage());

    // Nothing is written before OK.
    EXPECT_FALSE(QFileInfo::exists(AppPaths::sondrikIniFile()));
    d.ButtonOK->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    const SideBarBackground stored = ReadSideBarBackground();
    EXPECT_FALSE(stored.useColor);
    // Both ends hold the chosen colour, and picture mode is stored as useColor false.
    EXPECT_EQ(stored.beginColor, 0x0000FF);
    EXPECT_EQ(stored.endColor, 0x0000FF);
    EXPECT_EQ(stored.image, pic);
}

TEST_F(LameOptionsSideBar, CancelWritesNothingAndABadPictureIsReported)
{
    const QString bad = dir.write(S("broken.jpg"), "not a picture");
    TFormLameOptions d(&sideBar);
    open(d);
    d.RadioButtonImage->click();
    // Answers: the broken file, OK for the error, then green for the colour button.
    questions.answerFiles({bad}).answerMessageBox(IDOK).answerColor(0x00FF00);
    d.SpeedButtonImage->click();
    ASSERT_EQ(questions.messageBoxes.size(), 1);
    EXPECT_TRUE(questions.messageBoxes[0].text.contains(S("broken.jpg")));
    EXPECT_FALSE(sideBar.hasBackgroundImage());
    // A picture that fails to load is not put into the box.
    EXPECT_TRUE(d.EditImage->text().isEmpty());
    d.RadioButtonColor->click();
    d.SpeedButtonBC->click();
    EXPECT_EQ(sideBar.gradientBegin(), QColor(0, 255, 0)); // shown at once
    d.ButtonCancel->click();
    EXPECT_EQ(d.result(), QDialog::Rejected);
    // Cancel writes nothing, although the side bar already showed the new colour.
    EXPECT_FALSE(QFileInfo::exists(AppPaths::sondrikIniFile()));
}

// Without colours of the user's own, the page shows the skin's side bar and
// OK keeps it that way: confirming the dialog for any other reason must not
// write the swatches' colours, which would pin every skin's side bar to them.
TEST_F(LameOptionsSideBar, OkKeepsTheSkinsColoursUntilTheUserChoosesOwnOnes)
{
    // Applies a skin from the source tree, which brings side-bar colours of its own.
    ASSERT_EQ(SkinEngine().setSkinFile(SourceDir() + S("/data/Skins/Graphite.mskn")), TSkinEngine::Applied);
    const SkinSideBarColors skin = SkinSideBarGradient();
    ASSERT_NE(skin.begin, QColor(0, 0, 128));
    // True if either colour key is in the side-bar file; neither may be there while the skin's
    // colours are in use.
    auto stored = [] {
        const IniFile ini(AppPaths::sondrikIniFile());
        return ini.valueExists(S("Others"), S("Begin Color")) || ini.valueExists(S("Others"), S("End Color"));
    };
    {
        TFormLameOptions d(&sideBar);
        open(d);
        EXPECT_FALSE(d.ownColors());
        // The swatches show the skin's gradient, converted with ColorToRef.
        EXPECT_EQ(d.startColorRef(), ColorToRef(skin.begin));
        EXPECT_EQ(d.endColorRef(), ColorToRef(skin.end));
        EXPECT_FALSE(d.ButtonSkinColors->isEnabled()); // already the skin's
        d.ButtonOK->click();
    }
    EXPECT_FALSE(stored());
    EXPECT_FALSE(ReadSideBarBackground().ownColors);

    // A colour of the user's own is written, with the other end as shown.
    {
        TFormLameOptions d(&sideBar);
        open(d);
        questions.answerColor(0x0000FF);
        d.SpeedButtonBC->click();
        EXPECT_TRUE(d.ownColors());
        EXPECT_TRUE(d.ButtonSkinColors->isEnabled());
        d.ButtonOK->click();
    }
    SideBarBackground own = ReadSideBarBackground();
    EXPECT_TRUE(own.ownColors);
    EXPECT_EQ(own.beginColor, 0x0000FF);
    // The end that was not touched is written as shown, which is the skin's end.
    EXPECT_EQ(own.endColor, ColorToRef(skin.end));

    // "Skin Colors" goes back: the side bar shows the skin's colours at once
    // and OK takes the user's own out of the file.
    {
        TFormLameOptions d(&sideBar);
        open(d);
        EXPECT_TRUE(d.ownColors());
        EXPECT_EQ(d.startColorRef(), 0x0000FF);
        d.ButtonSkinColors->click();
        EXPECT_EQ(sideBar.gradientBegin(), skin.begin);
        EXPECT_EQ(sideBar.gradientEnd(), skin.end);
        EXPECT_EQ(d.startColorRef(), ColorToRef(skin.begin));
        EXPECT_FALSE(d.ButtonSkinColors->isEnabled());
        d.ButtonOK->click();
    }
    EXPECT_FALSE(stored());
    EXPECT_TRUE(ReadSideBarBackground().useColor);
    // Drops the skin, so later tests do not start with it.
    SkinEngine().setSkinFile(QString());
}

// ---- Round trip: OK, kestrix.ini, the next run's option string, real lame ----

// Runs ExecuteLameOptions, setting the dialog's controls while it is shown
// modally, then presses OK.
bool executeWith(QWidget &owner, TSideBar &sideBar, const std::function<void(TFormLameOptions &)> &edit)
{
    // Set by the timer callback; false means the dialog was never found running modally.
    bool seen = false;
    // A zero timer fires once ExecuteLameOptions enters the dialog's modal loop; the dialog is a
    // child of owner, so findChild reaches it.
    QTimer::singleShot(0, &owner, [&] {
        auto *d = owner.findChild<TFormLameOptions *>();
        // Does nothing if it fires before the dialog runs modally.
        if (!d || !d->isModal())
            return;
        seen = true;
        edit(*d);
        d->ButtonOK->click();
    });
    const bool accepted = ExecuteLameOptions(&owner, &sideBar);
    EXPECT_TRUE(seen);
    return accepted;
}

struct LameRun {
    int exitCode = -1;
    // Encoder output lines that come before the header of its frame table.
    QStringList linesBeforeTable;
};

LameRun runLame(const QString &options, const QString &wav, const QString &mp3)
{
    // The option string is split on blanks into arguments; the file names are added as whole
    // arguments, so the blank in the input name needs no quoting.
    QStringList args = options.split(u' ', Qt::SkipEmptyParts);
    args << wav << mp3;
    QProcess lame;
    // Merged, so the encoder's messages on stderr are read too.
    lame.setProcessChannelMode(QProcess::MergedChannels);
    lame.start(QStandardPaths::findExecutable(S("lame")), args);
    EXPECT_TRUE(lame.waitForFinished(60000));
    LameRun run;
    // -1 if the encoder crashed rather than exited.
    run.exitCode = lame.exitStatus() == QProcess::NormalExit ? lame.exitCode() : -1;
    const QString out = QString::fromLocal8Bit(lame.readAll());
    // Split on CR as well as LF, since progress lines are ended by a bare CR.
    for (const QString &line : out.split(QRegularExpression(S("[\r\n]")), Qt::SkipEmptyParts)) {
        if (line.startsWith(S("    Frame          ")))
            break;
        if (!line.trimmed().isEmpty())
            run.linesBeforeTable << line;
    }
    return run;
}

TEST(LameOptionsRoundTrip, ConfirmedSettingsReachTheEncoder)
{
    if (QStandardPaths::findExecutable(S("lame")).isEmpty() || QStandardPaths::findExecutable(S("sox")).isEmpty())
        GTEST_SKIP() << "lame and sox are needed";
    ProgramDir dir;
    ScriptedQuestions questions;
    const QString wav = dir.file(S("in put.wav"));
    // sox writes a 1.5-second, 44.1 kHz, 16-bit stereo tone made of two sines.
    ASSERT_EQ(QProcess::execute(S("sox"), {S("-n"), S("-r"), S("44100"), S("-c"), S("2"), S("-b"), S("16"), wav,
                                           S("synth"), S("1.5"), S("sine"), S("440"), S("sine"), S("660")}),
              0);
    // The encoder messages the program expects, read from the data file next to the built program.
    const InfoMessages info = ReadInfoFile(JoinPath(BuiltProgramDir(), S("kestrix.dat")));

    QWidget owner;
    owner.resize(800, 600);
    TSideBar sideBar(&owner);

    struct Case {
        const char *name;
        QLocale::Language locale;
        std::function<void(TFormLameOptions &)> edit;
        const char *options;
    };
    // Traced options: slider position 4 gives -b 32. Mode index 0 gives -m s and index 3 -m m,
    // while index 4 adds no -m. Optimization index 1 gives -f and index 2 -h. VBR max positions 15
    // and 17 give -B 192 and -B 256, qLevel index 3 gives -q 2 and ATH index 1 gives --athonly.
    // With ABR on, --abr appears in place of -V.
    const Case cases[] = {
        {"defaults", QLocale::C, [](TFormLameOptions &) {}, " -b 128 -m j"},
        {"vbr", QLocale::C,
         [](TFormLameOptions &d) {
             d.TrackBarBitrate->setValue(4);
             d.ComboBoxMode->setCurrentIndex(0);
             d.CheckBoxVBR->click();
             d.SpinEditVBRQuality->setValue(2);
             d.TrackBarVbrMaxBitrate->setValue(15);
             d.CheckBoxVBRStrictMin->click();
             d.CheckBoxVBRDisableTag->click();
         },
         " -b 32 -m s -V 2 -B 192 -F -t"},
        {"abr", QLocale::C,
         [](TFormLameOptions &d) {
             d.CheckBoxVBR->click();
             d.CheckBoxVBRUseABR->click();
             d.SpinEditVBRABRTargetBitrate->setValue(160);
             d.TrackBarVbrMaxBitrate->setValue(17);
             d.ComboBoxOptimization->setCurrentIndex(2);
             d.CheckBoxCRC->click();
             d.CheckBoxCopy->click();
             d.CheckBoxCopyright->click();
         },
         " -b 128 -m j -h -p -o -c --abr 160 -B 256"},
        {"audio", QLocale::German,
         [](TFormLameOptions &d) {
             d.ComboBoxMode->setCurrentIndex(3);
             d.ComboBoxOptimization->setCurrentIndex(1);
             d.ComboBoxResample->setCurrentIndex(d.ComboBoxResample->findText(S("22.05 kHz")));
             d.CheckBoxHighpassFreq->click();
             // German input, with a comma or with a point, comes out with a point in the option
             // string.
             d.EditHighpassFreq->setText(S("0,1"));
             d.CheckBoxHighpassWidth->click();
             d.EditHighpassWidth->setText(S("0.05"));
             d.CheckBoxLowpassFreq->click();
             d.EditLowpassFreq->setText(S("8"));
             d.CheckBoxLowpassWidth->click();
             d.EditLowpassWidth->setText(S("1,5"));
             d.ComboBoxqLevel->setCurrentIndex(3);
         },
         " -b 128 -m m -f --resample 22.05 --highpass 0.1 --highpass-width 0.05 --lowpass 8 --lowpass-width 1.5"
         " -q 2"},
        {"expert", QLocale::C,
         [](TFormLameOptions &d) {
             d.ComboBoxATH->setCurrentIndex(1);
             d.CheckBoxDifferentBlockTypes->click();
             d.CheckBoxDisableFiltering->click();
             d.CheckBoxNoRes->click();
             d.CheckBoxNoShort->click();
             d.CheckBoxISO->click();
             d.EditCustomOptions->setText(S("  --noreplaygain  "));
             d.ComboBoxMode->setCurrentIndex(4);
         },
         // The ini file drops the blanks around a stored value.
         " -b 128 --athonly -d -k --nores --noshort --strictly-enforce-ISO --noreplaygain"},
        {"custom only", QLocale::C,
         [](TFormLameOptions &d) {
             d.CheckBoxVBR->click();
             d.EditCustomOptions->setText(S(" -b 96 -m m "));
             // VBR, ticked above, adds nothing here: only the trimmed custom string follows the
             // leading blank.
             d.CheckBoxOnlyCustomOptions->click();
         },
         " -b 96 -m m"},
    };

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LocaleGuard locale(c.locale);
        // Defaults for each case and no ini file, so nothing carries over from the case before.
        SetDefaultSettings(AppPaths::appDir());
        QFile::remove(AppPaths::programIniFile());
        ASSERT_TRUE(executeWith(owner, sideBar, c.edit));

        // What the next run starts from: the defaults, then kestrix.ini.
        SetDefaultSettings(AppPaths::appDir());
        // The values come back only through the file, which proves that OK saved them.
        ASSERT_TRUE(LoadSystemSettings());
        const QString options = BuildLameCommandLine();
        EXPECT_EQ(options.toStdString(), std::string(c.options));

        const QString mp3 = dir.file(S("out %1.mp3").arg(S(c.name)));
        const LameRun run = runLame(options, wav, mp3);
        EXPECT_EQ(run.exitCode, 0);
        // More than 1000 bytes: frames were actually written.
        EXPECT_GT(QFileInfo(mp3).size(), 1000);
        for (const QString &line : run.linesBeforeTable) {
            // The encoder's own announcement of the file is read by the parser itself.
            if (line.startsWith(S("Encoding ")))
                continue;
            // Every other line must match one of the messages read from the data file.
            EXPECT_TRUE(IsExpectedMessage(line, info.encodeMsgs, info.encodeLengths))
                << "unexpected encoder line: " << line.toStdString();
        }
    }
    EXPECT_TRUE(questions.messageBoxes.isEmpty());
}

TEST(LameOptionsRoundTrip, CancelLeavesSettingsAndFileAlone)
{
    ProgramDir dir;
    ScriptedQuestions questions;
    QWidget owner;
    TSideBar sideBar(&owner);
    const TMP3Settings before = MP3Settings;
    // Moves the bitrate slider, then presses Cancel.
    QTimer::singleShot(0, &owner, [&] {
        auto *d = owner.findChild<TFormLameOptions *>();
        ASSERT_NE(d, nullptr);
        d->TrackBarBitrate->setValue(1);
        d->ButtonCancel->click();
    });
    // Cancel returns false, with MP3Settings unchanged and no ini file written.
    EXPECT_FALSE(ExecuteLameOptions(&owner, &sideBar));
    EXPECT_EQ(MP3Settings, before);
    EXPECT_FALSE(QFileInfo::exists(AppPaths::programIniFile()));
    EXPECT_EQ(owner.findChild<TFormLameOptions *>(), nullptr); // destroyed
}

} // namespace

namespace {

// Not a check: with KESTRIX_SCREENSHOT_DIR set (under Xvfb, optionally with
// QT_SCALE_FACTOR), saves every page to PNG files for a person to look at.
TEST(LameOptionsScreenshots, EveryPage)
{
    const QString out = qEnvironmentVariable("KESTRIX_SCREENSHOT_DIR");
    if (out.isEmpty())
        GTEST_SKIP() << "set KESTRIX_SCREENSHOT_DIR to save screenshots";
    ProgramDir dir;
    ScriptedQuestions questions;
    QDir().mkpath(out);
    // The scale factor goes into the file names, so runs at different scales do not overwrite each
    // other.
    const QString suffix = qEnvironmentVariableIsSet("QT_SCALE_FACTOR")
                               ? S("-x") + qEnvironmentVariable("QT_SCALE_FACTOR")
                               : S("-x1");
    // A second round with custom-only on shows the greyed pages.
    for (bool custom : {false, true}) {
        MP3Settings.VbrEnabled = !custom;
        MP3Settings.OnlyCustomOptions = custom;
        MP3Settings.CustomOptions = custom ? S("-V 2 --vbr-new") : QString();
        MP3Settings.HighpassEnabled = true;
        TSideBar sideBar;
        TFormLameOptions d(&sideBar);
        open(d);
        for (int i = 0; i < d.PageControl->count(); ++i) {
            d.PageControl->setCurrentIndex(i);
            processEvents();
            // Named by index and tab text, with blanks turned into underscores.
            const QString name = S("%1/%2-%3%4.png")
                                     .arg(out)
                                     .arg(i)
                                     .arg(d.PageControl->tabText(i).replace(u' ', u'_') + (custom ? S("-custom") : S("")))
                                     .arg(suffix);
            EXPECT_TRUE(d.grab().save(name)) << name.toStdString();
        }
    }
}

} // namespace

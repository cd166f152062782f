/*
 * Builds the Audio Processing tab: a resampling drop-down and two filter groups (highpass and
 * lowpass), each with a frequency and a width check box plus edit. Both filter groups are made by
 * one loop over a table that binds each group's captions and object names to the dialog's member
 * pointers. fillAudioPage and readAudioPage copy between TMP3Settings and the widgets, turning
 * numbers into locale-formatted text and back. enableAudioPage derives the edits' enabled state
 * from the check boxes. eventFilter and CheckFilterEdit check a filter edit when focus leaves it,
 * with m_checkingFilter guarding against checks set off by the message box itself.
 */
#include "settings/ui/lameoptionsdialog.h"

#include "settings/mp3settings.h"
#include "settings/ui/lameoptionsparts.h"
#include "settings/questions.h"
#include "settings/utilfuncs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>

using namespace LameOptionsParts;

// The "Audio Processing" page: resampling and the two filters.

QWidget *TFormLameOptions::createAudioPage()
{
    auto *page = new QWidget;
    page->setObjectName(S("TabSheetAudio"));
    auto *layout = new QVBoxLayout(page);

    GroupBoxResample = new QGroupBox(S("Output sampling &frequency"), page);
    GroupBoxResample->setObjectName(S("GroupBoxResample"));
    ComboBoxResample = new QComboBox(GroupBoxResample);
    ComboBoxResample->setObjectName(S("ComboBoxResample"));
    ComboBoxResample->setMaxVisibleItems(10);
    // The hint text goes through Hint, not S like the captions, before it becomes the tooltip.
    ComboBoxResample->setToolTip(Hint("Resample the input to the specified frequency. \r\nIf not specified, LAME "
                                      "will automatically resample the input \r\nwhen using high compression "
                                      "ratios."));
    auto *resampleLayout = new QHBoxLayout(GroupBoxResample);
    resampleLayout->addWidget(ComboBoxResample);
    resampleLayout->addStretch(1);
    layout->addWidget(GroupBoxResample);

    // The members are references to the dialog's pointer members, so assigning f.group and the
    // others in the loop below fills the real members. That works even through a const Filter,
    // because const does not reach through a reference.
    struct Filter {
        QGroupBox *&group;
        QCheckBox *&freqCheck;
        QLineEdit *&freqEdit;
        QCheckBox *&widthCheck;
        QLineEdit *&widthEdit;
        // Object names in a fixed order: group, frequency check box, frequency edit, width check
        // box, width edit. The loop reads them by these indices.
        const char *names[5];
        const char *groupCaption;
        const char *freqCaption;
        const char *widthCaption;
        const char *freqHint;
        const char *widthHint;
    };
    const Filter filters[] = {
        {GroupBoxHighpass, CheckBoxHighpassFreq, EditHighpassFreq, CheckBoxHighpassWidth, EditHighpassWidth,
         {"GroupBoxHighpass", "CheckBoxHighpassFreq", "EditHighpassFreq", "CheckBoxHighpassWidth",
          "EditHighpassWidth"},
         "&Highpass filter", "Highpass filtering frequency (in kHz):", "Width of Highpass filter (in kHz):",
         "Frequencies below the specified one will be cutoff", "The default value is 15% of highpass frequency."},
        {GroupBoxLowpass, CheckBoxLowpassFreq, EditLowpassFreq, CheckBoxLowpassWidth, EditLowpassWidth,
         {"GroupBoxLowpass", "CheckBoxLowpassFreq", "EditLowpassFreq", "CheckBoxLowpassWidth", "EditLowpassWidth"},
         "&Lowpass filter", "Lowpass filtering frequency (in kHz):", "Width of Lowpass filter (in kHz):",
         "Frequencies above the specified one will be cutoff", "The default value is 15% of lowpass frequency."},
    };
    for (const Filter &f : filters) {
        f.group = new QGroupBox(S(f.groupCaption), page);
        f.group->setObjectName(S(f.names[0]));
        f.freqCheck = checkBox(f.group, f.names[1], f.freqCaption, f.freqHint);
        // The frequency edit shares the frequency check box's hint; the width edit is created
        // without one.
        f.freqEdit = filterEdit(f.group, f.names[2], f.freqHint);
        f.widthCheck = checkBox(f.group, f.names[3], f.widthCaption, f.widthHint);
        f.widthEdit = filterEdit(f.group, f.names[4]);
        auto *grid = new QGridLayout(f.group);
        grid->addWidget(f.freqCheck, 0, 0);
        grid->addWidget(f.freqEdit, 0, 1);
        grid->addWidget(f.widthCheck, 1, 0);
        grid->addWidget(f.widthEdit, 1, 1);
        // Column 2 is empty and takes the spare width, so the check boxes and edits keep their
        // natural sizes at the left.
        grid->setColumnStretch(2, 1);
        layout->addWidget(f.group);
    }
    // The edit boxes of both groups in one column.
    int checkWidth = 0;
    // The widest of the four check boxes' size hints wins: hints of 210 and 190 pixels give 210.
    // That width becomes the minimum of column 0 in both grids, so the edits start at the same x.
    for (QCheckBox *c : {CheckBoxHighpassFreq, CheckBoxHighpassWidth, CheckBoxLowpassFreq, CheckBoxLowpassWidth})
        checkWidth = std::max(checkWidth, c->sizeHint().width());
    for (QGroupBox *g : {GroupBoxHighpass, GroupBoxLowpass})
        static_cast<QGridLayout *>(g->layout())->setColumnMinimumWidth(0, checkWidth);
    layout->addStretch(1);
    return page;
}

void TFormLameOptions::fillAudioPage(const TMP3Settings &m)
{
    // findData returns -1 when no entry carries this value, and index -1 leaves nothing selected.
    // readAudioPage then keeps the stored Resampling instead of overwriting it.
    ComboBoxResample->setCurrentIndex(ComboBoxResample->findData(int(m.Resampling)));
    CheckBoxHighpassFreq->setChecked(m.HighpassEnabled);
    CheckBoxHighpassWidth->setChecked(m.HighWidthEnabled);
    CheckBoxLowpassFreq->setChecked(m.LowpassEnabled);
    CheckBoxLowpassWidth->setChecked(m.LowWidthEnabled);
    EditHighpassFreq->setText(FormatFloatLocale(m.HighpassFreq));
    EditHighpassWidth->setText(FormatFloatLocale(m.HighpassWidth));
    EditLowpassFreq->setText(FormatFloatLocale(m.LowpassFreq));
    EditLowpassWidth->setText(FormatFloatLocale(m.LowpassWidth));
}

void TFormLameOptions::readAudioPage(TMP3Settings &m) const
{
    // currentIndex is -1 only when nothing is selected, and then Resampling is left as it was.
    if (ComboBoxResample->currentIndex() >= 0)
        m.Resampling = quint8(ComboBoxResample->currentData().toInt());
    m.HighpassEnabled = CheckBoxHighpassFreq->isChecked();
    m.HighWidthEnabled = CheckBoxHighpassWidth->isChecked();
    m.LowpassEnabled = CheckBoxLowpassFreq->isChecked();
    m.LowWidthEnabled = CheckBoxLowpassWidth->isChecked();
    // A value that is no number is stored as 0.
    m.HighpassFreq = ParseFloatDef(EditHighpassFreq->text(), 0);
    m.HighpassWidth = ParseFloatDef(EditHighpassWidth->text(), 0);
    m.LowpassFreq = ParseFloatDef(EditLowpassFreq->text(), 0);
    m.LowpassWidth = ParseFloatDef(EditLowpassWidth->text(), 0);
}

void TFormLameOptions::enableAudioPage(bool normal)
{
    // Disabling a group also greys its children, whatever enabled state the lines below give them.
    GroupBoxResample->setEnabled(normal);
    GroupBoxHighpass->setEnabled(normal);
    GroupBoxLowpass->setEnabled(normal);
    // A width edit is usable only when both its own check box and the frequency box above it are
    // checked. The width check box itself follows the frequency box. These states are computed
    // only here, so the method must be called again after any of these check boxes change.
    EditHighpassFreq->setEnabled(CheckBoxHighpassFreq->isChecked());
    CheckBoxHighpassWidth->setEnabled(CheckBoxHighpassFreq->isChecked());
    EditHighpassWidth->setEnabled(CheckBoxHighpassFreq->isChecked() && CheckBoxHighpassWidth->isChecked());
    EditLowpassFreq->setEnabled(CheckBoxLowpassFreq->isChecked());
    CheckBoxLowpassWidth->setEnabled(CheckBoxLowpassFreq->isChecked());
    EditLowpassWidth->setEnabled(CheckBoxLowpassFreq->isChecked() && CheckBoxLowpassWidth->isChecked());
}

bool TFormLameOptions::CheckFilterEdit(QLineEdit *edit)
{
    // A text passes when it parses to zero or more. Unparsable text gets the default -1 and fails,
    // as does a negative number: "abc" and "-3" are rejected, "0" is accepted.
    if (ParseFloatDef(edit->text(), -1) >= 0)
        return true;
    // While the message box is up the edit loses focus again, and eventFilter skips its check
    // while this flag is set, so the same value is not reported twice.
    m_checkingFilter = true;
    ShowMessageBox(S("Sorry, but \"%1\" is not a valid value!\r\n\r\nTry something like \"%2\" instead!")
                       .arg(edit->text(), FormatFloatLocale(22.05)),
                   S("Invalid value"), mb::OK | mb::ICONINFORMATION);
    m_checkingFilter = false;
    // Once more after the events in the queue: when the message box closes,
    // the dialog is activated again and gives the focus to the control the
    // user was moving to.
    edit->setFocus(Qt::OtherFocusReason);
    QMetaObject::invokeMethod(edit, [edit] { edit->setFocus(Qt::OtherFocusReason); }, Qt::QueuedConnection);
    return false;
}

bool TFormLameOptions::eventFilter(QObject *watched, QEvent *event)
{
    // Focus leaving while the dialog is hidden is not checked.
    if (event->type() == QEvent::FocusOut && !m_checkingFilter && isVisible()) {
        // Leaving the box for another control of this dialog, not the dialog
        // losing its activation (to the message box among others).
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            CheckFilterEdit(static_cast<QLineEdit *>(watched));
    }
    // The event is always passed on, so the focus change itself still takes place.
    return QDialog::eventFilter(watched, event);
}

/*
 * Builds the Expert tab: five on/off switches, drop-downs for ATH control and q level, a custom
 * options edit and a box to use only the custom options. fillExpertPage and readExpertPage copy
 * each widget to or from its TMP3Settings field. The q level is shifted by one on the way in and
 * given an offset of -1 on the way out, so the encoder default can be stored as -1.
 * enableExpertPage greys out everything except the custom options and their box, and marks that
 * box in bold while the rest is greyed. createExpertPage must run before the other three methods,
 * which use its members without checks.
 */
#include "settings/ui/lameoptionsdialog.h"

#include "settings/mp3settings.h"
#include "settings/ui/lameoptionsparts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace LameOptionsParts;

// The "Expert" page: the encoder's finer switches and custom options.

QWidget *TFormLameOptions::createExpertPage()
{
    auto *page = new QWidget;
    page->setObjectName(S("TabSheetExpert"));
    auto *layout = new QVBoxLayout(page);

    CheckBoxDifferentBlockTypes =
        checkBox(page, "CheckBoxDifferentBlockTypes", "allo&w block types to differ between channels");
    CheckBoxDisableFiltering = checkBox(page, "CheckBoxDisableFiltering", "disable all &filtering");
    CheckBoxNoRes = checkBox(page, "CheckBoxNoRes", "disable bit &reservoir");
    CheckBoxNoShort =
        checkBox(page, "CheckBoxNoShort", "disable short &blocks", "Encode all frames using long blocks");
    CheckBoxISO = checkBox(page, "CheckBoxISO", "compl&y as much as possible with the ISO MPEG standard");
    for (QCheckBox *c : {CheckBoxDifferentBlockTypes, CheckBoxDisableFiltering, CheckBoxNoRes, CheckBoxNoShort,
                         CheckBoxISO})
        layout->addWidget(c);
    // A 6 pixel gap separates the check boxes from the grid of labelled fields.
    layout->addSpacing(6);

    auto *grid = new QGridLayout;
    LabelATH = new QLabel(S("AT&H control:"), page);
    LabelATH->setObjectName(S("LabelATH"));
    ComboBoxATH = dropDown(page, "ComboBoxATH", {"default", "only", "disabled", "only for short blocks"});
    LabelATH->setBuddy(ComboBoxATH);
    LabelqLevel = new QLabel(S("&q level:"), page);
    LabelqLevel->setObjectName(S("LabelqLevel"));
    ComboBoxqLevel =
        dropDown(page, "ComboBoxqLevel", {"default", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9"});
    LabelqLevel->setBuddy(ComboBoxqLevel);
    LabelCustomOptions = new QLabel(S("&Custom options:"), page);
    LabelCustomOptions->setObjectName(S("LabelCustomOptions"));
    EditCustomOptions = new QLineEdit(page);
    EditCustomOptions->setObjectName(S("EditCustomOptions"));
    LabelCustomOptions->setBuddy(EditCustomOptions);
    grid->addWidget(LabelATH, 0, 0);
    // AlignLeft keeps the drop-downs at their natural width while column 1 stretches for the
    // custom options edit.
    grid->addWidget(ComboBoxATH, 0, 1, Qt::AlignLeft);
    grid->addWidget(LabelqLevel, 1, 0);
    grid->addWidget(ComboBoxqLevel, 1, 1, Qt::AlignLeft);
    grid->addWidget(LabelCustomOptions, 2, 0);
    grid->addWidget(EditCustomOptions, 2, 1);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);

    CheckBoxOnlyCustomOptions = checkBox(page, "CheckBoxOnlyCustomOptions", "Only &use custom options");
    layout->addWidget(CheckBoxOnlyCustomOptions);
    layout->addStretch(1);
    return page;
}

void TFormLameOptions::fillExpertPage(const TMP3Settings &m)
{
    CheckBoxDifferentBlockTypes->setChecked(m.DifferentBlockTypes);
    CheckBoxDisableFiltering->setChecked(m.DisableFiltering);
    CheckBoxNoRes->setChecked(m.NoRes);
    CheckBoxNoShort->setChecked(m.NoShort);
    CheckBoxISO->setChecked(m.ISO);
    ComboBoxATH->setCurrentIndex(entryOfCode(ComboBoxATH, m.ATHControl));
    // The first entry is the encoder's default, stored as -1.
    ComboBoxqLevel->setCurrentIndex(entryOfCode(ComboBoxqLevel, m.qLevel + 1));
    EditCustomOptions->setText(m.CustomOptions);
    CheckBoxOnlyCustomOptions->setChecked(m.OnlyCustomOptions);
}

void TFormLameOptions::readExpertPage(TMP3Settings &m) const
{
    m.DifferentBlockTypes = CheckBoxDifferentBlockTypes->isChecked();
    m.DisableFiltering = CheckBoxDisableFiltering->isChecked();
    m.NoRes = CheckBoxNoRes->isChecked();
    m.NoShort = CheckBoxNoShort->isChecked();
    m.ISO = CheckBoxISO->isChecked();
    takeChosenCode(ComboBoxATH->currentIndex(), m.ATHControl);
    // The -1 passed here is the counterpart of the +1 in fillExpertPage; change both together or a
    // stored level moves by one entry on each round trip.
    takeChosenCode(ComboBoxqLevel->currentIndex(), m.qLevel, -1);
    m.CustomOptions = EditCustomOptions->text();
    m.OnlyCustomOptions = CheckBoxOnlyCustomOptions->isChecked();
}

void TFormLameOptions::enableExpertPage(bool normal)
{
    // The custom options and their check box stay.
    for (QWidget *w : std::initializer_list<QWidget *>{CheckBoxDifferentBlockTypes, CheckBoxDisableFiltering,
                                                       CheckBoxNoRes, CheckBoxNoShort, CheckBoxISO, LabelATH,
                                                       ComboBoxATH, LabelqLevel, ComboBoxqLevel})
        w->setEnabled(normal);
    // The font is copied, changed and set back so that its other properties stay as they are. The
    // box is bold exactly when normal is false, that is while the other switches are greyed.
    QFont bold = CheckBoxOnlyCustomOptions->font();
    bold.setBold(!normal);
    CheckBoxOnlyCustomOptions->setFont(bold);
}

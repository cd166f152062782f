#include "settings/ui/lameoptionsdialog.h"

#include "settings/mp3settings.h"
#include "settings/ui/lameoptionsparts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QVBoxLayout>

using namespace LameOptionsParts;

// The "Advanced" page: optimization, flags, deleting the source, CRC.

QWidget *TFormLameOptions::createAdvancedPage()
{
    auto *page = new QWidget;
    page->setObjectName(S("TabSheetAdvanced"));
    auto *grid = new QGridLayout(page);

    GroupBoxOptimization = new QGroupBox(S("Opti&mization"), page);
    GroupBoxOptimization->setObjectName(S("GroupBoxOptimization"));
    // The entry texts are passed as a list, so their order is the order of the entries that
    // entryOfCode and takeChosenCode work with; reordering the list changes what each entry is
    // matched to.
    ComboBoxOptimization = dropDown(GroupBoxOptimization, "ComboBoxOptimization", {"None", "Speed", "Quality"});
    (new QVBoxLayout(GroupBoxOptimization))->addWidget(ComboBoxOptimization);

    GroupBoxFlags = new QGroupBox(S("Flags"), page);
    GroupBoxFlags->setObjectName(S("GroupBoxFlags"));
    CheckBoxCopy = checkBox(GroupBoxFlags, "CheckBoxCopy", "&Copy", "mark the encoded file as a copy");
    CheckBoxCopyright =
        checkBox(GroupBoxFlags, "CheckBoxCopyright", "Copy&right", "mark the encoded file as copyrighted");
    auto *flags = new QVBoxLayout(GroupBoxFlags);
    flags->addWidget(CheckBoxCopy);
    flags->addWidget(CheckBoxCopyright);

    GroupBoxFiling = new QGroupBox(S("Filing"), page);
    GroupBoxFiling->setObjectName(S("GroupBoxFiling"));
    CheckBoxDeleteFileAfterProcessing = checkBox(
        GroupBoxFiling, "CheckBoxDeleteFileAfterProcessing", "Delete so&urce file after processing",
        "The input-file is automatically deleted after it has been processed. \r\nBe careful with this switch "
        "because the file might get deleted even \r\nif the processing failed!");
    (new QVBoxLayout(GroupBoxFiling))->addWidget(CheckBoxDeleteFileAfterProcessing);

    GroupBoxCRC = new QGroupBox(S("CRC-Checksums"), page);
    GroupBoxCRC->setObjectName(S("GroupBoxCRC"));
    CheckBoxCRC = checkBox(GroupBoxCRC, "CheckBoxCRC", "&Include CRC-Checksums",
                           "Turns on CRC error protection, however, it takes \r\n16 bits per frame that would "
                           "otherwise be used for encoding.");
    (new QVBoxLayout(GroupBoxCRC))->addWidget(CheckBoxCRC);

    grid->addWidget(GroupBoxOptimization, 0, 0);
    grid->addWidget(GroupBoxFlags, 0, 1);
    grid->addWidget(GroupBoxFiling, 1, 0);
    grid->addWidget(GroupBoxCRC, 1, 1);
    // Row 2 holds no widget but takes all spare height, which keeps the four groups at the top.
    // Equal stretch on both columns splits the width evenly between them.
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    return page;
}

void TFormLameOptions::fillAdvancedPage(const TMP3Settings &m)
{
    ComboBoxOptimization->setCurrentIndex(entryOfCode(ComboBoxOptimization, m.Optimization));
    CheckBoxCopy->setChecked(m.Flags & Copy);
    CheckBoxCopyright->setChecked(m.Flags & Copyright);
    CheckBoxDeleteFileAfterProcessing->setChecked(m.DeleteSource);
    CheckBoxCRC->setChecked(m.Crc);
}

void TFormLameOptions::readAdvancedPage(TMP3Settings &m) const
{
    takeChosenCode(ComboBoxOptimization->currentIndex(), m.Optimization);
    m.Flags = 0;
    if (CheckBoxCopy->isChecked())
        m.Flags |= Copy;
    if (CheckBoxCopyright->isChecked())
        m.Flags |= Copyright;
    m.DeleteSource = CheckBoxDeleteFileAfterProcessing->isChecked();
    m.Crc = CheckBoxCRC->isChecked();
}

// With normal false the optimization, flags and CRC groups are greyed out together with all their
// children; true enables them again.
void TFormLameOptions::enableAdvancedPage(bool normal)
{
    // The delete check box stays.
    GroupBoxOptimization->setEnabled(normal);
    GroupBoxFlags->setEnabled(normal);
    GroupBoxCRC->setEnabled(normal);
}

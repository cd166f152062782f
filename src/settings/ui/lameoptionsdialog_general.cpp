/*
 * Builds the General tab inside a single group box: a bitrate slider with a bold label above it, a
 * channel mode drop-down, and the output folder choice made with two radio buttons, an edit, a
 * browse button and a keep-tree box. fillGeneralPage turns the stored bitrate into a slider
 * position with BitratePosition, and readGeneralPage turns the position back into a bitrate with
 * BitrateTable. enableGeneralPage makes the folder edit, browse button and keep-tree box follow
 * the Custom directory radio button. SpeedButtonOutputDirClick asks Questions for a folder and
 * writes the result to the edit.
 */
#include "settings/ui/lameoptionsdialog.h"

#include "settings/mp3settings.h"
#include "settings/ui/lameoptionsparts.h"
#include "settings/questions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

using namespace LameOptionsParts;

// The "General" page: bitrate, channel mode and output folder.

QWidget *TFormLameOptions::createGeneralPage()
{
    auto *page = new QWidget;
    page->setObjectName(S("TabSheetGeneral"));
    auto *pageLayout = new QVBoxLayout(page);

    GroupBoxBitrate = new QGroupBox(page);
    GroupBoxBitrate->setObjectName(S("GroupBoxBitrate"));
    pageLayout->addWidget(GroupBoxBitrate);
    pageLayout->addStretch(1);

    // A bold copy of the dialog's font, shared by the two heading labels.
    QFont bold = font();
    bold.setBold(true);

    auto *grid = new QGridLayout(GroupBoxBitrate);
    LabelBitrate = new QLabel(S("Bitrate"), GroupBoxBitrate);
    LabelBitrate->setObjectName(S("LabelBitrate"));
    LabelBitrate->setFont(bold);
    grid->addWidget(LabelBitrate, 0, 0, 1, 3);

    LabelLowQuality = new QLabel(S("Low Quality\n(Small file)"), GroupBoxBitrate);
    LabelLowQuality->setObjectName(S("LabelLowQuality"));
    LabelLowQuality->setAlignment(Qt::AlignCenter);
    TrackBarBitrate = bitrateSlider(GroupBoxBitrate, "TrackBarBitrate");
    // The minimum width is 36 widths of the digit 0, so it grows with the font: at 7 pixels per
    // digit it is 252 pixels.
    TrackBarBitrate->setMinimumWidth(TrackBarBitrate->fontMetrics().horizontalAdvance(u'0') * 36);
    LabelHighQuality = new QLabel(S("High Quality\n(Big file)"), GroupBoxBitrate);
    LabelHighQuality->setObjectName(S("LabelHighQuality"));
    LabelHighQuality->setAlignment(Qt::AlignCenter);
    grid->addWidget(LabelLowQuality, 1, 0);
    grid->addWidget(TrackBarBitrate, 1, 1);
    grid->addWidget(LabelHighQuality, 1, 2);

    auto *modeRow = new QHBoxLayout;
    LabelMode = new QLabel(S("Mode:"), GroupBoxBitrate);
    LabelMode->setObjectName(S("LabelMode"));
    ComboBoxMode = dropDown(GroupBoxBitrate, "ComboBoxMode",
                            {"Stereo", "Joint Stereo", "Forced Joint Stereo", "Mono", "Default"});
    LabelMode->setBuddy(ComboBoxMode);
    modeRow->addWidget(LabelMode);
    modeRow->addWidget(ComboBoxMode);
    modeRow->addStretch(1);
    grid->addLayout(modeRow, 2, 0, 1, 3);
    // Row 3 stays empty and keeps at least 6 pixels as a gap before the output folder heading.
    grid->setRowMinimumHeight(3, 6);

    LabelOutputDir = new QLabel(S("Ouput Directory"), GroupBoxBitrate);
    LabelOutputDir->setObjectName(S("LabelOutputDir"));
    LabelOutputDir->setFont(bold);
    grid->addWidget(LabelOutputDir, 4, 0, 1, 3);
    RadioButtonInputDir = new QRadioButton(S("Same as &input directory"), GroupBoxBitrate);
    RadioButtonInputDir->setObjectName(S("RadioButtonInputDir"));
    RadioButtonOutputDir = new QRadioButton(S("&Custom directory:"), GroupBoxBitrate);
    RadioButtonOutputDir->setObjectName(S("RadioButtonOutputDir"));
    grid->addWidget(RadioButtonInputDir, 5, 0, 1, 3);
    grid->addWidget(RadioButtonOutputDir, 6, 0, 1, 3);
    auto *dirRow = new QHBoxLayout;
    // The 20 pixel left margin indents the edit and browse button under the radio buttons, and
    // treeRow below does the same for the keep-tree box.
    dirRow->setContentsMargins(20, 0, 0, 0);
    EditOutputDir = new QLineEdit(GroupBoxBitrate);
    EditOutputDir->setObjectName(S("EditOutputDir"));
    EditOutputDir->setToolTip(Hint("if you leave this field empty, \r\nthe output file will be created in the \r\n"
                                   "folder of the source file"));
    SpeedButtonOutputDir = browseButton(GroupBoxBitrate, "SpeedButtonOutputDir", folderIcon(this));
    dirRow->addWidget(EditOutputDir, 1);
    dirRow->addWidget(SpeedButtonOutputDir);
    grid->addLayout(dirRow, 7, 0, 1, 3);
    auto *treeRow = new QHBoxLayout;
    treeRow->setContentsMargins(20, 0, 0, 0);
    CheckBoxKeepTree = checkBox(GroupBoxBitrate, "CheckBoxKeepTree", "Keep the f&older tree",
                                "Files added from inside a folder go to the same sub-folder below the output folder");
    treeRow->addWidget(CheckBoxKeepTree);
    grid->addLayout(treeRow, 8, 0, 1, 3);
    grid->setColumnStretch(1, 1);

    connect(SpeedButtonOutputDir, &QToolButton::clicked, this, &TFormLameOptions::SpeedButtonOutputDirClick);
    return page;
}

void TFormLameOptions::fillGeneralPage(const TMP3Settings &m)
{
    // 64 kbit/s for a bitrate the slider cannot show.
    TrackBarBitrate->setValue(BitratePosition(m.Bitrate, 8));
    ComboBoxMode->setCurrentIndex(entryOfCode(ComboBoxMode, m.Mode));
    RadioButtonInputDir->setChecked(m.UseInputDir);
    // Both radio buttons are set, so the choice shown always matches UseInputDir.
    RadioButtonOutputDir->setChecked(!m.UseInputDir);
    EditOutputDir->setText(m.OutDir);
    CheckBoxKeepTree->setChecked(m.KeepTree);
}

void TFormLameOptions::readGeneralPage(TMP3Settings &m) const
{
    // The slider position is turned back into a bitrate through BitrateTable; the position
    // fillGeneralPage chose as fallback reads back as that position's table bitrate, not as the
    // unshowable value first stored.
    m.Bitrate = BitrateTable(TrackBarBitrate->value()).toInt();
    takeChosenCode(ComboBoxMode->currentIndex(), m.Mode);
    // A blank or whitespace-only entry is saved as an empty string. Any other entry is trimmed and
    // passed through WithTrailingSlash, so "  out " is stored as WithTrailingSlash("out").
    const QString dir = EditOutputDir->text().trimmed();
    m.OutDir = dir.isEmpty() ? QString() : WithTrailingSlash(dir);
    // OutDir is saved even while Same as input directory is chosen, so the typed folder is not
    // lost when the user switches back.
    m.UseInputDir = RadioButtonInputDir->isChecked();
    m.KeepTree = CheckBoxKeepTree->isChecked();
}

void TFormLameOptions::enableGeneralPage(bool normal)
{
    // The whole group, output folder included.
    GroupBoxBitrate->setEnabled(normal);
    // This state is computed only here, so the method must run again whenever the radio buttons
    // change.
    const bool customDir = RadioButtonOutputDir->isChecked();
    EditOutputDir->setEnabled(customDir);
    SpeedButtonOutputDir->setEnabled(customDir);
    // Outputs beside their sources keep the tree anyway.
    CheckBoxKeepTree->setEnabled(customDir);
}

// The bitrate label's text comes from sliderLabel for the slider's current position.
void TFormLameOptions::TrackBarBitrateChange() { LabelBitrate->setText(sliderLabel(TrackBarBitrate)); }

void TFormLameOptions::SpeedButtonOutputDirClick()
{
    FileDialogRequest request;
    request.kind = FileDialogRequest::Directory;
    request.title = S("Choose folder where encoded mp3s should be saved:");
    // The chooser starts in the typed folder only when the edit is not blank.
    const QString current = EditOutputDir->text().trimmed();
    if (!current.isEmpty())
        request.directory = current;
    const QStringList chosen = Questions().chooseFiles(request);
    // An empty list or an empty first entry means no folder was chosen, and the edit is left
    // unchanged.
    if (chosen.isEmpty() || chosen.front().isEmpty())
        return;
    EditOutputDir->setText(WithTrailingSlash(chosen.front()));
}

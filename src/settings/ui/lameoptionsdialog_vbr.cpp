/*
 * Builds the VBR page of the LAME options dialog and moves its values between the widgets and a
 * TMP3Settings. createVBRPage makes the controls and stores them in the dialog's members, which
 * fillVBRPage, readVBRPage and enableVBRPage then use, so it must run first. fillVBRPage copies
 * settings into the controls and readVBRPage copies them back, with the maximum bitrate travelling
 * as a slider position into the bitrate table. enableVBRPage reads the check boxes' current state,
 * so it reflects the stored settings only when it runs after fillVBRPage.
 */
#include "settings/ui/lameoptionsdialog.h"

#include "settings/mp3settings.h"
#include "settings/ui/lameoptionsparts.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

using namespace LameOptionsParts;

// The "VBR" page: variable and average bitrate.

QWidget *TFormLameOptions::createVBRPage()
{
    auto *page = new QWidget;
    page->setObjectName(S("TabSheetVBR"));
    auto *layout = new QVBoxLayout(page);

    // Its checked state, through enableVBRPage, decides whether every other control on this page
    // is enabled.
    CheckBoxVBR = checkBox(page, "CheckBoxVBR", "E&nable Variable Bitrate (VBR)");
    layout->addWidget(CheckBoxVBR);

    auto *groups = new QHBoxLayout;
    GroupBoxVBRMaxBitrate = new QGroupBox(S("&Maximum VBR Bitrate"), page);
    GroupBoxVBRMaxBitrate->setObjectName(S("GroupBoxVBRMaxBitrate"));
    auto *maxLayout = new QVBoxLayout(GroupBoxVBRMaxBitrate);
    LabelVbrMaxBitrate = new QLabel(S("Current bitrate:"), GroupBoxVBRMaxBitrate);
    LabelVbrMaxBitrate->setObjectName(S("LabelVbrMaxBitrate"));
    LabelVbrMaxBitrate->setToolTip(Hint("The \"normal\" Bitrate on the \"General\" tab\r\nspecifies the minimum "
                                        "bitrate to be used for VBR.\r\nHowever, during silence, the smallest "
                                        "frame size \r\navailable will be used."));
    // Slider positions run from one up to the number of bitrate table entries; the label above
    // shows a bitrate only once TrackBarVbrMaxBitrateChange has set its text.
    TrackBarVbrMaxBitrate = bitrateSlider(GroupBoxVBRMaxBitrate, "TrackBarVbrMaxBitrate");
    LabelVbrHelp = new QLabel(S("The Bitrate on the \"General\" tab specifies the minimum bitrate to be used for "
                                "VBR. However, during silence, the smallest frame size available will be used."),
                              GroupBoxVBRMaxBitrate);
    LabelVbrHelp->setObjectName(S("LabelVbrHelp"));
    LabelVbrHelp->setWordWrap(true);
    maxLayout->addWidget(LabelVbrMaxBitrate);
    maxLayout->addWidget(TrackBarVbrMaxBitrate);
    maxLayout->addWidget(LabelVbrHelp);
    maxLayout->addStretch(1);

    GroupBoxVBRQuality = new QGroupBox(S("&Quality"), page);
    GroupBoxVBRQuality->setObjectName(S("GroupBoxVBRQuality"));
    // Quality is one digit from 0 to 9, and typing a digit replaces the one shown.
    SpinEditVBRQuality = digitSpinBox(GroupBoxVBRQuality, "SpinEditVBRQuality", 0, 9);
    SpinEditVBRQuality->setToolTip(Hint("default=4\r\n0=highest quality"));
    auto *qualityLayout = new QVBoxLayout(GroupBoxVBRQuality);
    qualityLayout->addWidget(SpinEditVBRQuality);
    qualityLayout->addStretch(1);

    // The bitrate group takes three parts of the row's spare width to the quality group's one.
    groups->addWidget(GroupBoxVBRMaxBitrate, 3);
    groups->addWidget(GroupBoxVBRQuality, 1);
    layout->addLayout(groups);

    CheckBoxVBRDisableTag = checkBox(page, "CheckBoxVBRDisableTag", "D&isable writing of the VBR Tag",
                                     "This tag in embedded in frame 0 of the MP3 file. \r\nIt lets VBR aware "
                                     "players correctly seek and \r\ncompute playing times of VBR files.");
    CheckBoxVBRStrictMin = checkBox(page, "CheckBoxVBRStrictMin", "strictly en&force minimum bitrate");
    CheckBoxVBRUseABR = checkBox(page, "CheckBoxVBRUseABR", "&use ABR instead of VBR",
                                 "uses average bitrate encoding (aka Safe VBR)\r\nturns on encoding with a targeted "
                                 "average bitrate of n kbits, \r\nallowing to use frames of different sizes");
    layout->addWidget(CheckBoxVBRDisableTag);
    layout->addWidget(CheckBoxVBRStrictMin);
    layout->addWidget(CheckBoxVBRUseABR);

    auto *abrRow = new QHBoxLayout;
    // The 20-pixel left margin indents the target row beneath the ABR check box it belongs to.
    abrRow->setContentsMargins(20, 0, 0, 0);
    LabelABRTarget = new QLabel(S("&Target bitrate for ABR:"), page);
    LabelABRTarget->setObjectName(S("LabelABRTarget"));
    SpinEditVBRABRTargetBitrate = new QSpinBox(page);
    SpinEditVBRABRTargetBitrate->setObjectName(S("SpinEditVBRABRTargetBitrate"));
    // Three digits; the encoder itself keeps ABR targets within 8 to 320.
    SpinEditVBRABRTargetBitrate->setRange(8, 320);
    SpinEditVBRABRTargetBitrate->setSingleStep(1);
    // The buddy lets the label's Alt+T mnemonic move focus into the spin box.
    LabelABRTarget->setBuddy(SpinEditVBRABRTargetBitrate);
    abrRow->addWidget(LabelABRTarget);
    abrRow->addWidget(SpinEditVBRABRTargetBitrate);
    abrRow->addStretch(1);
    layout->addLayout(abrRow);
    layout->addStretch(1);
    return page;
}

void TFormLameOptions::fillVBRPage(const TMP3Settings &m)
{
    CheckBoxVBR->setChecked(m.VbrEnabled);
    SpinEditVBRQuality->setValue(m.VbrQuality);
    // The stored bitrate becomes a slider position, and readVBRPage turns that position back
    // through the table, so the round trip yields the table entry at that position rather than the
    // stored number itself.
    TrackBarVbrMaxBitrate->setValue(BitratePosition(m.MaxBitrate, 18));
    CheckBoxVBRDisableTag->setChecked(m.DisableTag);
    CheckBoxVBRStrictMin->setChecked(m.StrictMin);
    CheckBoxVBRUseABR->setChecked(m.UseABR);
    // QSpinBox clamps this value into 8 to 320, and the quality above into 0 to 9, so readVBRPage
    // can return a clamped value where the stored one was out of range.
    SpinEditVBRABRTargetBitrate->setValue(m.ABRTargetBitrate);
}

void TFormLameOptions::readVBRPage(TMP3Settings &m) const
{
    m.VbrEnabled = CheckBoxVBR->isChecked();
    m.VbrQuality = SpinEditVBRQuality->value();
    m.MaxBitrate = BitrateTable(TrackBarVbrMaxBitrate->value()).toInt();
    m.DisableTag = CheckBoxVBRDisableTag->isChecked();
    m.StrictMin = CheckBoxVBRStrictMin->isChecked();
    m.UseABR = CheckBoxVBRUseABR->isChecked();
    m.ABRTargetBitrate = SpinEditVBRABRTargetBitrate->value();
}

void TFormLameOptions::enableVBRPage(bool normal)
{
    CheckBoxVBR->setEnabled(normal);
    // VBR controls are live only when the page as a whole is enabled and VBR is checked. Example:
    // with normal true and both VBR and ABR checked, the target spin box is enabled and the
    // quality group is disabled; with ABR unchecked it is the other way round.
    const bool vbr = normal && CheckBoxVBR->isChecked();
    const bool abr = CheckBoxVBRUseABR->isChecked();
    GroupBoxVBRMaxBitrate->setEnabled(vbr);
    for (QWidget *w : std::initializer_list<QWidget *>{CheckBoxVBRDisableTag, CheckBoxVBRStrictMin, CheckBoxVBRUseABR})
        w->setEnabled(vbr);
    // At most one of the ABR target and the VBR quality is enabled, and neither is enabled while
    // VBR is off.
    LabelABRTarget->setEnabled(vbr && abr);
    SpinEditVBRABRTargetBitrate->setEnabled(vbr && abr);
    GroupBoxVBRQuality->setEnabled(vbr && !abr);
}

void TFormLameOptions::TrackBarVbrMaxBitrateChange()
{
    // Rewrites the label with the bitrate table entry at the slider's current position.
    LabelVbrMaxBitrate->setText(sliderLabel(TrackBarVbrMaxBitrate));
}

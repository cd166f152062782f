#include "settings/ui/lameoptionsdialog.h"

#include "app/colorcontrast.h"
#include "app/formutils.h"
#include "app/sidebar.h"
#include "app/skinengine.h"
#include "settings/apppaths.h"
#include "settings/errors.h"
#include "settings/mp3settings.h"
#include "settings/questions.h"
#include "settings/settingsfiles.h"
#include "settings/utilfuncs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString S(const char *text) { return QString::fromUtf8(text); }

// Hints are kept with the line breaks they were written with.
QString Hint(const char *text)
{
    QString hint = S(text);
    hint.replace(S("\r\n"), S("\n"));
    return hint;
}

const char *const OptionSetFilter = "Kestrix Lame Options|*.kxo|All files|*.*";
const char *const PictureFilter = "All Support Graphics|*.bmp;*.jpg;*.jpeg;*.ico;*.png";

void showError(const KError &error) { ShowMessageBox(error.message(), S("Kestrix"), mb::OK | mb::ICONERROR); }

// The strip across the top of the dialog.
class Banner : public QWidget {
public:
    explicit Banner(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(S("ImageBanner"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return {200, fontMetrics().height() * 3}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // In the skin's highlight, running towards a shade that sets its
        // text off further, so that the banner belongs to every skin.
        const QColor back = palette().color(QPalette::Highlight);
        const QColor text = palette().color(QPalette::HighlightedText);
        const bool lightText = RelativeLuminance(text) > RelativeLuminance(back);
        QPainter p(this);
        QLinearGradient g(0, 0, width(), 0);
        g.setColorAt(0, back);
        g.setColorAt(1, lightText ? back.darker(150) : back.lighter(125));
        p.fillRect(rect(), g);
        QFont title = font();
        title.setBold(true);
        title.setPointSizeF(title.pointSizeF() * 1.5);
        p.setFont(title);
        p.setPen(text);
        const int margin = fontMetrics().height();
        p.drawText(rect().adjusted(margin, 0, -margin, 0), Qt::AlignVCenter | Qt::AlignLeft, S("LAME Options"));
    }
};

QIcon folderIcon(const QWidget *w) { return w->style()->standardIcon(QStyle::SP_DirOpenIcon); }

// Four colour squares, for the colour buttons.
QIcon colorsIcon()
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.fillRect(1, 1, 6, 6, QColor(220, 40, 40));
    p.fillRect(9, 1, 6, 6, QColor(40, 170, 60));
    p.fillRect(1, 9, 6, 6, QColor(40, 80, 220));
    p.fillRect(9, 9, 6, 6, QColor(240, 200, 40));
    return QIcon::fromTheme(S("color-select"), QIcon(pm));
}

QToolButton *browseButton(QWidget *parent, const char *name, const QIcon &icon)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(S(name));
    b->setIcon(icon);
    b->setAutoRaise(false);
    return b;
}

QComboBox *dropDown(QWidget *parent, const char *name, std::initializer_list<const char *> items)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(S(name));
    for (const char *item : items)
        c->addItem(S(item));
    return c;
}

QCheckBox *checkBox(QWidget *parent, const char *name, const char *caption, const char *hint = nullptr)
{
    auto *c = new QCheckBox(S(caption), parent);
    c->setObjectName(S(name));
    if (hint)
        c->setToolTip(Hint(hint));
    return c;
}

QSlider *bitrateSlider(QWidget *parent, const char *name)
{
    auto *s = new QSlider(Qt::Horizontal, parent);
    s->setObjectName(S(name));
    s->setRange(1, int(BitrateTableEntries.size()));
    s->setPageStep(1);
    s->setTickPosition(QSlider::TicksBelow);
    s->setTickInterval(1);
    return s;
}

QLineEdit *filterEdit(QWidget *parent, const char *name, const char *hint = nullptr)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(S(name));
    e->setMaxLength(5);
    e->setMaximumWidth(e->fontMetrics().horizontalAdvance(S("00000000")) + 12);
    if (hint)
        e->setToolTip(Hint(hint));
    return e;
}

QString sliderLabel(const QSlider *slider)
{
    return S("Current bitrate: %1 kbit").arg(BitrateTable(slider->value()));
}

// A folder as the settings store it: with a trailing "/".
QString WithTrailingSlash(const QString &folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

} // namespace

TFormLameOptions::TFormLameOptions(TSideBar *sideBar, QWidget *parent)
    : QDialog(parent)
    , m_sideBar(sideBar)
{
    FormCreate();
}

void TFormLameOptions::FormCreate()
{
    setObjectName(S("FormLameOptions"));
    // The frame carries the title; only a close button, no help or size buttons.
    setWindowTitle(S("LAME Options"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(new Banner(this));

    auto *body = new QVBoxLayout;
    body->setContentsMargins(10, 8, 10, 10);
    body->setSpacing(8);
    root->addLayout(body);

    auto *top = new QHBoxLayout;
    auto *labelOptions = new QLabel(S("Options:"), this);
    labelOptions->setObjectName(S("LabelOptions"));
    EditDescription = new QLineEdit(this);
    EditDescription->setObjectName(S("EditDescription"));
    labelOptions->setBuddy(EditDescription);
    ButtonLoadOptions = new QPushButton(S("Load"), this);
    ButtonLoadOptions->setObjectName(S("ButtonLoadOptions"));
    ButtonLoadOptions->setAutoDefault(false);
    top->addWidget(labelOptions);
    top->addWidget(EditDescription, 1);
    top->addWidget(ButtonLoadOptions);
    body->addLayout(top);

    PageControl = new QTabWidget(this);
    PageControl->setObjectName(S("PageControl"));
    PageControl->addTab(TabSheetGeneral = ScrollingPage(createGeneralPage()), S("General"));
    PageControl->addTab(TabSheetAdvanced = ScrollingPage(createAdvancedPage()), S("Advanced"));
    PageControl->addTab(TabSheetVBR = ScrollingPage(createVBRPage()), S("VBR"));
    PageControl->addTab(TabSheetExpert = ScrollingPage(createExpertPage()), S("Expert"));
    PageControl->addTab(TabSheetAudio = ScrollingPage(createAudioPage()), S("Audio Processing"));
    PageControl->addTab(TabSheetOthers = ScrollingPage(createOthersPage()), S("Others"));
    body->addWidget(PageControl, 1);

    auto *bottom = new QHBoxLayout;
    ButtonSaveOptions = new QPushButton(S("Save"), this);
    ButtonSaveOptions->setObjectName(S("ButtonSaveOptions"));
    ButtonSaveOptions->setAutoDefault(false);
    ButtonOK = new QPushButton(S("OK"), this);
    ButtonOK->setObjectName(S("ButtonOK"));
    ButtonOK->setDefault(true);
    ButtonCancel = new QPushButton(S("Cancel"), this);
    ButtonCancel->setObjectName(S("ButtonCancel"));
    ButtonCancel->setAutoDefault(false);
    bottom->addWidget(ButtonSaveOptions);
    bottom->addStretch(1);
    bottom->addWidget(ButtonOK);
    bottom->addWidget(ButtonCancel);
    body->addLayout(bottom);

    connect(ButtonSaveOptions, &QPushButton::clicked, this, &TFormLameOptions::ButtonSaveOptionsClick);
    connect(ButtonLoadOptions, &QPushButton::clicked, this, &TFormLameOptions::ButtonLoadOptionsClick);
    connect(ButtonOK, &QPushButton::clicked, this, &TFormLameOptions::ButtonOKClick);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Every check box and radio button that an enabling rule depends on.
    for (QAbstractButton *b : std::initializer_list<QAbstractButton *>{
             CheckBoxVBR, CheckBoxVBRUseABR, CheckBoxHighpassFreq, CheckBoxHighpassWidth, CheckBoxLowpassFreq,
             CheckBoxLowpassWidth, RadioButtonInputDir, RadioButtonOutputDir, CheckBoxOnlyCustomOptions})
        connect(b, &QAbstractButton::toggled, this, &TFormLameOptions::ApplyEnablingRules);
    connect(TrackBarBitrate, &QSlider::valueChanged, this, &TFormLameOptions::TrackBarBitrateChange);
    connect(TrackBarVbrMaxBitrate, &QSlider::valueChanged, this, &TFormLameOptions::TrackBarVbrMaxBitrateChange);
    for (QLineEdit *e : {EditHighpassFreq, EditHighpassWidth, EditLowpassFreq, EditLowpassWidth})
        e->installEventFilter(this);

    // Creation: the user's font, the screen's scale, the first page, the
    // sample-rate list.
    ReplaceFontName(this, DesignFontName(), GlobalVars.Font);
    // The wrapped help text asks for its height only once its width is known,
    // which the dialog's size hint does not wait for: reserve what it needs
    // at its narrowest.
    LabelVbrHelp->setMinimumWidth(LabelVbrHelp->fontMetrics().averageCharWidth() * 40);
    LabelVbrHelp->setMinimumHeight(LabelVbrHelp->heightForWidth(LabelVbrHelp->minimumWidth()));
    ScaleFormForScreen(this, 96);
    PageControl->setCurrentWidget(TabSheetGeneral);
    QStringList labels;
    QList<int> codes;
    FillResampleList(labels, codes);
    ComboBoxResample->clear();
    for (qsizetype i = 0; i < labels.size(); ++i)
        ComboBoxResample->addItem(labels[i], codes[i]);
}

QWidget *TFormLameOptions::createGeneralPage()
{
    auto *page = new QWidget;
    page->setObjectName(S("TabSheetGeneral"));
    auto *pageLayout = new QVBoxLayout(page);

    GroupBoxBitrate = new QGroupBox(page);
    GroupBoxBitrate->setObjectName(S("GroupBoxBitrate"));
    pageLayout->addWidget(GroupBoxBitrate);
    pageLayout->addStretch(1);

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
    dirRow->setContentsMargins(20, 0, 0, 0);
    EditOutputDir = new QLineEdit(GroupBoxBitrate);
    EditOutputDir->setObjectName(S("EditOutputDir"));
    EditOutputDir->setToolTip(Hint("if you leave this field empty, \r\nthe output file will be created in the \r\n"
                                   "folder of the source file"));
    SpeedButtonOutputDir = browseButton(GroupBoxBitrate, "SpeedButtonOutputDir", folderIcon(this));
    dirRow->addWidget(EditOutputDir, 1);
    dirRow->addWidget(SpeedButtonOutputDir);
    grid->addLayout(dirRow, 7, 0, 1, 3);
    grid->setColumnStretch(1, 1);

    connect(SpeedButtonOutputDir, &QToolButton::clicked, this, &TFormLameOptions::SpeedButtonOutputDirClick);
    return page;
}

QWidget *TFormLameOptions::createAdvancedPage()
{
    auto *page = new QWidget;
    page->setObjectName(S("TabSheetAdvanced"));
    auto *grid = new QGridLayout(page);

    GroupBoxOptimization = new QGroupBox(S("Opti&mization"), page);
    GroupBoxOptimization->setObjectName(S("GroupBoxOptimization"));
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
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    return page;
}

QWidget *TFormLameOptions::createVBRPage()
{
    auto *page = new QWidget;
    page->setObjectName(S("TabSheetVBR"));
    auto *layout = new QVBoxLayout(page);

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
    SpinEditVBRQuality = new QSpinBox(GroupBoxVBRQuality);
    SpinEditVBRQuality->setObjectName(S("SpinEditVBRQuality"));
    SpinEditVBRQuality->setRange(0, 9);
    SpinEditVBRQuality->setSingleStep(1);
    // Changed with the arrows only.
    if (auto *text = SpinEditVBRQuality->findChild<QLineEdit *>())
        text->setReadOnly(true);
    SpinEditVBRQuality->setToolTip(Hint("default=4\r\n0=highest quality"));
    auto *qualityLayout = new QVBoxLayout(GroupBoxVBRQuality);
    qualityLayout->addWidget(SpinEditVBRQuality);
    qualityLayout->addStretch(1);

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
    abrRow->setContentsMargins(20, 0, 0, 0);
    LabelABRTarget = new QLabel(S("&Target bitrate for ABR:"), page);
    LabelABRTarget->setObjectName(S("LabelABRTarget"));
    SpinEditVBRABRTargetBitrate = new QSpinBox(page);
    SpinEditVBRABRTargetBitrate->setObjectName(S("SpinEditVBRABRTargetBitrate"));
    // Three digits; the encoder itself keeps ABR targets within 8 to 320.
    SpinEditVBRABRTargetBitrate->setRange(8, 320);
    SpinEditVBRABRTargetBitrate->setSingleStep(1);
    LabelABRTarget->setBuddy(SpinEditVBRABRTargetBitrate);
    abrRow->addWidget(LabelABRTarget);
    abrRow->addWidget(SpinEditVBRABRTargetBitrate);
    abrRow->addStretch(1);
    layout->addLayout(abrRow);
    layout->addStretch(1);
    return page;
}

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
    CheckBoxISO = checkBox(page, "CheckBoxISO", "compl&y as much as possible to ISO MPEG spec");
    for (QCheckBox *c : {CheckBoxDifferentBlockTypes, CheckBoxDisableFiltering, CheckBoxNoRes, CheckBoxNoShort,
                         CheckBoxISO})
        layout->addWidget(c);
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
    ComboBoxResample->setToolTip(Hint("Resample the input to the specified frequency. \r\nIf not specified, LAME "
                                      "will automatically resample the input \r\nwhen using high compression "
                                      "ratios."));
    auto *resampleLayout = new QHBoxLayout(GroupBoxResample);
    resampleLayout->addWidget(ComboBoxResample);
    resampleLayout->addStretch(1);
    layout->addWidget(GroupBoxResample);

    struct Filter {
        QGroupBox *&group;
        QCheckBox *&freqCheck;
        QLineEdit *&freqEdit;
        QCheckBox *&widthCheck;
        QLineEdit *&widthEdit;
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
        f.freqEdit = filterEdit(f.group, f.names[2], f.freqHint);
        f.widthCheck = checkBox(f.group, f.names[3], f.widthCaption, f.widthHint);
        f.widthEdit = filterEdit(f.group, f.names[4]);
        auto *grid = new QGridLayout(f.group);
        grid->addWidget(f.freqCheck, 0, 0);
        grid->addWidget(f.freqEdit, 0, 1);
        grid->addWidget(f.widthCheck, 1, 0);
        grid->addWidget(f.widthEdit, 1, 1);
        grid->setColumnStretch(2, 1);
        layout->addWidget(f.group);
    }
    // The edit boxes of both groups in one column.
    int checkWidth = 0;
    for (QCheckBox *c : {CheckBoxHighpassFreq, CheckBoxHighpassWidth, CheckBoxLowpassFreq, CheckBoxLowpassWidth})
        checkWidth = std::max(checkWidth, c->sizeHint().width());
    for (QGroupBox *g : {GroupBoxHighpass, GroupBoxLowpass})
        static_cast<QGridLayout *>(g->layout())->setColumnMinimumWidth(0, checkWidth);
    layout->addStretch(1);
    return page;
}

QWidget *TFormLameOptions::createOthersPage()
{
    auto *page = new QWidget;
    page->setObjectName(S("TabSheetOthers"));
    auto *layout = new QVBoxLayout(page);

    GroupBoxSideBar = new QGroupBox(S("Beside Bar Setting"), page);
    GroupBoxSideBar->setObjectName(S("GroupBoxSideBar"));
    layout->addWidget(GroupBoxSideBar);
    layout->addStretch(1);

    auto *grid = new QGridLayout(GroupBoxSideBar);
    RadioButtonImage = new QRadioButton(S("Use background image"), GroupBoxSideBar);
    RadioButtonImage->setObjectName(S("RadioButtonImage"));
    EditImage = new QLineEdit(GroupBoxSideBar);
    EditImage->setObjectName(S("EditImage"));
    SpeedButtonImage = browseButton(GroupBoxSideBar, "SpeedButtonImage", folderIcon(this));
    grid->addWidget(RadioButtonImage, 0, 0, 1, 4);
    auto *imageRow = new QHBoxLayout;
    imageRow->setContentsMargins(20, 0, 0, 0);
    imageRow->addWidget(EditImage, 1);
    imageRow->addWidget(SpeedButtonImage);
    grid->addLayout(imageRow, 1, 0, 1, 4);
    grid->setRowMinimumHeight(2, 6);

    RadioButtonColor = new QRadioButton(S("Use background color"), GroupBoxSideBar);
    RadioButtonColor->setObjectName(S("RadioButtonColor"));
    grid->addWidget(RadioButtonColor, 3, 0, 1, 4);

    auto swatch = [&](const char *name) {
        auto *f = new QFrame(GroupBoxSideBar);
        f->setObjectName(S(name));
        f->setFrameShape(QFrame::Panel);
        f->setFrameShadow(QFrame::Sunken);
        f->setLineWidth(2);
        f->setAutoFillBackground(true);
        const int h = fontMetrics().height() + 8;
        f->setFixedSize(h * 3, h);
        return f;
    };
    auto *labelStart = new QLabel(S("Start Color"), GroupBoxSideBar);
    labelStart->setObjectName(S("LabelStartColor"));
    startcolor = swatch("startcolor");
    SpeedButtonBC = browseButton(GroupBoxSideBar, "SpeedButtonBC", colorsIcon());
    auto *labelEnd = new QLabel(S("End Color"), GroupBoxSideBar);
    labelEnd->setObjectName(S("LabelEndColor"));
    endcolor = swatch("endcolor");
    SpeedButtonEC = browseButton(GroupBoxSideBar, "SpeedButtonEC", colorsIcon());
    grid->addWidget(labelStart, 4, 0);
    grid->addWidget(startcolor, 4, 1);
    grid->addWidget(SpeedButtonBC, 4, 2);
    grid->addWidget(labelEnd, 5, 0);
    grid->addWidget(endcolor, 5, 1);
    grid->addWidget(SpeedButtonEC, 5, 2);
    ButtonSkinColors = new QPushButton(S("S&kin Colors"), GroupBoxSideBar);
    ButtonSkinColors->setObjectName(S("ButtonSkinColors"));
    ButtonSkinColors->setAutoDefault(false);
    ButtonSkinColors->setToolTip(S("Show the side bar in the colours of the skin"));
    grid->addWidget(ButtonSkinColors, 4, 3, 2, 1, Qt::AlignLeft | Qt::AlignVCenter);
    grid->setColumnStretch(3, 1);
    // Indent the colour rows under their radio button.
    labelStart->setContentsMargins(20, 0, 0, 0);
    labelEnd->setContentsMargins(20, 0, 0, 0);

    setSwatch(startcolor, m_startColor);
    setSwatch(endcolor, m_endColor);

    // Only the user's own choice changes the side bar, not filling the page.
    connect(RadioButtonImage, &QRadioButton::clicked, this, &TFormLameOptions::RadioButtonImageClick);
    connect(RadioButtonColor, &QRadioButton::clicked, this, &TFormLameOptions::RadioButtonColorClick);
    connect(SpeedButtonImage, &QToolButton::clicked, this, &TFormLameOptions::SpeedButtonImageClick);
    connect(SpeedButtonBC, &QToolButton::clicked, this, &TFormLameOptions::SpeedButtonBCClick);
    connect(SpeedButtonEC, &QToolButton::clicked, this, &TFormLameOptions::SpeedButtonECClick);
    connect(ButtonSkinColors, &QPushButton::clicked, this, &TFormLameOptions::ButtonSkinColorsClick);
    connect(RadioButtonColor, &QRadioButton::toggled, this, &TFormLameOptions::ApplyEnablingRules);
    return page;
}

void TFormLameOptions::setSwatch(QFrame *swatch, qint32 colorRef)
{
    QPalette pal = swatch->palette();
    pal.setColor(QPalette::Window, ColorFromRef(colorRef));
    swatch->setPalette(pal);
    (swatch == startcolor ? m_startColor : m_endColor) = colorRef;
}

void TFormLameOptions::FillFromSettings()
{
    const TMP3Settings &m = MP3Settings;
    // 1.
    EditDescription->setText(m.Description);
    CheckBoxCRC->setChecked(m.Crc);
    CheckBoxCopy->setChecked(m.Flags & Copy);
    CheckBoxCopyright->setChecked(m.Flags & Copyright);
    CheckBoxDeleteFileAfterProcessing->setChecked(m.DeleteSource);
    // 2. 64 kbit/s for a bitrate the slider cannot show.
    TrackBarBitrate->setValue(BitratePosition(m.Bitrate, 8));
    // 3.
    ComboBoxMode->setCurrentIndex(m.Mode < ComboBoxMode->count() ? m.Mode : -1);
    ComboBoxOptimization->setCurrentIndex(m.Optimization < ComboBoxOptimization->count() ? m.Optimization : -1);
    // 4.
    CheckBoxVBR->setChecked(m.VbrEnabled);
    SpinEditVBRQuality->setValue(m.VbrQuality);
    TrackBarVbrMaxBitrate->setValue(BitratePosition(m.MaxBitrate, 18));
    CheckBoxVBRDisableTag->setChecked(m.DisableTag);
    CheckBoxVBRStrictMin->setChecked(m.StrictMin);
    CheckBoxVBRUseABR->setChecked(m.UseABR);
    SpinEditVBRABRTargetBitrate->setValue(m.ABRTargetBitrate);
    // 5.
    RadioButtonInputDir->setChecked(m.UseInputDir);
    RadioButtonOutputDir->setChecked(!m.UseInputDir);
    EditOutputDir->setText(m.OutDir);
    // 6.
    ComboBoxATH->setCurrentIndex(m.ATHControl < ComboBoxATH->count() ? m.ATHControl : -1);
    CheckBoxDifferentBlockTypes->setChecked(m.DifferentBlockTypes);
    CheckBoxDisableFiltering->setChecked(m.DisableFiltering);
    CheckBoxNoRes->setChecked(m.NoRes);
    CheckBoxNoShort->setChecked(m.NoShort);
    CheckBoxISO->setChecked(m.ISO);
    EditCustomOptions->setText(m.CustomOptions);
    CheckBoxOnlyCustomOptions->setChecked(m.OnlyCustomOptions);
    ComboBoxqLevel->setCurrentIndex(m.qLevel >= -1 && m.qLevel + 1 < ComboBoxqLevel->count() ? m.qLevel + 1 : -1);
    if (m.OnlyCustomOptions)
        PageControl->setCurrentWidget(TabSheetVBR);
    // 7.
    ComboBoxResample->setCurrentIndex(ComboBoxResample->findData(int(m.Resampling)));
    // 8.
    CheckBoxHighpassFreq->setChecked(m.HighpassEnabled);
    CheckBoxHighpassWidth->setChecked(m.HighWidthEnabled);
    CheckBoxLowpassFreq->setChecked(m.LowpassEnabled);
    CheckBoxLowpassWidth->setChecked(m.LowWidthEnabled);
    EditHighpassFreq->setText(FormatFloatLocale(m.HighpassFreq));
    EditHighpassWidth->setText(FormatFloatLocale(m.HighpassWidth));
    EditLowpassFreq->setText(FormatFloatLocale(m.LowpassFreq));
    EditLowpassWidth->setText(FormatFloatLocale(m.LowpassWidth));
    // 9.
    ApplyEnablingRules();
    TrackBarBitrateChange();
    TrackBarVbrMaxBitrateChange();
}

void TFormLameOptions::ReadToSettings()
{
    TMP3Settings &m = MP3Settings;
    // 1.
    m.Description = EditDescription->text();
    m.Crc = CheckBoxCRC->isChecked();
    m.Flags = 0;
    if (CheckBoxCopy->isChecked())
        m.Flags |= Copy;
    if (CheckBoxCopyright->isChecked())
        m.Flags |= Copyright;
    // 2.
    const QString dir = EditOutputDir->text().trimmed();
    m.OutDir = dir.isEmpty() ? QString() : WithTrailingSlash(dir);
    m.UseInputDir = RadioButtonInputDir->isChecked();
    m.DeleteSource = CheckBoxDeleteFileAfterProcessing->isChecked();
    // 3. A list without a chosen entry (a stored code it does not know) keeps
    // the stored code rather than inventing one.
    m.Bitrate = BitrateTable(TrackBarBitrate->value()).toInt();
    if (ComboBoxMode->currentIndex() >= 0)
        m.Mode = quint8(ComboBoxMode->currentIndex());
    if (ComboBoxOptimization->currentIndex() >= 0)
        m.Optimization = quint8(ComboBoxOptimization->currentIndex());
    m.VbrEnabled = CheckBoxVBR->isChecked();
    m.VbrQuality = SpinEditVBRQuality->value();
    m.MaxBitrate = BitrateTable(TrackBarVbrMaxBitrate->value()).toInt();
    m.DisableTag = CheckBoxVBRDisableTag->isChecked();
    m.StrictMin = CheckBoxVBRStrictMin->isChecked();
    m.UseABR = CheckBoxVBRUseABR->isChecked();
    m.ABRTargetBitrate = SpinEditVBRABRTargetBitrate->value();
    // 4.
    if (ComboBoxATH->currentIndex() >= 0)
        m.ATHControl = quint8(ComboBoxATH->currentIndex());
    m.DifferentBlockTypes = CheckBoxDifferentBlockTypes->isChecked();
    m.DisableFiltering = CheckBoxDisableFiltering->isChecked();
    m.NoRes = CheckBoxNoRes->isChecked();
    m.NoShort = CheckBoxNoShort->isChecked();
    m.ISO = CheckBoxISO->isChecked();
    m.CustomOptions = EditCustomOptions->text();
    m.OnlyCustomOptions = CheckBoxOnlyCustomOptions->isChecked();
    if (ComboBoxqLevel->currentIndex() >= 0)
        m.qLevel = ComboBoxqLevel->currentIndex() - 1;
    // 5.
    if (ComboBoxResample->currentIndex() >= 0)
        m.Resampling = quint8(ComboBoxResample->currentData().toInt());
    // 6. A value that is no number is stored as 0.
    m.HighpassEnabled = CheckBoxHighpassFreq->isChecked();
    m.HighWidthEnabled = CheckBoxHighpassWidth->isChecked();
    m.LowpassEnabled = CheckBoxLowpassFreq->isChecked();
    m.LowWidthEnabled = CheckBoxLowpassWidth->isChecked();
    m.HighpassFreq = ParseFloatDef(EditHighpassFreq->text(), 0);
    m.HighpassWidth = ParseFloatDef(EditHighpassWidth->text(), 0);
    m.LowpassFreq = ParseFloatDef(EditLowpassFreq->text(), 0);
    m.LowpassWidth = ParseFloatDef(EditLowpassWidth->text(), 0);
}

void TFormLameOptions::ApplyEnablingRules()
{
    // Everything that feeds the option string, apart from the custom options
    // themselves, is off while only the custom options are passed.
    const bool normal = !CheckBoxOnlyCustomOptions->isChecked();

    // "General": the whole group, output folder included.
    GroupBoxBitrate->setEnabled(normal);
    const bool customDir = RadioButtonOutputDir->isChecked();
    EditOutputDir->setEnabled(customDir);
    SpeedButtonOutputDir->setEnabled(customDir);

    // "Advanced": the delete check box stays.
    GroupBoxOptimization->setEnabled(normal);
    GroupBoxFlags->setEnabled(normal);
    GroupBoxCRC->setEnabled(normal);

    // "VBR".
    CheckBoxVBR->setEnabled(normal);
    const bool vbr = normal && CheckBoxVBR->isChecked();
    const bool abr = CheckBoxVBRUseABR->isChecked();
    GroupBoxVBRMaxBitrate->setEnabled(vbr);
    for (QWidget *w : std::initializer_list<QWidget *>{CheckBoxVBRDisableTag, CheckBoxVBRStrictMin, CheckBoxVBRUseABR})
        w->setEnabled(vbr);
    LabelABRTarget->setEnabled(vbr && abr);
    SpinEditVBRABRTargetBitrate->setEnabled(vbr && abr);
    GroupBoxVBRQuality->setEnabled(vbr && !abr);

    // "Expert": the custom options and their check box stay.
    for (QWidget *w : std::initializer_list<QWidget *>{CheckBoxDifferentBlockTypes, CheckBoxDisableFiltering,
                                                       CheckBoxNoRes, CheckBoxNoShort, CheckBoxISO, LabelATH,
                                                       ComboBoxATH, LabelqLevel, ComboBoxqLevel})
        w->setEnabled(normal);
    QFont bold = CheckBoxOnlyCustomOptions->font();
    bold.setBold(!normal);
    CheckBoxOnlyCustomOptions->setFont(bold);

    // "Audio Processing".
    GroupBoxResample->setEnabled(normal);
    GroupBoxHighpass->setEnabled(normal);
    GroupBoxLowpass->setEnabled(normal);
    EditHighpassFreq->setEnabled(CheckBoxHighpassFreq->isChecked());
    CheckBoxHighpassWidth->setEnabled(CheckBoxHighpassFreq->isChecked());
    EditHighpassWidth->setEnabled(CheckBoxHighpassFreq->isChecked() && CheckBoxHighpassWidth->isChecked());
    EditLowpassFreq->setEnabled(CheckBoxLowpassFreq->isChecked());
    CheckBoxLowpassWidth->setEnabled(CheckBoxLowpassFreq->isChecked());
    EditLowpassWidth->setEnabled(CheckBoxLowpassFreq->isChecked() && CheckBoxLowpassWidth->isChecked());

    // "Others" is never touched by the custom options.
    const bool color = RadioButtonColor->isChecked();
    SpeedButtonBC->setEnabled(color);
    SpeedButtonEC->setEnabled(color);
    ButtonSkinColors->setEnabled(color && m_ownColors);
    EditImage->setEnabled(!color);
    SpeedButtonImage->setEnabled(!color);
}

void TFormLameOptions::TrackBarBitrateChange() { LabelBitrate->setText(sliderLabel(TrackBarBitrate)); }

void TFormLameOptions::TrackBarVbrMaxBitrateChange()
{
    LabelVbrMaxBitrate->setText(sliderLabel(TrackBarVbrMaxBitrate));
}

bool TFormLameOptions::CheckFilterEdit(QLineEdit *edit)
{
    if (ParseFloatDef(edit->text(), -1) >= 0)
        return true;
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
    if (event->type() == QEvent::FocusOut && !m_checkingFilter && isVisible()) {
        // Leaving the box for another control of this dialog, not the dialog
        // losing its activation (to the message box among others).
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            CheckFilterEdit(static_cast<QLineEdit *>(watched));
    }
    return QDialog::eventFilter(watched, event);
}

void TFormLameOptions::SpeedButtonOutputDirClick()
{
    FileDialogRequest request;
    request.kind = FileDialogRequest::Directory;
    request.title = S("Choose folder where encoded mp3s should be saved:");
    const QString current = EditOutputDir->text().trimmed();
    if (!current.isEmpty())
        request.directory = current;
    const QStringList chosen = Questions().chooseFiles(request);
    if (chosen.isEmpty() || chosen.front().isEmpty())
        return;
    EditOutputDir->setText(WithTrailingSlash(chosen.front()));
}

void TFormLameOptions::ButtonSaveOptionsClick()
{
    FileDialogRequest request;
    request.kind = FileDialogRequest::SaveFile;
    request.title = S("Save options");
    request.directory = AppPaths::dataDir();
    request.filter = S(OptionSetFilter);
    request.defaultSuffix = S("kxo");
    request.confirmOverwrite = true;
    const QStringList chosen = Questions().chooseFiles(request);
    if (chosen.isEmpty() || chosen.front().isEmpty())
        return;
    const QString fileName = chosen.front();

    // The dialog's values go to the file; the current settings stay as they are.
    const TMP3Settings backup = MP3Settings;
    ReadToSettings();
    try {
        SaveOptionSet(fileName);
    } catch (const KError &error) {
        MP3Settings = backup;
        showError(error);
        return;
    }
    MP3Settings = backup;
}

void TFormLameOptions::ButtonLoadOptionsClick()
{
    FileDialogRequest request;
    request.kind = FileDialogRequest::OpenFile;
    request.title = S("Load options");
    request.directory = AppPaths::dataDir();
    request.filter = S(OptionSetFilter);
    request.defaultSuffix = S("kxo");
    const QStringList chosen = Questions().chooseFiles(request);
    if (chosen.isEmpty() || chosen.front().isEmpty())
        return;
    const QString fileName = chosen.front();
    if (!QFileInfo(fileName).isFile()) {
        showError(EFileReadError(S("Cannot open \"%1\".").arg(fileName)));
        return;
    }
    // Loading takes effect at once, also when the dialog is cancelled later.
    // A set that fails to load part-way is not half applied: the settings
    // are put back as they were.
    const TMP3Settings backup = MP3Settings;
    const QString backupLastOpenDir = GlobalVars.LastOpenDir;
    try {
        LoadMP3Settings(fileName);
    } catch (const KError &error) {
        MP3Settings = backup;
        GlobalVars.LastOpenDir = backupLastOpenDir;
        showError(error);
        return;
    }
    FillFromSettings();
}

void TFormLameOptions::ButtonOKClick()
{
    SideBarBackground background;
    background.useColor = RadioButtonColor->isChecked();
    background.ownColors = m_ownColors;
    background.beginColor = m_startColor;
    background.endColor = m_endColor;
    background.image = EditImage->text();
    try {
        WriteSideBarBackground(background);
    } catch (const KError &error) {
        showError(error);
    }
    accept();
}

void TFormLameOptions::FillOthers()
{
    const SideBarBackground background = ReadSideBarBackground();
    RadioButtonColor->setChecked(background.useColor);
    RadioButtonImage->setChecked(!background.useColor);
    m_ownColors = background.ownColors;
    if (m_ownColors) {
        setSwatch(startcolor, background.beginColor);
        setSwatch(endcolor, background.endColor);
    } else {
        showSkinColors();
    }
    EditImage->setText(background.image);
    m_othersFilled = true;
    ApplyEnablingRules();
}

void TFormLameOptions::showEvent(QShowEvent *event)
{
    if (!m_othersFilled)
        FillOthers();
    QDialog::showEvent(event);
}

void TFormLameOptions::showSkinColors()
{
    const SkinSideBarColors skin = SkinSideBarGradient();
    setSwatch(startcolor, ColorToRef(skin.begin));
    setSwatch(endcolor, ColorToRef(skin.end));
}

void TFormLameOptions::ButtonSkinColorsClick()
{
    m_ownColors = false;
    showSkinColors();
    applyGradientToSideBar();
    ApplyEnablingRules();
}

void TFormLameOptions::applyGradientToSideBar()
{
    if (!m_sideBar)
        return;
    m_sideBar->setGradient(ColorFromRef(m_startColor), ColorFromRef(m_endColor));
    if (m_startColor == m_endColor)
        m_sideBar->setColor(ColorFromRef(m_startColor));
}

void TFormLameOptions::RadioButtonImageClick()
{
    ApplyEnablingRules();
    const QString image = EditImage->text();
    if (!m_sideBar || image.isEmpty() || !QFileInfo(image).isFile())
        return;
    try {
        m_sideBar->setBackgroundImage(image);
    } catch (const KError &error) {
        showError(error);
    }
}

void TFormLameOptions::RadioButtonColorClick()
{
    ApplyEnablingRules();
    if (m_sideBar)
        m_sideBar->clearBackgroundImage();
    applyGradientToSideBar();
}

void TFormLameOptions::SpeedButtonImageClick()
{
    FileDialogRequest request;
    request.kind = FileDialogRequest::OpenFile;
    request.title = S("Choose background image");
    request.filter = S(PictureFilter);
    const QString current = EditImage->text().trimmed();
    if (!current.isEmpty())
        request.directory = QFileInfo(current).absolutePath();
    const QStringList chosen = Questions().chooseFiles(request);
    if (chosen.isEmpty() || chosen.front().isEmpty())
        return;
    try {
        if (m_sideBar)
            m_sideBar->setBackgroundImage(chosen.front());
        EditImage->setText(chosen.front());
    } catch (const KError &error) {
        showError(error);
    }
}

void TFormLameOptions::SpeedButtonBCClick()
{
    const qint64 chosen = Questions().chooseColor(m_startColor);
    if (chosen < 0)
        return;
    setSwatch(startcolor, qint32(chosen));
    m_ownColors = true;
    ApplyEnablingRules();
    if (m_sideBar) {
        m_sideBar->setGradient(ColorFromRef(m_startColor), m_sideBar->gradientEnd());
        showPlainColorWhenEqual();
    }
}

void TFormLameOptions::SpeedButtonECClick()
{
    const qint64 chosen = Questions().chooseColor(m_endColor);
    if (chosen < 0)
        return;
    setSwatch(endcolor, qint32(chosen));
    m_ownColors = true;
    ApplyEnablingRules();
    if (m_sideBar) {
        m_sideBar->setGradient(m_sideBar->gradientBegin(), ColorFromRef(m_endColor));
        showPlainColorWhenEqual();
    }
}

void TFormLameOptions::showPlainColorWhenEqual()
{
    // A gradient whose ends are equal is drawn in the plain colour; without
    // this the bar would keep showing the previous one.
    if (m_sideBar->gradientBegin() == m_sideBar->gradientEnd())
        m_sideBar->setColor(m_sideBar->gradientBegin());
}

bool ExecuteLameOptions(QWidget *owner, TSideBar *sideBar)
{
    TFormLameOptions dialog(sideBar, owner);
    dialog.adjustSize();
    CenterOver(&dialog, owner);
    FitOnScreen(&dialog);
    dialog.FillFromSettings();
    if (dialog.exec() != QDialog::Accepted)
        return false;
    dialog.ReadToSettings();
    try {
        SaveSystemSettings();
    } catch (const KError &error) {
        showError(error);
    }
    return true;
}

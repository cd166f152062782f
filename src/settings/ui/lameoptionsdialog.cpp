/*
 * Builds the frame of the LAME options dialog: a banner, a description row with Load, six tab
 * pages, then Save, OK and Cancel. It also wires the buttons and the controls that the enabling
 * rules watch. The dialog reaches MP3Settings only through FillFromSettings and ReadToSettings.
 * Save and Load use MP3Settings as the buffer for the option-set file and put it back when they
 * fail. OK stores only the side bar's background; ExecuteLameOptions reads the controls back and
 * saves the program settings file once exec has returned Accepted.
 */
#include "settings/ui/lameoptionsdialog.h"

#include "app/colorcontrast.h"
#include "app/formutils.h"
#include "settings/apppaths.h"
#include "settings/errors.h"
#include "settings/mp3settings.h"
#include "settings/questions.h"
#include "settings/settingsfiles.h"
#include "settings/ui/lameoptionsparts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>

// The dialog's frame: banner, option-set buttons, the six pages (each in its
// own lameoptionsdialog_<page>.cpp), OK and Cancel.

using namespace LameOptionsParts;

namespace {

const char *const OptionSetFilter = "Kestrix Lame Options|*.kxo|All files|*.*";

// The strip across the top of the dialog.
// The strip across the top of the dialog.
class Banner : public QWidget {
public:
    // A fixed height and a horizontally expanding policy make the banner a full-width strip.
    explicit Banner(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(S("ImageBanner"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // Three text lines high, so the strip grows with the user's font.
    QSize sizeHint() const override { return {200, fontMetrics().height() * 3}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // In the skin's highlight, running towards a shade that sets its
        // text off further, so that the banner belongs to every skin.
        const QColor back = palette().color(QPalette::Highlight);
        const QColor text = palette().color(QPalette::HighlightedText);
        // With light text on the highlight, the gradient runs darker; with dark text, it runs
        // lighter. Either way the contrast rises towards the right-hand end.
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
        // One line height of padding at the left and right ends.
        const int margin = fontMetrics().height();
        p.drawText(rect().adjusted(margin, 0, -margin, 0), Qt::AlignVCenter | Qt::AlignLeft, S("LAME Options"));
    }
};

} // namespace

// Only builds the controls; the caller fills them from the settings afterwards.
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
    // With auto-default off on Load, Save and Cancel, pressing Enter does not go to whichever of
    // them has the focus. It reaches OK, the only default button.
    ButtonLoadOptions->setAutoDefault(false);
    top->addWidget(labelOptions);
    top->addWidget(EditDescription, 1);
    top->addWidget(ButtonLoadOptions);
    body->addLayout(top);

    PageControl = new QTabWidget(this);
    PageControl->setObjectName(S("PageControl"));
    // The create*Page calls set the control pointers, such as CheckBoxVBR, that the connects below
    // use, so the pages must be built before those connects.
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
    // Cancel closes without reading any control back.
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Every check box and radio button that an enabling rule depends on.
    for (QAbstractButton *b : std::initializer_list<QAbstractButton *>{
             CheckBoxVBR, CheckBoxVBRUseABR, CheckBoxHighpassFreq, CheckBoxHighpassWidth, CheckBoxLowpassFreq,
             CheckBoxLowpassWidth, RadioButtonInputDir, RadioButtonOutputDir, CheckBoxOnlyCustomOptions})
        connect(b, &QAbstractButton::toggled, this, &TFormLameOptions::ApplyEnablingRules);
    connect(TrackBarBitrate, &QSlider::valueChanged, this, &TFormLameOptions::TrackBarBitrateChange);
    connect(TrackBarVbrMaxBitrate, &QSlider::valueChanged, this, &TFormLameOptions::TrackBarVbrMaxBitrateChange);
    // Key and focus events of the four filter boxes go to this dialog's eventFilter.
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
    // The labels and codes come back as parallel lists, and each code is stored as its item's
    // data.
    FillResampleList(labels, codes);
    ComboBoxResample->clear();
    for (qsizetype i = 0; i < labels.size(); ++i)
        ComboBoxResample->addItem(labels[i], codes[i]);
}

// The rules and the two bitrate labels run only after every page has been filled, because they
// read the controls' final values. The handlers are called directly because a slider already at
// its new value emits no valueChanged.
void TFormLameOptions::FillFromSettings()
{
    const TMP3Settings &m = MP3Settings;
    EditDescription->setText(m.Description);
    fillGeneralPage(m);
    fillAdvancedPage(m);
    fillVBRPage(m);
    fillExpertPage(m);
    fillAudioPage(m);
    if (m.OnlyCustomOptions)
        PageControl->setCurrentWidget(TabSheetVBR);
    ApplyEnablingRules();
    TrackBarBitrateChange();
    TrackBarVbrMaxBitrateChange();
}

// Copies each control straight into the global record with no check here. Callers that must not
// keep the result take a backup first.
void TFormLameOptions::ReadToSettings()
{
    TMP3Settings &m = MP3Settings;
    m.Description = EditDescription->text();
    readGeneralPage(m);
    readAdvancedPage(m);
    readVBRPage(m);
    readExpertPage(m);
    readAudioPage(m);
}

void TFormLameOptions::ApplyEnablingRules()
{
    // Everything that feeds the option string, apart from the custom options
    // themselves, is off while only the custom options are passed.
    const bool normal = !CheckBoxOnlyCustomOptions->isChecked();
    enableGeneralPage(normal);
    enableAdvancedPage(normal);
    enableVBRPage(normal);
    enableExpertPage(normal);
    enableAudioPage(normal);
    // The Others page does not depend on the custom-options switch, so it takes no flag.
    enableOthersPage();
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
    // A cancelled dialog, or an empty first name, leaves everything as it was.
    if (chosen.isEmpty() || chosen.front().isEmpty())
        return;
    const QString fileName = chosen.front();

    // The dialog's values go to the file; the current settings stay as they are.
    const TMP3Settings backup = MP3Settings;
    // SaveOptionSet writes from MP3Settings, so the dialog's values are put there for the save and
    // the backup is restored on both paths. GlobalVars.LastOpenDir is written unchanged.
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
    // A folder or missing path is refused before any setting is touched.
    if (!QFileInfo(fileName).isFile()) {
        showError(EFileReadError(S("Cannot open \"%1\".").arg(fileName)));
        return;
    }
    // Loading takes effect at once, also when the dialog is cancelled later.
    // A set that fails to load part-way is not half applied: the settings
    // are put back as they were.
    const TMP3Settings backup = MP3Settings;
    // The MP3 block includes [System] LastOpenDir in GlobalVars, which the MP3Settings backup does
    // not cover, so it is saved on its own.
    const QString backupLastOpenDir = GlobalVars.LastOpenDir;
    try {
        LoadMP3Settings(fileName);
    } catch (const KError &error) {
        MP3Settings = backup;
        GlobalVars.LastOpenDir = backupLastOpenDir;
        showError(error);
        return;
    }
    // The controls are refilled only after a successful load.
    FillFromSettings();
}

void TFormLameOptions::ButtonOKClick()
{
    // If writing the background fails, the error is shown and the dialog still closes as accepted.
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

void TFormLameOptions::showEvent(QShowEvent *event)
{
    // The Others page is filled once, on the first show, and m_othersFilled guards against
    // refilling it.
    if (!m_othersFilled)
        FillOthers();
    QDialog::showEvent(event);
}

bool ExecuteLameOptions(QWidget *owner, TSideBar *sideBar)
{
    // The dialog is sized first, so that centring and fitting on screen use its final size; only
    // then are the controls filled.
    TFormLameOptions dialog(sideBar, owner);
    dialog.adjustSize();
    CenterOver(&dialog, owner);
    FitOnScreen(&dialog);
    dialog.FillFromSettings();
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // On OK the dialog's values replace MP3Settings even when the save below fails. The error is
    // shown and true is still returned.
    dialog.ReadToSettings();
    try {
        SaveSystemSettings();
    } catch (const KError &error) {
        showError(error);
    }
    return true;
}

/*
 * Builds the Others tab, which sets the side bar background to either an image or a two-colour
 * gradient. The colours are kept as qint32 colour references in m_startColor and m_endColor.
 * setSwatch changes the shown swatch and the matching member together. m_ownColors tells whether
 * those colours are the user's own or the skin's. While m_sideBar is set, each user action is also
 * applied to the live side bar at once. FillOthers loads the stored background and then runs
 * ApplyEnablingRules, and enableOthersPage makes the buttons and edit follow the radio buttons.
 */
#include "settings/ui/lameoptionsdialog.h"

#include "settings/mp3settings.h"
#include "settings/ui/lameoptionsparts.h"
#include "app/formutils.h"
#include "app/sidebar.h"
#include "app/skinengine.h"
#include "settings/errors.h"
#include "settings/questions.h"
#include "settings/settingsfiles.h"

#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace LameOptionsParts;

// The "Others" page: the main window's side bar, changed at once while the
// user chooses and written to sondrik.ini on OK.

namespace {
// The text before the bar is the description and the part after it lists the patterns. It is
// passed to the chooser as request.filter.
const char *const PictureFilter = "All Support Graphics|*.bmp;*.jpg;*.jpeg;*.ico;*.png";
} // namespace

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

    // Each swatch is a sunken panel that fills its background from the palette's Window role,
    // which setSwatch changes. Its height is the font height plus 8 and its width three times
    // that: a 16 pixel font gives 72 by 24.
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
    // The button spans rows 4 and 5, so it sits vertically centred beside both colour rows.
    grid->addWidget(ButtonSkinColors, 4, 3, 2, 1, Qt::AlignLeft | Qt::AlignVCenter);
    grid->setColumnStretch(3, 1);
    // Indent the colour rows under their radio button.
    labelStart->setContentsMargins(20, 0, 0, 0);
    labelEnd->setContentsMargins(20, 0, 0, 0);

    // The swatches start with whatever the members hold when the page is created; FillOthers
    // replaces these colours later.
    setSwatch(startcolor, m_startColor);
    setSwatch(endcolor, m_endColor);

    // Only the user's own choice changes the side bar, not filling the page.
    connect(RadioButtonImage, &QRadioButton::clicked, this, &TFormLameOptions::RadioButtonImageClick);
    connect(RadioButtonColor, &QRadioButton::clicked, this, &TFormLameOptions::RadioButtonColorClick);
    connect(SpeedButtonImage, &QToolButton::clicked, this, &TFormLameOptions::SpeedButtonImageClick);
    connect(SpeedButtonBC, &QToolButton::clicked, this, &TFormLameOptions::SpeedButtonBCClick);
    connect(SpeedButtonEC, &QToolButton::clicked, this, &TFormLameOptions::SpeedButtonECClick);
    connect(ButtonSkinColors, &QPushButton::clicked, this, &TFormLameOptions::ButtonSkinColorsClick);
    // toggled also fires when FillOthers sets the radio buttons, so the enabled states follow both
    // program and user changes. One connection is enough, because the two radio buttons share a
    // parent and are mutually exclusive.
    connect(RadioButtonColor, &QRadioButton::toggled, this, &TFormLameOptions::ApplyEnablingRules);
    return page;
}

void TFormLameOptions::enableOthersPage()
{
    // Never touched by the custom options.
    const bool color = RadioButtonColor->isChecked();
    SpeedButtonBC->setEnabled(color);
    SpeedButtonEC->setEnabled(color);
    // Skin Colors is offered only while the bar shows the user's own colours in colour mode; with
    // skin colours already shown it would change nothing.
    ButtonSkinColors->setEnabled(color && m_ownColors);
    EditImage->setEnabled(!color);
    SpeedButtonImage->setEnabled(!color);
}

void TFormLameOptions::setSwatch(QFrame *swatch, qint32 colorRef)
{
    QPalette pal = swatch->palette();
    pal.setColor(QPalette::Window, ColorFromRef(colorRef));
    swatch->setPalette(pal);
    (swatch == startcolor ? m_startColor : m_endColor) = colorRef;
}

void TFormLameOptions::FillOthers()
{
    const SideBarBackground background = ReadSideBarBackground();
    RadioButtonColor->setChecked(background.useColor);
    RadioButtonImage->setChecked(!background.useColor);
    m_ownColors = background.ownColors;
    // Without the user's own colours the swatches show the skin's gradient, which also overwrites
    // the stored begin and end colours in the members.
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

void TFormLameOptions::showSkinColors()
{
    // The skin colours are turned into colour references so that the members keep a single format.
    const SkinSideBarColors skin = SkinSideBarGradient();
    setSwatch(startcolor, ColorToRef(skin.begin));
    setSwatch(endcolor, ColorToRef(skin.end));
}

void TFormLameOptions::ButtonSkinColorsClick()
{
    // With m_ownColors cleared, ApplyEnablingRules can disable this button again, since the skin
    // colours are now shown.
    m_ownColors = false;
    showSkinColors();
    applyGradientToSideBar();
    ApplyEnablingRules();
}

void TFormLameOptions::applyGradientToSideBar()
{
    // Without a side bar only the swatches and members change.
    if (!m_sideBar)
        return;
    m_sideBar->setGradient(ColorFromRef(m_startColor), ColorFromRef(m_endColor));
    // With equal ends the plain colour is set too, as showPlainColorWhenEqual does for chosen
    // colours.
    if (m_startColor == m_endColor)
        m_sideBar->setColor(ColorFromRef(m_startColor));
}

void TFormLameOptions::RadioButtonImageClick()
{
    ApplyEnablingRules();
    const QString image = EditImage->text();
    // The enabling rules run first in any case. The image is applied only when the path names an
    // existing file, so an empty or missing path leaves the bar as it is.
    if (!m_sideBar || image.isEmpty() || !QFileInfo(image).isFile())
        return;
    // A KError thrown while loading the image is shown to the user instead of leaving the slot.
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
        // The edit takes the new path only if loading it on the side bar did not throw, so a
        // failed image leaves the old path in the edit.
        if (m_sideBar)
            m_sideBar->setBackgroundImage(chosen.front());
        EditImage->setText(chosen.front());
    } catch (const KError &error) {
        showError(error);
    }
}

void TFormLameOptions::SpeedButtonBCClick() { chooseSwatchColor(startcolor); }

void TFormLameOptions::SpeedButtonECClick() { chooseSwatchColor(endcolor); }

void TFormLameOptions::chooseSwatchColor(QFrame *swatch)
{
    const bool start = swatch == startcolor;
    // A negative result means no colour was chosen and nothing changes; any other result is
    // narrowed to qint32.
    const qint64 chosen = Questions().chooseColor(start ? m_startColor : m_endColor);
    if (chosen < 0)
        return;
    setSwatch(swatch, qint32(chosen));
    // A chosen colour makes the colours the user's own, which lets Skin Colors be used again.
    m_ownColors = true;
    ApplyEnablingRules();
    if (m_sideBar) {
        const QColor color = ColorFromRef(qint32(chosen));
        // Only the chosen end changes; the other end is taken from the side bar itself, not from
        // the members.
        if (start)
            m_sideBar->setGradient(color, m_sideBar->gradientEnd());
        else
            m_sideBar->setGradient(m_sideBar->gradientBegin(), color);
        showPlainColorWhenEqual();
    }
}

// m_sideBar must not be null here, which chooseSwatchColor ensures before calling.
void TFormLameOptions::showPlainColorWhenEqual()
{
    // A gradient whose ends are equal is drawn in the plain colour; without
    // this the bar would keep showing the previous one.
    if (m_sideBar->gradientBegin() == m_sideBar->gradientEnd())
        m_sideBar->setColor(m_sideBar->gradientBegin());
}

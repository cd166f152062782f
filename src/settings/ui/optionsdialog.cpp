/*
 * Builds the program options dialog and carries values between its widgets and GlobalVars. The
 * constructor builds one scrolling General tab, connects the buttons and ends with
 * FillFromGlobals. ReadIntoGlobals writes the widgets back, and ExecuteOptions calls it only after
 * OK, then saves the settings. While the dialog is open the two histogram colours live in
 * m_lrColor and m_msColor, so picking a colour touches GlobalVars only on OK. ButtonOKClick can
 * hold the dialog open to question an encoder path not named lame.
 */
#include "settings/ui/optionsdialog.h"

#include "app/application.h"
#include "app/formutils.h"
#include "settings/errors.h"
#include "settings/mp3settings.h"
#include "settings/questions.h"
#include "settings/settingsfiles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

TFormOptions::TFormOptions(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("FormOptions"));
    setWindowTitle(QStringLiteral("Program Options"));
    auto *root = new QVBoxLayout(this);

    PageControl = new QTabWidget(this);
    // On a short screen the page scrolls rather than pushing OK off it.
    TabSheetGeneral = new QWidget;
    PageControl->addTab(ScrollingPage(TabSheetGeneral), QStringLiteral("General"));
    auto *page = new QVBoxLayout(TabSheetGeneral);

    GroupBoxLame = new QGroupBox(QStringLiteral("LAME"), TabSheetGeneral);
    auto *lame = new QHBoxLayout(GroupBoxLame);
    EditEncoder = new QLineEdit(GroupBoxLame);
    SpeedButtonEncoder = new QToolButton(GroupBoxLame);
    SpeedButtonEncoder->setText(QStringLiteral("..."));
    SpeedButtonEncoder->setToolTip(QStringLiteral("Choose the LAME encoder"));
    lame->addWidget(EditEncoder, 1);
    lame->addWidget(SpeedButtonEncoder);
    page->addWidget(GroupBoxLame);

    GroupBoxPriority = new QGroupBox(QStringLiteral("Thread Priority"), TabSheetGeneral);
    auto *priority = new QHBoxLayout(GroupBoxPriority);
    ComboBoxPriority = new QComboBox(GroupBoxPriority);
    // The entries' order is the stored Priority code: entry n stands for code n, both when filling
    // and when reading back.
    ComboBoxPriority->addItems({QStringLiteral("Idle"), QStringLiteral("Normal"), QStringLiteral("High"),
                                QStringLiteral("Realtime")});
    priority->addWidget(ComboBoxPriority);
    priority->addSpacing(16);
    auto *jobsLabel = new QLabel(QStringLiteral("Simultaneous &jobs:"), GroupBoxPriority);
    SpinEditJobs = new QSpinBox(GroupBoxPriority);
    // The spin box clamps counts outside 1 to 32, both when it is filled and when the user types.
    SpinEditJobs->setRange(1, 32);
    SpinEditJobs->setToolTip(QStringLiteral("How many files are converted at once; one per processor core uses "
                                            "the whole machine"));
    jobsLabel->setBuddy(SpinEditJobs);
    priority->addWidget(jobsLabel);
    priority->addWidget(SpinEditJobs);
    priority->addStretch(1);
    page->addWidget(GroupBoxPriority);

    GroupBoxHistogram = new QGroupBox(QStringLiteral("Histogram"), TabSheetGeneral);
    auto *hist = new QGridLayout(GroupBoxHistogram);
    // Auto-fill makes the frame paint its palette's Window colour, which paintSwatch sets.
    auto makeSwatch = [this] {
        auto *swatch = new QFrame(GroupBoxHistogram);
        swatch->setFrameShape(QFrame::Box);
        swatch->setFixedSize(41, 21);
        swatch->setAutoFillBackground(true);
        return swatch;
    };
    ShapeLRColor = makeSwatch();
    ShapeMSColor = makeSwatch();
    ButtonPickLRStereoColor = new QPushButton(QStringLiteral("..."), GroupBoxHistogram);
    ButtonPickMSStereoColor = new QPushButton(QStringLiteral("..."), GroupBoxHistogram);
    for (QPushButton *b : {ButtonPickLRStereoColor, ButtonPickMSStereoColor}) {
        b->setFixedWidth(29);
        // With auto-default off, these buttons never become the default on focus, so Enter still
        // presses OK while one of them has focus.
        b->setAutoDefault(false);
    }
    hist->addWidget(new QLabel(QStringLiteral("LR stereo color:"), GroupBoxHistogram), 0, 0);
    hist->addWidget(ShapeLRColor, 0, 1);
    hist->addWidget(ButtonPickLRStereoColor, 0, 2);
    hist->addWidget(new QLabel(QStringLiteral("MS stereo color:"), GroupBoxHistogram), 1, 0);
    hist->addWidget(ShapeMSColor, 1, 1);
    hist->addWidget(ButtonPickMSStereoColor, 1, 2);
    hist->setColumnStretch(3, 1);
    page->addWidget(GroupBoxHistogram);

    auto *shutdown = new QHBoxLayout;
    LabelShutdownFlag = new QLabel(QStringLiteral("\"Shutdown\" really does:"), TabSheetGeneral);
    ComboBoxShutdownFlag = new QComboBox(TabSheetGeneral);
    // As with priority, entry n stands for ShutdownFlag code n.
    ComboBoxShutdownFlag->addItems({QStringLiteral("Close Sondrik"), QStringLiteral("Shutdown"), QStringLiteral("Log off"),
                                    QStringLiteral("Restart"), QStringLiteral("Hibernate"), QStringLiteral("Suspend")});
    LabelShutdownFlag->setBuddy(ComboBoxShutdownFlag);
    shutdown->addWidget(LabelShutdownFlag);
    shutdown->addWidget(ComboBoxShutdownFlag);
    shutdown->addStretch(1);
    page->addLayout(shutdown);
    CheckBoxShowRunSummary = new QCheckBox(QStringLiteral("Show a &summary when a conversion or a rip ends"),
                                           TabSheetGeneral);
    CheckBoxShowRunSummary->setToolTip(QStringLiteral("How many files or tracks came out, with buttons to open "
                                                      "their folder and the log"));
    page->addWidget(CheckBoxShowRunSummary);

    GroupBoxUserInterface = new QGroupBox(QStringLiteral("User Interface"), TabSheetGeneral);
    auto *ui = new QGridLayout(GroupBoxUserInterface);
    ComboBoxFonts = new QComboBox(GroupBoxUserInterface);
    ComboBoxFonts->setToolTip(QStringLiteral("Needs restart to change main window"));
    // The list holds the font families installed on this machine, so a stored font that is missing
    // leaves the list unselected.
    ComboBoxFonts->addItems(QFontDatabase::families());
    CheckBoxXPMenu = new QCheckBox(QStringLiteral("XP like menus and toolbars"), GroupBoxUserInterface);
    CheckBoxXPMenu->setToolTip(QStringLiteral("Needs restart when changed"));
    LabelRestartRequired = new QLabel(QStringLiteral("Note: These items require a restart to take effect"), GroupBoxUserInterface);
    ui->addWidget(new QLabel(QStringLiteral("Font:"), GroupBoxUserInterface), 0, 0);
    ui->addWidget(ComboBoxFonts, 0, 1);
    ui->addWidget(CheckBoxXPMenu, 1, 0, 1, 2);
    ui->addWidget(LabelRestartRequired, 2, 0, 1, 2);
    GroupBoxUserInterface->hide(); // its values still pass through
    page->addWidget(GroupBoxUserInterface);
    page->addStretch(1);
    root->addWidget(PageControl, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    ButtonOK = new QPushButton(QStringLiteral("OK"), this);
    ButtonOK->setDefault(true);
    ButtonCancel = new QPushButton(QStringLiteral("Cancel"), this);
    ButtonCancel->setAutoDefault(false);
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonCancel);
    root->addLayout(buttons);

    connect(SpeedButtonEncoder, &QToolButton::clicked, this, &TFormOptions::SpeedButtonEncoderClick);
    connect(ButtonPickLRStereoColor, &QPushButton::clicked, this, [this] { pickColor(ShapeLRColor, m_lrColor); });
    connect(ButtonPickMSStereoColor, &QPushButton::clicked, this, [this] { pickColor(ShapeMSColor, m_msColor); });
    connect(ButtonOK, &QPushButton::clicked, this, &TFormOptions::ButtonOKClick);
    // Cancel rejects directly, so nothing is read back and the colour working copies are dropped
    // with the dialog.
    connect(ButtonCancel, &QPushButton::clicked, this, &TFormOptions::reject);

    ReplaceFontName(this, DesignFontName(), GlobalVars.Font);
    ScaleFormForScreen(this, 96);
    PageControl->setCurrentIndex(0);
    // This must come after every widget above is built, since it sets each of them.
    FillFromGlobals();
}

void TFormOptions::paintSwatch(QFrame *swatch, qint32 color)
{
    QPalette p = swatch->palette();
    p.setColor(QPalette::Window, ColorFromRef(color));
    swatch->setPalette(p);
}

void TFormOptions::FillFromGlobals()
{
    const TGlobalVars &g = GlobalVars;
    EditEncoder->setText(g.Encoder);
    // A stored code past the end of the list gives index -1, meaning no selection, and
    // ReadIntoGlobals then keeps that code. Example: with four entries, Priority 4 leaves the box
    // blank and Priority stays 4.
    ComboBoxPriority->setCurrentIndex(g.Priority < ComboBoxPriority->count() ? g.Priority : -1);
    ComboBoxShutdownFlag->setCurrentIndex(g.ShutdownFlag < ComboBoxShutdownFlag->count() ? g.ShutdownFlag : -1);
    ComboBoxFonts->setCurrentIndex(ComboBoxFonts->findText(g.Font, Qt::MatchExactly));
    CheckBoxXPMenu->setChecked(g.XPMenu);
    CheckBoxShowRunSummary->setChecked(g.ShowRunSummary);
    // The spin box shows RunJobs() rather than g.Jobs, and ReadIntoGlobals compares against the
    // same value to tell whether the user changed it.
    SpinEditJobs->setValue(RunJobs());
    // These are working copies: the pick buttons change only them until ReadIntoGlobals runs.
    m_lrColor = g.LRColor;
    m_msColor = g.MSColor;
    paintSwatch(ShapeLRColor, m_lrColor);
    paintSwatch(ShapeMSColor, m_msColor);
}

void TFormOptions::ReadIntoGlobals() const
{
    TGlobalVars &g = GlobalVars;
    g.Encoder = EditEncoder->text();
    // An unselected list keeps the value it was filled with.
    if (ComboBoxPriority->currentIndex() >= 0)
        g.Priority = quint8(ComboBoxPriority->currentIndex());
    if (ComboBoxShutdownFlag->currentIndex() >= 0)
        g.ShutdownFlag = quint8(ComboBoxShutdownFlag->currentIndex());
    if (ComboBoxFonts->currentIndex() >= 0)
        g.Font = ComboBoxFonts->currentText();
    g.XPMenu = CheckBoxXPMenu->isChecked();
    g.ShowRunSummary = CheckBoxShowRunSummary->isChecked();
    // Stored only once the user picks another count than the machine's own.
    if (SpinEditJobs->value() != RunJobs())
        g.Jobs = SpinEditJobs->value();
    g.LRColor = m_lrColor;
    g.MSColor = m_msColor;
}

void TFormOptions::SpeedButtonEncoderClick()
{
    FileDialogRequest request;
    request.kind = FileDialogRequest::OpenFile;
    request.title = QStringLiteral("Choose the LAME encoder");
    request.filter = QStringLiteral("LAME|lame|All files (*)|*");
    // When a path is already entered, the chooser opens on that file in its folder; QFileInfo
    // resolves a relative path against the current folder.
    if (!EditEncoder->text().trimmed().isEmpty()) {
        const QFileInfo current(EditEncoder->text());
        request.fileName = EditEncoder->text();
        request.directory = current.absolutePath();
    }
    const QStringList chosen = Questions().chooseFiles(request);
    // An empty list, as from cancelling, leaves the edit as it was, and when several files come
    // back only the first is taken.
    if (!chosen.isEmpty())
        EditEncoder->setText(chosen.first());
}

void TFormOptions::pickColor(QFrame *swatch, qint32 &color)
{
    const qint64 chosen = Questions().chooseColor(color);
    // A negative result means no colour was chosen, so the colour and the swatch keep their
    // values.
    if (chosen < 0)
        return;
    color = qint32(chosen);
    paintSwatch(swatch, color);
}

void TFormOptions::ButtonOKClick()
{
    const QString text = EditEncoder->text();
    // The question is asked only when the path differs from the stored one and its file name is
    // not "lame" in any letter case. Example: "/usr/bin/LAME" passes without a question, while
    // "/usr/bin/lame.sh" asks.
    if (text != GlobalVars.Encoder && QFileInfo(text).fileName().toLower() != QLatin1String("lame")) {
        const int answer = ShowMessageBox(
            QStringLiteral("The file you've selected isn't named \"lame\".\r\nAre you sure that you've selected the right file?"),
            QStringLiteral("Question"), mb::YESNOCANCEL | mb::ICONQUESTION);
        // No and Cancel both keep the dialog open for another try.
        if (answer != IDYES)
            return;
    }
    accept();
}

bool ExecuteOptions(QWidget *owner)
{
    TFormOptions dialog(owner);
    // Sizing comes before centring and fitting, so both work with the dialog's final size.
    dialog.adjustSize();
    CenterOver(&dialog, owner);
    FitOnScreen(&dialog);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The widgets can still be read after exec returns because the dialog object lives on the
    // stack until the function ends.
    dialog.ReadIntoGlobals();
    try {
        SaveSystemSettings();
    } catch (const KError &error) {
        ShowErrorMessage(error.message());
    }
    return true;
}

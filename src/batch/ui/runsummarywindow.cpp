/*
 * Builds and shows the modeless end-of-run window. The constructor lays out an icon, the bold
 * summary text, the output folder shortened in the middle and the "Do not show again" box, then
 * wires the buttons to the folder opener, the log viewer and accept. ShowRunSummaryWindow is the
 * entry point: it checks the setting and the owner's visibility, closes summary windows already
 * parented to the owner, then creates, centres, fits and shows a new one. Each close passes
 * through done, which stores the opt-out before the window deletes itself.
 */
#include "batch/ui/runsummarywindow.h"

#include "batch/ui/elidinglabel.h"
#include "batch/ui/logwindow.h"

#include "app/application.h"
#include "app/formutils.h"
#include "settings/errors.h"
#include "settings/mp3settings.h"
#include "settings/questions.h"
#include "settings/settingsfiles.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

TFormRunSummary::TFormRunSummary(const RunEndSummary &summary, QWidget *owner)
    : QDialog(owner)
    , m_folder(summary.outputFolder)
{
    setObjectName(QStringLiteral("FormRunSummary"));
    setWindowTitle(RunEndSummaryTitle(summary));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // The window frees itself once closed, so the pointer ShowRunSummaryWindow returns is valid
    // only while the window is open.
    setAttribute(Qt::WA_DeleteOnClose);

    auto *icon = new QLabel(this);
    // The icon size comes from the style's message-box metric, so the information icon matches the
    // platform's own message boxes.
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation, nullptr, this).pixmap(iconSize));
    icon->setAlignment(Qt::AlignTop);

    LabelSummary = new QLabel(RunEndSummaryText(summary), this);
    // Plain text, so characters such as "<" in file names are shown literally and not read as
    // markup.
    LabelSummary->setTextFormat(Qt::PlainText);
    LabelSummary->setWordWrap(true);
    QFont bold = LabelSummary->font();
    bold.setBold(true);
    LabelSummary->setFont(bold);
    // A folder's name may be long: it is shortened in the middle, whole in the tool tip.
    LabelFolder = new TElidingLabel(this, Qt::ElideMiddle);
    // An empty folder gives an empty, hidden label and a disabled "Open folder" button, so no
    // empty path is ever opened.
    LabelFolder->setText(m_folder.isEmpty() ? QString()
                                            : QStringLiteral("Saved in %1").arg(QDir::toNativeSeparators(m_folder)));
    LabelFolder->setVisible(!m_folder.isEmpty());

    CheckBoxDoNotShow = new QCheckBox(QStringLiteral("Do &not show again"), this);
    CheckBoxDoNotShow->setToolTip(QStringLiteral("The program options bring this window back"));

    ButtonOpenFolder = new QPushButton(QStringLiteral("Open &folder"), this);
    // Without auto-default, Enter goes to OK, the default button, even while focus is on one of
    // these two buttons.
    ButtonOpenFolder->setAutoDefault(false);
    ButtonOpenFolder->setEnabled(!m_folder.isEmpty());
    ButtonShowLog = new QPushButton(QStringLiteral("Show &log"), this);
    ButtonShowLog->setAutoDefault(false);
    // "Show log" is enabled only when the run left log lines.
    ButtonShowLog->setEnabled(!GlobalVars.LogLines.isEmpty());
    ButtonOK = new QPushButton(QStringLiteral("OK"), this);
    ButtonOK->setDefault(true);

    auto *text = new QVBoxLayout;
    text->addWidget(LabelSummary);
    text->addWidget(LabelFolder);
    text->addSpacing(6);
    text->addWidget(CheckBoxDoNotShow);
    auto *top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addSpacing(8);
    top->addLayout(text, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(ButtonOpenFolder);
    buttons->addWidget(ButtonShowLog);
    buttons->addStretch(1);
    buttons->addWidget(ButtonOK);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(12, 12, 12, 10);
    root->addLayout(top);
    // The stretch keeps the buttons at the bottom when the window is taller than its contents.
    root->addStretch(1);
    root->addSpacing(8);
    root->addLayout(buttons);

    connect(ButtonOpenFolder, &QPushButton::clicked, this, &TFormRunSummary::ButtonOpenFolderClick);
    connect(ButtonShowLog, &QPushButton::clicked, this, &TFormRunSummary::ButtonShowLogClick);
    connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);

    ReplaceFontName(this, DesignFontName(), GlobalVars.Font);
    ScaleFormForScreen(this, 96);
    // Room for a summary of a few parts on one line; a longer one wraps.
    LabelSummary->setMinimumWidth(LabelSummary->fontMetrics().averageCharWidth() * 40);
    // Polished first so adjustSize sizes the window to the final style and font.
    ensurePolished();
    adjustSize();
}

void TFormRunSummary::ButtonOpenFolderClick()
{
    // The desktop's file manager, as any other folder is opened.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(m_folder)))
        ShowMessageBox(QStringLiteral("The folder \"%1\" could not be opened: the desktop has no program for "
                                      "folders.")
                           .arg(QDir::toNativeSeparators(m_folder)),
                       QStringLiteral("Kestrix"), mb::OK | mb::ICONWARNING);
}

void TFormRunSummary::ButtonShowLogClick() { ActionViewLogExecute(parentWidget()); }

void TFormRunSummary::done(int result)
{
    // The write happens only while the setting is still on, so closing with the box ticked after
    // it is already off writes nothing.
    if (CheckBoxDoNotShow->isChecked() && GlobalVars.ShowRunSummary) {
        GlobalVars.ShowRunSummary = false;
        try {
            WriteIniBool(QStringLiteral("System"), QStringLiteral("ShowRunSummary"), false);
        } catch (const KError &error) {
            // A failed write is reported, but the window still closes and the setting stays off
            // for the rest of the session.
            ShowErrorMessage(error.message());
        }
    }
    QDialog::done(result);
}

TFormRunSummary *ShowRunSummaryWindow(QWidget *owner, const RunEndSummary &summary)
{
    // A window out of sight (in the notification area, minimised) has the
    // desktop's notification instead.
    if (!GlobalVars.ShowRunSummary || !owner || !owner->isVisible() || owner->isMinimized())
        return nullptr;
    // The last run's window goes: only the newest run is worth a window.
    for (TFormRunSummary *earlier : owner->findChildren<TFormRunSummary *>(Qt::FindDirectChildrenOnly))
        earlier->close();
    auto *window = new TFormRunSummary(summary, owner);
    // Centred first, then fitted, so the screen fit has the final say on the position.
    CenterOver(window, owner);
    FitOnScreen(window);
    window->show();
    return window;
}

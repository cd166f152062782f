#include "batch/ui/logwindow.h"

#include "app/formutils.h"
#include "settings/apppaths.h"
#include "settings/errors.h"
#include "settings/mp3settings.h"
#include "settings/questions.h"
#include "settings/utilfuncs.h"

#include <QFile>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QString S(const char *text) { return QString::fromUtf8(text); }
} // namespace

TFormLog::TFormLog(QWidget *owner)
    : QDialog(owner)
{
    setWindowTitle(S("Kestrix Log"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
                   | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);

    MemoLog = new QPlainTextEdit(this);
    MemoLog->setReadOnly(true);
    MemoLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    MemoLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoLog->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);

    // The three buttons stay a centred group however wide the window is.
    PanelBottom = new QWidget(this);
    PanelBottom->setFixedHeight(40);
    ButtonOK = new QPushButton(S("&OK"), PanelBottom);
    ButtonDelete = new QPushButton(S("&Delete Log"), PanelBottom);
    ButtonSave = new QPushButton(S("&Save Log..."), PanelBottom);
    ButtonOK->setDefault(true);
    auto *buttons = new QHBoxLayout(PanelBottom);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    buttons->addStretch(1);
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonDelete);
    buttons->addWidget(ButtonSave);
    buttons->addStretch(1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(MemoLog, 1);
    layout->addWidget(PanelBottom);

    setMinimumSize(265, 125);
    resize(392, 223);

    connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonDelete, &QPushButton::clicked, this, &TFormLog::ButtonDeleteClick);
    connect(ButtonSave, &QPushButton::clicked, this, &TFormLog::ButtonSaveClick);

    ReplaceFontName(this, DesignFontName(), GlobalVars.Font);
    ScaleFormForScreen(this, 96);
}

void TFormLog::setLines(const QStringList &lines)
{
    MemoLog->setPlainText(lines.join(QLatin1Char('\n')));
}

QStringList TFormLog::lines() const
{
    const QString text = MemoLog->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

void TFormLog::ButtonDeleteClick()
{
    if (ShowCustomMessageDlg(S("Really delete log file?"), S("Delete log?"), TMsgDlgType::mtConfirmation, {},
                             mbYes | mbNo | mbCancel)
        != mrYes)
        return;
    // Without a log file on disk (already deleted) the log stays as it is.
    if (!QFile::remove(AppPaths::logFile()))
        return;
    GlobalVars.LogLines.clear();
    MemoLog->clear();
    ButtonSave->setEnabled(false);
}

void TFormLog::ButtonSaveClick()
{
    FileDialogRequest request;
    request.kind = FileDialogRequest::SaveFile;
    request.title = S("Save Log");
    request.fileName = S("kestrix");
    request.defaultSuffix = S("log");
    request.filter = S("Log-Files (*.log)|*.log|Text-Files (*.txt)|*.txt|All Files (*.*)|*.*");
    request.confirmOverwrite = true;
    const QStringList names = Questions().chooseFiles(request);
    if (names.isEmpty())
        return;
    try {
        WriteTextLines(names.first(), GlobalVars.LogLines);
    } catch (const KError &error) {
        ShowMessageBox(error.message(), S("Kestrix"), mb::OK | mb::ICONERROR);
    }
}

void TFormLog::showEvent(QShowEvent *event)
{
    // Centred over the owner once the window has its final size; a window
    // larger than its owner is kept on the screen's top and left edges.
    QDialog::showEvent(event);
    if (QWidget *owner = parentWidget()) {
        CenterOver(this, owner->window());
        move(qMax(0, x()), qMax(0, y()));
    }
}

void ActionViewLogExecute(QWidget *owner)
{
    TFormLog form(owner);
    form.setLines(GlobalVars.LogLines);
    form.exec();
}

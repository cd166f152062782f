/*
 * Answers the program's message-box, custom-message, file, colour and busy-cursor requests with Qt
 * widgets owned by m_owner. messageBox and customMessage translate the flag sets of the requests
 * into QMessageBox buttons and translate the button pressed back into the request's result codes.
 * ToQtFileFilter rewrites "name|patterns|name|patterns" filter strings into the ";;"-separated
 * form QFileDialog takes, and chooseFiles applies it. InstallBusyCursor hands the busy-cursor
 * hooks to Qt's override-cursor stack.
 */
#include "app/widgetquestions.h"

#include "app/formutils.h"
#include "settings/utilfuncs.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>

namespace {

QMessageBox::Icon iconFor(unsigned flags)
{
    // Only the icon bits are compared; any other value in them shows no icon.
    switch (flags & mb::ICON_MASK) {
    case mb::ICONERROR: return QMessageBox::Critical;
    case mb::ICONQUESTION: return QMessageBox::Question;
    case mb::ICONWARNING: return QMessageBox::Warning;
    case mb::ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

} // namespace

int WidgetQuestions::messageBox(const MessageBoxRequest &request)
{
    struct Button {
        QMessageBox::StandardButton button;
        int result;
    };
    QList<Button> buttons;
    // Only the button bits select the set; a value not listed, including none, gives a lone OK.
    switch (request.flags & mb::BUTTONS_MASK) {
    case mb::OKCANCEL: buttons = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}}; break;
    case mb::ABORTRETRYIGNORE:
        buttons = {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
        break;
    case mb::YESNOCANCEL:
        buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
        break;
    case mb::YESNO: buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}; break;
    case mb::RETRYCANCEL: buttons = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}}; break;
    default: buttons = {{QMessageBox::Ok, IDOK}}; break;
    }
    QMessageBox box(iconFor(request.flags), request.caption, request.text, QMessageBox::NoButton, m_owner);
    for (const Button &b : buttons)
        box.addButton(b.button);
    // The default-button field is read as an index into the shown buttons: for YESNO, an index of
    // 1 makes No the default. An index past the end leaves Qt to choose the default.
    const int defaultIndex = int((request.flags & mb::DEFBUTTON_MASK) >> 8);
    if (defaultIndex < buttons.size())
        box.setDefaultButton(buttons[defaultIndex].button);
    // The standard button exec() returns is mapped back through the same list, so the request's
    // own result codes come back, never Qt's.
    const auto pressed = QMessageBox::StandardButton(box.exec());
    for (const Button &b : buttons)
        if (b.button == pressed)
            return b.result;
    // Closing the box counts as its cancel button, or as OK for a lone OK.
    return buttons.size() == 1 ? IDOK : IDCANCEL;
}

int WidgetQuestions::customMessage(const CustomMessageRequest &request)
{
    struct Button {
        TMsgDlgBtn flag;
        QMessageBox::StandardButton button;
        int result;
    };
    // The array's order sets both the order the buttons are added and which caption belongs to
    // which button.
    static const Button order[] = {
        {mbYes, QMessageBox::Yes, mrYes},
        {mbNo, QMessageBox::No, mrNo},
        {mbOK, QMessageBox::Ok, mrOk},
        {mbCancel, QMessageBox::Cancel, mrCancel},
        {mbAbort, QMessageBox::Abort, mrAbort},
        {mbRetry, QMessageBox::Retry, mrRetry},
        {mbIgnore, QMessageBox::Ignore, mrIgnore},
        {mbAll, QMessageBox::YesToAll, mrAll},
        {mbNoToAll, QMessageBox::NoToAll, mrNoToAll},
        {mbYesToAll, QMessageBox::YesToAll, mrYesToAll},
        {mbHelp, QMessageBox::Help, mrNone},
    };
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (request.type) {
    case TMsgDlgType::mtWarning: icon = QMessageBox::Warning; break;
    case TMsgDlgType::mtError: icon = QMessageBox::Critical; break;
    case TMsgDlgType::mtInformation: icon = QMessageBox::Information; break;
    case TMsgDlgType::mtConfirmation: icon = QMessageBox::Question; break;
    case TMsgDlgType::mtCustom: break;
    }
    QMessageBox box(icon, request.caption, request.text, QMessageBox::NoButton, m_owner);
    QList<QPair<QAbstractButton *, int>> made;
    int index = 0;
    for (const Button &b : order) {
        if (!(request.buttons & b.flag))
            continue;
        // mbAll gets a button of its own, labelled "&All" with the accept role, because its table
        // entry shares YesToAll with mbYesToAll. The result is found below by button pointer, not
        // by standard button, so the two stay apart.
        QPushButton *button = b.flag == mbAll ? box.addButton(QMessageBox::tr("&All"), QMessageBox::AcceptRole)
                                              : box.addButton(b.button);
        // captions are indexed by position among the buttons actually shown, not by their place in
        // the table; a missing or empty caption keeps Qt's text.
        if (index < request.captions.size() && !request.captions[index].isEmpty())
            button->setText(request.captions[index]);
        made << qMakePair(static_cast<QAbstractButton *>(button), b.result);
        // Escape presses Cancel only when Cancel is shown; otherwise Escape is left to the box's
        // own handling.
        if (b.flag == mbCancel)
            box.setEscapeButton(button);
        ++index;
    }
    // Every type sounds; the desktop picks the sound.
    QApplication::beep();
    box.exec();
    // Help has no result of its own and answers mrNone. A box closed without any shown button
    // being clicked falls through to mrCancel.
    for (const auto &[button, result] : made)
        if (box.clickedButton() == button)
            return result;
    return mrCancel;
}

QString ToQtFileFilter(const QString &filter)
{
    // Many names show their patterns already, in their own notation
    // ("AIFF-Files (*.aif, *.aiff)"). The dialog takes a filter's patterns
    // from its last brackets, so those are replaced by the real ones rather
    // than followed by them a second time.
    static const QRegularExpression shownPatterns(QStringLiteral(R"(\s*\([^()]*[*?][^()]*\)\s*$)"));
    // The string alternates name and patterns; a trailing name with no pattern part is dropped by
    // the loop bound.
    const QStringList parts = filter.split(u'|');
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        // Empty entries and blank ones such as " " are both removed, and a pair with no patterns
        // left is skipped entirely.
        QStringList patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts);
        for (QString &pattern : patterns)
            pattern = pattern.trimmed();
        patterns.removeAll(QString());
        if (patterns.isEmpty())
            continue;
        const QString joined = patterns.join(u' ');
        QString name = parts[i].trimmed();
        // For example "AIFF-Files (*.aif, *.aiff)|*.aif;*.aiff" loses its brackets, giving
        // "AIFF-Files", and then becomes "AIFF-Files (*.aif *.aiff)".
        name.remove(shownPatterns);
        // A name that is nothing but its patterns ("*.clt") is shown once.
        if (name.isEmpty() || name.split(u';', Qt::SkipEmptyParts).join(u' ') == joined)
            out << joined;
        else
            out << name + QStringLiteral(" (") + joined + u')';
    }
    // ";;" is the separator QFileDialog expects between filters.
    return out.join(QStringLiteral(";;"));
}

QStringList WidgetQuestions::chooseFiles(const FileDialogRequest &request)
{
    QFileDialog dialog(m_owner, request.title, request.directory, ToQtFileFilter(request.filter));
    // Keeps the dialog's file model writable, so folders can be made or renamed from it.
    dialog.setOption(QFileDialog::ReadOnly, false);
    switch (request.kind) {
    case FileDialogRequest::OpenFiles: dialog.setFileMode(QFileDialog::ExistingFiles); break;
    case FileDialogRequest::OpenFile: dialog.setFileMode(QFileDialog::ExistingFile); break;
    case FileDialogRequest::SaveFile:
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // The request asks for confirmation, but the option says the opposite, hence the negation.
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
        break;
    case FileDialogRequest::Directory:
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
        break;
    }
    if (!request.defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(request.defaultSuffix);
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    // Cancelling returns an empty list, the same as choosing nothing.
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

qint64 WidgetQuestions::chooseColor(qint32 initial)
{
    const QColor chosen = QColorDialog::getColor(ColorFromRef(initial), m_owner);
    // An invalid colour means the dialog was cancelled; -1 marks that for the caller.
    if (!chosen.isValid())
        return -1;
    return ColorToRef(chosen);
}

void InstallBusyCursor()
{
    SetBusyCursorHooks([] { QApplication::setOverrideCursor(Qt::WaitCursor); },
                       [] {
                           // Pops every override cursor, not just one, so a set without a matching
                           // restore never leaves the wait cursor showing.
                           while (QApplication::overrideCursor())
                               QApplication::restoreOverrideCursor();
                       });
}

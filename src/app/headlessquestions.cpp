/*
 * Answers the program's questions without a user. Each message becomes one line on standard error,
 * and the caller gets the reply that leaves everything as it is.
 */
#include "app/headlessquestions.h"

#include <QDir>
#include <QRegularExpression>

#include <cstdio>

void PrintMessageLine(const QString &text)
{
    // Each run of line breaks, together with the whitespace around it, becomes a single blank, so
    // "a \r\n\r\n b" prints as "a b".
    static const QRegularExpression breaks(QStringLiteral("\\s*[\\r\\n]+\\s*"));
    const QString line = QString(text).replace(breaks, QStringLiteral(" ")).trimmed();
    std::fprintf(stderr, "kestrix: %s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

QString ShownPath(const QString &path)
{
    QString here = QDir::currentPath();
    if (!here.endsWith(u'/'))
        here += u'/';
    // The size check prints the current folder itself, given with its trailing slash, whole rather
    // than as an empty name.
    return path.startsWith(here) && path.size() > here.size() ? path.mid(here.size()) : path;
}

int HeadlessQuestions::messageBox(const MessageBoxRequest &request)
{
    PrintMessageLine(request.text);
    switch (request.flags & mb::BUTTONS_MASK) {
    case mb::OK:
        return IDOK;
    case mb::YESNO:
    case mb::YESNOCANCEL:
        return IDNO;
    case mb::ABORTRETRYIGNORE:
        return IDABORT;
    default:
        return IDCANCEL;
    }
}

int HeadlessQuestions::customMessage(const CustomMessageRequest &request)
{
    PrintMessageLine(request.text);
    // No is checked before Cancel, so a box offering both answers No.
    if (request.buttons & mbNo)
        return mrNo;
    if (request.buttons & mbCancel)
        return mrCancel;
    return mrOk;
}

QStringList HeadlessQuestions::chooseFiles(const FileDialogRequest &) { return {}; }

qint64 HeadlessQuestions::chooseColor(qint32) { return -1; }

#pragma once

#include "settings/questions.h"

// The questions of a run nobody watches (--close-when-done): nothing is
// shown and nothing waits. Every message goes to standard error as one line;
// a question gets the answer that changes nothing (No, Cancel), a file or
// colour chooser is cancelled.
class HeadlessQuestions final : public IQuestions {
public:
    int messageBox(const MessageBoxRequest &request) override;
    int customMessage(const CustomMessageRequest &request) override;
    QStringList chooseFiles(const FileDialogRequest &request) override;
    qint64 chooseColor(qint32 initial) override;
};

// A message as one line of standard error: "kestrix: <text>", its line
// breaks made blanks.
void PrintMessageLine(const QString &text);

// A path as a line of standard error names it: from the current folder
// when it lies below it ("b/three.mp3"), else whole.
QString ShownPath(const QString &path);

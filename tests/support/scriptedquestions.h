#pragma once

#include "settings/questions.h"

#include <QList>
#include <QStringList>
#include <deque>
#include <functional>

// Answers the program's modal questions and file choosers from a script, and
// records every question asked. A question the script does not expect is
// recorded and answered with Cancel (or an empty choice), and reported as a
// test failure when the object is destroyed unless allowUnexpected() was set.
class ScriptedQuestions final : public IQuestions {
public:
    ScriptedQuestions();
    ~ScriptedQuestions() override;

    // Queue answers, consumed in order by the matching kind of question.
    ScriptedQuestions &answerMessageBox(int result);
    ScriptedQuestions &answerCustom(int result);
    ScriptedQuestions &answerFiles(const QStringList &names);
    ScriptedQuestions &answerColor(qint64 color);
    // A callback that runs while the question is "open" (for questions whose
    // answer races with events), then answers `result`.
    ScriptedQuestions &answerMessageBoxWith(std::function<int(const MessageBoxRequest &)> answer);
    ScriptedQuestions &answerCustomWith(std::function<int(const CustomMessageRequest &)> answer);
    void allowUnexpected() { m_allowUnexpected = true; }

    QList<MessageBoxRequest> messageBoxes;
    QList<CustomMessageRequest> customMessages;
    QList<FileDialogRequest> fileDialogs;
    int unexpected = 0;
    bool pending() const;

    int messageBox(const MessageBoxRequest &request) override;
    int customMessage(const CustomMessageRequest &request) override;
    QStringList chooseFiles(const FileDialogRequest &request) override;
    qint64 chooseColor(qint32 initial) override;

private:
    std::deque<std::function<int(const MessageBoxRequest &)>> m_boxAnswers;
    std::deque<std::function<int(const CustomMessageRequest &)>> m_customAnswers;
    std::deque<QStringList> m_fileAnswers;
    std::deque<qint64> m_colorAnswers;
    bool m_allowUnexpected = false;
};

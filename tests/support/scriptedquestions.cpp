/*
 * Installs itself as the handler of the program's questions for its lifetime and answers each kind
 * of question from its own queue in order, recording the requests. A question with no queued
 * answer is counted as unexpected and gets a refusal, and the destructor fails the test if any
 * came, unless that is allowed.
 */
#include "support/scriptedquestions.h"

#include <gtest/gtest.h>

// One handler is active at a time: a second instance replaces the first, and whichever is
// destroyed sets the handler to none.
ScriptedQuestions::ScriptedQuestions() { SetQuestions(this); }

ScriptedQuestions::~ScriptedQuestions()
{
    SetQuestions(nullptr);
    if (!m_allowUnexpected) {
        EXPECT_EQ(unexpected, 0) << "questions were asked that the test did not expect";
    }
}

ScriptedQuestions &ScriptedQuestions::answerMessageBox(int result)
{
    // A fixed answer is wrapped in a function so that it shares one queue with
    // answerMessageBoxWith, keeping the order of both kinds of call.
    m_boxAnswers.push_back([result](const MessageBoxRequest &) { return result; });
    return *this;
}

ScriptedQuestions &ScriptedQuestions::answerCustom(int result)
{
    m_customAnswers.push_back([result](const CustomMessageRequest &) { return result; });
    return *this;
}

ScriptedQuestions &ScriptedQuestions::answerFiles(const QStringList &names)
{
    m_fileAnswers.push_back(names);
    return *this;
}

ScriptedQuestions &ScriptedQuestions::answerColor(qint64 color)
{
    m_colorAnswers.push_back(color);
    return *this;
}

ScriptedQuestions &ScriptedQuestions::answerMessageBoxWith(std::function<int(const MessageBoxRequest &)> answer)
{
    m_boxAnswers.push_back(std::move(answer));
    return *this;
}

ScriptedQuestions &ScriptedQuestions::answerCustomWith(std::function<int(const CustomMessageRequest &)> answer)
{
    m_customAnswers.push_back(std::move(answer));
    return *this;
}

bool ScriptedQuestions::pending() const
{
    // True while any queue still holds an answer, so a test can check that every scripted answer
    // was used.
    return !m_boxAnswers.empty() || !m_customAnswers.empty() || !m_fileAnswers.empty() || !m_colorAnswers.empty();
}

int ScriptedQuestions::messageBox(const MessageBoxRequest &request)
{
    // Every request is recorded, whether or not an answer is queued.
    messageBoxes << request;
    if (m_boxAnswers.empty()) {
        ++unexpected;
        // With no answer queued, the box is cancelled.
        return IDCANCEL;
    }
    // The answer is taken off the queue before it runs, so the queue has already moved on if it
    // leads to another question.
    auto answer = std::move(m_boxAnswers.front());
    m_boxAnswers.pop_front();
    return answer(request);
}

int ScriptedQuestions::customMessage(const CustomMessageRequest &request)
{
    customMessages << request;
    if (m_customAnswers.empty()) {
        ++unexpected;
        return mrCancel;
    }
    auto answer = std::move(m_customAnswers.front());
    m_customAnswers.pop_front();
    return answer(request);
}

QStringList ScriptedQuestions::chooseFiles(const FileDialogRequest &request)
{
    fileDialogs << request;
    if (m_fileAnswers.empty()) {
        ++unexpected;
        return {};
    }
    QStringList names = m_fileAnswers.front();
    m_fileAnswers.pop_front();
    return names;
}

// Color requests are not recorded, unlike the other kinds; -1 is returned when no answer is
// queued.
qint64 ScriptedQuestions::chooseColor(qint32)
{
    if (m_colorAnswers.empty()) {
        ++unexpected;
        return -1;
    }
    const qint64 color = m_colorAnswers.front();
    m_colorAnswers.pop_front();
    return color;
}

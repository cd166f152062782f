#include "settings/questions.h"

namespace {

// Used before the windows install the real dialogs: it never blocks and
// answers as if the user had closed every question.
class CancelAll final : public IQuestions {
public:
    int messageBox(const MessageBoxRequest &) override { return IDCANCEL; }
    int customMessage(const CustomMessageRequest &) override { return mrCancel; }
    QStringList chooseFiles(const FileDialogRequest &) override { return {}; }
    qint64 chooseColor(qint32) override { return -1; }
};

CancelAll g_cancelAll;
IQuestions *g_questions = &g_cancelAll;

} // namespace

IQuestions &Questions() { return *g_questions; }

void SetQuestions(IQuestions *questions) { g_questions = questions ? questions : &g_cancelAll; }

int ShowMessageBox(const QString &text, const QString &caption, unsigned flags)
{
    return Questions().messageBox({text, caption, flags});
}

int ShowCustomMessageDlg(const QString &text, const QString &caption, TMsgDlgType type,
                         const QStringList &captions, TMsgDlgButtons buttons)
{
    return Questions().customMessage({text, caption, type, captions, buttons});
}

#pragma once

#include "settings/questions.h"

class QWidget;

// The real dialogs behind ShowMessageBox, ShowCustomMessageDlg and the file
// and colour choosers, owned by the window that asks.
class WidgetQuestions final : public IQuestions {
public:
    explicit WidgetQuestions(QWidget *owner = nullptr) : m_owner(owner) {}
    void setOwner(QWidget *owner) { m_owner = owner; }
    QWidget *owner() const { return m_owner; }

    int messageBox(const MessageBoxRequest &request) override;
    int customMessage(const CustomMessageRequest &request) override;
    QStringList chooseFiles(const FileDialogRequest &request) override;
    qint64 chooseColor(qint32 initial) override;

private:
    QWidget *m_owner;
};

// "Name|*.a;*.b|All|*.*" as a Qt file dialog filter ("Name (*.a *.b);;All (*.*)").
// Patterns a name already shows in brackets ("Logs (*.log)") are not added
// a second time; a name that is only its patterns ("*.clt") is shown once.
QString ToQtFileFilter(const QString &filter);

// Shows the hourglass through Qt's override cursor while BeginBusyCursor nests.
void InstallBusyCursor();

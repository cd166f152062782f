#pragma once

#include <QDialog>
#include <QStringList>

class QPlainTextEdit;
class QPushButton;
class QWidget;

// The log window: the last run's log with buttons to save a copy of it or to
// delete it. Whoever shows it fills the memo.
class TFormLog : public QDialog {
    Q_OBJECT
public:
    explicit TFormLog(QWidget *owner = nullptr);

    void setLines(const QStringList &lines);
    QStringList lines() const;

    QPlainTextEdit *MemoLog = nullptr;
    QWidget *PanelBottom = nullptr;
    QPushButton *ButtonOK = nullptr;
    QPushButton *ButtonDelete = nullptr;
    QPushButton *ButtonSave = nullptr;

public Q_SLOTS:
    void ButtonDeleteClick();
    void ButtonSaveClick();

protected:
    void showEvent(QShowEvent *event) override;
};

// Shows the log window modally over `owner` with a copy of GlobalVars.LogLines.
void ActionViewLogExecute(QWidget *owner);

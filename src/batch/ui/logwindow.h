#pragma once

#include <QDialog>
#include <QList>
#include <QStringList>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QWidget;

// A file of the run that was not converted, as its log block tells it.
struct LogFailure {
    QString file;   // the source, as the log names it
    QString reason; // what the user reads first: the encoder's own complaint when it made one
    int line = -1;  // the log line that judges the file
    QList<int> detailLines; // encoder lines that made the file fail
};

// The files a run's log reports as not converted, in log order. A run
// writes one block per file, blocks apart by an empty line: a file refused
// before the encoder ran is one line ("\"FILE\" cannot be converted: WHY.");
// one that ran starts with "Command: " and ends with the judgement when it
// failed. Files the run passed over come first ("Skipped \"FILE\": WHY.").
QList<LogFailure> FindLogFailures(const QStringList &lines);

// The log window: the last run's log in a fixed-width font (the encoder's
// tables line up), the files that failed and why at the top, and buttons to
// save a copy of the log or to delete it. Whoever shows it fills the memo.
class TFormLog : public QDialog {
    Q_OBJECT
public:
    explicit TFormLog(QWidget *owner = nullptr);

    void setLines(const QStringList &lines);
    QStringList lines() const;

    QWidget *PanelFailures = nullptr;
    QLabel *LabelFailures = nullptr;
    QListWidget *ListFailures = nullptr;
    QPlainTextEdit *MemoLog = nullptr;
    QWidget *PanelBottom = nullptr;
    QPushButton *ButtonOK = nullptr;
    QPushButton *ButtonDelete = nullptr;
    QPushButton *ButtonSave = nullptr;

    // The size the window opens with when none is stored.
    static QSize DefaultSize();

public Q_SLOTS:
    void ButtonDeleteClick();
    void ButtonSaveClick();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void showFailures();
    void goToLine(int line);
    void restoreSize();
    void storeSize();

    QList<LogFailure> m_failures;
};

// Shows the log window modally over `owner` with a copy of GlobalVars.LogLines.
void ActionViewLogExecute(QWidget *owner);

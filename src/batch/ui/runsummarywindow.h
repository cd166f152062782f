#pragma once

#include "batch/runendsummary.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

// The small window that says a conversion or a rip is over: what came of it,
// where the outputs are ("Open folder", in the desktop's file manager) and
// the run's log ("Show log"). "Do not show again" turns it off for good
// ([System] ShowRunSummary; the program options turn it back on). It does
// not hold the program up: the main window stays usable while it is open.
class TFormRunSummary : public QDialog {
    Q_OBJECT
public:
    TFormRunSummary(const RunEndSummary &summary, QWidget *owner);

    // The folder "Open folder" opens; empty when the run wrote nothing.
    QString outputFolder() const { return m_folder; }

    QLabel *LabelSummary = nullptr;
    QLabel *LabelFolder = nullptr;
    QCheckBox *CheckBoxDoNotShow = nullptr;
    QPushButton *ButtonOpenFolder = nullptr;
    QPushButton *ButtonShowLog = nullptr;
    QPushButton *ButtonOK = nullptr;

public Q_SLOTS:
    void ButtonOpenFolderClick();
    void ButtonShowLogClick();

protected:
    // However the window closes, a ticked "Do not show again" is stored.
    void done(int result) override;

private:
    QString m_folder;
};

// Shows the summary window over `owner` (centred on it), in place of one
// still open from an earlier run, unless the user turned it off or `owner`
// is out of sight (hidden in the notification area, or minimised). Returns the
// window, which deletes itself when closed, or null when none is shown.
TFormRunSummary *ShowRunSummaryWindow(QWidget *owner, const RunEndSummary &summary);

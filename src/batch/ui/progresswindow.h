#pragma once

#include "batch/outputparser.h"

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSplitter;
class QWidget;

// The window shown modally for a whole encode or decode run. The output
// parser and the batch driver write the live values through IRunDisplay; a
// close attempt during the run asks whether to stop now or when the current
// file is done.
class TFormProgress : public QDialog, public IRunDisplay {
    Q_OBJECT
public:
    explicit TFormProgress(QWidget *owner);
    ~TFormProgress() override; // stores placement and histogram settings

    // Puts every label, bar and check box into its start state.
    void ResetDisplay();

    // The run is over. Closes the window with OK, unless the stop question is
    // open: then the question's end closes it (with Cancel).
    void RunEnded();
    // Esc: a close attempt like any other.
    void reject() override;
    // "Stop now" without asking (the program is closing): closes with Cancel,
    // also from under an open stop question.
    void StopNow();
    // Draws the latest histogram block into ImageHistogram.
    virtual void PaintHistogram();
    // The caption the window shows after the run's figures ("Encoding in progress").
    void setCaption(const QString &caption);

    bool RunFinished = false;

    // IRunDisplay
    void setVersion(const QString &banner) override;
    void setOutput(const QString &text) override;
    void setWorking(const QString &text) override;
    void setStatus(const QString &text, int barPosition) override;
    void setStatusRemaining(const QString &text) override;
    void setBatch(const QString &text, int barPosition) override;
    void setElapsed(const QString &text) override;
    void setEstimated(const QString &text) override;
    void setRemaining(const QString &text) override;
    void histogramComplete(const QStringList &lines) override;
    void setTitle(const QString &title) override;
    void setJobs(const QList<RunJobRow> &jobs) override;

    // Controls, named as the driver and the tests reach them.
    QWidget *PanelButtons = nullptr;
    QPushButton *ButtonCancel = nullptr;
    QPushButton *ButtonTray = nullptr;
    QFrame *BevelBottomLine = nullptr;
    QWidget *PanelTop = nullptr;
    QWidget *PanelStatus = nullptr;
    QSplitter *Splitter = nullptr;
    QWidget *PanelHistogram = nullptr;
    QGroupBox *BevelHistogram = nullptr;
    QLabel *ImageHistogram = nullptr;
    QLabel *LabelStatusCaption = nullptr; // "Current file:", before its bar
    QLabel *LabelBatchCaption = nullptr;  // "All files:"
    QLabel *LabelStatusRemainingLabel = nullptr;
    QLabel *LabelStatusRemaining = nullptr;
    QLabel *LabelStatus = nullptr;
    QProgressBar *ProgressBarStatus = nullptr;
    QProgressBar *ProgressBarBatch = nullptr;
    QLabel *LabelRemainingLabel = nullptr;
    QLabel *LabelBatchRemaining = nullptr;
    QLabel *LabelBatch = nullptr;
    QLabel *LabelElapsedLabel = nullptr;
    QLabel *LabelBatchElapsed = nullptr;
    QLabel *LabelestimatedLabel = nullptr;
    QLabel *LabelBatchEstimated = nullptr;
    QLabel *LabelVersion = nullptr;
    QLabel *LabelWorking = nullptr;
    QLabel *LabelOutput = nullptr;
    QLabel *LabelStopWhenDone = nullptr;
    QCheckBox *CheckBoxDelSource = nullptr;
    QCheckBox *CheckBoxShutdown = nullptr;
    QPushButton *ButtonHistogram = nullptr;
    // One row per file in flight when more than one encoder runs.
    QWidget *PanelJobs = nullptr;

    // The status panel keeps this width when the histogram panel is shown.
    static constexpr int StatusPanelWidth = 417;
    static constexpr int HistogramPanelWidth = 255;

Q_SIGNALS:
    // The windows were hidden to the notification area; the owner shows its
    // tray icon and brings them back.
    void sentToTray();
    // The user chose "When done" (the files in flight finish, no new one
    // starts), or took it back by cancelling the question a second time.
    void stopWhenDoneChanged(bool stopWhenDone);
    // The run's figures for the title, "[42%] 3 of 10", for the tray's tooltip.
    void progressTitleChanged(const QString &title);

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    bool FormCloseQuery();
    void ButtonHistogramClick();
    void ButtonTrayClick();
    void CheckBoxDelSourceClick();
    void SplitterMoved();
    void showHistogramPanel(bool show);
    void relayout();
    // Height to what the contents need, the width kept.
    void fitHeight();

    void updateTitle();

    bool m_asking = false;
    bool m_stopWhenDone = false;
    QString m_caption;
    QString m_progressTitle;
    QStringList m_histogramLines;
    int m_jobRows = 0; // rows made in PanelJobs
    int m_shownJobRows = 0;
    int m_closeResult = 2; // mrCancel
    int m_histogramWidth = HistogramPanelWidth;
};

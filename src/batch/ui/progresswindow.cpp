/*
 * Builds the run's progress dialog. A splitter holds a status panel and a histogram panel; the
 * status panel has the file and batch bars with their percentages and times, the file being worked
 * on, a per-encoder jobs grid, the output format and two check boxes. The run feeds it through the
 * set... methods, setJobs and histogramComplete, and ends it with StopNow or RunEnded. Closing it
 * asks whether to stop now or when the current file is done, and reports that choice through
 * stopWhenDoneChanged. Showing or hiding the histogram widens or narrows the window by the panel's
 * width, which is kept in m_histogramWidth and in the ini section together with the window's
 * placement.
 */
#include "batch/ui/progresswindow.h"

#include "batch/ui/elidinglabel.h"
#include "batch/ui/histogram.h"

#include "app/application.h"
#include "app/formutils.h"
#include "settings/errors.h"
#include "settings/mp3settings.h"
#include "settings/questions.h"
#include "settings/settingsfiles.h"
#include "settings/ui/windowplacement.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QSystemTrayIcon>
#include <QVBoxLayout>

namespace {

// Ini section holding the placement, the stored width, whether the histogram shows, and the
// histogram panel's width.
const QString kSection = QStringLiteral("ProgressForm");

QLabel *makeLabel(QWidget *parent, const QString &text = {})
{
    auto *label = new QLabel(text, parent);
    // File names and encoder lines are shown as they are: no markup, and an
    // "&" stays an "&".
    label->setTextFormat(Qt::PlainText);
    return label;
}

QProgressBar *makeBar(QWidget *parent)
{
    auto *bar = new QProgressBar(parent);
    // Callers give positions on this 0 to 1000 scale; the percentage text sits in a separate label
    // beside the bar, not in the bar itself.
    bar->setRange(0, 1000);
    bar->setTextVisible(false);
    return bar;
}

} // namespace

TFormProgress::TFormProgress(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("FormProgress"));
    // Adds minimise and maximise buttons to the dialog's usual title-bar buttons.
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    PanelTop = new QWidget(this);
    auto *topLayout = new QHBoxLayout(PanelTop);
    topLayout->setContentsMargins(0, 0, 0, 0);
    Splitter = new QSplitter(Qt::Horizontal, PanelTop);
    Splitter->setHandleWidth(3);
    // Neither panel can be dragged down to nothing; each stops at its minimum width
    // (StatusPanelWidth for the status panel, 120 for the histogram).
    Splitter->setChildrenCollapsible(false);
    topLayout->addWidget(Splitter);

    PanelStatus = new QWidget(Splitter);
    // The status panel's floor, which showHistogramPanel and ResetDisplay also use as the
    // narrowest status width.
    PanelStatus->setMinimumWidth(StatusPanelWidth);
    auto *grid = new QGridLayout(PanelStatus);
    grid->setContentsMargins(8, 8, 8, 8);
    // Column 1, holding the bars and the time texts, takes all extra width; the captions and the
    // percentages keep their own widths.
    grid->setColumnStretch(1, 1);
    LabelStatusCaption = makeLabel(PanelStatus, QStringLiteral("Current file:"));
    LabelBatchCaption = makeLabel(PanelStatus, QStringLiteral("All files:"));
    LabelStatusRemainingLabel = makeLabel(PanelStatus, QStringLiteral("Remaining time:"));
    LabelStatusRemaining = makeLabel(PanelStatus);
    LabelStatus = makeLabel(PanelStatus);
    ProgressBarStatus = makeBar(PanelStatus);
    ProgressBarBatch = makeBar(PanelStatus);
    LabelRemainingLabel = makeLabel(PanelStatus, QStringLiteral("Remaining time:"));
    LabelBatchRemaining = makeLabel(PanelStatus);
    LabelBatch = makeLabel(PanelStatus);
    // Wide enough for a whole run's figure, so that the bars keep their length.
    LabelStatus->setMinimumWidth(LabelStatus->fontMetrics().horizontalAdvance(QStringLiteral("Status=100%")));
    LabelBatch->setMinimumWidth(LabelBatch->fontMetrics().horizontalAdvance(QStringLiteral("Batch=100%")));
    // The percentages line up on their right edge, next to the ends of the bars.
    for (QLabel *l : {LabelStatus, LabelBatch})
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LabelElapsedLabel = makeLabel(PanelStatus, QStringLiteral("Elapsed time:"));
    LabelBatchElapsed = makeLabel(PanelStatus);
    LabelestimatedLabel = makeLabel(PanelStatus, QStringLiteral("Estimated time:"));
    LabelBatchEstimated = makeLabel(PanelStatus);
    // Long names and option lists end in an ellipsis; the whole text is the tool tip.
    LabelVersion = new TElidingLabel(PanelStatus);
    // Eliding in the middle keeps both the start of the text and the end of the file name visible.
    LabelWorking = new TElidingLabel(PanelStatus, Qt::ElideMiddle);
    LabelOutput = new TElidingLabel(PanelStatus);
    LabelStopWhenDone = new TElidingLabel(PanelStatus);
    LabelStopWhenDone->setAlignment(Qt::AlignCenter);
    CheckBoxDelSource = new QCheckBox(QStringLiteral("&Delete source file after encoding"), PanelStatus);
    CheckBoxShutdown = new QCheckBox(QStringLiteral("Shutdown &computer when done"), PanelStatus);
    ButtonHistogram = new QPushButton(QStringLiteral("Show &histogram"), PanelStatus);
    ButtonHistogram->setMinimumWidth(99);
    ButtonHistogram->setAutoDefault(false);

    // Each bar with its caption and percentage, the times below it.
    int row = 0;
    grid->addWidget(LabelStatusCaption, row, 0);
    grid->addWidget(ProgressBarStatus, row, 1);
    grid->addWidget(LabelStatus, row++, 2);
    grid->addWidget(LabelStatusRemainingLabel, row, 0);
    grid->addWidget(LabelStatusRemaining, row++, 1, 1, 2);
    grid->addWidget(LabelBatchCaption, row, 0);
    grid->addWidget(ProgressBarBatch, row, 1);
    grid->addWidget(LabelBatch, row++, 2);
    grid->addWidget(LabelRemainingLabel, row, 0);
    grid->addWidget(LabelBatchRemaining, row++, 1, 1, 2);
    grid->addWidget(LabelElapsedLabel, row, 0);
    grid->addWidget(LabelBatchElapsed, row++, 1, 1, 2);
    grid->addWidget(LabelestimatedLabel, row, 0);
    grid->addWidget(LabelBatchEstimated, row++, 1, 1, 2);
    // A 4-pixel gap between the times and the lines about the current file.
    grid->setRowMinimumHeight(row++, 4);
    grid->addWidget(LabelWorking, row++, 0, 1, 3);
    PanelJobs = new QWidget(PanelStatus);
    PanelJobs->setObjectName(QStringLiteral("PanelJobs"));
    auto *jobsLayout = new QGridLayout(PanelJobs);
    jobsLayout->setContentsMargins(0, 0, 0, 0);
    // The name gets two fifths of the row, the bar the rest.
    jobsLayout->setColumnStretch(0, 2);
    jobsLayout->setColumnStretch(1, 3);
    // Stays hidden until setJobs is given more than one job.
    PanelJobs->hide();
    grid->addWidget(PanelJobs, row++, 0, 1, 3);
    grid->addWidget(LabelVersion, row++, 0, 1, 3);
    grid->addWidget(LabelOutput, row++, 0, 1, 3);
    grid->addWidget(LabelStopWhenDone, row++, 0, 1, 3);
    // Room the user adds goes here, above the check boxes.
    grid->setRowStretch(row++, 1);
    // A row of its own, so that the button does not widen the percentages' column.
    auto *checks = new QVBoxLayout;
    checks->addWidget(CheckBoxDelSource);
    checks->addWidget(CheckBoxShutdown);
    auto *bottom = new QHBoxLayout;
    bottom->addLayout(checks);
    bottom->addStretch(1);
    bottom->addWidget(ButtonHistogram, 0, Qt::AlignBottom);
    grid->addLayout(bottom, row, 0, 1, 3);

    PanelHistogram = new QWidget(Splitter);
    PanelHistogram->setMinimumWidth(120);
    auto *histLayout = new QVBoxLayout(PanelHistogram);
    histLayout->setContentsMargins(4, 4, 4, 4);
    BevelHistogram = new QGroupBox(PanelHistogram);
    histLayout->addWidget(BevelHistogram);
    auto *imageLayout = new QVBoxLayout(BevelHistogram);
    ImageHistogram = new QLabel(BevelHistogram);
    // With the Ignored policy the pixmap does not set the label's size, so the image follows the
    // panel and is repainted at the new size from resizeEvent.
    ImageHistogram->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    ImageHistogram->setAlignment(Qt::AlignCenter);
    imageLayout->addWidget(ImageHistogram);
    // Width the window gains goes to the status panel; the histogram panel keeps its width.
    Splitter->setStretchFactor(0, 1);
    Splitter->setStretchFactor(1, 0);

    BevelBottomLine = new QFrame(this);
    BevelBottomLine->setFrameShape(QFrame::HLine);
    BevelBottomLine->setFrameShadow(QFrame::Sunken);

    PanelButtons = new QWidget(this);
    PanelButtons->setFixedHeight(41);
    auto *buttons = new QHBoxLayout(PanelButtons);
    buttons->setContentsMargins(8, 4, 8, 4);
    buttons->addStretch(1);
    ButtonTray = new QPushButton(QStringLiteral("Send to &tray"), PanelButtons);
    ButtonTray->setAutoDefault(false);
    // Only a desktop with a notification area can bring the windows back.
    ButtonTray->setVisible(QSystemTrayIcon::isSystemTrayAvailable());
    ButtonCancel = new QPushButton(QStringLiteral("Cancel"), PanelButtons);
    ButtonCancel->setDefault(true);
    buttons->addWidget(ButtonTray);
    buttons->addWidget(ButtonCancel);

    root->addWidget(PanelTop, 1);
    root->addWidget(BevelBottomLine);
    root->addWidget(PanelButtons);

    // Cancel goes through close(), so closeEvent asks its question while a run is going.
    connect(ButtonCancel, &QPushButton::clicked, this, &TFormProgress::close);
    connect(ButtonTray, &QPushButton::clicked, this, &TFormProgress::ButtonTrayClick);
    connect(ButtonHistogram, &QPushButton::clicked, this, &TFormProgress::ButtonHistogramClick);
    connect(CheckBoxDelSource, &QCheckBox::clicked, this, &TFormProgress::CheckBoxDelSourceClick);
    connect(Splitter, &QSplitter::splitterMoved, this, &TFormProgress::SplitterMoved);

    // Designed width, then the user's last width and histogram width. The
    // window's place is its owner's to choose (over the main window), and
    // its height is what its contents need.
    resize(StatusPanelWidth + Splitter->handleWidth() + HistogramPanelWidth, 433);
    // The layout is applied now, so the splitter has its full width before it is divided.
    layout()->activate();
    Splitter->setSizes({StatusPanelWidth, HistogramPanelWidth});
    // Uses the stored histogram width, but never less than the panel's minimum of 120.
    m_histogramWidth = std::max(PanelHistogram->minimumWidth(),
                                ReadIniInteger(kSection, QStringLiteral("PanelHistogramWidth"), HistogramPanelWidth));

    ReplaceFontName(this, DesignFontName(), GlobalVars.Font);
    ScaleFormForScreen(this, 96);
    // May show the histogram panel and widen the window, so this runs before the stored width is
    // applied below.
    ResetDisplay();
    // Taken with the histogram shown or not, as it is shown now.
    if (const int stored = ReadIniInteger(kSection, QStringLiteral("width"), 0); stored > 0)
        resize(std::max(stored, minimumSizeHint().width()), height());

    // Styled now, so that the size is the one it shows with and the owner
    // can centre it before it is shown.
    ensurePolished();
    // The height follows what the contents ask for, now that fonts, scaling and style are in
    // place.
    fitHeight();

    // Set before the run starts; StopNow and RunEnded set it again, and FormCloseQuery only asks
    // its question while it is false.
    RunFinished = false;
}

void TFormProgress::fitHeight()
{
    // A row just shown or hidden: the panels' hints are taken anew first.
    PanelStatus->layout()->invalidate();
    // The jobs panel or the stop-when-done label may just have changed visibility, so the hints
    // are recomputed before they are read.
    PanelStatus->layout()->activate();
    relayout();
    // The width is kept unless it falls below the minimum. The height is set to the hint, so the
    // window shrinks as well as grows when rows go or come.
    resize(std::max(width(), minimumSizeHint().width()), std::max(minimumSizeHint().height(), sizeHint().height()));
}

TFormProgress::~TFormProgress()
{
    try {
        // Runs in the destructor, so these values are stored whether the dialog closed through the
        // question, StopNow or RunEnded.
        SaveWindowPlacement(kSection, this);
        // ResetDisplay reads this back the next time the dialog opens, to decide whether the
        // histogram shows.
        WriteIniBool(kSection, QStringLiteral("ShowHistogram"), !ImageHistogram->isHidden());
        // A hidden panel's width reads wrong, so the width remembered when it was hidden is stored
        // instead.
        WriteIniInteger(kSection, QStringLiteral("PanelHistogramWidth"),
                        PanelHistogram->isHidden() ? m_histogramWidth : PanelHistogram->width());
    } catch (const KError &error) {
        // A failed ini write is reported here rather than thrown out of the destructor.
        ShowErrorMessage(error.message());
    }
}

void TFormProgress::relayout()
{
    // Lays the window out now, also while it is not shown yet, so that a
    // hidden panel's share of the minimum width goes at once.
    Splitter->refresh();
    // The top panel's layout and geometry hint are invalidated, so the splitter's new minimum
    // reaches the dialog's layout.
    PanelTop->layout()->invalidate();
    PanelTop->updateGeometry();
    layout()->invalidate();
    // Activated at once, so minimumSizeHint and sizeHint give the new values right away, also
    // before the window is shown.
    layout()->activate();
}

void TFormProgress::showHistogramPanel(bool show)
{
    const int handle = Splitter->handleWidth();
    if (show) {
        // The status panel keeps its current width, but never less than StatusPanelWidth.
        const int statusWidth = std::max(PanelStatus->width(), StatusPanelWidth);
        ButtonHistogram->setText(QStringLiteral("Hide &histogram"));
        ImageHistogram->show();
        PanelHistogram->show();
        // The window grows by the handle and the histogram: a status width of 400, a handle of 3
        // and m_histogramWidth of 200 make it 603 wide.
        resize(statusWidth + handle + m_histogramWidth, height());
        relayout(); // the splitter must have its new width before it is divided
        Splitter->setSizes({statusWidth, m_histogramWidth});
        // On a small screen the window gives up width, the histogram first
        // once the status panel is down to its own width.
        if (isVisible())
            FitOnScreen(this);
    } else {
        ButtonHistogram->setText(QStringLiteral("Show &histogram"));
        const int statusWidth = std::max(PanelStatus->width(), StatusPanelWidth);
        // The panel's width is remembered before it is hidden, so showing it again restores that
        // width.
        if (!PanelHistogram->isHidden())
            m_histogramWidth = std::max(PanelHistogram->width(), PanelHistogram->minimumWidth());
        ImageHistogram->hide();
        PanelHistogram->hide();
        relayout();
        // The window narrows to the status panel alone, giving up the histogram's and the handle's
        // width.
        resize(statusWidth, height());
    }
}

void TFormProgress::ResetDisplay()
{
    // The stored choice from the last dialog; it defaults to no histogram.
    if (ReadIniBool(kSection, QStringLiteral("ShowHistogram"), false)) {
        if (PanelHistogram->isHidden()) {
            showHistogramPanel(true);
        } else {
            // The panel is already shown: the status panel gets what is left of the current width,
            // but not less than StatusPanelWidth. The window is widened when it is too narrow for
            // both panels.
            ButtonHistogram->setText(QStringLiteral("Hide &histogram"));
            const int statusWidth = std::max(StatusPanelWidth, width() - Splitter->handleWidth() - m_histogramWidth);
            resize(statusWidth + Splitter->handleWidth() + m_histogramWidth, height());
            relayout();
            Splitter->setSizes({statusWidth, m_histogramWidth});
        }
    } else {
        if (!PanelHistogram->isHidden()) {
            ImageHistogram->hide();
            PanelHistogram->hide();
            relayout();
            // The window gives up the histogram's and the handle's share of its width, but keeps
            // at least StatusPanelWidth.
            resize(std::max(StatusPanelWidth, width() - Splitter->handleWidth() - m_histogramWidth), height());
        }
        ButtonHistogram->setText(QStringLiteral("Show &histogram"));
        ButtonHistogram->setEnabled(false); // until a complete histogram has arrived
    }
    ProgressBarStatus->setValue(0);
    ProgressBarBatch->setValue(0);
    LabelStatus->setText(QStringLiteral("Status=0%"));
    LabelBatch->setText(QStringLiteral("Batch=0%"));
    for (QLabel *l : {LabelStatusRemaining, LabelBatchRemaining, LabelBatchElapsed, LabelBatchEstimated, LabelVersion})
        l->clear();
    // A placeholder until the run reports its first file: "file 0 of 0" and an empty name.
    LabelWorking->setText(QStringLiteral("Working on file %1 of %2: \"%3\"").arg(0).arg(0).arg(QString()));
    LabelOutput->setText(QStringLiteral("Outputformat: "));
    LabelStopWhenDone->hide();
    // The check box starts from the shared setting, which CheckBoxDelSourceClick writes back.
    CheckBoxDelSource->setChecked(MP3Settings.DeleteSource);
}

bool TFormProgress::FormCloseQuery()
{
    bool canClose = true;
    // Cancel is the result unless StopNow sets it again while the question is open.
    m_closeResult = mrCancel;
    if (!RunFinished) {
        // While this flag is set, StopNow and RunEnded leave closing to this method, so the window
        // is not finished under the open message box.
        m_asking = true;
        const int answer = ShowCustomMessageDlg(
            QStringLiteral("Do you want to stop encoding now or stop encoding when the currently processed file is done?"),
            QStringLiteral("Question"), TMsgDlgType::mtConfirmation, {QStringLiteral("Stop now"), QStringLiteral("When done")},
            mbYes | mbNo | mbCancel);
        m_asking = false;
        // "Stop now" (Yes) closes the window. "When done" (No) keeps it open and sets the stop
        // flag. Cancel keeps it open and also clears a stop flag set by an earlier "When done".
        canClose = answer == mrYes;
        // The signal is emitted only when the choice actually changes.
        if (m_stopWhenDone != (answer == mrNo)) {
            m_stopWhenDone = answer == mrNo;
            Q_EMIT stopWhenDoneChanged(m_stopWhenDone);
        }
        // The notice is shown only while a stop when done is pending.
        LabelStopWhenDone->setVisible(m_stopWhenDone);
        // The run may have ended while the question was open.
        if (RunFinished)
            canClose = true;
    }
    return canClose;
}

void TFormProgress::closeEvent(QCloseEvent *event)
{
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    event->accept();
    // Finishes the dialog with the result FormCloseQuery left, so the event loop of exec() ends.
    done(m_closeResult);
}

// Escape reaches reject(); routing it through close() makes it ask the same question as Cancel and
// the title bar's close button.
void TFormProgress::reject() { close(); }

void TFormProgress::StopNow()
{
    // Taken for the end of the run: the question, if open, closes the window
    // with Cancel once it returns.
    RunFinished = true;
    m_closeResult = mrCancel;
    // While the question is open the window stays; FormCloseQuery then sees RunFinished and closes
    // it.
    if (!m_asking)
        done(mrCancel);
}

void TFormProgress::RunEnded()
{
    RunFinished = true;
    // The run is over; the window closes with OK, or after the open question returns.
    if (!m_asking)
        done(mrOk);
}

// Shows the panel when the image is hidden and hides it otherwise.
void TFormProgress::ButtonHistogramClick() { showHistogramPanel(ImageHistogram->isHidden()); }

void TFormProgress::ButtonTrayClick()
{
    // The owner's top-level window is hidden as well, so no window of the run stays on screen.
    hide();
    if (QWidget *owner = parentWidget())
        owner->window()->hide();
    Q_EMIT sentToTray();
}

// Writes straight to the shared settings, so the setting takes effect while the run is still
// going.
void TFormProgress::CheckBoxDelSourceClick() { MP3Settings.DeleteSource = CheckBoxDelSource->isChecked(); }

// The image is repainted at the width the splitter now gives it.
void TFormProgress::SplitterMoved() { PaintHistogram(); }

void TFormProgress::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // The image label follows the new size, so the picture is drawn again at that size.
    PaintHistogram();
}

void TFormProgress::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // Minimising the progress window minimises the whole application.
    if (event->type() == QEvent::WindowStateChange && isMinimized()) {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != this && w->isVisible() && !w->isMinimized())
                w->showMinimized();
    }
}

void TFormProgress::PaintHistogram()
{
    // Drawn off screen in one go; with no histogram yet the image keeps what it shows.
    const qsizetype bars = m_histogramLines.size();
    // The label font follows the width of one bar: a 300-pixel image with 20 bars gives 15 pixels
    // per bar.
    const QFont font = bars > 0 ? HistogramLabelFont(double(ImageHistogram->width()) / double(bars))
                                : HistogramLabelFont();
    const QImage image = PaintHistogramImage(ImageHistogram->size(), m_histogramLines, GlobalVars.LRColor,
                                             GlobalVars.MSColor, font);
    // A null image (no lines yet or an empty label) leaves the previous pixmap in place.
    if (!image.isNull())
        ImageHistogram->setPixmap(QPixmap::fromImage(image));
}

void TFormProgress::setVersion(const QString &banner) { LabelVersion->setText(banner); }
void TFormProgress::setOutput(const QString &text) { LabelOutput->setText(text); }
void TFormProgress::setWorking(const QString &text) { LabelWorking->setText(text); }

void TFormProgress::setStatus(const QString &text, int barPosition)
{
    LabelStatus->setText(text);
    ProgressBarStatus->setValue(barPosition);
}

void TFormProgress::setStatusRemaining(const QString &text) { LabelStatusRemaining->setText(text); }

void TFormProgress::setBatch(const QString &text, int barPosition)
{
    LabelBatch->setText(text);
    ProgressBarBatch->setValue(barPosition);
}

void TFormProgress::setElapsed(const QString &text) { LabelBatchElapsed->setText(text); }
void TFormProgress::setEstimated(const QString &text) { LabelBatchEstimated->setText(text); }
void TFormProgress::setRemaining(const QString &text) { LabelBatchRemaining->setText(text); }

void TFormProgress::histogramComplete(const QStringList &lines)
{
    // Kept even while the panel is hidden; the resize that showing the panel brings paints it
    // then.
    m_histogramLines = lines;
    ButtonHistogram->setEnabled(true);
    if (!ImageHistogram->isHidden())
        PaintHistogram();
}

void TFormProgress::setCaption(const QString &caption)
{
    m_caption = caption;
    updateTitle();
}

void TFormProgress::setTitle(const QString &title)
{
    // An unchanged title neither rewrites the window title nor emits the signal.
    if (title == m_progressTitle)
        return;
    m_progressTitle = title;
    updateTitle();
    Q_EMIT progressTitleChanged(title);
}

// With no progress title, the window title is the caption alone.
void TFormProgress::updateTitle()
{
    // The figures first, so that a task bar that cuts titles short still shows them.
    setWindowTitle(m_progressTitle.isEmpty() ? m_caption : m_progressTitle + QStringLiteral(" - ") + m_caption);
}

void TFormProgress::setJobs(const QList<RunJobRow> &jobs)
{
    // With one encoder the file's own bar above says it all.
    PanelJobs->setVisible(jobs.size() > 1);
    // With one job or none the panel is hidden; if it showed several rows before, the window gives
    // up their height.
    if (jobs.size() <= 1) {
        if (m_shownJobRows > 1)
            fitHeight();
        // Recorded so that a later switch back to several jobs is seen as a change and refits the
        // height.
        m_shownJobRows = int(jobs.size());
        return;
    }
    auto *grid = static_cast<QGridLayout *>(PanelJobs->layout());
    const int shownRows = int(jobs.size());
    // Widgets are created only for rows beyond those made before and are never destroyed; spare
    // rows are hidden below.
    for (; m_jobRows < jobs.size(); ++m_jobRows) {
        const int row = m_jobRows;
        QLabel *name = new TElidingLabel(PanelJobs, Qt::ElideMiddle);
        name->setMinimumWidth(120);
        QProgressBar *bar = makeBar(PanelJobs);
        // The bar is no taller than its name label, so each row keeps the height of its text.
        bar->setMaximumHeight(name->sizeHint().height());
        QLabel *percent = makeLabel(PanelJobs);
        percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        percent->setMinimumWidth(percent->fontMetrics().horizontalAdvance(QStringLiteral("100%")));
        grid->addWidget(name, row, 0);
        grid->addWidget(bar, row, 1);
        grid->addWidget(percent, row, 2);
    }
    // For example, 3 jobs followed by 2: the third row's three widgets are hidden, and the other
    // rows get new texts and positions.
    for (int row = 0; row < m_jobRows; ++row) {
        const bool used = row < jobs.size();
        for (int column = 0; column < 3; ++column)
            grid->itemAtPosition(row, column)->widget()->setVisible(used);
        if (!used)
            continue;
        const RunJobRow &job = jobs.at(row);
        static_cast<QLabel *>(grid->itemAtPosition(row, 0)->widget())->setText(job.name);
        static_cast<QProgressBar *>(grid->itemAtPosition(row, 1)->widget())->setValue(job.barPosition);
        static_cast<QLabel *>(grid->itemAtPosition(row, 2)->widget())->setText(job.percent);
    }
    // A row more or fewer: the window keeps to what it shows.
    if (shownRows != m_shownJobRows) {
        // The height is refitted only when the number of shown rows changes, not on every progress
        // update.
        m_shownJobRows = shownRows;
        fitHeight();
    }
}

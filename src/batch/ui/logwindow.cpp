#include "batch/ui/logwindow.h"

#include "app/colorcontrast.h"
#include "app/formutils.h"
#include "batch/commandline.h"
#include "batch/histogramgeometry.h"
#include "batch/infofile.h"
#include "settings/apppaths.h"
#include "settings/errors.h"
#include "settings/mp3settings.h"
#include "settings/questions.h"
#include "settings/settingsfiles.h"
#include "settings/utilfuncs.h"

#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTextBlock>
#include <QVBoxLayout>

namespace {

QString S(const char *text) { return QString::fromUtf8(text); }

const QString SizeSection = S("LogWindow");

// A file refused before the encoder ran, and one the run passed over
// before it began (its lines come first, one a file).
const QRegularExpression &refusedLine()
{
    static const QRegularExpression refused(S("^\"(.+)\" cannot be converted: (.+)$"));
    return refused;
}
const QRegularExpression &skippedLine()
{
    static const QRegularExpression skipped(S("^Skipped \"(.+)\": (.+)$"));
    return skipped;
}

// The judgements a run writes as the last line of a file that failed, or
// that a stop left unconverted.
bool isJudgement(const QString &line)
{
    static const QRegularExpression judged(S("^(The encoder (printed|ended|was stopped|stopped)|The output |"
                                             "The source file changed while|The run was stopped before)"));
    return judged.match(line).hasMatch();
}

// The encoder's routine lines that kestrix.dat leaves out because the
// program reads them itself (its comment lists them), and the run's own
// notes, as they stand in the log:
//   "Encoding /music/a.wav", "    Frame          |  CPU time/estim | ...",
//   "-------...", "   kbps        MS  %     long switch short %",
//   "  128.0      100.0        85.7   9.5   4.8", "input:  a.mp3  (44.1 kHz, ...)",
//   "output: a.wav  (16 bit, Microsoft WAVE)", "Frame#     2/1533   128 kbps  LMSR",
//   "Encoded 21 samples in 0:00 (CPU: 0:00) (107.37x)",
//   "[12 more lines of the encoder's output left out]"
bool isRoutineLine(const QString &line)
{
    static const QRegularExpression routine(S("^(Encoding |\\s+Frame\\s+\\||-{10}|\\s+kbps|\\s+[0-9.]+\\s|"
                                               "input: |output: |Frame#|Encoded [0-9]+ samples|"
                                               "\\[[0-9]+ more lines)"));
    return IsHistogramRow(line) || routine.match(line).hasMatch();
}

// A line of the encoder's output that kestrix.dat does not expect: what the
// encoder said when a file failed on an unexpected message.
bool isUnexpectedEncoderLine(const QString &line, bool decode)
{
    const TGlobalVars &g = GlobalVars;
    const QStringList &messages = decode ? g.DecodeInfoMsgs : g.EncodeInfoMsgs;
    const QList<qint32> &lengths = decode ? g.DecodeInfoLengths : g.EncodeInfoLengths;
    // Without the message file every line would look unexpected.
    if (messages.isEmpty() || isRoutineLine(line))
        return false;
    return !IsExpectedMessage(line, messages, lengths);
}

// A judged block: "Command: ..." first, the judgement last.
LogFailure judgedFailure(const QStringList &lines, int start, int end)
{
    LogFailure failure;
    failure.line = end - 1;
    failure.reason = lines[end - 1];
    // The command ends with the source and the output.
    const QStringList arguments = SplitCommandLine(lines[start].mid(int(qstrlen("Command: "))));
    if (arguments.size() >= 3)
        failure.file = arguments[arguments.size() - 2];
    const bool decode = arguments.contains(S("--decode"));
    for (int i = start + 1; i < end - 1; ++i)
        if (isUnexpectedEncoderLine(lines[i], decode))
            failure.detailLines << i;
    return failure;
}

} // namespace

QList<LogFailure> FindLogFailures(const QStringList &lines)
{
    QList<LogFailure> failures;
    const int count = int(lines.size());
    for (int start = 0; start < count;) {
        int end = start;
        while (end < count && !lines[end].isEmpty())
            ++end;
        for (int i = start; i < end; ++i) {
            const QRegularExpressionMatch skipped = skippedLine().match(lines[i]);
            if (!skipped.hasMatch())
                break;
            failures << LogFailure{skipped.captured(1), skipped.captured(2), i, {}};
        }
        if (end > start) {
            const QString &first = lines[start];
            // A command the encoder could not be started with is followed by
            // the reason alone.
            const bool notStarted = end - start == 2 && !isRoutineLine(lines[start + 1])
                                    && !lines[start + 1].startsWith(S("LAME "));
            if (const QRegularExpressionMatch refused = refusedLine().match(first); refused.hasMatch())
                failures << LogFailure{refused.captured(1), refused.captured(2), start, {}};
            else if (first.startsWith(S("Command: ")) && end - start >= 2
                     && (isJudgement(lines[end - 1]) || notStarted))
                failures << judgedFailure(lines, start, end);
        }
        start = end + 1;
    }
    return failures;
}

TFormLog::TFormLog(QWidget *owner)
    : QDialog(owner)
{
    setWindowTitle(S("Kestrix Log"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
                   | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);

    // What failed comes first, so that nobody has to search the encoder's
    // output for it; a click shows the line in the log.
    PanelFailures = new QWidget(this);
    LabelFailures = new QLabel(PanelFailures);
    QFont bold = LabelFailures->font();
    bold.setBold(true);
    LabelFailures->setFont(bold);
    ListFailures = new QListWidget(PanelFailures);
    ListFailures->setUniformItemSizes(true);
    auto *failures = new QVBoxLayout(PanelFailures);
    failures->setContentsMargins(8, 6, 8, 4);
    failures->setSpacing(4);
    failures->addWidget(LabelFailures);
    failures->addWidget(ListFailures);
    PanelFailures->hide();

    MemoLog = new QPlainTextEdit(this);
    MemoLog->setReadOnly(true);
    MemoLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    MemoLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoLog->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);

    // The three buttons stay a centred group however wide the window is.
    PanelBottom = new QWidget(this);
    PanelBottom->setFixedHeight(40);
    ButtonOK = new QPushButton(S("&OK"), PanelBottom);
    ButtonDelete = new QPushButton(S("&Delete Log"), PanelBottom);
    ButtonSave = new QPushButton(S("&Save Log..."), PanelBottom);
    ButtonOK->setDefault(true);
    auto *buttons = new QHBoxLayout(PanelBottom);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    buttons->addStretch(1);
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonDelete);
    buttons->addWidget(ButtonSave);
    buttons->addStretch(1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(PanelFailures);
    layout->addWidget(MemoLog, 1);
    layout->addWidget(PanelBottom);

    connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonDelete, &QPushButton::clicked, this, &TFormLog::ButtonDeleteClick);
    connect(ButtonSave, &QPushButton::clicked, this, &TFormLog::ButtonSaveClick);
    // Only a file the user picks: the list taking the focus makes its first
    // row current without choosing it.
    connect(ListFailures, &QListWidget::itemSelectionChanged, this, [this] {
        const int row = ListFailures->currentRow();
        if (row >= 0 && row < m_failures.size() && ListFailures->currentItem()->isSelected())
            goToLine(m_failures[row].detailLines.value(0, m_failures[row].line));
    });

    ReplaceFontName(this, DesignFontName(), GlobalVars.Font);
    // The encoder prints tables that line up only in a fixed-width font.
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPointSizeF(MemoLog->font().pointSizeF());
    MemoLog->setFont(fixed);
    setMinimumSize(265, 125);
    restoreSize();
}

QSize TFormLog::DefaultSize()
{
    // Wide enough for the encoder's lines of 80 characters.
    QSize size(760, 460);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    return size;
}

void TFormLog::restoreSize()
{
    QSize size(ReadIniInteger(SizeSection, S("Width"), 0), ReadIniInteger(SizeSection, S("Height"), 0));
    if (size.width() < minimumWidth() || size.height() < minimumHeight())
        size = DefaultSize();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size());
    resize(size);
}

void TFormLog::storeSize()
{
    // The size the user gave it, not the screen's when it was maximised.
    if (isMaximized() || isFullScreen())
        return;
    try {
        WriteIniInteger(SizeSection, S("Width"), width());
        WriteIniInteger(SizeSection, S("Height"), height());
    } catch (const KError &error) {
        ShowMessageBox(error.message(), S("Kestrix"), mb::OK | mb::ICONERROR);
    }
}

void TFormLog::done(int result)
{
    storeSize();
    QDialog::done(result);
}

void TFormLog::setLines(const QStringList &lines)
{
    MemoLog->setPlainText(lines.join(QLatin1Char('\n')));
    m_failures = FindLogFailures(lines);
    showFailures();
}

QStringList TFormLog::lines() const
{
    const QString text = MemoLog->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

void TFormLog::showFailures()
{
    ListFailures->clear();
    QList<QTextEdit::ExtraSelection> marks;
    // A warm tint of the skin's base, so that the text keeps its contrast.
    const QColor tint = MixColors(MemoLog->palette().color(QPalette::Base), QColor(230, 70, 50), 0.25);
    auto mark = [&](int line) {
        QTextEdit::ExtraSelection selection;
        selection.cursor = QTextCursor(MemoLog->document()->findBlockByNumber(line));
        selection.format.setBackground(tint);
        selection.format.setProperty(QTextFormat::FullWidthSelection, true);
        marks << selection;
    };
    const QStringList all = lines();
    for (const LogFailure &failure : std::as_const(m_failures)) {
        const QString why = failure.detailLines.isEmpty() ? failure.reason : all.value(failure.detailLines.first());
        auto *item = new QListWidgetItem(S("%1: %2").arg(QFileInfo(failure.file).fileName(), why), ListFailures);
        item->setToolTip(S("%1\n%2").arg(failure.file, failure.reason));
        mark(failure.line);
        for (int line : failure.detailLines)
            mark(line);
    }
    MemoLog->setExtraSelections(marks);
    const int n = int(m_failures.size());
    LabelFailures->setText(n == 1 ? S("One file was not converted:") : S("%1 files were not converted:").arg(n));
    // Room for a few rows; more scroll.
    const int rows = qMin(n, 4);
    const int rowHeight = ListFailures->fontMetrics().height() * 5 / 4;
    ListFailures->setFixedHeight(rows * rowHeight + 2 * ListFailures->frameWidth() + 4);
    PanelFailures->setVisible(n > 0);
}

void TFormLog::goToLine(int line)
{
    // Selected from its end back to its start, so that the log shows the
    // line from its beginning.
    QTextCursor cursor(MemoLog->document()->findBlockByNumber(line));
    cursor.movePosition(QTextCursor::EndOfBlock);
    cursor.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
    MemoLog->setTextCursor(cursor);
    MemoLog->centerCursor();
}

void TFormLog::ButtonDeleteClick()
{
    if (ShowCustomMessageDlg(S("Really delete log file?"), S("Delete log?"), TMsgDlgType::mtConfirmation, {},
                             mbYes | mbNo | mbCancel)
        != mrYes)
        return;
    // Without a log file on disk (already deleted) the log stays as it is.
    if (!QFile::remove(AppPaths::logFile()))
        return;
    GlobalVars.LogLines.clear();
    setLines({});
    ButtonSave->setEnabled(false);
}

void TFormLog::ButtonSaveClick()
{
    FileDialogRequest request;
    request.kind = FileDialogRequest::SaveFile;
    request.title = S("Save Log");
    request.fileName = S("kestrix");
    request.defaultSuffix = S("log");
    request.filter = S("Log-Files (*.log)|*.log|Text-Files (*.txt)|*.txt|All Files (*.*)|*.*");
    request.confirmOverwrite = true;
    const QStringList names = Questions().chooseFiles(request);
    if (names.isEmpty())
        return;
    try {
        WriteTextLines(names.first(), GlobalVars.LogLines);
    } catch (const KError &error) {
        ShowMessageBox(error.message(), S("Kestrix"), mb::OK | mb::ICONERROR);
    }
}

void TFormLog::showEvent(QShowEvent *event)
{
    // Centred over the owner once the window has its final size, and kept
    // whole on the screen.
    QDialog::showEvent(event);
    if (QWidget *owner = parentWidget())
        CenterOver(this, owner->window());
    FitOnScreen(this);
}

void ActionViewLogExecute(QWidget *owner)
{
    TFormLog form(owner);
    form.setLines(GlobalVars.LogLines);
    form.exec();
}

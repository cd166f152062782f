// Encode and decode runs from the main window: its commands, the run the
// command line asks for, and what the runs need of the window. The runs
// themselves are TBatchRunController's.
#include "app/mainwindow.h"

#include "app/batchruncontroller.h"
#include "app/filelistcontroller.h"
#include "app/shellcontroller.h"
#include "batch/batchdriver.h"
#include "batch/ui/progresswindow.h"
#include "settings/ui/optionsdialog.h"

#include <QAction>
#include <QDir>

// The runs are torn down in the destructor body, while the window and the file list controller
// they hold references to are still whole.
TFormMain::~TFormMain() { FormDestroy(); }

void TFormMain::FormDestroy()
{
    // The runs go first: their driver kills its encoders and discards what
    // a stopped file left behind.
    m_batchRun.reset();
}

void TFormMain::createBatchRuns()
{
    IBatchRunWindow &self = *this;
    // The controller keeps references to the window, through its private IBatchRunWindow side, and
    // to the file list, so createFileList must already have set m_fileList. The headless and
    // close-when-done start options are fixed here for the controller's lifetime.
    m_batchRun = std::make_unique<TBatchRunController>(self, *m_fileList, m_options.headless, m_options.closeWhenDone);
    m_batchRun->setQuiet(m_options.quiet);
}

void TFormMain::connectBatchCommands()
{
    TBatchRunController *runs = m_batchRun.get();
    // The same two commands are also reached from the menu bar and the tool bar below.
    connect(ActionEncode, &QAction::triggered, runs, &TBatchRunController::EncodeCommand);
    connect(ActionDecode, &QAction::triggered, runs, &TBatchRunController::DecodeCommand);
    connect(ActionOptions, &QAction::triggered, this, &TFormMain::ActionOptionsExecute);
    // The lookups go by exact text. The encode hint and caption read "Wav to MP3", but the decode
    // menu caption reads "Mp3" and its tool button hint reads "MP3", each matching its own item.
    for (QAction *a : {menuItem(QStringLiteral("Wav MP3 Converter"), QStringLiteral("Convert Wav to MP3 (Encode)")),
                       toolButton(QStringLiteral("Convert Wav to MP3 (Encode)"))})
        connect(a, &QAction::triggered, runs, &TBatchRunController::EncodeCommand);
    for (QAction *a : {menuItem(QStringLiteral("Wav MP3 Converter"), QStringLiteral("Convert Mp3 to Wav (Decode)")),
                       toolButton(QStringLiteral("Convert MP3 to Wav (Decode)"))})
        connect(a, &QAction::triggered, runs, &TBatchRunController::DecodeCommand);
    // The shell gets a function rather than a widget, so it finds the progress window current at
    // each call. The captured pointer is the one m_batchRun owns.
    m_shell->setProgressWindowProvider([runs]() -> QWidget * { return runs->progressWindow(); });
}

void TFormMain::ActionOptionsExecute() { ExecuteOptions(this); }

// "yes" gives Yes and "skip" gives Skip. An empty value gives Skip when headless and Ask in a
// window. Any other text, such as "no" or "Yes", gives Ask, since the match is exact.
OverwritePolicy TFormMain::overwritePolicy() const
{
    if (m_options.overwrite == QLatin1String("yes"))
        return OverwritePolicy::Yes;
    if (m_options.overwrite == QLatin1String("skip") || (m_options.overwrite.isEmpty() && m_options.headless))
        return OverwritePolicy::Skip;
    return OverwritePolicy::Ask;
}

int TFormMain::exitStatus() const
{
    // SIGTERM (15) gives 143, and SIGINT (2) gives 130, whatever else failed.
    if (m_stoppedBySignal != 0)
        return 128 + m_stoppedBySignal;
    return m_exitStatus != 0 || (m_batchRun && m_batchRun->failed()) ? 1 : 0;
}

bool TFormMain::inTray() const { return m_shell->inTray(); }
void TFormMain::setTrayTip(const QString &tip) { m_shell->setTrayTip(tip); }
void TFormMain::trayMessage(const QString &title, const QString &text, bool warning)
{
    m_shell->trayMessage(title, text, warning);
}
void TFormMain::bringBack() { m_shell->BringBack(); }

// Queued, so the close runs from the event loop after the run's own call has returned, not inside
// it.
void TFormMain::closeLater() { QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection); }

void TFormMain::runFromCommandLine()
{
    startCDCommandLine();
    // CD options are handled even when no file conversion was asked for.
    if (!m_options.convertsFiles())
        return;
    convertAsRequested(RequestFromStartOptions(m_options, QDir::currentPath()));
    if (m_options.closeWhenDone)
        close();
}

void TFormMain::convertAsRequested(const InstanceRequest &request)
{
    RunOverrides overrides;
    overrides.outputDir = request.outputDir;
    overrides.keepTree = request.keepTree;
    overrides.lameOptionsGiven = request.lameOptionsGiven;
    overrides.lameOptions = request.lameOptions;
    overrides.jobs = request.jobs;
    // Only the exact text "decode" decodes; any other value encodes.
    const bool decode = request.run == QLatin1String("decode");
    // The files named, and only those; without any, the list (a window's
    // start only: a headless one names its files).
    if (request.paths.isEmpty())
        m_batchRun->Convert(decode, overrides);
    else
        m_batchRun->ConvertNamed(decode, request.paths, overrides);
}

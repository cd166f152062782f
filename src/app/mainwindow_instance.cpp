// What the main window does with the request of a later start (see
// TInstanceChannel): the files join the list, and the run it asks for waits
// for its turn.
#include "app/mainwindow.h"

#include "app/filelistcontroller.h"
#include "app/shellcontroller.h"
#include "cd/riparguments.h"
#include "cd/ui/ripperpage.h"
#include "platform/cdparanoia.h"

#include <QApplication>
#include <QScopeGuard>
#include <QTimer>

namespace {
// How often a waiting run looks whether its turn has come. Runs, rips and
// questions end in their own nested loops; looking is cheaper than a hook
// in each of them, and only happens while a run waits.
constexpr std::chrono::milliseconds kTurnCheck{250};
} // namespace

void TFormMain::OpenHandedRequest(const InstanceRequest &request)
{
    // The user asked for the program: its window comes forward, unless a
    // run keeps it in the tray.
    if (!(m_batchRun->running() && isHidden())) {
        if (isHidden())
            m_shell->BringBack();
        if (isMinimized())
            setWindowState(windowState() & ~Qt::WindowMinimized);
        raise();
        activateWindow();
    }
    // Files for a conversion are that run's; others join the list.
    if (request.run.isEmpty())
        DropFilesLater(request.paths);
    if (!request.asksForRun())
        return;
    m_handedRuns.append(request);
    // Posted after the files, so that a run of the list finds them in it.
    QMetaObject::invokeMethod(this, &TFormMain::startHandedRuns, Qt::QueuedConnection);
}

void TFormMain::startHandedRuns()
{
    if (m_handedRuns.isEmpty() || m_startingHandedRun)
        return;
    // The program is closing: what waits is not started (its files are in
    // the list file).
    if (m_batchRun->closingAfterRun()) {
        m_handedRuns.clear();
        return;
    }
    if (m_batchRun->busy() || m_fileList->busy() || (m_cdRipperPage && m_cdRipperPage->RipRunning()) || QApplication::activeModalWidget()) {
        if (!m_handedRunWait) {
            m_handedRunWait = new QTimer(this);
            m_handedRunWait->setSingleShot(true);
            m_handedRunWait->setInterval(kTurnCheck);
            connect(m_handedRunWait, &QTimer::timeout, this, &TFormMain::startHandedRuns);
        }
        m_handedRunWait->start();
        return;
    }
    const InstanceRequest request = m_handedRuns.takeFirst();
    m_startingHandedRun = true;
    const auto next = qScopeGuard([this] {
        m_startingHandedRun = false;
        QMetaObject::invokeMethod(this, &TFormMain::startHandedRuns, Qt::QueuedConnection);
    });
    runHandedRequest(request);
}

void TFormMain::runHandedRequest(const InstanceRequest &request)
{
    // As a first start's command line runs: the CD options first, then the
    // encode or decode run.
    if (!request.cdImage.isEmpty() || !request.rip.isEmpty()) {
        QStringList cdArguments;
        if (!request.cdImage.isEmpty())
            cdArguments << QStringLiteral("--cd-image") << request.cdImage;
        if (!request.rip.isEmpty())
            cdArguments << QStringLiteral("--rip") << request.rip;
        if (!request.ripAs.isEmpty())
            cdArguments << QStringLiteral("--rip-as") << request.ripAs;
        if (!request.overwrite.isEmpty())
            cdArguments << QStringLiteral("--overwrite") << request.overwrite;
        if (!request.outputDir.isEmpty())
            cdArguments << QStringLiteral("--output-dir") << request.outputDir;
        if (!request.namePattern.isEmpty())
            cdArguments << QStringLiteral("--name-pattern") << request.namePattern;
        const TCdCommandLine cd = ParseCdCommandLine(cdArguments);
        if (cd.rip)
            ShowPage(1);
        // The page shows what goes wrong: the window is watched.
        CDRipperPage()->RunCommandLine(cd, CDRipLibrary());
    }
    if (request.run.isEmpty())
        return;
    // The request's --overwrite holds for its own run only.
    const QString overwrite = std::exchange(m_options.overwrite, request.overwrite);
    const auto restore = qScopeGuard([this, overwrite] { m_options.overwrite = overwrite; });
    convertAsRequested(request);
}

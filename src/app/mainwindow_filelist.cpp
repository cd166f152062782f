// The converter page's list view and the file list's commands: the entries
// and additions are TFileListController's.

#include "app/filelistcontroller.h"
#include "app/mainwindow.h"
#include "batch/ui/filelistmodel.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QToolBar>
#include <QUrl>

namespace {

// Null data, or data without URLs, gives an empty list. Non-local URLs such as web links are
// dropped, so a drag of only those is refused.
QStringList localPaths(const QMimeData *mime)
{
    QStringList paths;
    if (!mime || !mime->hasUrls())
        return paths;
    for (const QUrl &url : mime->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    return paths;
}

} // namespace

void TFormMain::createFileList()
{
    // Parented to the window, which deletes it. Answerless when the program closes after its run,
    // so nothing waits on the user.
    m_fileList = new TFileListController(this);
    m_fileList->setAnswerless(m_options.closeWhenDone);
    connect(m_fileList, &TFileListController::statusChanged, this, [this](const QString &text) { SetStatusText(0, text); });
    ListViewFiles = new TFileListView(TabSheetWavMP3);
    ListViewFiles->setObjectName(QStringLiteral("ListViewFiles"));
    ListViewFiles->setFileModel(m_fileList->model());
    ListViewFiles->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ListViewFiles, &QAbstractItemView::doubleClicked, m_fileList,
            [this](const QModelIndex &index) { m_fileList->OpenEntry(index.isValid() ? index.row() : -1); });
    // URLs dropped on the view itself get the same local-file filter and deferred addition as a
    // drop on the window.
    connect(ListViewFiles, &TFileListView::urlsDropped, this, [this](const QList<QUrl> &urls) {
        QStringList paths;
        for (const QUrl &url : urls)
            if (url.isLocalFile())
                paths << url.toLocalFile();
        DropFilesLater(paths);
    });
}

void TFormMain::connectFileListCommands()
{
    // A command waits for an addition going on: the list it works on is the
    // one the user sees once the addition is in.
    auto bind = [this](QAction *action, std::function<void()> command) {
        // Items the lookups did not find come back null and are skipped.
        if (action)
            connect(action, &QAction::triggered, m_fileList, [this, command] { m_fileList->whenIdle(command); });
    };
    TFileListController *list = m_fileList;
    const auto newTask = [list] { list->NewTaskCommand(); };
    const auto openTask = [list] { list->OpenTaskCommand(); };
    const auto saveTask = [list] { list->SaveTaskCommand(); };
    const auto addFiles = [list] { list->AddFilesCommand(); };
    const auto addFolder = [list] { list->AddFolderCommand(); };
    // The selection is read when the command runs, after any pending addition, not when it is
    // bound.
    const auto remove = [this] { m_fileList->RemoveRowsCommand(ListViewFiles->selectedRows()); };
    const auto clear = [list] { list->ClearList(); };

    // Captions and hints must match the menu and tool bar texts exactly, or bind gets null and the
    // item stays unconnected.
    const QString converter = QStringLiteral("Wav MP3 Converter");
    bind(menuItem(converter, QStringLiteral("New Task")), newTask);
    bind(menuItem(converter, QStringLiteral("Open Task")), openTask);
    bind(menuItem(converter, QStringLiteral("Save Task")), saveTask);
    bind(menuItem(converter, QStringLiteral("Add File")), addFiles);
    bind(menuItem(converter, QStringLiteral("Add Folder...")), addFolder);
    bind(menuItem(converter, QStringLiteral("Remove")), remove);
    bind(menuItem(converter, QStringLiteral("Clear List")), clear);

    bind(toolButton(QStringLiteral("Create a new task")), newTask);
    bind(toolButton(QStringLiteral("Open a task")), openTask);
    bind(toolButton(QStringLiteral("Save the task")), saveTask);
    bind(toolButton(QStringLiteral("Add audio files")), addFiles);
    bind(toolButton(QStringLiteral("Remove")), remove);
    bind(toolButton(QStringLiteral("Clear the list")), clear);

    bind(popupItem(QStringLiteral("New Task")), newTask);
    bind(popupItem(QStringLiteral("Open Task")), openTask);
    bind(popupItem(QStringLiteral("Save Task")), saveTask);

    bind(ActionAddFiles, addFiles);
    bind(ActionAddFolder, addFolder);
    bind(ActionRemove, remove);
    bind(ActionClearList, clear);
}

void TFormMain::dragEnterEvent(QDragEnterEvent *event)
{
    // Drags that start in ListViewFiles are refused, so the list's own rows are never added back
    // to it.
    if (event->source() != ListViewFiles && !localPaths(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void TFormMain::dragMoveEvent(QDragMoveEvent *event)
{
    // The same test on each move keeps the drop allowed only where dragEnterEvent would allow it.
    if (event->source() != ListViewFiles && !localPaths(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void TFormMain::dropEvent(QDropEvent *event)
{
    const QStringList paths = localPaths(event->mimeData());
    // Checked again, because a drop can arrive without the enter and move checks having accepted
    // it.
    if (event->source() == ListViewFiles || paths.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    DropFilesLater(paths);
}

void TFormMain::DropFilesLater(const QStringList &paths)
{
    // An empty list posts nothing, so drops of remote links alone cost no queued call.
    if (paths.isEmpty())
        return;
    // The file manager gets its answer at once; the scan runs afterwards.
    QMetaObject::invokeMethod(m_fileList, [this, paths] { m_fileList->DropFiles(paths); }, Qt::QueuedConnection);
}

void TFormMain::AddStartPaths()
{
    // The files of a run the command line asks for are that run's, not the
    // list's.
    if (!m_options.paths.isEmpty() && !m_options.convertsFiles())
        m_fileList->DropFiles(m_options.paths);
}

void TFormMain::LoadFileList()
{
    applyToolbarSettings();
    // repaint() draws the tool bar in its loaded layout at once, before the list loading begins.
    ToolBar->repaint();
    m_fileList->LoadFileList();
}

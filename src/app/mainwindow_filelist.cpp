// The file list of the converter page: adding files (dialog, drops, folder
// scans, task files, the remembered list), removing and moving entries, and
// the list and task files.

#include "app/application.h"
#include "app/mainwindow.h"
#include "batch/filelist.h"
#include "batch/ui/filelistmodel.h"
#include "settings/apppaths.h"
#include "settings/errors.h"
#include "settings/inifile.h"
#include "settings/mp3settings.h"
#include "settings/questions.h"
#include "settings/settingsfiles.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QToolBar>
#include <QUrl>

#include <cstdio>

#include <exception>

namespace {

QString S(const char *text) { return QString::fromUtf8(text); }

const char *const TaskFilter = "*.clt|*.clt";

// Runs a command and shows a file error in the standard error box, the way
// the application shows any error that reaches the event loop.
template <typename F>
void reportErrors(F &&command)
{
    try {
        command();
    } catch (const KError &error) {
        ShowErrorMessage(error.message());
    }
}

// Holds the list's new rows back from the view until the bulk change is over.
class ListUpdate {
public:
    explicit ListUpdate(TFileListModel *model)
        : m_model(model)
    {
        m_model->beginUpdate();
    }
    ~ListUpdate() { m_model->endUpdate(); }
    ListUpdate(const ListUpdate &) = delete;
    ListUpdate &operator=(const ListUpdate &) = delete;

private:
    TFileListModel *m_model;
};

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

QString folderOf(const QString &path)
{
    const QString clean = CleanAbsolutePath(path);
    return clean.left(clean.lastIndexOf(u'/') + 1);
}

} // namespace

void TFormMain::createFileList()
{
    FileListModel = new TFileListModel(this);
    ListViewFiles = new TFileListView(TabSheetWavMP3);
    ListViewFiles->setObjectName(S("ListViewFiles"));
    ListViewFiles->setFileModel(FileListModel);
    ListViewFiles->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FileListModel, &TFileListModel::rowsDeleted, this, &TFormMain::PostSaveFileList);
    connect(FileListModel, &TFileListModel::rowsReordered, this, &TFormMain::PostSaveFileList);
    connect(ListViewFiles, &QAbstractItemView::doubleClicked, this, &TFormMain::ListViewFilesDblClick);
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
    auto bind = [this](QAction *action, void (TFormMain::*handler)()) {
        if (action)
            connect(action, &QAction::triggered, this, handler);
    };
    const QString converter = S("Wav MP3 Converter");
    bind(menuItem(converter, S("New Task")), &TFormMain::TooButtonNewClick);
    bind(menuItem(converter, S("Open Task")), &TFormMain::ToolButtonOpenClick);
    bind(menuItem(converter, S("Save Task")), &TFormMain::ToolButtonSaveClick);
    bind(menuItem(converter, S("Add File")), &TFormMain::ActionAddFilesExecute);
    bind(menuItem(converter, S("Remove")), &TFormMain::ActionRemoveExecute);
    bind(menuItem(converter, S("Clear List")), &TFormMain::ActionClearListExecute);

    bind(toolButton(S("Create a new task")), &TFormMain::TooButtonNewClick);
    bind(toolButton(S("Open a task")), &TFormMain::ToolButtonOpenClick);
    bind(toolButton(S("Save the task")), &TFormMain::ToolButtonSaveClick);
    bind(toolButton(S("Add audio files")), &TFormMain::ActionAddFilesExecute);
    bind(toolButton(S("Remove")), &TFormMain::ActionRemoveExecute);
    bind(toolButton(S("Clear the list")), &TFormMain::ActionClearListExecute);

    bind(popupItem(S("New Task")), &TFormMain::TooButtonNewClick);
    bind(popupItem(S("Open Task")), &TFormMain::ToolButtonOpenClick);
    bind(popupItem(S("Save Task")), &TFormMain::ToolButtonSaveClick);

    bind(ActionAddFiles, &TFormMain::ActionAddFilesExecute);
    bind(ActionRemove, &TFormMain::ActionRemoveExecute);
    bind(ActionClearList, &TFormMain::ActionClearListExecute);
}

void TFormMain::pumpEvents()
{
    if (m_pumpClock.isValid() && m_pumpClock.elapsed() < 100)
        return;
    FileListModel->flush();
    // Paint and timers only: the user's clicks wait until the change is done.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    m_pumpClock.start();
}

void TFormMain::AddFile(const QString &path, bool save)
{
    if (FileListModel->addFile(path) && save)
        SaveFileList();
}

void TFormMain::ReportUndecodableNames()
{
    if (m_undecodableNames.isEmpty())
        return;
    const QStringList names = m_undecodableNames;
    m_undecodableNames.clear();
    const QString text = (names.size() == 1 ? S("One file could not be added because its name is not valid UTF-8 text:")
                                             : S("%1 files could not be added because their names are not valid UTF-8 "
                                                 "text:")
                                                   .arg(names.size()))
                         + S("\r\n\r\n") + names.mid(0, 5).join(S("\r\n"))
                         + (names.size() > 5 ? S("\r\n...") : QString())
                         + (names.size() == 1 ? S("\r\n\r\nRename it to convert it.")
                                              : S("\r\n\r\nRename them to convert them."));
    // A run started from the command line to end by itself must not wait
    // for an answer nobody sees.
    if (m_options.closeWhenDone)
        std::fprintf(stderr, "kestrix: %s\n", qPrintable(QString(text).replace(S("\r\n"), S("\n"))));
    else
        ShowMessageBox(text, S("Kestrix"), mb::OK | mb::ICONWARNING);
}

void TFormMain::AddFiles(const QStringList &names)
{
    {
        ListUpdate update(FileListModel);
        m_pumpClock.invalidate();
        for (const QString &name : names) {
            AddFile(name, false);
            pumpEvents();
        }
    }
    SaveFileList();
}

void TFormMain::RemoveFile(const QString &fullPath)
{
    const qsizetype row = FileListModel->list().indexOf(fullPath);
    if (row < 0)
        return;
    FileListModel->removeRowAt(int(row));
    SaveFileList();
}

void TFormMain::MoveFileToEnd(const QString &fullPath)
{
    const qsizetype row = FileListModel->list().indexOf(fullPath);
    if (row < 0)
        return;
    FileListModel->moveToEnd(int(row));
    SaveFileList();
}

void TFormMain::SaveFileList()
{
    WriteListFile(AppPaths::listFile(), FileListModel->list());
    // The list once lived in the settings file; the list file replaces it.
    IniFile(AppPaths::programIniFile()).eraseSection(S("Files"));
}

void TFormMain::PostSaveFileList()
{
    if (m_saveFileListPosted)
        return;
    m_saveFileListPosted = true;
    QMetaObject::invokeMethod(this, &TFormMain::WMSaveFileList, Qt::QueuedConnection);
}

void TFormMain::WMSaveFileList()
{
    m_saveFileListPosted = false;
    reportErrors([this] { SaveFileList(); });
}

void TFormMain::ScanFolder(const QString &folder, bool repaintAtOnce)
{
    BusyCursorScope busy;
    ListUpdate update(FileListModel);
    TFolderScanner scanner;
    TFileList &list = FileListModel->list();
    scanner.onEnterFolder = [this](const QString &dir) {
        SetStatusText(0, S("Scanning %1 ...").arg(dir));
        pumpEvents();
    };
    scanner.onLeaveFolder = [this](const QString &) { SetStatusText(0, QString()); };
    scanner.wantFile = [&list](const QString &name) { return list.acceptedName(name); };
    scanner.onUndecodableName = [this](const QString &dir, const QString &name) { m_undecodableNames << dir + name; };
    scanner.onFile = [this](const QString &dir, const QString &name, const struct stat &status) {
        FileListModel->addFound(dir, name, status);
        pumpEvents();
    };
    if (repaintAtOnce)
        m_pumpClock.invalidate();
    scanner.scan(folder);
    SetStatusText(0, QString());
}

void TFormMain::DropFiles(const QStringList &names, bool repaintAtOnce)
{
    BusyCursorScope busy;
    std::exception_ptr failure;
    try {
        ListUpdate update(FileListModel);
        // The first repaint comes at once, or once the addition has taken 100 ms.
        if (repaintAtOnce)
            m_pumpClock.invalidate();
        else
            m_pumpClock.start();
        for (const QString &name : names) {
            if (QFileInfo(name).isDir())
                ScanFolder(name, repaintAtOnce);
            else if (name.contains(QChar::ReplacementCharacter) && !QFileInfo::exists(name))
                // A name handed on as text (by a file manager, the command
                // line) with the mark of bytes that did not decode, naming no
                // file: a file whose name is not UTF-8, which no text can name.
                m_undecodableNames << name;
            else
                AddFile(name, false);
            pumpEvents();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    SaveFileList();
    if (failure)
        std::rethrow_exception(failure);
    ReportUndecodableNames();
}

void TFormMain::ClearList() { FileListModel->clear(); }

void TFormMain::OpenTask()
{
    FileDialogRequest request;
    request.kind = FileDialogRequest::OpenFile;
    request.title = S("Open Task");
    request.filter = S(TaskFilter);
    const QStringList chosen = Questions().chooseFiles(request);
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return;
    BusyCursorScope busy;
    AddFiles(ReadListFile(chosen.first()));
}

void TFormMain::SaveTask()
{
    FileDialogRequest request;
    request.kind = FileDialogRequest::SaveFile;
    request.title = S("Save Task");
    request.filter = S(TaskFilter);
    request.defaultSuffix = S("clt");
    request.confirmOverwrite = true;
    const QStringList chosen = Questions().chooseFiles(request);
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return;
    QString fileName = chosen.first();
    if (QFileInfo(fileName).suffix().isEmpty())
        fileName += S(".clt");
    WriteListFile(fileName, FileListModel->list());
}

QString TFormMain::GetOutputDir(const QString &sourceFolder) const { return ::GetOutputDir(sourceFolder); }

void TFormMain::ActionAddFilesExecute()
{
    FileDialogRequest request;
    request.kind = FileDialogRequest::OpenFiles;
    request.title = S("Add audio files");
    request.directory = GlobalVars.LastOpenDir;
    request.fileName = m_openDialogFileName;
    request.filter = BuildOpenFilter(GlobalVars.InputFileTypes);
    const QStringList chosen = Questions().chooseFiles(request);
    if (chosen.isEmpty())
        return;
    BusyCursorScope busy;
    reportErrors([&] { AddFiles(chosen); });
    GlobalVars.LastOpenDir = folderOf(chosen.first());
    // With several names chosen, the next opening starts with an empty name box.
    m_openDialogFileName = chosen.size() == 1 ? chosen.first() : QString();
    reportErrors([] { WriteIniString(S("System"), S("LastOpenDir"), GlobalVars.LastOpenDir); });
}

void TFormMain::ActionRemoveExecute()
{
    const QList<int> rows = ListViewFiles->selectedRows();
    if (rows.isEmpty())
        return;
    FileListModel->removeRowsAt(rows);
}

void TFormMain::ActionClearListExecute() { FileListModel->clear(); }

void TFormMain::TooButtonNewClick() { ClearList(); }

void TFormMain::ToolButtonOpenClick()
{
    reportErrors([this] { OpenTask(); });
}

void TFormMain::ToolButtonSaveClick()
{
    reportErrors([this] { SaveTask(); });
}

void TFormMain::ListViewFilesDblClick(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(FileListModel->item(index.row()).fullPath()));
}

void TFormMain::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->source() != ListViewFiles && !localPaths(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void TFormMain::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->source() != ListViewFiles && !localPaths(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void TFormMain::dropEvent(QDropEvent *event)
{
    const QStringList paths = localPaths(event->mimeData());
    if (event->source() == ListViewFiles || paths.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    DropFilesLater(paths);
}

void TFormMain::DropFilesLater(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    // The file manager gets its answer at once; the scan runs afterwards.
    QMetaObject::invokeMethod(
        this, [this, paths] { reportErrors([&] { DropFiles(paths); }); }, Qt::QueuedConnection);
}

void TFormMain::AddStartPaths()
{
    if (m_options.paths.isEmpty())
        return;
    // A short list goes in without stopping to paint the window, so that a
    // run the command line asks for starts as soon as it can.
    reportErrors([this] { DropFiles(m_options.paths, false); });
}

void TFormMain::LoadFileList()
{
    applyToolbarSettings();
    ToolBar->repaint();
    SetStatusText(0, S("Loading files..."));
    {
        BusyCursorScope busy;
        ListUpdate update(FileListModel);
        m_pumpClock.invalidate();
        // The list as older versions kept it, in keys 1, 2, ... of [Files];
        // like a list file's, its relative names are taken from its own folder.
        const IniFile ini(AppPaths::programIniFile());
        const QString iniFolder = QFileInfo(AppPaths::programIniFile()).absolutePath();
        const qsizetype count = ini.readSectionValues(S("Files")).size();
        for (qsizetype n = 1; n <= count; ++n) {
            const QString entry = ini.readString(S("Files"), QString::number(n), QString());
            AddFile(ListFileEntry(entry.toUtf8(), iniFolder), false);
            pumpEvents();
        }
        const QString listFile = AppPaths::listFile();
        if (QFileInfo(listFile).isFile()) {
            reportErrors([&] {
                for (const QString &line : ReadListFile(listFile)) {
                    AddFile(line, false);
                    pumpEvents();
                }
            });
        }
    }
    SetStatusText(0, QString());
}

#include "app/filelistcontroller.h"

#include "app/application.h"
#include "batch/ui/filelistmodel.h"
#include "settings/apppaths.h"
#include "settings/errors.h"
#include "settings/inifile.h"
#include "settings/mp3settings.h"
#include "settings/questions.h"
#include "settings/settingsfiles.h"

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <QUrl>

#include <sys/stat.h>

#include <cstdio>

namespace {

const QString TaskFilter = QStringLiteral("*.clt|*.clt");

// A worker hands its finds on at least this often, and sooner when this
// many have piled up: rows appear while a long scan goes on, each batch
// one insertion.
constexpr qint64 kBatchMilliseconds = 100;
constexpr size_t kBatchSize = 500;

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

QString folderOf(const QString &path)
{
    const QString clean = CleanAbsolutePath(path);
    return clean.left(clean.lastIndexOf(u'/') + 1);
}

} // namespace

// One addition as it waits in the queue: the names dropped.
struct TFileListController::Job {
    QStringList names;
};

// What a worker found since its last batch, in order.
struct TFileListController::Batch {
    struct Entry {
        QString folder; // empty: `name` is a path, added as a single file is
        QString name;
        QString base;   // the folder added that the file was found in
        struct stat status {};
    };
    std::vector<Entry> entries;
    QStringList undecodable;
    bool hasStatus = false;
    QString status;
};

TFileListController::TFileListController(QObject *parent)
    : QObject(parent)
    , m_model(new TFileListModel(this))
{
    connect(m_model, &TFileListModel::rowsDeleted, this, &TFileListController::saveAfterChange);
    connect(m_model, &TFileListModel::rowsReordered, this, &TFileListController::saveAfterChange);
}

TFileListController::~TFileListController()
{
    m_jobs.clear();
    if (m_stopFlag)
        m_stopFlag->store(true);
    if (m_worker)
        m_worker->wait();
}

// ---- additions and changes done at once ----

void TFileListController::AddFile(const QString &path, bool save)
{
    if (m_model->addFile(path) && save)
        SaveFileList();
}

void TFileListController::AddFiles(const QStringList &names)
{
    QList<TListEntry> entries;
    entries.reserve(names.size());
    for (const QString &name : names)
        entries.push_back({name, QString()});
    AddEntries(entries);
}

void TFileListController::AddEntries(const QList<TListEntry> &entries)
{
    {
        ListUpdate update(m_model);
        for (const TListEntry &entry : entries)
            m_model->addFile(entry.path, entry.base);
    }
    SaveFileList();
}

void TFileListController::RemoveFile(const QString &fullPath)
{
    if (m_model->removeFile(fullPath))
        SaveFileList();
}

void TFileListController::MoveFileToEnd(const QString &fullPath)
{
    if (m_model->moveFileToEnd(fullPath))
        SaveFileList();
}

void TFileListController::SaveFileList()
{
    WriteListFile(AppPaths::listFile(), m_model->list());
    // The list once lived in the settings file; the list file replaces it.
    IniFile(AppPaths::programIniFile()).eraseSection(QStringLiteral("Files"));
}

void TFileListController::ClearList() { m_model->clear(); }

void TFileListController::OpenTask()
{
    FileDialogRequest request;
    request.kind = FileDialogRequest::OpenFile;
    request.title = QStringLiteral("Open Task");
    request.filter = TaskFilter;
    const QStringList chosen = Questions().chooseFiles(request);
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return;
    BusyCursorScope busy;
    AddEntries(ReadListEntries(chosen.first()));
}

void TFileListController::SaveTask()
{
    FileDialogRequest request;
    request.kind = FileDialogRequest::SaveFile;
    request.title = QStringLiteral("Save Task");
    request.filter = TaskFilter;
    request.defaultSuffix = QStringLiteral("clt");
    request.confirmOverwrite = true;
    const QStringList chosen = Questions().chooseFiles(request);
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return;
    QString fileName = chosen.first();
    if (QFileInfo(fileName).suffix().isEmpty())
        fileName += QStringLiteral(".clt");
    WriteListFile(fileName, m_model->list());
}

void TFileListController::ReportUndecodableNames()
{
    if (m_undecodableNames.isEmpty())
        return;
    const QStringList names = std::exchange(m_undecodableNames, {});
    const QString text =
        (names.size() == 1 ? QStringLiteral("One file could not be added because its name is not valid UTF-8 text:")
                           : QStringLiteral("%1 files could not be added because their names are not valid UTF-8 "
                                            "text:")
                                 .arg(names.size()))
        + QStringLiteral("\r\n\r\n") + names.mid(0, 5).join(QStringLiteral("\r\n"))
        + (names.size() > 5 ? QStringLiteral("\r\n...") : QString())
        + (names.size() == 1 ? QStringLiteral("\r\n\r\nRename it to convert it.")
                             : QStringLiteral("\r\n\r\nRename them to convert them."));
    // A run started from the command line to end by itself must not wait
    // for an answer nobody sees.
    if (m_answerless)
        std::fprintf(stderr, "kestrix: %s\n",
                     qPrintable(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))));
    else
        ShowMessageBox(text, QStringLiteral("Kestrix"), mb::OK | mb::ICONWARNING);
}

// ---- commands ----

void TFileListController::AddFilesCommand()
{
    FileDialogRequest request;
    request.kind = FileDialogRequest::OpenFiles;
    request.title = QStringLiteral("Add audio files");
    request.directory = GlobalVars.LastOpenDir;
    request.fileName = m_openDialogFileName;
    request.filter = BuildOpenFilter(GlobalVars.InputFileTypes);
    const QStringList chosen = Questions().chooseFiles(request);
    if (chosen.isEmpty())
        return;
    BusyCursorScope busy;
    reportErrors([&] { AddFiles(chosen); });
    // With several names chosen, the next opening starts with an empty name box.
    m_openDialogFileName = chosen.size() == 1 ? chosen.first() : QString();
    rememberOpenFolder(folderOf(chosen.first()));
}

void TFileListController::AddFolderCommand()
{
    FileDialogRequest request;
    request.kind = FileDialogRequest::Directory;
    request.title = QStringLiteral("Add a folder of audio files");
    request.directory = GlobalVars.LastOpenDir;
    const QStringList chosen = Questions().chooseFiles(request);
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return;
    const QString folder = CleanAbsoluteFolder(chosen.first());
    // Files and folders are mostly added from one place: the next dialog,
    // for either, starts in this folder.
    rememberOpenFolder(folder);
    DropFiles({folder});
}

void TFileListController::rememberOpenFolder(const QString &folder)
{
    GlobalVars.LastOpenDir = folder;
    reportErrors([] { WriteIniString(QStringLiteral("System"), QStringLiteral("LastOpenDir"), GlobalVars.LastOpenDir); });
}

void TFileListController::OpenTaskCommand()
{
    reportErrors([this] { OpenTask(); });
}

void TFileListController::SaveTaskCommand()
{
    reportErrors([this] { SaveTask(); });
}

void TFileListController::NewTaskCommand() { ClearList(); }

void TFileListController::RemoveRowsCommand(const QList<int> &rows)
{
    if (!rows.isEmpty())
        m_model->removeRowsAt(rows);
}

void TFileListController::OpenEntry(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(m_model->item(row).fullPath()));
}

void TFileListController::setSaveAfterChanges(bool save) { m_saveAfterChanges = save; }

void TFileListController::saveAfterChange()
{
    if (m_saveAfterChanges)
        PostSaveFileList();
}

void TFileListController::PostSaveFileList()
{
    if (m_savePosted)
        return;
    m_savePosted = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_savePosted = false;
            reportErrors([this] { SaveFileList(); });
        },
        Qt::QueuedConnection);
}

// ---- additions in the background ----

void TFileListController::DropFiles(const QStringList &names)
{
    Job job;
    job.names = names;
    m_jobs.push_back(std::move(job));
    startNextJob();
}

void TFileListController::LoadFileList()
{
    Q_EMIT statusChanged(QStringLiteral("Loading files..."));
    {
        BusyCursorScope busy;
        ListUpdate update(m_model);
        // The list as older versions kept it, in keys 1, 2, ... of [Files];
        // like a list file's, its relative names are taken from its own folder.
        const IniFile ini(AppPaths::programIniFile());
        const QString iniFolder = QFileInfo(AppPaths::programIniFile()).absolutePath();
        const qsizetype count = ini.readSectionValues(QStringLiteral("Files")).size();
        for (qsizetype n = 1; n <= count; ++n) {
            const QString entry = ini.readString(QStringLiteral("Files"), QString::number(n), QString());
            m_model->addFile(ListFileEntry(entry.toUtf8(), iniFolder));
        }
        const QString listFile = AppPaths::listFile();
        if (QFileInfo(listFile).isFile())
            reportErrors([&] {
                for (const TListEntry &entry : ReadListEntries(listFile))
                    m_model->addFile(entry.path, entry.base);
            });
    }
    Q_EMIT statusChanged(QString());
}

bool TFileListController::busy() const { return m_current || !m_jobs.empty(); }

void TFileListController::whenIdle(std::function<void()> command)
{
    if (!busy()) {
        command();
        return;
    }
    m_whenIdle.push_back(std::move(command));
}

void TFileListController::stop()
{
    m_jobs.clear();
    m_whenIdle.clear();
    if (!m_current)
        return;
    m_stopFlag->store(true);
    m_worker->wait();
    finishJob(m_generation, QString(), true);
}

void TFileListController::startNextJob()
{
    if (m_current)
        return;
    if (m_jobs.empty()) {
        m_busy.reset();
        for (auto &command : std::exchange(m_whenIdle, {}))
            command();
        if (!busy())
            Q_EMIT idle();
        return;
    }
    m_current = std::make_unique<Job>(std::move(m_jobs.front()));
    m_jobs.erase(m_jobs.begin());
    if (!m_busy)
        m_busy.emplace();

    const quint64 generation = ++m_generation;
    m_stopFlag = std::make_shared<std::atomic<bool>>(false);
    const std::shared_ptr<std::atomic<bool>> stopFlag = m_stopFlag;
    // The worker tests names against the accepted types as they are now.
    const QStringList types = GlobalVars.InputFileTypes;
    const Job job = *m_current;

    m_worker.reset(QThread::create([this, job, types, generation, stopFlag] {
        Batch batch;
        QElapsedTimer clock;
        clock.start();
        auto send = [&](bool force) {
            if (!force && batch.entries.size() < kBatchSize && clock.elapsed() < kBatchMilliseconds)
                return;
            if (batch.entries.empty() && batch.undecodable.isEmpty() && !batch.hasStatus)
                return;
            QMetaObject::invokeMethod(
                this, [this, generation, b = std::move(batch)] { applyBatch(generation, b); }, Qt::QueuedConnection);
            batch = Batch();
            clock.restart();
        };
        auto addPath = [&](const QString &path) {
            batch.entries.push_back({QString(), path, QString(), {}});
            send(false);
        };
        QString error;
        try {
            for (const QString &name : job.names) {
                if (stopFlag->load())
                    break;
                if (QFileInfo(name).isDir()) {
                    TFolderScanner scanner;
                    bool firstFolder = true;
                    QString base;
                    scanner.stopRequested = [&stopFlag] { return stopFlag->load(); };
                    scanner.onEnterFolder = [&](const QString &dir) {
                        if (base.isEmpty())
                            base = dir;
                        batch.hasStatus = true;
                        batch.status = QStringLiteral("Scanning %1 ...").arg(dir);
                        // The folder dropped is named at once.
                        send(std::exchange(firstFolder, false));
                    };
                    scanner.onLeaveFolder = [&](const QString &) {
                        batch.hasStatus = true;
                        batch.status.clear();
                    };
                    scanner.wantFile = [&types](const QString &file) {
                        return IsInputFileType(ExtractFileExt(file), types);
                    };
                    scanner.onUndecodableName = [&](const QString &dir, const QString &file) {
                        batch.undecodable << dir + file;
                    };
                    scanner.onFile = [&](const QString &dir, const QString &file, const struct stat &status) {
                        batch.entries.push_back({dir, file, base, status});
                        send(false);
                    };
                    scanner.scan(name);
                } else if (name.contains(QChar::ReplacementCharacter) && !QFileInfo::exists(name)) {
                    // A name handed on as text (by a file manager, the
                    // command line) with the mark of bytes that did not
                    // decode, naming no file: a file whose name is not
                    // UTF-8, which no text can name.
                    batch.undecodable << name;
                } else {
                    addPath(name);
                }
            }
        } catch (const KError &e) {
            error = e.message();
        }
        send(true);
        QMetaObject::invokeMethod(
            this, [this, generation, error] { finishJob(generation, error, false); }, Qt::QueuedConnection);
    }));
    m_worker->start();
}

void TFileListController::applyBatch(quint64 generation, const Batch &batch)
{
    if (generation != m_generation || !m_current)
        return;
    m_undecodableNames << batch.undecodable;
    if (batch.hasStatus)
        Q_EMIT statusChanged(batch.status);
    // One insertion for the batch (whoever hears of it may stop the addition).
    ListUpdate update(m_model);
    for (const Batch::Entry &entry : batch.entries) {
        if (entry.folder.isEmpty())
            m_model->addFile(entry.name);
        else
            m_model->addFound(entry.folder, entry.name, entry.status, entry.base);
    }
}

void TFileListController::finishJob(quint64 generation, const QString &error, bool stopped)
{
    if (generation != m_generation || !m_current)
        return;
    if (m_worker)
        m_worker->wait();
    // Whatever comes from this job now is late.
    ++m_generation;
    const std::unique_ptr<Job> job = std::move(m_current);
    Q_EMIT statusChanged(QString());
    // What was added is kept, also when the addition was stopped; a stopped
    // one asks nothing more.
    reportErrors([this, stopped] {
        SaveFileList();
        if (!stopped)
            ReportUndecodableNames();
    });
    if (!error.isEmpty())
        ShowErrorMessage(error);
    startNextJob();
}

#pragma once

#include "batch/filelist.h"

#include <QObject>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QThread;
class TFileListModel;

// The converter page's file list without its view: the entries, the list
// and task files, and additions.
//
// Dropped files and folders and the command line's paths are added in the
// background: a worker thread walks the folders and hands what it finds to
// this thread in batches, each one insertion into the model. Additions run one after another in the
// order they were asked for; whenIdle() runs a command once those asked for
// so far are in. The window stays responsive meanwhile, and stop() ends a
// scan (the window closing).
//
// Operations that write the list or a task file throw EFileWriteError when
// the file cannot be written (the list keeps its entries); the command
// handlers (the methods ending in "Command") catch it and show the error box.
class TFileListController : public QObject {
    Q_OBJECT
public:
    explicit TFileListController(QObject *parent = nullptr);
    ~TFileListController() override;

    TFileListModel *model() const { return m_model; }

    // Messages are written to standard error instead of asked, for a run the
    // command line started that ends by itself.
    void setAnswerless(bool answerless) { m_answerless = answerless; }

    // ---- additions and changes done at once ----
    void AddFile(const QString &path, bool save);
    void AddFiles(const QStringList &names);
    // The same for the entries of a list or task file, each with its folder.
    void AddEntries(const QList<TListEntry> &entries);
    void RemoveFile(const QString &fullPath);
    void MoveFileToEnd(const QString &fullPath);
    void SaveFileList();
    void ClearList();
    // The task dialogs; throw like SaveFileList.
    void OpenTask();
    void SaveTask();
    // Tells the user of the files an addition passed over because their
    // names are not valid text.
    void ReportUndecodableNames();

    // ---- the commands of the menus, tool bar and list ----
    void AddFilesCommand();
    // Asks for a folder and adds it as a dropped folder is added.
    void AddFolderCommand();
    void OpenTaskCommand();
    void SaveTaskCommand();
    void NewTaskCommand();
    void RemoveRowsCommand(const QList<int> &rows);
    // Opens the entry's file with the desktop's program for it.
    void OpenEntry(int row);

    // Deleted or dragged rows rewrite the list file once control is back in
    // the event loop; a run that writes the list itself turns this off.
    void setSaveAfterChanges(bool save);
    void PostSaveFileList();

    // ---- additions in the background ----
    // Dropped files and folders (and those named on the command line), in
    // their order; folders are scanned. The list file is written when they
    // are in, and names that are not text are then reported.
    void DropFiles(const QStringList &names);
    // The remembered list, at once: the entries older versions kept in the
    // settings file, then the list file's. Writes nothing.
    void LoadFileList();
    // Whether an addition is running or waiting.
    bool busy() const;
    // Runs `command` now when nothing is being added, else once the
    // additions asked for so far are in.
    void whenIdle(std::function<void()> command);
    // Ends the running scan and drops the additions still waiting; what was
    // added stays and is written to the list file. Waits for the worker.
    void stop();

Q_SIGNALS:
    // The text of the window's first status panel during an addition.
    void statusChanged(const QString &text);
    // The additions asked for so far are in (or were stopped).
    void idle();

private:
    struct Job;
    struct Batch;
    void startNextJob();
    void applyBatch(quint64 generation, const Batch &batch);
    void finishJob(quint64 generation, const QString &error, bool stopped);
    void saveAfterChange();
    // The folder the next open and folder dialogs start in, kept in the settings.
    void rememberOpenFolder(const QString &folder);

    TFileListModel *m_model = nullptr;
    bool m_answerless = false;
    bool m_saveAfterChanges = true;
    bool m_savePosted = false;
    QStringList m_undecodableNames;
    QString m_openDialogFileName;

    std::vector<Job> m_jobs;
    std::unique_ptr<Job> m_current;
    std::unique_ptr<QThread> m_worker;
    std::shared_ptr<std::atomic<bool>> m_stopFlag;
    // Batches of a stopped job that are still on their way are dropped.
    quint64 m_generation = 0;
    std::optional<BusyCursorScope> m_busy;
    std::vector<std::function<void()>> m_whenIdle;
};

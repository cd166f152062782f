#pragma once

#include "batch/filelist.h"
#include "batch/filerun.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QTreeView>
#include <QUrl>

class TDurationReader;

// The file list as the window shows it: seven columns over a TFileList. Two
// of them are not in the list file: how long each file plays, read in the
// background once the file is listed, and where it stands in a run, told by
// the run.
//
// Rows added while an update is open (a folder scan, a task file, the
// remembered list) are held back from the views until the update ends or
// flush() is called, so that a bulk addition costs one insertion notice, not
// one per file.
class TFileListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // ColSize is the "File Size" column: the size in kB, MB or GB.
    enum Column { ColName, ColLocation, ColSizeBytes, ColTime, ColSize, ColDuration, ColStatus, ColumnCount };

    explicit TFileListModel(QObject *parent = nullptr);
    ~TFileListModel() override;

    TFileList &list() { return m_list; }
    const TFileList &list() const { return m_list; }
    const TFileItem &item(int row) const { return m_list.at(row); }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    Qt::DropActions supportedDragActions() const override;
    Qt::DropActions supportedDropActions() const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                         const QModelIndex &parent) const override;

    static QStringList headerLabels();
    // Cell texts: size with the locale's thousands separators; the locale's
    // short date and short time; the size in units ("1.2 MB", empty when
    // not known).
    static QString sizeText(qint64 size);
    static QString dateText(const QDateTime &date);
    static QString unitSizeText(qint64 size);
    // "h:mm:ss", rounded to the second; empty when not known (negative).
    static QString durationText(qint64 milliseconds);
    // "Waiting", "Converting 42%", "Failed: why", "Skipped: why", "Stopped".
    static QString statusText(const FileRunStatus &status);

    // Where the entry for `fullPath` stands in a run; FileRunStatus::None
    // clears it. Entries not listed are passed over.
    void setStatus(const QString &fullPath, const FileRunStatus &status);
    FileRunStatus status(int row) const;
    void clearStatuses();
    // How long the entry plays, in milliseconds; -1 when not known (yet).
    qint64 duration(int row) const;
    // The reader of durations answers on its own; a test waits for it.
    TDurationReader *durationReader() const { return m_durations; }

    // Additions; true when an entry was added.
    bool addFile(const QString &path, const QString &base = {});
    bool addFound(const QString &folder, const QString &name, const struct stat &status, const QString &base = {});

    // Bulk updates nest; the held-back rows appear when the last one ends.
    void beginUpdate();
    void endUpdate();
    // Shows the rows added so far, also inside an update.
    void flush();

    void removeRowAt(int row);
    // Removes the given rows (any order).
    void removeRowsAt(QList<int> rows);
    void clear();
    void moveToEnd(int row);
    // The same for the row of `fullPath`; false when it is not in the list.
    bool removeFile(const QString &fullPath);
    bool moveFileToEnd(const QString &fullPath);
    // Moves the rows, keeping their order, in front of row `before` (rowCount(): to the end).
    void moveRowsBefore(const QList<int> &rows, int before);

    static const char *RowsMimeType;

Q_SIGNALS:
    // Rows were deleted (by any removal, the clear included, or a move to the end).
    void rowsDeleted();
    // Rows were dragged to a new place.
    void rowsReordered();

private:
    // After an addition (`added`: the entry is the list's last): its length
    // is asked for and, outside an update, the row shown.
    bool lastAdded(bool added);
    void durationRead(const QString &fullPath, qint64 milliseconds);
    void cellChanged(int row, int column);
    // Drops what is known of the entries of `rows`, before they are removed.
    void forget(int first, int last);

    TFileList m_list;
    int m_shown = 0; // rows the views know of
    int m_updates = 0;
    TDurationReader *m_durations = nullptr;
    // By full path, so that they follow their entries when rows move.
    QHash<QString, qint64> m_duration;
    QHash<QString, FileRunStatus> m_status;
};

// The list control: whole rows, several at a time, and rows can be dragged
// to a new place. Files dropped on it from elsewhere (a file manager) are
// handed on through urlsDropped.
//
// The columns share the list's width: each shows its header whole, a
// column of times, sizes or lengths shows such a text whole, and the name
// takes the room the others leave, so it follows the window's width. Where
// the room is short the name gives way first, then the location, then the
// status, each down to a floor; only then does the list scroll sideways. A
// column the user has sized keeps that width.
class TFileListView : public QTreeView {
    Q_OBJECT
public:
    explicit TFileListView(QWidget *parent = nullptr);

    void setFileModel(TFileListModel *model);
    TFileListModel *fileModel() const { return m_model; }

    // Selected rows in ascending order.
    QList<int> selectedRows() const;
    // What a drop of the selected rows does: moves them in front of `before`.
    void moveSelectionBefore(int before);
    // Shares the width again, from the columns' own widths.
    void fitColumns();
    // The name column's narrowest width when it follows the window.
    int minimumNameWidth() const;
    // What a column asks for, and the narrowest it gets: its caption whole,
    // and for a time, a size or a length that text whole.
    int wantedWidth(int column) const;
    int floorWidth(int column) const;
    // The room the header's caption takes as the header draws it.
    int headerTextWidth(int column) const;

Q_SIGNALS:
    void urlsDropped(const QList<QUrl> &urls);

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // The width a cell needs to show each of `texts` whole.
    int cellWidth(const QStringList &texts) const;
    // The width a column's texts ask for.
    int contentWidth(int column) const;

    TFileListModel *m_model = nullptr;
    bool m_fitting = false;
    // Widths the user gave columns by dragging their edges.
    QHash<int, int> m_userWidths;
};

#pragma once

#include "batch/filelist.h"

#include <QAbstractTableModel>
#include <QTreeView>
#include <QUrl>

// The file list as the window shows it: five columns over a TFileList.
//
// Rows added while an update is open (a folder scan, a task file, the
// remembered list) are held back from the views until the update ends or
// flush() is called, so that a bulk addition costs one insertion notice, not
// one per file.
class TFileListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ColName, ColLocation, ColSizeBytes, ColTime, ColType, ColumnCount };

    explicit TFileListModel(QObject *parent = nullptr);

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
    static QList<int> columnWidths();
    // Cell texts: size with the locale's thousands separators; the locale's
    // short date and short time; "WAV file" for a name ending in ".wav".
    static QString sizeText(qint64 size);
    static QString dateText(const QDateTime &date);
    static QString typeText(const QString &fileName);

    // Additions; true when an entry was added.
    bool addFile(const QString &path);
    bool addFound(const QString &folder, const QString &name, const struct stat &status);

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
    // Moves the rows, keeping their order, in front of row `before` (rowCount(): to the end).
    void moveRowsBefore(const QList<int> &rows, int before);

    static const char *RowsMimeType;

Q_SIGNALS:
    // Rows were deleted (by any removal, the clear included, or a move to the end).
    void rowsDeleted();
    // Rows were dragged to a new place.
    void rowsReordered();

private:
    TFileList m_list;
    int m_shown = 0; // rows the views know of
    int m_updates = 0;
};

// The list control: whole rows, several at a time, and rows can be dragged
// to a new place. Files dropped on it from elsewhere (a file manager) are
// handed on through urlsDropped.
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

Q_SIGNALS:
    void urlsDropped(const QList<QUrl> &urls);

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    TFileListModel *m_model = nullptr;
};

/*
 * Holds the list of files to convert as a table model. Added entries join the list at once but
 * reach views only when flush announces them; between beginUpdate and endUpdate many additions
 * become one insert notice. Durations and run statuses live in maps keyed by each entry's full
 * path. A TDurationReader fills durations in the background, and its signal lands in durationRead.
 * TFileListView shows the model with fitted column widths, reorders rows by internal drag, and
 * passes files dragged in from outside on through urlsDropped.
 */
#include "batch/ui/filelistmodel.h"

#include "batch/outputparser.h"
#include "batch/ui/durationreader.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QLocale>
#include <QMimeData>
#include <QStyleOptionViewItem>

#include <algorithm>

// The one format this model writes for dragged rows and the only one its drops accept.
const char *TFileListModel::RowsMimeType = "application/x-kestrix-file-rows";

TFileListModel::TFileListModel(QObject *parent)
    : QAbstractTableModel(parent)
    , m_durations(new TDurationReader(this))
{
    // The reader is a child of the model, so it is destroyed with it; its answers arrive queued on
    // this thread.
    connect(m_durations, &TDurationReader::durationRead, this, &TFileListModel::durationRead);
}

TFileListModel::~TFileListModel() = default;

// Entries past m_shown are in m_list but not yet announced, so views never see them.
int TFileListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_shown; }

int TFileListModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : ColumnCount; }

QStringList TFileListModel::headerLabels()
{
    // headerData picks a caption by column number, so this order must follow the column numbers.
    return {QStringLiteral("File Name"), QStringLiteral("File Location"), QStringLiteral("File Size (Byte)"),
            QStringLiteral("Time"), QStringLiteral("File Size"), QStringLiteral("Duration"), QStringLiteral("Status")};
}

QString TFileListModel::sizeText(qint64 size)
{
    // Whole bytes with the locale's digit grouping.
    return QLocale().toString(size);
}

QString TFileListModel::dateText(const QDateTime &date)
{
    if (!date.isValid())
        return {};
    const QDateTime local = date.toLocalTime();
    const QLocale locale;
    // Local date and time, each in the locale's short form, joined by a space.
    return locale.toString(local.date(), QLocale::ShortFormat) + u' ' +
           locale.toString(local.time(), QLocale::ShortFormat);
}

QString TFileListModel::unitSizeText(qint64 size)
{
    // A negative size gives an empty cell; otherwise the SI format with one decimal, e.g. 1234567
    // bytes become about "1.2 MB".
    if (size < 0)
        return {};
    // Decimal units, as the desktop's file managers count them.
    return QLocale().formattedDataSize(size, 1, QLocale::DataSizeSIFormat);
}

QString TFileListModel::durationText(qint64 milliseconds)
{
    if (milliseconds < 0)
        return {};
    // Rounds to the nearest whole second and expresses it in days: 1499 ms gives 1 s, 1500 ms
    // gives 2 s, then divides by 86400.
    return FormatRunTime(double((milliseconds + 500) / 1000) / 86400.0);
}

QString TFileListModel::statusText(const FileRunStatus &status)
{
    // Adds ": reason" only when a reason is set, e.g. "Failed: " plus the reason.
    const auto withReason = [&status](const QString &word) {
        return status.reason.isEmpty() ? word : word + QStringLiteral(": ") + status.reason;
    };
    switch (status.state) {
    case FileRunStatus::Waiting: return QStringLiteral("Waiting");
    case FileRunStatus::Converting: return QStringLiteral("Converting %1%").arg(status.percent);
    case FileRunStatus::Failed: return withReason(QStringLiteral("Failed"));
    case FileRunStatus::Skipped: return withReason(QStringLiteral("Skipped"));
    case FileRunStatus::Stopped: return QStringLiteral("Stopped");
    case FileRunStatus::Kept: return withReason(QStringLiteral("Converted, source kept"));
    // None falls out of the switch and shows an empty cell.
    case FileRunStatus::None: break;
    }
    return {};
}

QVariant TFileListModel::data(const QModelIndex &index, int role) const
{
    // Bounded by m_shown, not by the list, so entries not yet announced are never served.
    if (!index.isValid() || index.row() >= m_shown)
        return {};
    const TFileItem &file = m_list.at(index.row());
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case ColName: return file.FileName;
        case ColLocation: return file.FilePath;
        case ColSizeBytes: return sizeText(file.FileSize);
        case ColTime: return dateText(file.FileDate);
        case ColSize: return unitSizeText(file.FileSize);
        // -1 until the file's length has been read, which durationText shows as empty.
        case ColDuration: return durationText(duration(index.row()));
        case ColStatus: return statusText(status(index.row()));
        default: return {};
        }
    }
    // Durations are right-aligned so their digits line up.
    if (role == Qt::TextAlignmentRole && index.column() == ColDuration)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role == Qt::ToolTipRole) {
        // A reason is often longer than its column.
        const QString text = index.column() == ColStatus ? statusText(status(index.row())) : QString();
        // The status column's tip is its full status text when there is one; every other cell, or
        // an empty status, shows the entry's full path.
        return text.isEmpty() ? file.fullPath() : text;
    }
    return {};
}

qint64 TFileListModel::duration(int row) const
{
    // Bounded by the whole list, so this also answers for rows not yet shown.
    if (row < 0 || row >= m_list.size())
        return -1;
    return m_duration.value(m_list.at(row).fullPath(), -1);
}

FileRunStatus TFileListModel::status(int row) const
{
    if (row < 0 || row >= m_list.size())
        return {};
    // An entry with no status gets a default-constructed FileRunStatus.
    return m_status.value(m_list.at(row).fullPath());
}

void TFileListModel::setStatus(const QString &fullPath, const FileRunStatus &status)
{
    const qsizetype row = m_list.indexOf(fullPath);
    if (row < 0)
        return;
    // The map key is the entry's own full path, the key status() and forget() read.
    const QString key = m_list.at(row).fullPath();
    if (status.state == FileRunStatus::None) {
        // Setting None on an entry with no status changes nothing and sends no notice.
        if (m_status.remove(key) == 0)
            return;
    } else {
        m_status.insert(key, status);
    }
    cellChanged(int(row), ColStatus);
}

void TFileListModel::clearStatuses()
{
    if (m_status.isEmpty())
        return;
    m_status.clear();
    // One notice covers the whole status column of the shown rows.
    if (m_shown > 0)
        Q_EMIT dataChanged(index(0, ColStatus), index(m_shown - 1, ColStatus));
}

void TFileListModel::durationRead(const QString &fullPath, qint64 milliseconds)
{
    // The entry may have gone while its file was read.
    const qsizetype row = m_list.indexOf(fullPath);
    // The answer is kept only when an entry with exactly this path is still listed; a file removed
    // or cleared while it was being read is dropped here.
    if (row < 0 || m_list.at(row).fullPath() != fullPath)
        return;
    m_duration.insert(fullPath, milliseconds);
    cellChanged(int(row), ColDuration);
}

// Hidden rows get no notice; their cells are read when flush inserts them.
void TFileListModel::cellChanged(int row, int column)
{
    if (row < m_shown)
        Q_EMIT dataChanged(index(row, column), index(row, column));
}

// Clears both maps for rows first to last inclusive. It reads the paths from m_list, so it must
// run before those rows are removed.
void TFileListModel::forget(int first, int last)
{
    for (int row = first; row <= last; ++row) {
        const QString key = m_list.at(row).fullPath();
        m_duration.remove(key);
        m_status.remove(key);
    }
}

QVariant TFileListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount)
        return {};
    return headerLabels().at(section);
}

Qt::ItemFlags TFileListModel::flags(const QModelIndex &index) const
{
    // The root takes drops (below the last row); rows are dragged, and a drop
    // on a row lands above or below it.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
}

Qt::DropActions TFileListModel::supportedDragActions() const { return Qt::MoveAction; }
Qt::DropActions TFileListModel::supportedDropActions() const { return Qt::MoveAction; }

QStringList TFileListModel::mimeTypes() const { return {QString::fromLatin1(RowsMimeType)}; }

QMimeData *TFileListModel::mimeData(const QModelIndexList &indexes) const
{
    // Indexes can hold several columns of one row. Each row is written once, ascending, as a
    // decimal number followed by a space; e.g. rows 5 and 2 give "2 5 ".
    QList<int> rows;
    for (const QModelIndex &index : indexes)
        if (index.isValid() && !rows.contains(index.row()))
            rows << index.row();
    std::sort(rows.begin(), rows.end());
    QByteArray encoded;
    for (int row : rows)
        encoded += QByteArray::number(row) + ' ';
    auto *mime = new QMimeData;
    mime->setData(QString::fromLatin1(RowsMimeType), encoded);
    return mime;
}

// Only the format is checked; action, position and parent are not. The view's dropEvent does the
// move itself.
bool TFileListModel::canDropMimeData(const QMimeData *data, Qt::DropAction, int, int, const QModelIndex &) const
{
    return data && data->hasFormat(QString::fromLatin1(RowsMimeType));
}

bool TFileListModel::addFile(const QString &path, const QString &base) { return lastAdded(m_list.add(path, base)); }

bool TFileListModel::addFound(const QString &folder, const QString &name, const struct stat &status,
                              const QString &base)
{
    return lastAdded(m_list.addFound(folder, name, status, base));
}

// Depends on the add appending its entry at the end. The new last entry's duration is asked for,
// and outside an update batch it is shown at once.
bool TFileListModel::lastAdded(bool added)
{
    if (added) {
        m_durations->request(m_list.at(m_list.size() - 1).fullPath());
        if (m_updates == 0)
            flush();
    }
    return added;
}

// A nesting counter; only the outermost endUpdate flushes.
void TFileListModel::beginUpdate() { ++m_updates; }

void TFileListModel::endUpdate()
{
    // An endUpdate with no open batch is ignored.
    if (m_updates > 0 && --m_updates == 0)
        flush();
}

void TFileListModel::flush()
{
    const int total = int(m_list.size());
    if (total <= m_shown)
        return;
    // Announces every pending entry at once, e.g. m_shown 3 and 10 entries insert rows 3 to 9.
    beginInsertRows({}, m_shown, total - 1);
    m_shown = total;
    endInsertRows();
}

void TFileListModel::removeRowAt(int row)
{
    if (row < 0 || row >= m_list.size())
        return;
    forget(row, row);
    // A shown row is removed with a notice; an unshown one is dropped silently. rowsDeleted is
    // sent either way.
    if (row < m_shown) {
        beginRemoveRows({}, row, row);
        m_list.removeAt(row);
        --m_shown;
        endRemoveRows();
    } else {
        m_list.removeAt(row);
    }
    Q_EMIT rowsDeleted();
}

void TFileListModel::removeRowsAt(QList<int> rows)
{
    // Descending and without duplicates, so removing later rows first leaves the lower indexes
    // valid.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (rows.isEmpty())
        return;
    // From the last row to the first, each run of neighbours in one notice.
    qsizetype i = 0;
    while (i < rows.size()) {
        const int last = rows[i];
        int first = last;
        // Collects runs of neighbouring rows; e.g. {9,7,4,3,2} gives runs 9, 7 and 2 to 4, each
        // one notice.
        while (i + 1 < rows.size() && rows[i + 1] == first - 1)
            first = rows[++i];
        ++i;
        // A run reaching outside the list is skipped whole.
        if (first < 0 || last >= m_list.size())
            continue;
        forget(first, last);
        // Only the shown part of a run is announced; e.g. m_shown 5 and rows 3 to 8 give a notice
        // for 3 to 4, and m_shown drops by 2.
        const int shownLast = std::min(last, m_shown - 1);
        if (first <= shownLast)
            beginRemoveRows({}, first, shownLast);
        for (int row = last; row >= first; --row)
            m_list.removeAt(row);
        if (first <= shownLast) {
            m_shown -= shownLast - first + 1;
            endRemoveRows();
        }
    }
    Q_EMIT rowsDeleted();
}

void TFileListModel::clear()
{
    if (m_list.isEmpty())
        return;
    beginResetModel();
    // Drops queued reads; a read already under way is discarded by durationRead, because its path
    // is gone.
    m_durations->cancelPending();
    m_list.clear();
    m_duration.clear();
    m_status.clear();
    m_shown = 0;
    endResetModel();
    Q_EMIT rowsDeleted();
}

bool TFileListModel::removeFile(const QString &fullPath)
{
    const qsizetype row = m_list.indexOf(fullPath);
    if (row < 0)
        return false;
    removeRowAt(int(row));
    return true;
}

bool TFileListModel::moveFileToEnd(const QString &fullPath)
{
    const qsizetype row = m_list.indexOf(fullPath);
    if (row < 0)
        return false;
    moveToEnd(int(row));
    return true;
}

void TFileListModel::moveToEnd(int row)
{
    if (row < 0 || row >= m_list.size())
        return;
    // A shown row leaves the view with a remove notice and m_shown shrinks by one; the flush after
    // it announces the rows from m_shown to the end, the moved entry among them.
    if (row < m_shown) {
        beginRemoveRows({}, row, row);
        m_list.moveToEnd(row);
        --m_shown;
        endRemoveRows();
    } else {
        m_list.moveToEnd(row);
    }
    if (m_updates == 0)
        flush();
    Q_EMIT rowsDeleted();
}

void TFileListModel::moveRowsBefore(const QList<int> &rows, int before)
{
    if (rows.isEmpty())
        return;
    // Flushed first so that every entry has a view row before the persistent indexes are remapped.
    flush();
    std::vector<qsizetype> moving(rows.begin(), rows.end());
    Q_EMIT layoutAboutToBeChanged();
    const QModelIndexList persistent = persistentIndexList();
    // newRow gives each old row its new position. Selection and current indexes follow their
    // entries through it, under a layout change, because the moved rows may be scattered.
    const std::vector<qsizetype> newRow = m_list.moveRows(std::move(moving), before);
    QModelIndexList moved;
    moved.reserve(persistent.size());
    for (const QModelIndex &index : persistent)
        moved << createIndex(int(newRow[size_t(index.row())]), index.column());
    changePersistentIndexList(persistent, moved);
    Q_EMIT layoutChanged();
    Q_EMIT rowsReordered();
}

// ---------------------------------------------------------------------------

TFileListView::TFileListView(QWidget *parent)
    : QTreeView(parent)
{
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    // Rows are moved only within this view; files from outside are handled in the drag and drop
    // events below.
    setDragDropMode(QAbstractItemView::InternalMove);
    setDefaultDropAction(Qt::MoveAction);
}

void TFileListView::setFileModel(TFileListModel *model)
{
    m_model = model;
    setModel(model);
    // The name takes what the others leave; the last column keeps its width.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(QHeaderView::Interactive);
    // A run's status and the length next to the name, where they are seen
    // without scrolling.
    header()->moveSection(header()->visualIndex(TFileListModel::ColDuration), 1);
    // Moves change only the visual order; the logical column numbers stay the same.
    header()->moveSection(header()->visualIndex(TFileListModel::ColStatus), 2);
    connect(header(), &QHeaderView::sectionResized, this, [this](int column, int, int size) {
        // setColumnWidth in fitColumns also sends sectionResized; the flag keeps those calls from
        // being taken for the user's widths and from fitting again in a loop.
        if (m_fitting)
            return;
        // A width the user gives a column stands, and the others share the
        // rest; the user's own width of the name stands until the width is
        // shared again (the window is resized).
        if (column != TFileListModel::ColName) {
            m_userWidths.insert(column, size);
            fitColumns();
        }
    });
    fitColumns();
}

int TFileListView::cellWidth(const QStringList &texts) const
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.features |= QStyleOptionViewItem::HasDisplay;
    int widest = 0;
    for (const QString &text : texts) {
        option.text = text;
        // The style's full cell size, padding included, for the widest of the sample texts.
        widest = std::max(widest, style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).width());
    }
    return widest;
}

int TFileListView::headerTextWidth(int column) const
{
    // The caption as the header draws it: inside the section's margins,
    // with a pixel each side for the section's edge.
    const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header());
    const QString caption = model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    return header()->fontMetrics().horizontalAdvance(caption) + 2 * margin + 2;
}

int TFileListView::contentWidth(int column) const
{
    const int chars = fontMetrics().averageCharWidth();
    switch (column) {
    // Names and locations vary, so they get a width in average characters.
    case TFileListModel::ColName: return chars * 24;
    case TFileListModel::ColLocation: return chars * 26;
    // A ten-digit byte count with its group separators.
    case TFileListModel::ColSizeBytes: return cellWidth({TFileListModel::sizeText(9'999'999'999)});
    case TFileListModel::ColTime: {
        // The widest of the locale's dates and times: two-digit days, months
        // and hours, in the morning and in the evening.
        const QDate day(2000, 12, 28);
        return cellWidth({TFileListModel::dateText(QDateTime(day, QTime(10, 58))),
                          TFileListModel::dateText(QDateTime(day, QTime(23, 58)))});
    }
    case TFileListModel::ColSize:
        // The longest SI figure, and 999 bytes, whose unit word is longer.
        return cellWidth({TFileListModel::unitSizeText(999'900'000), TFileListModel::unitSizeText(999)});
    // 35999000 ms rounds to 35999 s, just under ten hours.
    case TFileListModel::ColDuration: return cellWidth({TFileListModel::durationText(35'999'000)});
    // The widest status that carries no reason.
    case TFileListModel::ColStatus: return cellWidth({TFileListModel::statusText({FileRunStatus::Converting, 100, {}})});
    default: return 0;
    }
}

int TFileListView::wantedWidth(int column) const
{
    return std::max(header()->sectionSizeHint(column), contentWidth(column));
}

int TFileListView::floorWidth(int column) const
{
    switch (column) {
    case TFileListModel::ColName: return minimumNameWidth();
    // Their texts are long anyway: the tool tip shows the whole.
    case TFileListModel::ColLocation:
    case TFileListModel::ColStatus: return headerTextWidth(column);
    // A time or a size cut short is a wrong one.
    default: return std::max(headerTextWidth(column), contentWidth(column));
    }
}

int TFileListView::minimumNameWidth() const
{
    // The caption or twelve average characters, whichever is wider.
    return std::max(headerTextWidth(TFileListModel::ColName), fontMetrics().averageCharWidth() * 12);
}

void TFileListView::fitColumns()
{
    if (!m_model)
        return;
    QList<int> widths(TFileListModel::ColumnCount, 0);
    // spare is the viewport width left after every visible column's user or wanted width; below
    // zero means too little room.
    int spare = viewport()->width();
    for (int c = 0; c < TFileListModel::ColumnCount; ++c) {
        if (isColumnHidden(c))
            continue;
        widths[c] = m_userWidths.value(c, wantedWidth(c));
        spare -= widths[c];
    }
    // Short of room: the name gives way first, then the location, then the
    // status, then the others' spare margins; a column the user sized keeps
    // its width.
    for (int c : {TFileListModel::ColName, TFileListModel::ColLocation, TFileListModel::ColStatus,
                  TFileListModel::ColSizeBytes, TFileListModel::ColSize, TFileListModel::ColDuration,
                  TFileListModel::ColTime}) {
        if (spare >= 0)
            break;
        if (isColumnHidden(c) || m_userWidths.contains(c))
            continue;
        // A column gives only down to its floor; e.g. spare -150, name 168 with floor 84 gives 84,
        // and the location then gives the other 66 if it has them.
        const int give = std::min(-spare, widths[c] - floorWidth(c));
        if (give > 0) {
            widths[c] -= give;
            spare += give;
        }
    }
    // Leftover width goes to the name, so the columns fill the viewport; if the floors still do
    // not fit, the columns stay wider than it.
    if (spare > 0 && !isColumnHidden(TFileListModel::ColName))
        widths[TFileListModel::ColName] += spare;
    m_fitting = true;
    for (int c = 0; c < TFileListModel::ColumnCount; ++c)
        if (!isColumnHidden(c))
            setColumnWidth(c, widths[c]);
    m_fitting = false;
}

void TFileListView::resizeEvent(QResizeEvent *event)
{
    // The base class runs first, so the viewport already has its new width.
    QTreeView::resizeEvent(event);
    fitColumns();
}

void TFileListView::changeEvent(QEvent *event)
{
    QTreeView::changeEvent(event);
    // Another font or skin: the headers' texts need other widths.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fitColumns();
}

QList<int> TFileListView::selectedRows() const
{
    QList<int> rows;
    // There is no selection model until a model is set.
    if (!selectionModel())
        return rows;
    for (const QModelIndex &index : selectionModel()->selectedRows())
        rows << index.row();
    // selectedRows comes in no set order; callers get rows ascending.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TFileListView::moveSelectionBefore(int before)
{
    const QList<int> rows = selectedRows();
    if (m_model && !rows.isEmpty())
        m_model->moveRowsBefore(rows, before);
}

void TFileListView::startDrag(Qt::DropActions)
{
    // One index per fully selected row.
    const QModelIndexList indexes = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
    if (!m_model || indexes.isEmpty())
        return;
    auto *drag = new QDrag(this);
    drag->setMimeData(m_model->mimeData(indexes));
    // The drop moves the rows itself; nothing is left to do afterwards.
    drag->exec(Qt::MoveAction, Qt::MoveAction);
}

static bool hasLocalFiles(const QMimeData *mime)
{
    if (!mime || !mime->hasUrls())
        return false;
    const QList<QUrl> urls = mime->urls();
    // One local file is enough; any other URLs are still passed on with urlsDropped.
    return std::any_of(urls.begin(), urls.end(), [](const QUrl &url) { return url.isLocalFile(); });
}

void TFileListView::dragEnterEvent(QDragEnterEvent *event)
{
    // The view's own drags go to QTreeView, which tracks the drop indicator; outside drags need a
    // local file.
    if (event->source() == this)
        QTreeView::dragEnterEvent(event);
    else if (hasLocalFiles(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TFileListView::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->source() == this)
        QTreeView::dragMoveEvent(event);
    else if (hasLocalFiles(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TFileListView::dropEvent(QDropEvent *event)
{
    if (event->source() != this) {
        if (!hasLocalFiles(event->mimeData())) {
            event->ignore();
            return;
        }
        event->acceptProposedAction();
        Q_EMIT urlsDropped(event->mimeData()->urls());
        return;
    }
    if (!m_model) {
        event->ignore();
        return;
    }
    // Dropping above or on a row inserts before it, below a row after it (below row 3 gives 4),
    // and off all rows at the end.
    const QModelIndex index = indexAt(event->position().toPoint());
    int before = m_model->rowCount();
    if (index.isValid()) {
        before = index.row();
        if (dropIndicatorPosition() == QAbstractItemView::BelowItem)
            ++before;
    }
    moveSelectionBefore(before);
    event->setDropAction(Qt::MoveAction);
    event->accept();
    // QTreeView's dropEvent is not called, so its drag state, auto-scroll and indicator are reset
    // here.
    stopAutoScroll();
    setState(QAbstractItemView::NoState);
    viewport()->update();
}

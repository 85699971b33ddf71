/*
 * Serves the rows of a file listing to Qt's views, keeps them in the chosen sort order and turns
 * dragged rows into file URLs. Rows enter through setRows(), which sorts them inside a model
 * reset, while sort() reorders the rows already there as a layout change. Both take their
 * comparison from lessThan(), which reads sortColumn_ and sortOrder_, so an order once chosen also
 * holds for later listings. Columns from ColumnCount on belong to the release checks and go to
 * releaseData() and releaseLess(). Dragging needs the directory set beforehand, because the URLs
 * are built from it and the row names.
 */
#include "ui/FileTableModel.h"

#include <QDir>
#include <QMimeData>
#include <QUrl>
#include <algorithm>
#include <set>

namespace quarrow {

QIcon ArchiveIcon() {
    QIcon icon;
    // Both sizes sit in one QIcon, so a view can take the image that fits its icon size.
    icon.addFile(QStringLiteral(":/quarrow/archive-16.png"), QSize(16, 16));
    icon.addFile(QStringLiteral(":/quarrow/archive-32.png"), QSize(32, 32));
    return icon;
}

FileTableModel::FileTableModel(QObject* parent)
    : QAbstractTableModel(parent), icon_(ArchiveIcon()) {}

// Sorting inside the reset means the views read the rows in their final order. The reset also
// makes them drop their selection and current row.
void FileTableModel::setRows(QVector<FileRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    sortRows();
    endResetModel();
}

Qt::ItemFlags FileTableModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.isValid()) flags |= Qt::ItemIsDragEnabled;
    return flags;
}

QStringList FileTableModel::mimeTypes() const {
    return {QStringLiteral("text/uri-list")};
}

QMimeData* FileTableModel::mimeData(const QModelIndexList& indexes) const {
    // A view passes one index per selected cell. The set drops repeats and sorts: cells in rows 5,
    // 2, 2 and 5 give the files of rows 2 and 5.
    std::set<int> rows;
    for (const QModelIndex& index : indexes)
        if (index.isValid() && index.row() < rows_.size()) rows.insert(index.row());
    // On nullptr the view starts no drag. Otherwise the caller takes ownership of the new object.
    if (rows.empty() || dir_.isEmpty()) return nullptr;
    QList<QUrl> urls;
    for (const int row : rows) urls << QUrl::fromLocalFile(QDir(dir_).filePath(rows_[row].name));
    auto* data = new QMimeData;
    data->setUrls(urls);
    return data;
}

void FileTableModel::sort(int column, Qt::SortOrder order) {
    // A column that does not exist leaves both the rows and the remembered order as they are.
    if (column >= columnCount()) return;
    sortColumn_ = column;
    sortOrder_ = order;
    // A layout change, not a reset: the selection and the current row follow their rows.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    QVector<int> rowsBefore;
    rowsBefore.reserve(before.size());
    for (const QModelIndex& index : before) rowsBefore << index.row();
    // Each row remembers where it stood, so that the persistent indexes can move with it.
    QVector<std::pair<FileRow, int>> tagged;
    tagged.reserve(rows_.size());
    for (int i = 0; i < rows_.size(); ++i) tagged.push_back({std::move(rows_[i]), i});
    rows_.clear();
    const auto less = lessThan();
    std::stable_sort(tagged.begin(), tagged.end(),
                     [&](const auto& a, const auto& b) { return less(a.first, b.first); });
    // Maps old row to new row. With "b" in row 0 and "a" in row 1, sorting by name gives
    // newRowOf[1] = 0 and newRowOf[0] = 1, so a selection on "b" moves to row 1.
    QVector<int> newRowOf(tagged.size());
    rows_.reserve(tagged.size());
    for (int i = 0; i < tagged.size(); ++i) {
        newRowOf[tagged[i].second] = i;
        rows_ << std::move(tagged[i].first);
    }
    // index() checks its row against rowCount(), so rows_ must be full again before the new
    // indexes are made.
    QModelIndexList after;
    after.reserve(before.size());
    for (int i = 0; i < before.size(); ++i)
        after << index(newRowOf.value(rowsBefore[i], rowsBefore[i]), before[i].column());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// Descending order swaps the operands instead of negating the result. Two equal rows thus compare
// false both ways, as std::stable_sort requires, and keep their relative order in either
// direction.
std::function<bool(const FileRow&, const FileRow&)> FileTableModel::lessThan() const {
    const bool down = sortOrder_ == Qt::DescendingOrder;
    const auto byName = [](const FileRow& a, const FileRow& b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    };
    switch (sortColumn_) {
        case SizeColumn:
            return [down](const FileRow& a, const FileRow& b) {
                return down ? b.size < a.size : a.size < b.size;
            };
        case DateColumn:
            return [down](const FileRow& a, const FileRow& b) {
                return down ? b.modified < a.modified : a.modified < b.modified;
            };
        case AttributesColumn:
            return [down](const FileRow& a, const FileRow& b) {
                const int c = a.attributeText.compare(b.attributeText, Qt::CaseInsensitive);
                return down ? c > 0 : c < 0;
            };
        case NameColumn:
            return [down, byName](const FileRow& a, const FileRow& b) {
                return down ? byName(b, a) : byName(a, b);
            };
        default:
            // A release-check column: by the value it shows.
            return [this, down, column = sortColumn_](const FileRow& a, const FileRow& b) {
                return releaseLess(a, b, column, down);
            };
    }
}

void FileTableModel::sortRows() {
    // Without a sort column the rows stay in the order they were given.
    if (sortColumn_ < 0) return;
    std::stable_sort(rows_.begin(), rows_.end(), lessThan());
}

// A row beyond the end of the flags is kept. Going through setRows() makes this one reset, however
// many rows go.
void FileTableModel::removeFlaggedRows(const QVector<bool>& remove) {
    QVector<FileRow> kept;
    kept.reserve(rows_.size());
    for (qsizetype i = 0; i < rows_.size(); ++i)
        if (i >= remove.size() || !remove[i]) kept << rows_[i];
    setRows(std::move(kept));
}

int FileTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

int FileTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount + int(releaseColumns_.size());
}

QVariant FileTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    const FileRow& row = rows_[index.row()];
    if (index.column() >= ColumnCount) return releaseData(row, index.column(), role);
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
            case NameColumn:
                return row.name;
            case SizeColumn:
                // Display text only: sorting compares row.size, not this string.
                return row.sizeText;
            case DateColumn:
                return row.dateText;
            case AttributesColumn:
                return row.attributeText;
        }
    } else if (role == Qt::DecorationRole && index.column() == NameColumn) {
        return icon_;
    } else if (role == Qt::TextAlignmentRole && index.column() == SizeColumn) {
        return int(Qt::AlignRight | Qt::AlignVCenter);
    } else if (role == Qt::ToolTipRole && index.column() == NameColumn) {
        return row.name;
    }
    return {};
}

QVariant FileTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // A heading stands over its column's values: sizes read right-aligned.
    if (orientation == Qt::Horizontal && role == Qt::TextAlignmentRole)
        return int((section == SizeColumn ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    // value() gives an empty heading for a section past the last release column.
    if (section >= ColumnCount) return releaseColumns_.value(section - ColumnCount);
    switch (section) {
        case NameColumn:
            return QStringLiteral("FileName");
        case SizeColumn:
            return QStringLiteral("Size");
        case DateColumn:
            return QStringLiteral("Last Accessed");
        case AttributesColumn:
            return QStringLiteral("File Attributes");
    }
    return {};
}

}  // namespace quarrow

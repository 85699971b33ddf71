#include "ui/ContentsTable.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <algorithm>

namespace quarrow {

namespace {
const char* const kHeaders[] = {"Name", "Date", "Time", "Size", "Packed", "Ratio", "Path"};
constexpr int kColumns = 7;
}  // namespace

void ContentsModel::clear() {
    if (rows_.isEmpty()) return;
    beginResetModel();
    rows_.clear();
    endResetModel();
}

void ContentsModel::append(const ContentsRow& row) {
    const int at = int(rows_.size());
    beginInsertRows({}, at, at);
    rows_ << row;
    endInsertRows();
}

void ContentsModel::removeAt(int index) {
    if (index < 0 || index >= rows_.size()) return;
    beginRemoveRows({}, index, index);
    rows_.remove(index);
    endRemoveRows();
}

int ContentsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

int ContentsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QVariant ContentsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    const ContentsRow& row = rows_[index.row()];
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
            case 0:
                return row.name;
            case 1:
                return row.date;
            case 2:
                return row.time;
            case 3:
                return row.size;
            case 4:
                return row.packed;
            case 5:
                return row.ratio;
            case 6:
                return row.path;
        }
    } else if (role == Qt::TextAlignmentRole) {
        return alignment(index.column());
    }
    return {};
}

int ContentsModel::alignment(int column) {
    // Size, Packed and Ratio are numbers: values and headings right-aligned.
    const bool number = column >= 3 && column <= 5;
    return int((number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
}

QVariant ContentsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumns) return {};
    if (role == Qt::TextAlignmentRole) return alignment(section);
    if (role != Qt::DisplayRole) return {};
    return QString::fromLatin1(kHeaders[section]);
}

ContentsTable::ContentsTable(QWidget* parent)
    : QTableView(parent), model_(new ContentsModel(this)) {
    setModel(model_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    setContextMenuPolicy(Qt::PreventContextMenu);
    viewport()->setContextMenuPolicy(Qt::PreventContextMenu);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setStretchLastSection(true);
    const int widths[] = {200, 80, 60, 90, 90, 60};
    for (int column = 0; column < 6; ++column) setColumnWidth(column, widths[column]);
    connect(this, &QAbstractItemView::doubleClicked, this, [this] { emit rowDoubleClicked(); });
}

QVector<int> ContentsTable::selectedRows() const {
    QVector<int> rows;
    for (const QItemSelectionRange& range : selectionModel()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row) rows << row;
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

bool ContentsTable::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            // The commands of the pop-up act on the selection: let the press select the
            // entry under the pointer first (a selected one keeps the selection as it is).
            const QPoint global = mouse->globalPosition().toPoint();
            QTableView::viewportEvent(event);
            emit rightPressed(global);
            return true;
        }
    }
    return QTableView::viewportEvent(event);
}

}  // namespace quarrow

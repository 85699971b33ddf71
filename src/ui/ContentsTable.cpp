#include "ui/ContentsTable.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <algorithm>

namespace quarrow {

namespace {
const char* const kHeaders[] = {"Name", "Date", "Time", "Size", "Packed", "Ratio", "Path"};
constexpr int kColumns = 7;

// " 1234", "-5%": the digits and the sign of a number cell.
qint64 numberOf(const QString& text) {
    qint64 value = 0;
    bool negative = false;
    for (const QChar c : text) {
        if (c == QLatin1Char('-')) negative = true;
        if (c.isDigit()) value = value * 10 + c.digitValue();
    }
    return negative ? -value : value;
}

// "MM-DD-YY" and "HH:MM" as one sortable key, the two-digit year in the zip era.
QString dateKey(const ContentsRow& row) {
    const QString& d = row.date;
    if (d.size() < 8) return d + row.time;
    const int year = d.mid(6, 2).toInt();
    return QString::number(year < 80 ? 2000 + year : 1900 + year) + d.left(2) + d.mid(3, 2) +
           row.time;
}
}  // namespace

void ContentsModel::clear() {
    if (rows_.isEmpty()) return;
    beginResetModel();
    rows_.clear();
    endResetModel();
}

void ContentsModel::append(const ContentsRow& row) {
    int at = int(rows_.size());
    if (sortColumn_ >= 0)
        at = int(std::upper_bound(rows_.begin(), rows_.end(), row,
                                  [this](const ContentsRow& a, const ContentsRow& b) {
                                      return less(a, b);
                                  }) -
                 rows_.begin());
    beginInsertRows({}, at, at);
    rows_.insert(at, row);
    endInsertRows();
}

void ContentsModel::removeAt(int index) {
    if (index < 0 || index >= rows_.size()) return;
    beginRemoveRows({}, index, index);
    rows_.remove(index);
    endRemoveRows();
}

bool ContentsModel::less(const ContentsRow& a, const ContentsRow& b) const {
    const ContentsRow& x = sortOrder_ == Qt::DescendingOrder ? b : a;
    const ContentsRow& y = sortOrder_ == Qt::DescendingOrder ? a : b;
    switch (sortColumn_) {
        case 1:
            return dateKey(x) < dateKey(y);
        case 2:
            return x.time < y.time;
        case 3:
            return numberOf(x.size) < numberOf(y.size);
        case 4:
            return numberOf(x.packed) < numberOf(y.packed);
        case 5:
            return numberOf(x.ratio) < numberOf(y.ratio);
        case 6:
            return x.path.compare(y.path, Qt::CaseInsensitive) < 0;
        default:
            return x.name.compare(y.name, Qt::CaseInsensitive) < 0;
    }
}

void ContentsModel::sort(int column, Qt::SortOrder order) {
    if (column >= kColumns) return;
    sortColumn_ = column;
    sortOrder_ = order;
    if (column < 0) return;
    // The rows are few (an archive's entries) and their selection is the user's: a reset
    // would drop it, so the persistent indexes move with their rows.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    QVector<int> order_(rows_.size());
    for (int i = 0; i < order_.size(); ++i) order_[i] = i;
    std::stable_sort(order_.begin(), order_.end(),
                     [this](int a, int b) { return less(rows_[a], rows_[b]); });
    QVector<ContentsRow> sorted;
    sorted.reserve(rows_.size());
    QVector<int> newRowOf(rows_.size());
    for (int i = 0; i < order_.size(); ++i) {
        sorted << rows_[order_[i]];
        newRowOf[order_[i]] = i;
    }
    rows_ = std::move(sorted);
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    for (const QModelIndex& index : before)
        after << this->index(newRowOf.value(index.row(), index.row()), index.column());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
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
    // Listing order until a heading is clicked.
    horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    setSortingEnabled(true);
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

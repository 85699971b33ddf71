#include "ui/ContentsTable.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <algorithm>

namespace quarrow {

namespace {
const char* const kHeaders[] = {"Name", "Date", "Time", "Size", "Packed", "Ratio", "Path"};
constexpr int kColumns = 7;

// " 1234", "-5%": the digits and the sign of a number cell.
template <typename View>
qint64 numberOf(View text) {
    qint64 value = 0;
    bool negative = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('-')) negative = true;
        if (c.isDigit()) value = value * 10 + c.digitValue();
    }
    return negative ? -value : value;
}

qint64 numberAt(const ContentsStore& rows, qsizetype row, ContentsStore::Field field) {
    return rows.visit(row, field, [](auto view) { return numberOf(view); });
}

// "MM-DD-YY" and "HH:MM" as one sortable key, the two-digit year in the zip era.
QString dateKey(const ContentsStore& rows, qsizetype row) {
    const QString d = rows.text(row, ContentsStore::Date);
    const QString time = rows.text(row, ContentsStore::Time);
    if (d.size() < 8) return d + time;
    const int year = d.mid(6, 2).toInt();
    return QString::number(year < 80 ? 2000 + year : 1900 + year) + d.left(2) + d.mid(3, 2) +
           time;
}

int compareText(const ContentsStore& a, qsizetype i, const ContentsStore& b, qsizetype k,
                ContentsStore::Field field, Qt::CaseSensitivity cs) {
    return a.visit(i, field, [&](auto x) {
        return b.visit(k, field, [&](auto y) { return x.compare(y, cs); });
    });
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
    if (sortColumn_ >= 0) {
        // The first row that sorts after the new one.
        ContentsStore added;
        added.append(row);
        int low = 0, high = at;
        while (low < high) {
            const int mid = low + (high - low) / 2;
            if (less(added, 0, rows_, mid))
                high = mid;
            else
                low = mid + 1;
        }
        at = low;
    }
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

bool ContentsModel::less(const ContentsStore& a, qsizetype i, const ContentsStore& b,
                         qsizetype k) const {
    const bool down = sortOrder_ == Qt::DescendingOrder;
    const ContentsStore& x = down ? b : a;
    const ContentsStore& y = down ? a : b;
    const qsizetype xi = down ? k : i, yi = down ? i : k;
    switch (sortColumn_) {
        case 1:
            return dateKey(x, xi) < dateKey(y, yi);
        case 2:
            return compareText(x, xi, y, yi, ContentsStore::Time, Qt::CaseSensitive) < 0;
        case 3:
        case 4:
        case 5: {
            const auto field = ContentsStore::Field(sortColumn_);
            return numberAt(x, xi, field) < numberAt(y, yi, field);
        }
        case 6:
            return compareText(x, xi, y, yi, ContentsStore::Path, Qt::CaseInsensitive) < 0;
        default:
            return compareText(x, xi, y, yi, ContentsStore::Name, Qt::CaseInsensitive) < 0;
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
                     [this](int a, int b) { return less(rows_, a, rows_, b); });
    QVector<int> newRowOf(rows_.size());
    for (int i = 0; i < order_.size(); ++i) newRowOf[order_[i]] = i;
    rows_.reorder(order_);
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
    if (role == Qt::DisplayRole) {
        if (index.column() >= 0 && index.column() < kColumns)
            return rows_.text(index.row(), ContentsStore::Field(index.column()));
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

/*
 * Holds an archive's entries in a table model and shows them in a view that sorts by value and
 * reports right presses and double clicks. Rows are appended to one ContentsStore; while a sort
 * column is set, the first append queues a single sort, which listed() may run sooner. The sort
 * builds a permutation of row numbers, from numeric keys where every row has one and by comparing
 * cells otherwise, then moves the persistent indexes and the rows by it. Changes to the rows are
 * announced through the model's signals, so that the view and its selection stay in step.
 */
#include "ui/ContentsTable.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <algorithm>
#include <numeric>
#include <optional>
#include <vector>

namespace quarrow {

namespace {
// Headings by column number. Column numbers are also cast to ContentsStore::Field, so this order,
// kColumns, the cases in less() and the field values must change together.
const char* const kHeaders[] = {"Name", "Date", "Time", "Size", "Packed", "Ratio", "Path"};
constexpr int kColumns = 7;

// " 1234", "-5%": the digits and the sign of a number cell.
template <typename View>
qint64 numberOf(View text) {
    // Characters other than digits and '-' are skipped: " 1234" gives 1234 and "-5%" gives -5. A
    // cell without a digit counts as 0.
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
    // A date too short to hold a year is not rearranged; such a row sorts by its raw text.
    if (d.size() < 8) return d + time;
    const int year = d.mid(6, 2).toInt();
    // The year goes first so that text order is time order: "03-07-99" at "14:05" becomes
    // "1999030714:05". Years 00 to 79 count as 20xx and 80 to 99 as 19xx, so "01-01-00" comes
    // after "12-31-99".
    return QString::number(year < 80 ? 2000 + year : 1900 + year) + d.left(2) + d.mid(3, 2) +
           time;
}

// dateKey as a number, for the dates of the engine's form ("MM-DD-YY", "HH:MM", digits):
// the same order as their keys' text.
std::optional<qint64> dateNumber(const ContentsStore& rows, qsizetype row) {
    char text[16];
    int n = 0;
    for (const ContentsStore::Field field : {ContentsStore::Date, ContentsStore::Time}) {
        const bool ok = rows.visit(row, field, [&](auto view) {
            // Exact lengths keep n inside the buffer: the date fills places 0 to 7 and the time 8
            // to 12, which is why the colon is looked for at 10 below.
            if (view.size() != (field == ContentsStore::Date ? 8 : 5)) return false;
            for (qsizetype i = 0; i < view.size(); ++i) text[n++] = char(view.at(i).unicode());
            return true;
        });
        if (!ok) return std::nullopt;
    }
    const auto two = [&text](int at) -> int {
        const char a = text[at], b = text[at + 1];
        if (a < '0' || a > '9' || b < '0' || b > '9') return -1;
        return (a - '0') * 10 + (b - '0');
    };
    if (text[2] != '-' || text[5] != '-' || text[10] != ':') return std::nullopt;
    const int month = two(0), day = two(3), year = two(6), hour = two(8), minute = two(11);
    if (month < 0 || day < 0 || year < 0 || hour < 0 || minute < 0) return std::nullopt;
    const qint64 fullYear = year < 80 ? 2000 + year : 1900 + year;
    // Each part below the year takes two decimal places: "03-07-99" and "14:05" give 199903071405,
    // which is too large for an int.
    return (((fullYear * 100 + month) * 100 + day) * 100 + hour) * 100 + minute;
}

int compareText(const ContentsStore& a, qsizetype i, const ContentsStore& b, qsizetype k,
                ContentsStore::Field field, Qt::CaseSensitivity cs) {
    return a.visit(i, field, [&](auto x) {
        return b.visit(k, field, [&](auto y) { return x.compare(y, cs); });
    });
}
}  // namespace

void ContentsModel::clear() {
    // Reset ahead of the early return, so that a sort still queued from an earlier append finds
    // nothing to do. The sort column stays set for the next listing.
    unsorted_ = false;
    if (rows_.isEmpty()) return;
    beginResetModel();
    rows_.clear();
    endResetModel();
}

void ContentsModel::append(const ContentsRow& row) {
    const int at = int(rows_.size());
    beginInsertRows({}, at, at);
    rows_.append(row);
    endInsertRows();
    appended();
}

void ContentsModel::append(const QVector<ContentsRow>& rows) {
    // beginInsertRows() takes the last row inclusively, so an empty list would announce a range
    // ending before it starts.
    if (rows.isEmpty()) return;
    const int at = int(rows_.size());
    beginInsertRows({}, at, at + int(rows.size()) - 1);
    for (const ContentsRow& row : rows) rows_.append(row);
    endInsertRows();
    appended();
}

void ContentsModel::appended() {
    // Only the first append after a sort queues a call, so 500 single appends lead to one sort. If
    // listed() has been called directly by then, the flag is down and the queued call does
    // nothing.
    if (sortColumn_ >= 0 && !unsorted_) {
        unsorted_ = true;
        // A listing is one call on the window's thread; its end comes before the loop turns.
        QMetaObject::invokeMethod(this, &ContentsModel::listed, Qt::QueuedConnection);
    }
}

void ContentsModel::listed() {
    if (unsorted_) sort(sortColumn_, sortOrder_);
}

void ContentsModel::removeAt(int index) {
    // An index out of range is ignored. Taking a row out leaves the others in order, so no sort is
    // due.
    if (index < 0 || index >= rows_.size()) return;
    beginRemoveRows({}, index, index);
    rows_.remove(index);
    endRemoveRows();
}

bool ContentsModel::less(const ContentsStore& a, qsizetype i, const ContentsStore& b,
                         qsizetype k) const {
    // Descending order swaps the two rows instead of negating the result. Equal rows are then
    // still not less either way, which std::stable_sort requires and which keeps them in their
    // present order.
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
    unsorted_ = false;
    // With no sort column the rows stay as they stand, and appended() queues no more sorts.
    if (column < 0) return;
    // The rows are few (an archive's entries) and their selection is the user's: a reset
    // would drop it, so the persistent indexes move with their rows.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // order_[i] is the present row that goes to place i. Only these numbers are sorted; the rows
    // move once, in reorder().
    QVector<int> order_(rows_.size());
    std::iota(order_.begin(), order_.end(), 0);
    {
        const std::vector<qint64> keys = numberKeys();
        const bool down = order == Qt::DescendingOrder;
        // Without keys the cells themselves are compared. Both branches are stable and swap their
        // operands for descending order, so ties come out the same way in either.
        if (!keys.empty()) {
            std::stable_sort(order_.begin(), order_.end(), [&keys, down](int a, int b) {
                return down ? keys[size_t(b)] < keys[size_t(a)] : keys[size_t(a)] < keys[size_t(b)];
            });
        } else {
            std::stable_sort(order_.begin(), order_.end(),
                             [this](int a, int b) { return less(rows_, a, rows_, b); });
        }
    }
    // Read after layoutAboutToBeChanged, because a selection model turns its ranges into
    // persistent indexes on that signal.
    const QModelIndexList before = persistentIndexList();
    if (!before.isEmpty()) {
        QVector<int> newRowOf(rows_.size());
        // The inverse of order_: with {2, 0, 1}, row 2 goes to place 0, so newRowOf[2] is 0,
        // newRowOf[0] is 1 and newRowOf[1] is 2.
        for (int i = 0; i < order_.size(); ++i) newRowOf[order_[i]] = i;
        QModelIndexList after;
        for (const QModelIndex& index : before)
            after << this->index(newRowOf.value(index.row(), index.row()), index.column());
        changePersistentIndexList(before, after);
    }
    rows_.reorder(order_);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

std::vector<qint64> ContentsModel::numberKeys() const {
    // Sizes and ratios, and dates of the engine's form, as numbers worked out once a row
    // instead of twice a comparison; a date of another form is compared as less() does.
    std::vector<qint64> keys;
    const bool number = sortColumn_ >= 3 && sortColumn_ <= 5;
    if (!number && sortColumn_ != 1) return keys;
    keys.reserve(size_t(rows_.size()));
    for (qsizetype i = 0; i < rows_.size(); ++i) {
        if (number) {
            keys.push_back(numberAt(rows_, i, ContentsStore::Field(sortColumn_)));
            continue;
        }
        const std::optional<qint64> when = dateNumber(rows_, i);
        // One date of another form gives up the keys for the whole column, since number keys and
        // text keys cannot be mixed in one order.
        if (!when) return {};
        keys.push_back(*when);
    }
    return keys;
}

int ContentsModel::rowCount(const QModelIndex& parent) const {
    // The table is flat: a cell has no children, so a valid parent has no rows.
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
    // Answered per section, this takes precedence over the header's default alignment set in
    // ContentsTable.
    if (role == Qt::TextAlignmentRole) return alignment(section);
    if (role != Qt::DisplayRole) return {};
    return QString::fromLatin1(kHeaders[section]);
}

ContentsTable::ContentsTable(QWidget* parent)
    : QTableView(parent), model_(new ContentsModel(this)) {
    setModel(model_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // Tab moves on to the next pane, not along the cells of a row.
    setTabKeyNavigation(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    // Right presses are handled in viewportEvent(), so no context menu event should follow or pass
    // to the parent.
    setContextMenuPolicy(Qt::PreventContextMenu);
    viewport()->setContextMenuPolicy(Qt::PreventContextMenu);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setStretchLastSection(true);
    // Six widths for seven columns: the last, Path, stretches over the space left.
    const int widths[] = {200, 80, 60, 90, 90, 60};
    for (int column = 0; column < 6; ++column) setColumnWidth(column, widths[column]);
    // Listing order until a heading is clicked.
    horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // Enabling sorting sorts at once by the header's indicator, so the indicator must already be
    // -1 here.
    setSortingEnabled(true);
    connect(this, &QAbstractItemView::doubleClicked, this, [this] { emit rowDoubleClicked(); });
}

QVector<int> ContentsTable::selectedRows() const {
    QVector<int> rows;
    for (const QItemSelectionRange& range : selectionModel()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row) rows << row;
    // Ranges come in no fixed order and may share rows; std::unique drops only neighbouring
    // duplicates, so the sort must come first.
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

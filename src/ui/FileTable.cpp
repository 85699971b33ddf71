#include "ui/FileTable.h"

#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QUrl>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QSet>
#include <QStyledItemDelegate>
#include <QTableView>
#include <algorithm>
#include <vector>

#include "core/DirectoryScan.h"
#include "ui/FileTableModel.h"

namespace quarrow {

namespace {

// The list and icon views' items, one size for all: measured on the widest name, since a
// view of uniform items otherwise takes the first item's size for every one.
class UniformItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void setSize(const QSize& size) {
        if (size == size_) return;
        size_ = size;
        emit sizeHintChanged(QModelIndex());
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return size_.isValid() ? size_ : QStyledItemDelegate::sizeHint(option, index);
    }

private:
    QSize size_;
};

// Wide enough for the locale's date and time, whose length differs from one locale to the
// next ("12/28/00 11:58:58 PM", "28 Dec 2000 23:58:58").
int DateColumnWidth(const QFontMetrics& metrics) {
    const QString widest = DateTimeText(QDateTime(QDate(2000, 12, 28), QTime(23, 58, 58)));
    return metrics.horizontalAdvance(widest) + 3 * metrics.averageCharWidth();
}

}  // namespace

FileTable::FileTable(QWidget* parent)
    : QStackedWidget(parent),
      model_(new FileTableModel(this)),
      selection_(new QItemSelectionModel(model_, this)),
      report_(new QTableView),
      list_(new QListView),
      icons_(new QListView) {
    report_->setObjectName(QStringLiteral("ReportView"));
    report_->setModel(model_);
    report_->setSelectionModel(selection_);
    report_->setSelectionBehavior(QAbstractItemView::SelectRows);
    report_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    report_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab and Backtab move to the next pane, as in a file manager: the row is the unit here,
    // not the cell.
    report_->setTabKeyNavigation(false);
    report_->setShowGrid(false);
    report_->setWordWrap(false);
    report_->setIconSize(QSize(16, 16));
    report_->verticalHeader()->hide();
    // Fixed row heights: no row is ever measured, however many there are.
    report_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    report_->verticalHeader()->setDefaultSectionSize(report_->fontMetrics().height() + 6);
    report_->horizontalHeader()->setHighlightSections(false);
    report_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    report_->horizontalHeader()->setStretchLastSection(true);
    // Listing order until a heading is clicked; the model keeps the order across scans.
    report_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    report_->horizontalHeader()->setSortIndicatorShown(true);
    report_->setSortingEnabled(true);
    report_->setColumnWidth(FileTableModel::NameColumn, 220);
    report_->setColumnWidth(FileTableModel::SizeColumn, 100);
    report_->setColumnWidth(FileTableModel::DateColumn,
                            std::max(170, DateColumnWidth(report_->fontMetrics())));

    for (QListView* view : {list_, icons_}) {
        view->setModel(model_);
        view->setSelectionModel(selection_);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->setUniformItemSizes(true);
        view->setLayoutMode(QListView::Batched);
        view->setBatchSize(2000);
        view->setResizeMode(QListView::Adjust);
        view->setMovement(QListView::Static);
    }
    for (QListView* view : {list_, icons_}) view->setItemDelegate(new UniformItemDelegate(view));
    list_->setObjectName(QStringLiteral("ListView"));
    list_->setViewMode(QListView::ListMode);
    list_->setFlow(QListView::TopToBottom);
    list_->setWrapping(true);
    list_->setIconSize(QSize(16, 16));
    icons_->setObjectName(QStringLiteral("IconView"));
    icons_->setViewMode(QListView::IconMode);
    icons_->setIconSize(QSize(32, 32));
    icons_->setWordWrap(true);

    addWidget(report_);
    addWidget(list_);
    addWidget(icons_);
    for (QAbstractItemView* view :
         {static_cast<QAbstractItemView*>(report_), static_cast<QAbstractItemView*>(list_),
          static_cast<QAbstractItemView*>(icons_)})
        watch(view);
    setCurrentWidget(report_);
    connect(selection_, &QItemSelectionModel::selectionChanged, this,
            [this] { emit selectionChanged(); });
    connect(selection_, &QItemSelectionModel::currentRowChanged, this,
            [this] { emit currentRowChanged(); });
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        if (view_ != View::Report) fitNames();
    });
}

// Sets one item size per view from the widest name in the model. The work grows with the total
// length of the names, so it is left out while the report view shows.
void FileTable::fitNames() {
    // Very long names still elide, so that the columns stay usable.
    const QFontMetrics metrics = list_->fontMetrics();
    // A name's width as the sum of its characters' advances, each measured once: shaping
    // 100,000 names one by one would stall the switch of view.
    std::vector<short> advance(0x10000, -1);
    int widest = 0;
    for (const FileRow& row : model_->rows()) {
        int width = 0;
        for (const QChar c : row.name) {
            // A reference, so the width measured below is stored for later names. The table has an
            // entry for each 16-bit value, and -1 marks one not measured yet.
            short& known = advance[c.unicode()];
            if (known < 0) known = short(metrics.horizontalAdvance(c));
            width += known;
        }
        widest = std::max(widest, width);
    }
    const int pad = 2 * metrics.averageCharWidth();
    // Icon, gap, name and padding. With a widest name of 500 pixels, an average character of 7 and
    // a line height of 15, the list item is 16 + 4 + 360 + 14 = 394 wide and 16 + 4 = 20 high, and
    // the icon item is cut from 514 to 210 wide.
    const QSize listItem(16 + 4 + std::min(widest, 360) + pad, std::max(metrics.height(), 16) + 4);
    const QSize iconItem(std::clamp(widest + pad, 100, 210), 32 + 6 + 2 * metrics.lineSpacing());
    static_cast<UniformItemDelegate*>(list_->itemDelegate())->setSize(listItem);
    static_cast<UniformItemDelegate*>(icons_->itemDelegate())->setSize(iconItem);
    icons_->setGridSize(iconItem + QSize(10, 6));
}

void FileTable::watch(QAbstractItemView* view) {
    // The window pops up its own menu on the press; no second menu on the context event.
    view->setContextMenuPolicy(Qt::PreventContextMenu);
    view->viewport()->setContextMenuPolicy(Qt::PreventContextMenu);
    // Keys arrive at the view, mouse and drag events at its viewport, so both need the filter.
    view->installEventFilter(this);
    view->viewport()->installEventFilter(this);
    // Rows are dragged out as their files; files from elsewhere are dropped in.
    view->setDragDropMode(QAbstractItemView::DragDrop);
    view->setDefaultDropAction(Qt::CopyAction);
    view->setAcceptDrops(true);
    // DragDrop mode has just enabled dragging; it stays off until eventFilter sees a left press on
    // a highlighted row.
    view->setDragEnabled(false);
    connect(view, &QAbstractItemView::clicked, this, [this] { emit rowClicked(); });
}

QAbstractItemView* FileTable::currentView() const {
    return static_cast<QAbstractItemView*>(currentWidget());
}

// Item sizes are fitted before the switch, as resets under the report view left them alone. Scroll
// positions belong to each view, so the shared current row is brought into view afterwards.
void FileTable::setView(View view) {
    view_ = view;
    if (view != View::Report) fitNames();
    QAbstractItemView* target = view == View::Report ? static_cast<QAbstractItemView*>(report_)
                                : view == View::List ? static_cast<QAbstractItemView*>(list_)
                                                     : static_cast<QAbstractItemView*>(icons_);
    setCurrentWidget(target);
    const QModelIndex current = selection_->currentIndex();
    if (current.isValid()) target->scrollTo(current);
}

QVector<bool> FileTable::selectedFlags() const {
    QVector<bool> flags(model_->rowCount(), false);
    // Ranges, not indexes: "Select All Files" on 100,000 rows is one range.
    for (const QItemSelectionRange& range : selection_->selection())
        for (int row = range.top(); row <= range.bottom() && row < flags.size(); ++row)
            flags[row] = true;
    return flags;
}

// The current row is the one with the focus, which need not be highlighted; -1 when there is none.
int FileTable::currentRow() const {
    const QModelIndex current = selection_->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void FileTable::selectAll() {
    if (model_->rowCount() == 0) return;
    // Spans all columns, since isRowSelected in eventFilter is true only for a row selected as a
    // whole.
    const QItemSelection all(model_->index(0, 0),
                             model_->index(model_->rowCount() - 1, model_->columnCount() - 1));
    selection_->select(all, QItemSelectionModel::ClearAndSelect);
}

void FileTable::clearSelection() {
    selection_->clearSelection();
}

void FileTable::scrollToRow(int row) {
    if (row < 0 || row >= model_->rowCount()) return;
    currentView()->scrollTo(model_->index(row, 0));
}

// Keeps names, not row numbers, which a sort or a new listing would shift.
FileTable::Marks FileTable::marks() const {
    Marks marks;
    const QVector<bool> flags = selectedFlags();
    const QVector<FileRow>& rows = model_->rows();
    for (qsizetype i = 0; i < flags.size(); ++i)
        if (flags[i]) marks.selected << rows[i].name;
    const int current = currentRow();
    if (current >= 0) marks.current = rows[current].name;
    return marks;
}

// Highlights are rebuilt as runs of neighbouring rows. For rows a, b, c, d and the names a, b, d,
// row c closes the run 0 to 1 and the call after the loop closes 3 to 3, so two ranges are
// selected. Names no longer listed are dropped.
void FileTable::restoreMarks(const Marks& marks) {
    const QSet<QString> wanted(marks.selected.begin(), marks.selected.end());
    const QVector<FileRow>& rows = model_->rows();
    QItemSelection selection;
    int first = -1;
    const int lastColumn = model_->columnCount() - 1;
    auto close = [&](int end) {
        if (first >= 0) selection.select(model_->index(first, 0), model_->index(end, lastColumn));
        first = -1;
    };
    int current = -1;
    for (int i = 0; i < rows.size(); ++i) {
        if (wanted.contains(rows[i].name)) {
            if (first < 0) first = i;
        } else {
            close(i - 1);
        }
        if (current < 0 && !marks.current.isEmpty() && rows[i].name == marks.current) current = i;
    }
    close(int(rows.size()) - 1);
    // NoUpdate moves the focus without touching the highlights; the select below replaces those,
    // and clears them when no name matched.
    if (current >= 0)
        selection_->setCurrentIndex(model_->index(current, 0), QItemSelectionModel::NoUpdate);
    selection_->select(selection, QItemSelectionModel::ClearAndSelect);
    if (current >= 0) currentView()->scrollTo(model_->index(current, 0));
}

namespace {
// The local files a drag brings, empty when it brings anything else.
QStringList LocalFiles(const QMimeData* data) {
    QStringList paths;
    if (!data || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) return {};
        paths << url.toLocalFile();
    }
    return paths;
}
}  // namespace

// Returns true for each event, so the view's own drag handling never runs. Entering and moving
// only settle whether the drop is accepted and as copy or move; the files are announced on the
// drop itself.
bool FileTable::dragEvent(QAbstractItemView* view, QEvent* event) {
    // A leave event is no QDropEvent and must not reach the cast below.
    if (event->type() == QEvent::DragLeave) return true;
    // QDragEnterEvent and QDragMoveEvent are drop events too.
    auto* drop = static_cast<QDropEvent*>(event);
    // Rows dragged within the table are already in its directory.
    const bool fromHere = drop->source() == view || drop->source() == view->viewport();
    const QStringList paths = fromHere ? QStringList() : LocalFiles(drop->mimeData());
    if (paths.isEmpty()) {
        event->ignore();
        return true;
    }
    const bool move = drop->modifiers().testFlag(Qt::ShiftModifier);
    drop->setDropAction(move ? Qt::MoveAction : Qt::CopyAction);
    drop->accept();
    if (event->type() == QEvent::Drop) emit filesDropped(paths, move);
    return true;
}

void FileTable::goToEndRow(int row, bool extend) {
    if (row < 0 || row >= model_->rowCount()) return;
    const QModelIndex target = model_->index(row, 0);
    const int from = currentRow() >= 0 ? currentRow() : row;
    if (extend) {
        const QItemSelection range(model_->index(std::min(from, row), 0),
                                   model_->index(std::max(from, row), model_->columnCount() - 1));
        selection_->setCurrentIndex(target, QItemSelectionModel::NoUpdate);
        selection_->select(range, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    } else {
        selection_->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect |
                                                QItemSelectionModel::Rows);
    }
    report_->scrollTo(target);
}

bool FileTable::eventFilter(QObject* watched, QEvent* event) {
    auto* view = qobject_cast<QAbstractItemView*>(watched);
    if (!view && watched->parent()) view = qobject_cast<QAbstractItemView*>(watched->parent());
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::DragLeave:
        case QEvent::Drop:
            if (view) return dragEvent(view, event);
            break;
        default:
            break;
    }
    if (event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            emit rightPressed(mouse->globalPosition().toPoint());
            return true;
        }
        // A press on a highlighted row drags the highlighted files out; elsewhere the mouse
        // drags a highlight over rows as before.
        if (view && watched == view->viewport() && mouse->button() == Qt::LeftButton) {
            const QModelIndex at = view->indexAt(mouse->position().toPoint());
            view->setDragEnabled(at.isValid() && mouse->modifiers() == Qt::NoModifier &&
                                 selection_->isRowSelected(at.row()));
        }
    } else if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            mods == Qt::NoModifier) {
            emit enterPressed();
            return true;
        }
        // Home and End go to the first and last row (the table's own keys go to the first
        // and last cell of the row, which a table of whole rows does not show).
        if (view == report_ && watched == report_ &&
            (key->key() == Qt::Key_Home || key->key() == Qt::Key_End) &&
            (mods == Qt::NoModifier || mods == Qt::ShiftModifier)) {
            goToEndRow(key->key() == Qt::Key_Home ? 0 : model_->rowCount() - 1,
                       mods == Qt::ShiftModifier);
            return true;
        }
    } else if (event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Delete && !key->isAutoRepeat()) {
            emit deleteReleased();
            return true;
        }
    }
    return QStackedWidget::eventFilter(watched, event);
}

}  // namespace quarrow

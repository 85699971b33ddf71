/*
 * Shows the outcome of a batch run in a modeless window: bad archives as a sortable table,
 * messages as a report and, when there are some, release-check findings as a tree. The data lives
 * in the shared state_.statusOfFiles and refresh() rebuilds the widgets from it, so code that
 * changes that state must call refresh() afterwards. present() refreshes, picks a page, places the
 * window and brings it to the front. Closing passes through an event filter to discard(), which
 * resets the state and emits closed(). Commands on release-check rows only emit signals; the work
 * is left to whoever is connected.
 */
#include "ui/StatusOfFilesWindow.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QMenu>
#include <memory>
#include <QCloseEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

#include "batch/StatusLog.h"
#include "core/ByteText.h"
#include "core/DirectoryScan.h"

namespace quarrow {

namespace {

// Runs a callback when the window is closed through its frame or by "OK".
class CloseWatcher : public QObject {
public:
    // The parent is both the owner and the window watched. Constructing the object is not enough:
    // the caller must also install it as that window's event filter.
    CloseWatcher(QObject* parent, std::function<void()> onClose)
        : QObject(parent), onClose_(std::move(onClose)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parent() && event->type() == QEvent::Close) onClose_();
        // False passes the event on, so the window still handles its own close after the callback
        // has run.
        return false;
    }

private:
    std::function<void()> onClose_;
};

// Keeps the window painted while Info-ZIP works, without taking clicks meanwhile.
class RepaintOnly : public StatusUi {
public:
    void SetStatus(const QString&) override {}
    void processEvents() override {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    // Answers at once without opening a dialog, so a message raised during the test cannot hold it
    // up waiting for the user.
    MsgAnswer messageBox(const MessageBox&) override { return MsgAnswer::Ok; }
};

// A bad-archive row sorts by value: sizes as numbers, dates as times, texts without regard
// to letter case; equal values keep the names in order.
class BadZipItem : public QTreeWidgetItem {
public:
    explicit BadZipItem(const BadZipRow& row)
        : QTreeWidgetItem({row.fileName, row.size, row.date, row.status}),
          bytes_(row.bytes), modified_(row.modified) {}

    bool operator<(const QTreeWidgetItem& other) const override {
        // The cast is valid only while the table holds nothing but BadZipItem rows, which is what
        // refresh() puts there. Adding a plain QTreeWidgetItem to the table would break it.
        const auto& that = static_cast<const BadZipItem&>(other);
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        // Equal values fall through to the name comparison at the end: with two rows of 1200
        // bytes, "A.zip" counts as less than "b.zip". Sort column 0, or -1 for none, goes straight
        // there.
        if (column == 1 && bytes_ != that.bytes_) return bytes_ < that.bytes_;
        if (column == 2 && modified_ != that.modified_) return modified_ < that.modified_;
        if (column == 3) {
            const int order = text(3).compare(that.text(3), Qt::CaseInsensitive);
            if (order != 0) return order < 0;
        }
        return text(0).compare(that.text(0), Qt::CaseInsensitive) < 0;
    }

private:
    // Raw values are kept beside the displayed texts because text order is not value order: as
    // text, "1000" comes before "900".
    qint64 bytes_;
    QDateTime modified_;
};

QIcon BadArchiveIcon(const QStyle* style) {
    QIcon icon(QStringLiteral(":/quarrow/archive-16.png"));
    // A QIcon made from an image that cannot be loaded offers no sizes, which is how a missing
    // resource is noticed here.
    if (icon.availableSizes().isEmpty()) icon = style->standardIcon(QStyle::SP_FileIcon);
    return icon;
}

}  // namespace

StatusOfFilesWindow::StatusOfFilesWindow(AppState& state, QWidget* parent, DialogUi* dialogs)
    : QWidget(parent, Qt::Window), state_(state), dialogs_(dialogs) {
    setObjectName(QStringLiteral("FrmBad"));

    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("SSTab1"));
    badZips_ = new QTreeWidget(tabs_);
    badZips_->setObjectName(QStringLiteral("LstBadZips"));
    badZips_->setHeaderLabels({QStringLiteral("FileName"), QStringLiteral("Size"),
                               QStringLiteral("Last Accessed"), QStringLiteral("File Attributes")});
    badZips_->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    badZips_->setRootIsDecorated(false);
    badZips_->setUniformRowHeights(true);
    badZips_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    badZips_->header()->setStretchLastSection(true);
    // Rows come in batch order until a header is clicked; the order chosen then holds for
    // every later run shown here.
    QHeaderView* header = badZips_->header();
    // Section -1 means that no column is the sort column. Sorting itself is still off at this
    // point, so rows keep the order in which they are added.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    header->setSortIndicatorShown(true);
    header->setSectionsClickable(true);
    connect(header, &QHeaderView::sortIndicatorChanged, this, [this](int section) {
        // The first header click switches sorting on, which sorts by the clicked column at once.
        // After that the tree follows its header by itself, so later clicks need nothing from this
        // handler.
        if (section >= 0 && !badZips_->isSortingEnabled()) badZips_->setSortingEnabled(true);
    });
    badZips_->setColumnWidth(0, 220);
    badZips_->setColumnWidth(1, 100);
    const QFontMetrics metrics = badZips_->fontMetrics();
    // Measures a sample date with two-digit day, month and hour, then adds three average
    // characters as margin. If the sample took 130 pixels and a character 7, the column would be
    // 151 wide; below 140 it never starts.
    badZips_->setColumnWidth(2, std::max(140, metrics.horizontalAdvance(ShortDateTimeText(QDateTime(
                                                  QDate(2000, 12, 28), QTime(23, 58, 58)))) +
                                                  3 * metrics.averageCharWidth()));
    messages_ = new QListWidget(tabs_);
    messages_->setObjectName(QStringLiteral("List1"));
    messages_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    checks_ = new QTreeWidget(tabs_);
    checks_->setObjectName(QStringLiteral("LstChecks"));
    checks_->setHeaderLabels({QStringLiteral("Archive or Set"), QStringLiteral("Finding")});
    checks_->setUniformRowHeights(true);
    checks_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    checks_->header()->setStretchLastSection(true);
    checks_->setColumnWidth(0, 220);
    checks_->setToolTip(QStringLiteral("Double-click a finding to select its archive; the pop-up menu of an "
                                       "archive with duplicates keeps one and trashes the others"));
    connect(checks_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        // refresh() stores the archive path under UserRole on branches and findings alike, so a
        // double-click works on both. A row without a path does nothing.
        const QString path = item->data(0, Qt::UserRole).toString();
        if (!path.isEmpty()) emit archiveChosen(path);
    });
    checks_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(checks_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The menu is null over empty space or for a row without duplicates. Otherwise the
        // unique_ptr deletes it after exec() returns, by which time the chosen action has already
        // been triggered.
        std::unique_ptr<QMenu> menu(createChecksMenu(checks_->itemAt(at)));
        if (menu) menu->exec(checks_->viewport()->mapToGlobal(at));
    });
    tabs_->addTab(badZips_, QStringLiteral("Bad Archives"));
    tabs_->addTab(messages_, QStringLiteral("Misc. Report"));
    // The tree is a child of the tab widget but not yet one of its pages. Left unhidden, it would
    // appear on top of the other pages when the window is shown; refresh() adds it as a page when
    // there are findings.
    checks_->hide();

    note_ = new QLabel(this);
    note_->setObjectName(QStringLiteral("lbNote"));
    note_->setTextFormat(Qt::PlainText);
    // With its width hint ignored, a long path or error text cannot force the window wider; the
    // label just takes the space the buttons leave.
    note_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    saveLog_ = new QPushButton(QStringLiteral("Save Log"), this);
    saveLog_->setObjectName(QStringLiteral("CmdSaveLog"));
    testUnzip_ = new QPushButton(QStringLiteral("Test w/PkZip"), this);
    testUnzip_->setObjectName(QStringLiteral("CmdTestZip"));
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setObjectName(QStringLiteral("CmdOK"));
    QFont bold = ok_->font();
    bold.setBold(true);
    ok_->setFont(bold);
    ok_->setDefault(true);
    for (QPushButton* button : {saveLog_, testUnzip_, ok_}) button->setMinimumWidth(100);
    connect(saveLog_, &QPushButton::clicked, this, [this] { saveLog(); });
    connect(testUnzip_, &QPushButton::clicked, this, [this] { testWithUnzip(); });
    // "OK" goes through close() rather than hide(), so that it raises the Close event on which
    // CloseWatcher calls discard().
    connect(ok_, &QPushButton::clicked, this, &QWidget::close);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(note_, 1);
    buttons->addWidget(saveLog_);
    buttons->addWidget(testUnzip_);
    buttons->addWidget(ok_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_, 1);
    layout->addLayout(buttons);
    // An explicit resize() also sets WA_Resized, so present() skips adjustSize() and the window
    // opens at this size.
    resize(640, 360);

    installEventFilter(new CloseWatcher(this, [this] { discard(); }));
    // Comes last because refresh() touches the widgets and the button created above.
    refresh();
}

void StatusOfFilesWindow::refresh() {
    const StatusOfFiles& status = state_.statusOfFiles;
    setWindowTitle(status.caption);

    // Clearing deletes the old items, so no QTreeWidgetItem pointer may be kept across a
    // refresh().
    badZips_->clear();
    const QIcon icon = BadArchiveIcon(style());
    QList<QTreeWidgetItem*> rows;
    rows.reserve(status.badZips.size());
    for (const BadZipRow& row : status.badZips) {
        auto* item = new BadZipItem(row);
        item->setIcon(0, icon);
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setToolTip(0, row.fullPath);
        rows << item;
    }
    badZips_->addTopLevelItems(rows);
    // A name, size or date is never cut: the columns grow to what they hold.
    for (int column = 0; column < 3; ++column) {
        // resizeColumnToContents() can also shrink a column, so the former width is put back if it
        // was larger. At 220 pixels, contents of 150 leave 220 and contents of 300 give 300. The
        // last column is left out because it stretches.
        const int width = badZips_->columnWidth(column);
        badZips_->resizeColumnToContents(column);
        if (badZips_->columnWidth(column) < width) badZips_->setColumnWidth(column, width);
    }

    messages_->clear();
    QStringList shown;
    shown.reserve(status.messages.size());
    // Only the displayed copy is converted; the lines in the state stay as they are, and those are
    // what saveLog() hands on.
    for (const QString& line : status.messages) shown << ShownAsCp437(line);
    messages_->addItems(shown);
    messages_->scrollToBottom();

    // One branch per archive or set, its findings below it; notes in grey.
    checks_->clear();
    QTreeWidgetItem* parent = nullptr;
    QFont setFont = checks_->font();
    setFont.setBold(true);
    for (const CheckRow& row : status.checks) {
        // Only neighbouring rows are grouped: subjects A, A, B give two branches, but A, B, A give
        // three. The rows must therefore arrive ordered by subject.
        if (!parent || parent->text(0) != row.subject) {
            parent = new QTreeWidgetItem(checks_, {row.subject});
            parent->setData(0, Qt::UserRole, row.archive);
            parent->setToolTip(0, row.archive);
            parent->setFirstColumnSpanned(false);
            if (row.subject.startsWith(QLatin1String("set "))) parent->setFont(0, setFont);
        }
        auto* item = new QTreeWidgetItem(parent, {QString(), row.finding});
        item->setData(0, Qt::UserRole, row.archive);
        item->setToolTip(1, row.finding);
        if (row.note) item->setForeground(1, palette().color(QPalette::Disabled, QPalette::Text));
        // The branch borrows a finding's text for now; the loop below relies on it when that
        // finding turns out to be the only one.
        if (parent->text(1).isEmpty()) parent->setText(1, row.finding);
    }
    // A branch shows its first finding; the others open below it.
    for (int i = 0; i < checks_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = checks_->topLevelItem(i);
        // A single finding is already on the branch's own line, so its child is removed;
        // takeChild() gives up ownership, hence the delete. With three children the text becomes
        // "3 findings" and the branch opens to list them.
        if (top->childCount() == 1) {
            delete top->takeChild(0);
        } else {
            top->setText(1, QStringLiteral("%1 findings").arg(top->childCount()));
            top->setExpanded(true);
        }
    }
    checks_->resizeColumnToContents(0);
    // The page is there only after a check, so that other runs keep the two pages they had.
    const int page = tabs_->indexOf(checks_);
    // indexOf() gives -1 while the tree is not a page. removeTab() does not delete the widget, so
    // the same tree can be added again after a later check.
    if (status.checks.isEmpty()) {
        if (page >= 0) tabs_->removeTab(page);
    } else {
        if (page < 0) tabs_->addTab(checks_, QStringLiteral("Release Checks"));
        tabs_->setCurrentWidget(checks_);
    }
    // testWithUnzip() leaves this button disabled and counts on this line to enable it again.
    testUnzip_->setEnabled(!status.badZips.isEmpty());
}

QMenu* StatusOfFilesWindow::createChecksMenu(QTreeWidgetItem* item) {
    if (!item) return nullptr;
    // Both sides are compared as absolute paths, so a relative and a full spelling of one file
    // still match.
    const QString path = QFileInfo(item->data(0, Qt::UserRole).toString()).absoluteFilePath();
    for (const QStringList& group : std::as_const(state_.statusOfFiles.duplicateGroups)) {
        const bool member = std::any_of(group.begin(), group.end(),
                                        [&](const QString& p) { return QFileInfo(p).absoluteFilePath() == path; });
        if (!member) continue;
        auto* menu = new QMenu(this);
        QAction* keep = menu->addAction(QStringLiteral("Keep One, Trash the Others"));
        keep->setObjectName(QStringLiteral("MnuKeepOne"));
        QStringList names;
        for (const QString& p : group) names << QFileInfo(p).fileName();
        keep->setToolTip(QStringLiteral("These hold the same files: ") + names.join(QStringLiteral(", ")));
        menu->setToolTipsVisible(true);
        // The group is captured by value, so the signal carries a complete list even if the state
        // is refreshed or reset before the action fires.
        connect(keep, &QAction::triggered, this, [this, group] { emit keepOneRequested(group); });
        return menu;
    }
    return nullptr;
}

void StatusOfFilesWindow::present(QWidget* over) {
    refresh();
    const StatusOfFiles& status = state_.statusOfFiles;
    // A release check opens on its own page (refresh chose it).
    if (status.checks.isEmpty()) {
        // Bad archives take precedence over messages; with neither, the current page stays.
        if (!status.badZips.isEmpty())
            tabs_->setCurrentWidget(badZips_);
        else if (!status.messages.isEmpty())
            tabs_->setCurrentWidget(messages_);
    }

    QScreen* screen = over ? over->screen() : this->screen();
    if (!isVisible()) {
        // A new window opens centred over the main window; one already open stays where the
        // user put it, unless it is now partly off the screen.
        if (!testAttribute(Qt::WA_Resized)) adjustSize();
        if (over) {
            QRect frame = frameGeometry();
            frame.moveCenter(over->frameGeometry().center());
            move(frame.topLeft());
        }
    }
    // This first pass works with the geometry known before showing, so that the window does not
    // appear off the screen and then jump. The pass after show() corrects it for the real frame.
    if (screen) keepWithin(screen->availableGeometry());
    show();
    // The frame is known once the window is shown.
    if (screen) keepWithin(screen->availableGeometry());
    comeBackToFront();
}

void StatusOfFilesWindow::comeBackToFront() {
    // Raising changes only the stacking order; keyboard focus has to be requested separately
    // below.
    raise();
    // Asked of the window itself: a transient window of the active main window counts as
    // active already, and activateWindow() would then not move the focus to it.
    if (QWindow* handle = windowHandle())
        handle->requestActivate();
    else
        activateWindow();
}

void StatusOfFilesWindow::keepWithin(const QRect& available) {
    // The frame's edges as the window system draws them (none before the first show).
    const QRect frame = frameGeometry(), inner = geometry();
    const QMargins edges(inner.left() - frame.left(), inner.top() - frame.top(),
                         frame.right() - inner.right(), frame.bottom() - inner.bottom());
    // resize() counts the area inside the frame, so the frame is taken off first. On a 1920 x 1040
    // area with edges of 8 left, right and bottom and 31 on top, 1904 x 1001 remains.
    const QSize room = available.size().shrunkBy(edges);
    if (width() > room.width() || height() > room.height())
        resize(std::min(width(), room.width()), std::min(height(), room.height()));
    QRect placed = frameGeometry();
    // QRect::right() is left + width - 1, hence the + 1: with an area from 0 to 1919 and a frame
    // 700 wide, the furthest left edge is 1220. The max() keeps the upper bound from falling below
    // the lower one, which std::clamp does not allow, when the window's minimum size is larger
    // than the area.
    placed.moveLeft(std::clamp(placed.left(), available.left(),
                               std::max(available.left(), available.right() - placed.width() + 1)));
    placed.moveTop(std::clamp(placed.top(), available.top(),
                              std::max(available.top(), available.bottom() - placed.height() + 1)));
    if (placed.topLeft() != frameGeometry().topLeft()) move(placed.topLeft());
}

void StatusOfFilesWindow::discard() {
    // Runs while the Close event is being delivered, before the window hides. The state is reset
    // before refresh() so that the widgets empty too, and closed() comes last so that its
    // receivers find both already cleared.
    state_.statusOfFiles.reset();
    note_->clear();
    // The next run opens on its bad archives, whichever page this one was left on.
    tabs_->setCurrentWidget(badZips_);
    refresh();
    emit closed();
}

void StatusOfFilesWindow::saveLog() {
    const QString title = QStringLiteral("Save Log");
    const QString filter = QStringLiteral("Text files (*.txt);;All files (*)");
    const QString path = dialogs_ ? dialogs_->chooseSaveFile(title, filter)
                                  : QFileDialog::getSaveFileName(this, title, QString(), filter);
    // The save dialog belongs to the main window, which takes the activation back as it
    // closes: this window stays in front until the user leaves it.
    comeBackToFront();
    // An empty path means the dialog was cancelled; an earlier note then stays in place.
    if (path.isEmpty()) return;
    QString error;
    if (SaveStatusLog(state_.statusOfFiles, path, &error)) {
        // Clears the red that an earlier failure may have left on the label.
        note_->setStyleSheet(QString());
        note_->setText(QStringLiteral("Log saved to %1").arg(path));
    } else {
        note_->setStyleSheet(QStringLiteral("color: #b00000;"));
        note_->setText(QStringLiteral("The log was not saved: %1").arg(error));
    }
}

void StatusOfFilesWindow::testWithUnzip() {
    const QStringList paths = BadZipPaths(state_.statusOfFiles);
    if (paths.isEmpty()) return;
    // The run processes events through RepaintOnly, so the buttons are disabled to keep a save, a
    // close or a second test from starting in the middle of it.
    for (QPushButton* button : {saveLog_, testUnzip_, ok_}) button->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    RepaintOnly repaint;
    const InfoZipTestResult result = RunInfoZipTest(paths, &repaint, unzipProgram_);
    // Override cursors form a stack, so each set needs exactly one restore; an early return added
    // between the two would leave the wait cursor on.
    QApplication::restoreOverrideCursor();
    for (QPushButton* button : {saveLog_, ok_}) button->setEnabled(true);

    // The tester's own words go to the report, where "Save Log" keeps them too.
    QStringList lines = result.output.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    }
    while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    state_.statusOfFiles.messages << lines;
    refresh();
    // Must follow refresh(), which switches to the release-check page whenever there are findings.
    tabs_->setCurrentWidget(messages_);
    if (!result.installed) {
        note_->setStyleSheet(QStringLiteral("color: #b00000;"));
        note_->setText(kInfoZipMissing);
    } else {
        note_->setStyleSheet(QString());
        // The number is how many archives were handed to the tester, not how many passed.
        note_->setText(QStringLiteral("Info-ZIP tested %1 archive(s); see \"Misc. Report\".")
                           .arg(paths.size()));
    }
}

}  // namespace quarrow

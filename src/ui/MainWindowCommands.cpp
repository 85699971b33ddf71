// What each command of the main window starts. The window forwards; the operations live
// in core/ and batch/.

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "batch/AddtoZip.h"
#include "batch/BatchSummary.h"
#include "batch/ContentsCommands.h"
#include "batch/DoDizs.h"
#include "batch/DoFileOp.h"
#include "batch/DoProcess.h"
#include "batch/DoTest.h"
#include "batch/DoUnZip.h"
#include "batch/ImportDescriptions.h"
#include "batch/MakeList.h"
#include "batch/NameLists.h"
#include "batch/Preview.h"
#include "batch/Session.h"
#include "batch/UpdateComments.h"
#include "batch/WebPages.h"
#include "core/Config.h"
#include "core/DirectoryScan.h"
#include "core/FormatSettings.h"
#include "core/Favorites.h"
#include "ui/ContentsTable.h"
#include "ui/DirectoryNavigation.h"
#include "ui/DirectoryPane.h"
#include "ui/FileTable.h"
#include "ui/FileTableModel.h"
#include "ui/MainWindow.h"
#include "batch/DoCheckReleases.h"
#include "ui/ScanProgressWindow.h"
#include "ui/StatusFrame.h"

namespace quarrow {

namespace {
// A directory with more names than this shows the scan pop-up.
constexpr int kQuietScanLimit = 100;
}  // namespace

// Fills the two command maps, by toolbar key and by menu object name, with closures over this
// window, then connects the panes' signals. Single engine calls go through runEngineCommand and
// work on many archives goes through runBatchCommand; both refuse to start while another one runs.
void MainWindow::connectCommands() {
    // An operation needs the engine; without one its command does nothing.
    auto withSession = [this](void (*run)(Session&)) {
        // session_ is tested each time the command runs, not when the map is filled, so an entry
        // made without a session starts working once there is one.
        return [this, run] {
            if (session_) runEngineCommand([this, run] { run(*session_); });
        };
    };
    // The operation name is more than a label: finishBatch compares it to choose which totals go
    // into the summary and whether the directory is read again, and runBatchCommand to choose what
    // is checked again afterwards. A new name needs a look at both.
    auto batch = [this](const char* operation, void (*run)(Session&)) {
        return [this, operation, run] {
            if (session_) runBatchCommand(QString::fromLatin1(operation), [this, run] {
                    run(*session_);
                });
        };
    };
    // The batch operations, by toolbar key; the menu items of the same operations below.
    toolbarCommands_ = {
        {QStringLiteral("test"), batch("test", &DoTest)},
        {QStringLiteral("clean"), batch("clean", &DoProcess)},
        {QStringLiteral("unzip"), batch("unzip", &DoUnZip)},
        {QStringLiteral("comments"), batch("comments", &UpdateComments)},
        {QStringLiteral("diz"), batch("diz", &DoDizs)},
        {QStringLiteral("add"), batch("add", &AddtoZip)},
        {QStringLiteral("list"), batch("list", &MakeList)},
        {QStringLiteral("exit"), [this] { exitProgram(); }},
    };
    auto fileOp = [this](int kind) {
        return [this, kind] {
            if (!session_) return;
            // Any kind other than delete or copy is named "move". The name "delete" is
            // provisional: finishBatch turns it into "trash" when trashChosen_ was set during the
            // run.
            const char* operation = kind == kDeleteFiles ? "delete"
                                    : kind == kCopyFiles ? "copy"
                                                         : "move";
            runBatchCommand(QString::fromLatin1(operation),
                            [this, kind] { DoFileOp(*session_, kind); });
        };
    };
    // Run as an engine command and not as a batch, so no counts are taken and no summary is
    // written at the end.
    auto unzipSelected = [this](UnzipMode mode) {
        return [this, mode] {
            if (session_) runEngineCommand([this, mode] { UnzipSelected(*session_, mode); });
        };
    };
    // The menu entry holds only the toolbar key and hands it to toolbarButtonClicked, so an
    // operation is tied to its function once, in toolbarCommands_.
    auto operation = [this](const char* key) {
        return [this, key] { toolbarButtonClicked(QString::fromLatin1(key)); };
    };
    // This assignment replaces the whole map; anything inserted earlier would be lost. Additions
    // from elsewhere must come after it, as those of connectCheckCommands do.
    menuCommands_ = {
        {QStringLiteral("MnuDeselect"), [this] { deselectAll(); }},
        {QStringLiteral("MnuSelect"), [this] { selectAllFiles(); }},
        {QStringLiteral("MnuEditNfo"), [this] { openSetup(0); }},
        {QStringLiteral("MnuEditShitlist"), [this] { openSetup(1); }},
        {QStringLiteral("MnuEditFavorits"), [this] { openSetup(2); }},
        {QStringLiteral("MnuMiscSet"), [this] { openSetup(3); }},
        {QStringLiteral("MnuReportView"), [this] { setReportView(); }},
        {QStringLiteral("MnuListView"), [this] { setListView(); }},
        {QStringLiteral("MnuIconView"), [this] { setIconView(); }},
        // The same directory read again: what was highlighted stays highlighted.
        {QStringLiteral("MnuReFresh"), [this] {
             refreshFromDisk();
             processEvents();
         }},
        {QStringLiteral("MnuNewZip"), withSession(&CreateNewArchive)},
        {QStringLiteral("MnuUnzip"), operation("unzip")},
        {QStringLiteral("MnuText"), operation("list")},
        {QStringLiteral("MnuAddFileZip"), operation("add")},
        {QStringLiteral("MnuClean"), operation("clean")},
        {QStringLiteral("MnuComment"), operation("comments")},
        {QStringLiteral("MnuAddDiz"), operation("diz")},
        {QStringLiteral("MnuTest"), operation("test")},
        {QStringLiteral("MnuDeleteFiles"), fileOp(kDeleteFiles)},
        {QStringLiteral("MnuCopyFiles"), fileOp(kCopyFiles)},
        {QStringLiteral("MnuMoveFile"), fileOp(kMoveFiles)},
        {QStringLiteral("MnuExit"), [this] { exitProgram(); }},
        {QStringLiteral("MnuImportDescriptions"), [this] {
             if (session_) runBatchCommand(QStringLiteral("import"), [this] { ImportDescriptionsCommand(*session_); });
         }},
        {QStringLiteral("MnuPublishWeb"), [this] {
             if (session_) runBatchCommand(QStringLiteral("html"), [this] { PublishWebPagesCommand(*session_); });
         }},
        {QStringLiteral("MnuNfolist"), withSession(&AddToNfoList)},
        {QStringLiteral("MnuAddShit"), withSession(&AddToShitlist)},
        {QStringLiteral("NmuRemove"), withSession(&RemoveFile)},
        {QStringLiteral("MnuAddFile"), withSession(&AddFile)},
        {QStringLiteral("MnuUnzipLunch"), unzipSelected(UnzipMode::PickAndOpen)},
        {QStringLiteral("MnuUnZipFiles"), unzipSelected(UnzipMode::Pick)},
        {QStringLiteral("MnuFavClear"), [this] { clearFavorites(); }},
        {QStringLiteral("MnuEditFav"), [this] { openSetup(2); }},
        {QStringLiteral("MnuAdd"), [this] { addFavorite(); }},
        {QStringLiteral("MnuAbout"), [this] { showAbout(); }},
        {QStringLiteral("MNuQuarrow"), [this] { showHelp(); }},
    };

    // Slots run in the order they were connected. connectCheckCommands connects to this same
    // signal later, so the new directory's rows are in the table before the release marks are set
    // for it.
    connect(dirPane_, &DirectoryPane::pathChanged, this, [this] { directoryChanged(); });
    connect(dirPane_, &DirectoryPane::favoriteChosen, this, &MainWindow::favoriteChosen);
    connect(dirPane_, &DirectoryPane::directoryRightPressed, this,
            [this](const QPoint& at) { popUp(favMenu_, at); });
    connect(fileTable_, &FileTable::rightPressed, this,
            [this](const QPoint& at) { popUp(fileMenu_, at); });
    connect(fileTable_, &FileTable::rowClicked, this, &MainWindow::fileRowClicked);
    connect(fileTable_, &FileTable::deleteReleased, this, &MainWindow::deleteKeyReleased);
    connect(fileTable_, &FileTable::filesDropped, this, &MainWindow::filesDropped);
    connect(fileTable_, &FileTable::selectionChanged, this, &MainWindow::fileSelectionChanged);
    // start() on a running timer begins its interval anew, so moving quickly over many rows
    // previews the row where the movement stops. Rows made current by refreshFromDisk are ignored,
    // or each refresh would begin a preview.
    connect(fileTable_, &FileTable::currentRowChanged, this, [this] {
        if (!busy_ && !restoringMarks_) previewTimer_->start();
    });
    connect(fileTable_, &FileTable::enterPressed, this, [this] {
        if (fileTable_->currentRow() >= 0) fileRowClicked();
    });
    connect(previewTimer_, &QTimer::timeout, this, &MainWindow::previewCurrentRow);
    connect(dirPane_, &DirectoryPane::sameDirectoryChosen, this, [this] { refreshFromDisk(); });
    connect(contents_, &ContentsTable::rightPressed, this,
            [this](const QPoint& at) { popUp(zipMenu_, at); });
    connect(contents_, &ContentsTable::rowDoubleClicked, this, &MainWindow::contentsDoubleClicked);
    // The abort is told twice: the session stops the batch, and AbortFlag stays behind for
    // finishBatch, which reads it when the batch left no totals.
    connect(statusFrame_, &StatusFrame::abortRequested, this, [this] {
        state_.AbortFlag = true;
        if (session_) session_->abortBatch();
    });
    connectCheckCommands();
}

// Shows the directory the pane now points at. The comparison with shownDir_ has to come first,
// because scanDirectory overwrites it; taken later, moved would be false each time and the old
// directory's preview would stay.
void MainWindow::directoryChanged() {
    const bool moved = dirPane_->path() != shownDir_;
    listing_ = ListFiles(dirPane_->path(), ArchivePatterns(state_));
    scanDirectory();
    // The batch is what is highlighted in the table shown: none of the rows is, and files of
    // the directory left behind must not be deleted or changed unseen.
    if (!busy_) rebuildSelection();
    state_.Dolist.clear();
    if (moved) clearPreview();
    processEvents();
}

// Stops a preview that is still due and forgets the previewed archive, so that the next comparison
// with the current row finds a difference. The session's preview is left alone while a click
// preview is running, since that one is working on the same session.
void MainWindow::clearPreview() {
    previewTimer_->stop();
    previewedArchive_.clear();
    if (session_ && !inClickPreview_) ClearPreview(*session_);
}

void MainWindow::checkPreviewedArchive() {
    // Deleted, moved, or gone from outside: its texts and entries must not stay on show, nor
    // be written into other archives.
    const QString previewed = previewedArchive_.isEmpty() ? state_.ZipName : previewedArchive_;
    if (!previewed.isEmpty() && !QFileInfo(previewed).isFile()) clearPreview();
}

// Fills the table from listing_, which the caller must have read for the pane's current directory.
// The highlighted rows are lost on the way, so callers follow with rebuildSelection or put saved
// marks back.
void MainWindow::scanDirectory() {
    SetStatus(QStringLiteral("Setting up Directory..."));
    shownDir_ = dirPane_->path();
    FileTableModel* model = fileTable_->model();
    // Emptied before the directory changes, so that the old names are never joined to the new
    // path.
    model->setRows({});
    model->setDirectory(dirPane_->path());
    const int count = int(listing_.size());
    const bool showPopup = count > kQuietScanLimit;
    QProgressBar* bar = scanProgress_->bar();
    bar->setRange(0, count);
    bar->setValue(0);
    if (showPopup) {
        scanProgress_->adjustSize();
        scanProgress_->move(geometry().center() - scanProgress_->rect().center());
        scanProgress_->show();
        scanProgress_->raise();
    }
    QElapsedTimer sincePaint;
    sincePaint.start();
    // A value a thousandth of the way on looks the same on the bar, and each setting costs
    // a repaint request and an accessibility event: set every row, it took a third of the
    // scan of 100,000 archives.
    const int step = std::max(1, count / 1000);
    int shown = 0;
    QVector<FileRow> rows = ScanRows(dirPane_->path(), listing_, [&](int done, int) {
        if (!showPopup) return;
        // With a step of 100, rows 1 to 99 return here and row 100 moves the bar and becomes the
        // new starting point. A call with 0 done is let through, so the bar can be set at the
        // start.
        if (done - shown < step && done != 0) return;
        shown = done;
        bar->setValue(done);
        // Paint the moving bar now and then, without taking user input mid-scan.
        if (sincePaint.elapsed() >= 50) {
            // Clicks and keys wait until the scan is over; a command started from here would meet
            // an empty table and a listing still being read.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            sincePaint.restart();
        }
    });
    model->setRows(std::move(rows));
    // Counted from the model, because rows has been moved from and can no longer be relied on.
    txtTotals_->setText(TotalsText(model->rows()));
    scanProgress_->hide();
    SetStatus(QStringLiteral("Ready..."));
}

void MainWindow::selectAllFiles() {
    fileTable_->selectAll();
    rebuildSelection();
}

void MainWindow::deselectAll() {
    fileTable_->clearSelection();
    rebuildSelection();
    state_.Dolist.clear();
}

void MainWindow::setReportView() {
    fileTable_->setView(FileTable::View::Report);
}
void MainWindow::setListView() {
    fileTable_->setView(FileTable::View::List);
}
void MainWindow::setIconView() {
    fileTable_->setView(FileTable::View::Icon);
}

// The settings are written before the about window is shown, and that window, or the hook standing
// in for it, has returned before closing begins. ending_ is set ahead of close() so that whatever
// the close triggers already sees it.
void MainWindow::exitProgram() {
    SaveConfig(state_, *this);
    if (aboutModalHook)
        aboutModalHook();
    else
        showAboutModal();
    ending_ = true;
    close();
}

void MainWindow::addFavorite() {
    AddFavorite(state_, *this, currentDir());
    // last() must not be called on an empty list, and the list can still be empty if nothing was
    // added.
    if (!state_.Favorites.isEmpty())
        KeepAddedFavorite(dirPane_->favoritesBox(), state_.Favorites.last());
    refreshFavorites();
}

void MainWindow::clearFavorites() {
    ClearFavorites(state_, *this);
    refreshFavorites();
}

void MainWindow::refreshFavorites() {
    dirPane_->setFavorites(state_.Favorites);
}

// The index may be -1 or out of date, so it is checked against the box first. GoToFavorite makes
// the decision; only two of its outcomes need work here, going to the directory or dropping the
// entry.
void MainWindow::favoriteChosen(int index) {
    QComboBox* box = dirPane_->favoritesBox();
    if (index < 0 || index >= box->count()) return;
    const QString chosen = box->itemText(index);
    switch (GoToFavorite(chosen, currentDir(), false, *this)) {
        case FavoriteOutcome::MoveTo:
            dirPane_->setPath(chosen);
            break;
        case FavoriteOutcome::RemoveEntry:
            dirPane_->removeFavoriteAt(index);
            break;
        case FavoriteOutcome::Created:
        case FavoriteOutcome::Nothing:
            break;
    }
}

// During a batch the list of archives must stay as it was started. While marks are being restored
// each row would trigger a rebuild; refreshFromDisk does a single one at the end.
void MainWindow::fileSelectionChanged() {
    if (busy_ || restoringMarks_) return;
    rebuildSelection();
}

void MainWindow::previewCurrentRow() {
    // Noted before the guard returns, so that runEngineCommand can make up for the refused preview
    // when its command is done.
    if (inEngineCommand_) previewRefused_ = true;
    if (busy_ || inClickPreview_ || inEngineCommand_ || fileTable_->currentRow() < 0) return;
    fileRowClicked();
}

// Reads the same directory again and keeps the highlighting. The marks are taken before
// scanDirectory empties the table, and put back with restoringMarks_ set so that neither a preview
// nor repeated rebuilds start. The previewed archive is checked last, since it may be among the
// files that have gone.
void MainWindow::refreshFromDisk() {
    const FileTable::Marks marks = fileTable_->marks();
    listing_ = ListFiles(dirPane_->path(), ArchivePatterns(state_));
    scanDirectory();
    restoringMarks_ = true;
    fileTable_->restoreMarks(marks);
    restoringMarks_ = false;
    if (!busy_) rebuildSelection();
    checkPreviewedArchive();
}

// Runs one engine command at a time; one given during another is dropped, not queued. A preview
// asked for meanwhile is made up for afterwards, and only if the current row's archive is not the
// one already shown. inEngineCommand_ must be cleared before that, or previewCurrentRow would
// refuse again.
void MainWindow::runEngineCommand(const std::function<void()>& run) {
    if (busy_ || inEngineCommand_ || inClickPreview_) return;
    inEngineCommand_ = true;
    previewRefused_ = false;
    run();
    inEngineCommand_ = false;
    if (previewRefused_) {
        previewRefused_ = false;
        const QString current = currentRowArchive();
        if (!current.isEmpty() && current != previewedArchive_) previewCurrentRow();
    }
}

// Notes the state before a batch, runs it, and has finishBatch write the summary. run() may return
// without starting a batch, for instance after a cancelled question; batchRunning_ is then still
// false and no summary appears.
void MainWindow::runBatchCommand(const QString& operation, const std::function<void()>& run) {
    if (busy_ || inEngineCommand_ || inClickPreview_) return;
    // What the user sees highlighted is what the command works on.
    if (fileTable_->selectedFlags().contains(true)) rebuildSelection();
    batchOperation_ = operation;
    batchArchives_ = int(state_.Dolist.size());
    batchDone_ = 0;
    // -1 means that no count has arrived; finishBatch shows it as 0.
    batchGood_ = batchBad_ = -1;
    // Messages pile up over several batches, so the size before is kept: 12 before and 15 after
    // means 3 from this batch.
    batchMessagesBefore_ = state_.statusOfFiles.messages.size();
    batchBadRowsBefore_ = state_.statusOfFiles.badZips.size();
    batchRunning_ = false;
    trashChosen_ = false;
    lastBatchEnd_.reset();
    recheckAfterBatch_.clear();
    // These two operations change archives, which makes earlier findings out of date. Only
    // archives that have marks are noted, under the absolute path that serves as the key of
    // releaseMarks.
    if (operation == QLatin1String("clean") || operation == QLatin1String("diz"))
        for (const QString& path : std::as_const(state_.Dolist)) {
            const QString absolute = QFileInfo(path).absoluteFilePath();
            if (state_.releaseMarks.contains(absolute)) recheckAfterBatch_ << absolute;
        }
    run();
    if (batchRunning_ && !busy_) finishBatch();
}

// Checks the archives again that a clean or diz batch changed, called by a timer from finishBatch.
// The list is emptied as it is taken, so an early return drops the check instead of leaving it for
// later. Events ran in between, which is why files and busy flags are tested afresh.
void MainWindow::startRecheck() {
    QStringList paths;
    for (const QString& path : std::exchange(recheckAfterBatch_, {}))
        if (QFileInfo(path).isFile()) paths << path;
    if (paths.isEmpty() || !session_ || busy_ || inEngineCommand_ || inClickPreview_ || closeAfterBatch_) return;
    // Kept before RecheckReleases writes its own messages; finishBatch puts this text back.
    statusBeforeRecheck_ = message_->text();
    batchOperation_ = QStringLiteral("recheck");
    batchRunning_ = false;
    lastBatchEnd_.reset();
    // Replaces the highlighted batch for the time of the check; finishBatch rebuilds it from the
    // table afterwards.
    state_.Dolist = paths;
    RecheckReleases(*session_);
    if (batchRunning_ && !busy_) finishBatch();
}

// Turns the counts of the batch into its summary and brings the window up to date. A recheck takes
// the short way out: new marks, the old status text, and no further recheck.
void MainWindow::finishBatch() {
    // Cleared first, so that if the batch has already been finished by the time run() returns, the
    // test at the end of runBatchCommand does not finish it again.
    batchRunning_ = false;
    if (batchOperation_ == QLatin1String("recheck")) {
        // The batch that changed the archives keeps the last word.
        lastBatchEnd_.reset();
        batchOperation_.clear();
        releaseMarksChanged();
        rebuildSelection();
        SetStatus(statusBeforeRecheck_);
        emit batchFinished();
        if (closeAfterBatch_) QTimer::singleShot(0, this, &QWidget::close);
        return;
    }
    BatchOutcome outcome;
    outcome.operation = batchOperation_;
    // The answer to the delete question decides whether the files went to the trash.
    if (outcome.operation == QLatin1String("delete") && trashChosen_)
        outcome.operation = QStringLiteral("trash");
    const bool counted =
        batchOperation_ == QLatin1String("test") || batchOperation_ == QLatin1String("clean");
    const qsizetype badRows = state_.statusOfFiles.badZips.size();
    // The table of bad archives can shrink when a batch empties it: 8 rows before and 3 after
    // would give -5, which is held at 0.
    const int newBadRows = int(std::max<qsizetype>(0, badRows - batchBadRowsBefore_));
    // Totals left by the batch itself are preferred; without them the figures gathered by this
    // window have to do.
    if (lastBatchEnd_) {
        const BatchTotals& end = *lastBatchEnd_;
        outcome.archives = end.size;
        outcome.done = end.done;
        outcome.aborted = !end.ranThrough;
        if (counted) {
            outcome.good = end.good;
            outcome.bad = end.bad;
            outcome.unsupported = end.unsupported;
            outcome.encrypted = end.encrypted;
        }
        if (batchOperation_ == QLatin1String("unzip")) {
            outcome.filesWritten = end.written;
            outcome.skipped = end.skipped;
            outcome.failed = end.failedFiles;
        }
        outcome.notChangeable = end.notChangeable;
        if (batchOperation_ != QLatin1String("test") && batchOperation_ != QLatin1String("unzip"))
            outcome.failedEntries = end.failedEntries;
        // A "NO" to the replace question keeps the target there.
        if (batchOperation_ == QLatin1String("copy") || batchOperation_ == QLatin1String("move"))
            outcome.kept = end.skipped;
        // Test and process count bad archives themselves; the rows say no more than that.
        // The rows are the ones this batch wrote: a batch empties the table first, so its
        // size grows less when an earlier batch had listed the same archives.
        outcome.problems = end.linesAdded + (counted ? 0 : end.rowsAdded);
    } else {
        outcome.archives = batchArchives_;
        outcome.done = batchDone_;
        // An abort that came after the last archive does not count: with 10 of 10 done the batch
        // is reported as complete.
        outcome.aborted = state_.AbortFlag && batchDone_ < batchArchives_;
        if (counted) {
            outcome.good = std::max(0, batchGood_);
            outcome.bad = std::max(0, batchBad_);
        }
        const qsizetype messages = state_.statusOfFiles.messages.size();
        outcome.problems = int(std::max<qsizetype>(0, messages - batchMessagesBefore_)) +
                           (counted ? 0 : newBadRows);
    }
    lastBatchEnd_.reset();
    // A test changes nothing on disk; every other batch may have changed sizes or files.
    if (batchOperation_ != QLatin1String("test")) {
        refreshFromDisk();
    } else {
        rebuildSelection();
        // The test listed the current row's archive; its texts come along when the tabs
        // showed another one's (a preview still due when the test started).
        const QString current = currentRowArchive();
        if (!current.isEmpty() && current != previewedArchive_) previewCurrentRow();
    }
    // Set after the refresh, because scanDirectory ends by writing "Ready..." over the status. The
    // signal follows, so that the release commands' single-shot listeners can replace this text
    // with their own.
    SetStatus(BatchSummaryText(outcome));
    emit batchFinished();
    // Put off to the event loop, so that the functions still on the stack return before the window
    // closes or another batch begins. Closing goes before a recheck.
    if (closeAfterBatch_) QTimer::singleShot(0, this, &QWidget::close);
    else if (!recheckAfterBatch_.isEmpty()) QTimer::singleShot(0, this, &MainWindow::startRecheck);
}

// Presses the button itself, so the abort takes the same way as a user's click, and does nothing
// when the button is hidden or disabled.
void MainWindow::abortBatch() {
    QPushButton* abort = statusFrame_->abortButton();
    if (busy_ && abort->isVisible() && abort->isEnabled()) abort->click();
}

// Shows the clicked row's archive. Events can run during ClickPreview, so this may be entered
// again; the inner call only sets previewRefused_ and returns, and the outer one catches up at the
// end.
void MainWindow::fileRowClicked() {
    // A click that arrives while the previous preview still lets events run is dropped.
    previewTimer_->stop();
    if (inEngineCommand_ || inClickPreview_) previewRefused_ = true;
    if (busy_ || inClickPreview_ || inEngineCommand_) return;
    inClickPreview_ = true;
    previewRefused_ = false;
    // A command left from before must not run after this preview; only one given during it counts.
    afterPreview_ = nullptr;
    if (session_) {
        ClickPreview(*session_);
        previewedArchive_ = state_.ZipName;
    } else {
        // Without an engine there is nothing to preview, but the batch still has to follow the
        // click.
        rebuildSelection();
    }
    inClickPreview_ = false;
    // What the user asked for while the preview ran, in the order a user expects: the row
    // clicked meanwhile is shown, then the command given meanwhile works on what is shown.
    const std::function<void()> command = std::exchange(afterPreview_, nullptr);
    // The command was taken out of afterPreview_ before this point because previewCurrentRow
    // enters fileRowClicked again, which clears that member and would lose it.
    if (previewRefused_) {
        previewRefused_ = false;
        const QString current = currentRowArchive();
        if (!current.isEmpty() && current != previewedArchive_) previewCurrentRow();
    }
    if (command) command();
}

void MainWindow::openArchiveView() {
    if (!session_) return;
    OpenArchiveView(*session_);
    // Kept in step with the state, so that later comparisons with the current row do not preview
    // the same archive again.
    previewedArchive_ = state_.ZipName;
}

void MainWindow::filesDropped(const QStringList& paths, bool move) {
    if (!session_ || busy_) return;
    // The name decides how the summary reads, and for both of these finishBatch reports skipped
    // files as kept targets.
    runBatchCommand(move ? QStringLiteral("move") : QStringLiteral("copy"), [this, paths, move] {
        DropFiles(*session_, paths, currentDir(), move, ArchivePatterns(state_));
    });
}

// Goes by the menu item's name, so the key and the menu share one command and its guards.
void MainWindow::deleteKeyReleased() {
    runCommand(QStringLiteral("MnuDeleteFiles"));
}

void MainWindow::contentsDoubleClicked() {
    // Not in the middle of a preview either: it works on the same engine.
    if (busy_ || inClickPreview_ || !session_) return;
    // As an engine command it makes row clicks wait: they are noted while the file is unpacked,
    // and the current row is previewed afterwards.
    runEngineCommand([this] { UnzipSelected(*session_, UnzipMode::WorkDirAndOpen); });
}

}  // namespace quarrow

#include "ui/MainWindow.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSignalBlocker>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTextDocument>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrl>

#include "batch/Session.h"
#include "core/CommandLine.h"
#include "core/Config.h"
#include "core/DirectoryScan.h"
#include "core/FormatSettings.h"
#include "core/NamePageSettings.h"
#include "core/FileHelpers.h"
#include "core/Selection.h"
#include "ui/ContentsTable.h"
#include "ui/DirectoryPane.h"
#include "ui/DosFont.h"
#include "ui/FileTable.h"
#include "ui/FileTableModel.h"
#include "ui/ReleaseTextBox.h"
#include "ui/TextScreenView.h"
#include "ui/StatusFrame.h"
#include "ui/StatusOfFilesWindow.h"
#include "ui/TextZoom.h"

// The resources live in the static ui library; they must be registered by hand.
static void initResources() {
    // The macro declares an external function, so it must be used outside any namespace. Inside
    // quarrow the declared name would be a different one and linking would fail.
    Q_INIT_RESOURCE(quarrow);
}

namespace quarrow {

namespace {

// The text boxes take lines ended by CR LF (or a lone CR) and give them back that way.
QString toEditorText(const QString& text) {
    QString lines = text;
    // CR LF must be replaced before the lone CR. In the other order "a\r\nb" would become
    // "a\n\nb", with an empty line too many.
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return lines;
}

// Expects line ends of LF alone: a CR LF already in the text would come out as CR CR LF.
QString fromEditorText(const QString& text) {
    QString lines = text;
    lines.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return lines;
}

// A tab caption shows an archive's name letter for letter, '&' included.
QString literalCaption(const QString& caption) {
    // Qt reads a single '&' in a caption as a shortcut mark and does not draw it, so "A&B.zip" is
    // passed on as "A&&B.zip".
    QString text = caption;
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// Used to pick a box's default button. Ok and Discard both end at the Ok button, since Discard
// belongs to the delete question, which has buttons of its own.
QMessageBox::StandardButton standardButton(MsgAnswer answer) {
    switch (answer) {
        case MsgAnswer::Yes:
            return QMessageBox::Yes;
        case MsgAnswer::No:
            return QMessageBox::No;
        case MsgAnswer::Cancel:
            return QMessageBox::Cancel;
        case MsgAnswer::YesToAll:
            return QMessageBox::YesToAll;
        case MsgAnswer::NoToAll:
            return QMessageBox::NoToAll;
        case MsgAnswer::Ok:
        case MsgAnswer::Discard:
            break;
    }
    return QMessageBox::Ok;
}

// Qt filters are "Name (*.x);;All (*)"; the callers may also give the "Name|*.x|All|*.*" form.
QString qtFilter(const QString& filter) {
    // Text without a '|' or with ";;" already has Qt's form and passes unchanged.
    if (!filter.contains(QLatin1Char('|')) || filter.contains(QStringLiteral(";;"))) return filter;
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    // Takes the parts in pairs: "Zip|*.zip;*.exe|All|*.*" becomes "Zip (*.zip *.exe);;All (*.*)".
    // A last part without a partner is left out.
    for (int i = 0; i + 1 < parts.size(); i += 2)
        filters << parts[i] + QStringLiteral(" (") + QString(parts[i + 1]).replace(';', ' ') +
                       QStringLiteral(")");
    return filters.join(QStringLiteral(";;"));
}

// The delete question: the desktop trash first, removing for good on purpose only.
MsgAnswer askTrashOrDelete(const MessageBox& box, QWidget* parent) {
    QMessageBox dialog(QMessageBox::Critical, box.title.isEmpty() ? kProgramTitle : box.title,
                       box.text, QMessageBox::NoButton, parent);
    QPushButton* trash = dialog.addButton(QStringLiteral("Move to Trash"), QMessageBox::YesRole);
    QPushButton* discard =
        dialog.addButton(QStringLiteral("Delete for Good"), QMessageBox::DestructiveRole);
    QPushButton* keep = dialog.addButton(QMessageBox::Cancel);
    // Enter takes the default button, so a hasty key press moves to the trash and does not delete
    // for good.
    dialog.setDefaultButton(trash);
    dialog.setEscapeButton(keep);
    dialog.exec();
    if (dialog.clickedButton() == trash) return MsgAnswer::Yes;
    if (dialog.clickedButton() == discard) return MsgAnswer::Discard;
    return MsgAnswer::No;
}

}  // namespace

MainWindow::MainWindow(AppState& state, ZipEngine* engine, QWidget* parent)
    : QMainWindow(parent), state_(state), engine_(engine) {
    initResources();
    setObjectName(QStringLiteral("Form1"));
    setWindowIcon(QIcon(QStringLiteral(":/quarrow/quarrow.png")));
    setContextMenuPolicy(Qt::PreventContextMenu);
    buildMenus();
    buildToolbar();
    buildWidgets();
    // Long enough to let held-down arrow keys pass without a preview per row.
    previewTimer_ = new QTimer(this);
    previewTimer_->setSingleShot(true);
    previewTimer_->setInterval(150);
    connectCommands();
    if (engine_) session_ = std::make_unique<Session>(state_, *this, *engine_);
    resize(1024, 740);
}

// Defined here, where Session is a complete type: std::unique_ptr needs that to delete it.
MainWindow::~MainWindow() = default;

void MainWindow::startUp(const QStringList& arguments, Fill fill) {
    lowerPane_->show();
    statusFrame_->hide();
    statusFrame_->fileBar()->setRange(0, 100);
    statusFrame_->fileBar()->setValue(0);
    state_.HelpFile = kHelpFileName;
    state_.VersionText = kVersionText;
    setWindowTitle(state_.VersionText);
    // "&Zip-Cmds" is only the contents table's pop-up, never on the menu bar.
    zipMenu_->menuAction()->setEnabled(false);
    zipMenu_->menuAction()->setVisible(false);
    LoadConfig(state_, *this);
    LoadCleanupLists(state_, *this);
    LoadBatchSettings(state_);
    LoadNamePages(state_);
    refreshFavorites();
    restoreLayout();
    TakeArguments(arguments, state_);
    if (fill == Fill::Now) {
        finishStartUp();
        return;
    }
    // Once the event loop runs: a window shown by then waits for its first paint (event()),
    // one that never paints (kept off the screen) is filled a moment later all the same.
    startPending_ = true;
    QTimer::singleShot(0, this, [this] {
        if (startPending_ && !isVisible()) finishStartUp();
    });
    QTimer::singleShot(500, this, [this] {
        if (startPending_) finishStartUp();
    });
}

bool MainWindow::event(QEvent* event) {
    const bool handled = QMainWindow::event(event);
    if (startPending_ && event->type() == QEvent::Paint)
        QTimer::singleShot(0, this, [this] {
            if (startPending_) finishStartUp();
        });
    return handled;
}

void MainWindow::useDosFonts() {
    if (dosFontsSet_) return;
    dosFontsSet_ = true;
    dizZoom_->setBaseFont(DosFont(9));
    nfoZoom_->setBaseFont(DosFont(6));
}

void MainWindow::finishStartUp() {
    startPending_ = false;
    // Before any text goes into the boxes: empty, they look the same in any face.
    useDosFonts();
    const QString named = state_.CmdArgCount > 0 ? state_.CmdArgs.value(1) : QString();
    const QFileInfo namedInfo(named);
    // An archive named opens its directory; a directory named, that one; else, when asked
    // (the program itself, not a test), where the user left, or on a first start the sample
    // file area.
    QString start;
    if (!named.isEmpty() && namedInfo.isDir())
        start = named;
    else if (!named.isEmpty() && namedInfo.isFile())
        start = namedInfo.absolutePath();
    else if (named.isEmpty() && startWhereLeft)
        start = lastDirectoryOrSample();
    {
        // The directory list is filled once, here (else the process's current directory),
        // and scanned once, below.
        const QSignalBlocker quiet(dirPane_);
        if (!start.isEmpty()) dirPane_->setPath(start);
        if (dirPane_->path().isEmpty()) dirPane_->setPath(QDir::currentPath());
        if (!start.isEmpty())
            fileTable_->model()->setReleaseMarks(&state_.releaseMarks, dirPane_->path());
    }
    listing_ = ListFiles(dirPane_->path(), ArchivePatterns(state_));
    // The table shows what the directory list shows from the first moment on; the status bar
    // keeps the configuration's report.
    const QString report = message_->text();
    scanDirectory();
    SetStatus(report);
    if (state_.CmdArgCount > 0 && !namedInfo.isDir()) {
        // Its row is the current one, highlighted: what the preview shows is in the table.
        if (namedInfo.isFile()) {
            restoringMarks_ = true;
            selectArchive(namedInfo.absoluteFilePath());
            restoringMarks_ = false;
        }
        openArchiveView();
    }
    startedUp_ = true;
}

// --- StatusUi ---

void MainWindow::SetStatus(const QString& text) {
    message_->setText(text);
    // Paints at once, because an operation running on this thread may not return to the event loop
    // for a while and setText() alone only schedules the painting.
    message_->repaint();
}

void MainWindow::processEvents() {
    // User input is handled here too, so slots and closeEvent() can run in the middle of the
    // caller's operation. Callers must expect state to have changed when this returns.
    QCoreApplication::processEvents();
}

// Shows the box and translates the pressed button into a MsgAnswer. When messageBoxHook is set it
// answers in place of a dialog, for the delete question as well.
MsgAnswer MainWindow::messageBox(const MessageBox& box) {
    if (box.buttons == MsgButtons::TrashDeleteNo) {
        const MsgAnswer answer = messageBoxHook ? messageBoxHook(box) : askTrashOrDelete(box, this);
        // Set again at each delete question; other boxes leave it as it was.
        trashChosen_ = answer == MsgAnswer::Yes;
        return answer;
    }
    if (messageBoxHook) return messageBoxHook(box);
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (box.icon) {
        case MsgIcon::Information:
            icon = QMessageBox::Information;
            break;
        case MsgIcon::Warning:
            icon = QMessageBox::Warning;
            break;
        case MsgIcon::Critical:
            icon = QMessageBox::Critical;
            break;
        case MsgIcon::Question:
            icon = QMessageBox::Question;
            break;
        case MsgIcon::None:
            break;
    }
    // Ok alone is the fallback. Each check below replaces the whole set, so a new MsgButtons value
    // needs its own line here and its own way out at the end.
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    if (box.buttons == MsgButtons::YesNo) buttons = QMessageBox::Yes | QMessageBox::No;
    if (box.buttons == MsgButtons::YesNoCancel)
        buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    if (box.buttons == MsgButtons::YesNoToAllCancel)
        buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::YesToAll |
                  QMessageBox::NoToAll | QMessageBox::Cancel;
    QMessageBox dialog(icon, box.title.isEmpty() ? kProgramTitle : box.title, box.text,
                       buttons, this);
    dialog.setDefaultButton(standardButton(box.defaultButton));
    switch (dialog.exec()) {
        case QMessageBox::Yes:
            return MsgAnswer::Yes;
        case QMessageBox::No:
            return MsgAnswer::No;
        case QMessageBox::Cancel:
            return MsgAnswer::Cancel;
        case QMessageBox::YesToAll:
            return MsgAnswer::YesToAll;
        case QMessageBox::NoToAll:
            return MsgAnswer::NoToAll;
        default:
            break;
    }
    // Escape or the window frame: the box's own way out.
    if (box.buttons == MsgButtons::YesNo) return MsgAnswer::No;
    if (box.buttons == MsgButtons::YesNoCancel || box.buttons == MsgButtons::YesNoToAllCancel)
        return MsgAnswer::Cancel;
    return MsgAnswer::Ok;
}

void MainWindow::configChanged() {
    refreshFavorites();
}

// --- BusyUi ---

void MainWindow::setOverallRange(int maximum) {
    // A maximum of 0 gives the range 0 to 0, which Qt draws as a busy indicator without a
    // percentage.
    statusFrame_->overallBar()->setRange(0, maximum);
}
void MainWindow::setOverallValue(int value) {
    statusFrame_->overallBar()->setValue(value);
    // The bar ignores a value outside its range, whereas batchDone_ takes the number as given.
    batchDone_ = value;
}
void MainWindow::setFileProgress(int percent) {
    statusFrame_->fileBar()->setValue(percent);
}
void MainWindow::setProgressBarsVisible(bool visible) {
    statusFrame_->setProgressBarsVisible(visible);
}
void MainWindow::setTotalText(const QString& text) {
    statusFrame_->setTotalText(text);
}
void MainWindow::setFilesLeftText(const QString& text) {
    statusFrame_->setFilesLeftText(text);
}
void MainWindow::setGoodText(const QString& text) {
    // The count arrives as display text and is read back from it. " 12 " sets batchGood_ to 12; an
    // empty text or "12 files" does not parse and leaves the last count standing.
    statusFrame_->setGoodText(text);
    bool ok = false;
    const int count = text.trimmed().toInt(&ok);
    if (ok) batchGood_ = count;
}
void MainWindow::setBadText(const QString& text) {
    statusFrame_->setBadText(text);
    bool ok = false;
    const int count = text.trimmed().toInt(&ok);
    // As with the good count, text that is no plain number leaves batchBad_ unchanged.
    if (ok) batchBad_ = count;
}
void MainWindow::setCountersVisible(bool visible) {
    statusFrame_->setCountersVisible(visible);
}

void MainWindow::setStatusFrameVisible(bool visible) {
    // The lower pane and the status frame take turns. The one is hidden before the other is shown,
    // so this switch does not put both on screen together.
    if (visible) {
        lowerPane_->hide();
        statusFrame_->setBusyParts(true);
        statusFrame_->show();
    } else {
        statusFrame_->setBusyParts(false);
        statusFrame_->hide();
        lowerPane_->show();
    }
}

// Marks the start (false) and end (true) of an operation as well as switching the controls. busy_
// follows the argument at once, while batchRunning_ is set at the start and still holds after
// enabling, until the deferred check below has seen it.
void MainWindow::setControlsEnabled(bool enabled) {
    busy_ = !enabled;
    for (QMenu* menu : {fileMenu_, viewMenu_, zipMenu_, favMenu_, helpMenu_}) {
        menu->menuAction()->setEnabled(enabled);
        // The menu is switched along with its bar entry, because the zip menu opens as a pop-up
        // and has no visible entry.
        menu->setEnabled(enabled);
    }
    action(QStringLiteral("MnuAbout"))->setEnabled(enabled);
    for (QAction* button : toolbar_->actions()) button->setEnabled(enabled);
    dirPane_->favoritesBox()->setEnabled(enabled);
    dirPane_->driveBox()->setEnabled(enabled);
    dirPane_->directoryList()->setEnabled(enabled);
    fileTable_->setEnabled(enabled);
    tabs_->setEnabled(enabled);
    if (!enabled) {
        batchRunning_ = true;
        // A preview still waiting would otherwise fire during the batch, as soon as
        // processEvents() runs.
        previewTimer_->stop();
    }
    if (enabled) {
        upperPane_->setEnabled(true);
        activateWindow();
        setFocus(Qt::OtherFocusReason);
        // A status window put off until now is presented after the main window was activated, so
        // that activation does not come on top of it. Clearing the flag first makes it appear
        // once.
        if (statusOfFilesPending_ && statusOfFiles_) {
            statusOfFilesPending_ = false;
            statusOfFiles_->present(this);
        }
        // The operation empties its batch list after this; the end is taken once it has.
        QTimer::singleShot(0, this, [this] {
            // If another operation has begun by the time this runs, busy_ is true again and
            // nothing is finished yet; that operation's own end queues a new check. Passing this
            // as context drops the call if the window is destroyed first.
            if (batchRunning_ && !busy_) finishBatch();
        });
    }
}

void MainWindow::scrollToFileRow(int row) {
    // Callers count rows from 1 and the table from 0, so row 1 scrolls to table row 0.
    fileTable_->scrollToRow(row - 1);
}

// --- ViewUi ---

QString MainWindow::currentDir() const {
    // The trailing separator is part of the contract: currentRowArchive() appends a file name
    // directly to this.
    return WithSeparator(dirPane_->path());
}

void MainWindow::rescanDirectory() {
    // The same directory read again after a command changed files in it: the highlight, and
    // with it the batch, stays.
    refreshFromDisk();
}

void MainWindow::removeSelectedFileRows() {
    // The disk says which files went: a file the command could not delete or move keeps its
    // row, and no other row is dropped.
    refreshFromDisk();
}

QString MainWindow::rebuildSelection() {
    const SelectionResult result =
        UpdateSelection(state_, fileTable_->model()->rows(), fileTable_->selectedFlags(),
                        fileTable_->currentRow(), currentDir());
    txtSelected_->setText(result.selectedText);
    // The "View Zip" caption names the archive its page shows; only a preview changes it.
    checkPreviewedArchive();
    return result.name;
}

QString MainWindow::currentRowArchive() const {
    const int row = fileTable_->currentRow();
    const QVector<FileRow>& rows = fileTable_->model()->rows();
    // No focused row (-1) or a row outside the model gives an empty string. Otherwise it is the
    // full path, such as "/a/" + "b.zip".
    return row >= 0 && row < rows.size() ? currentDir() + rows[row].name : QString();
}

void MainWindow::clearContents() {
    contents_->contents()->clear();
}
void MainWindow::addContentsRow(const ContentsRow& row) {
    contents_->contents()->append(row);
}
void MainWindow::addContentsRows(const QVector<ContentsRow>& rows) {
    contents_->contents()->append(rows);
}
void MainWindow::contentsListed() {
    contents_->contents()->listed();
}
QVector<ContentsRow> MainWindow::contentsRows() const {
    return contents_->contents()->rows();
}
QVector<int> MainWindow::selectedContentsRows() const {
    return contents_->selectedRows();
}
void MainWindow::removeContentsRow(int index) {
    contents_->contents()->removeAt(index);
}
void MainWindow::setContentsVisible(bool visible) {
    contents_->setVisible(visible);
}

QString MainWindow::descriptionText() const {
    // The raw text: toPlainText() would turn the no-break space of byte 0xFF into a blank,
    // so an untouched description would not be written back as the same bytes.
    QString text = txtRtn_->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return fromEditorText(text);
}
void MainWindow::setDescriptionText(const QString& text) {
    // A text set without its source is drawn as it is, never as the last one's ANSI screen.
    dizBox_->setSource({});
    fitDescriptionRuler({});
    txtRtn_->setPlainText(toEditorText(text));
}
void MainWindow::setNfoText(const QString& text) {
    nfoBox_->setSource({});
    txtNfo_->setPlainText(toEditorText(text));
}
void MainWindow::showTextSource(TextKind kind, const ReleaseText& source) {
    ReleaseTextBox* box = kind == TextKind::Description ? dizBox_ : nfoBox_;
    box->screenView()->setBlinking(LoadTextSettings(state_).blink);
    box->setSource(source);
    if (kind == TextKind::Description) fitDescriptionRuler(source);
}
void MainWindow::focusFileTable() {
    fileTable_->currentView()->setFocus(Qt::OtherFocusReason);
}
void MainWindow::setViewZipCaption(const QString& caption) {
    tabs_->setTabText(1, literalCaption(caption));
}
void MainWindow::setNfoCaption(const QString& caption) {
    tabs_->setTabText(2, literalCaption(caption));
}

// --- DialogUi ---

QStringList MainWindow::chooseOpenFiles(const QString& title, const QString& filter,
                                        bool multiSelect) {
    if (multiSelect)
        return QFileDialog::getOpenFileNames(this, title, currentDir(), qtFilter(filter));
    const QString path = QFileDialog::getOpenFileName(this, title, currentDir(), qtFilter(filter));
    // A cancelled dialog returns an empty path, which must become an empty list and not a list
    // holding one empty name. Callers can then test both modes alike.
    return path.isEmpty() ? QStringList() : QStringList{path};
}

QString MainWindow::chooseSaveFile(const QString& title, const QString& filter) {
    // Asks before an existing file is replaced; a cancelled dialog gives an empty string.
    return QFileDialog::getSaveFileName(this, title, currentDir(), qtFilter(filter));
}

QString MainWindow::chooseAppendFile(const QString& title, const QString& filter) {
    // The chosen file is to be added to, so the usual question about overwriting is turned off.
    return QFileDialog::getSaveFileName(this, title, currentDir(), qtFilter(filter), nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}

QString MainWindow::chooseListingFile(const QString& title, const QStringList& types, int* chosenType) {
    // The layout is the dialog's file type, so the one dialog asks for both.
    QFileDialog dialog(this, title, currentDir());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setNameFilters(types);
    *chosenType = 0;
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    *chosenType = std::max<int>(0, int(types.indexOf(dialog.selectedNameFilter())));
    return dialog.selectedFiles().first();
}

QString MainWindow::chooseOpenFileOfType(const QString& title, const QStringList& types, int* chosenType) {
    QFileDialog dialog(this, title, currentDir());
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(types);
    *chosenType = 0;
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    *chosenType = std::max<int>(0, int(types.indexOf(dialog.selectedNameFilter())));
    return dialog.selectedFiles().first();
}

bool MainWindow::openWithDesktop(const QString& path) {
    // fromLocalFile() keeps characters such as '#' and '?' as part of the file name, where a
    // parsed URL would cut the path there.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // A batch must end before the window does: the user may abort it and quit at its end.
    if (busy_) {
        // The event is refused before the question is asked, so whatever the answer, the window
        // stays open for now.
        event->ignore();
        // Quitting was already agreed to, so a further attempt to close does not ask again.
        if (closeAfterBatch_) return;
        const MsgAnswer answer = messageBox(
            {QStringLiteral("A batch is still running. Abort it and quit?"), QString(),
             MsgButtons::YesNo, MsgIcon::Question, MsgAnswer::No});
        // The question runs its own event loop, in which the batch's state may change, so busy_ is
        // read once more before aborting.
        if (answer == MsgAnswer::Yes && busy_) {
            closeAfterBatch_ = true;
            abortBatch();
        }
        return;
    }
    event->accept();
    // The layout is saved before programEnded() is emitted, while the widgets still stand as the
    // user left them.
    saveLayout();
    emit programEnded();
}

}  // namespace quarrow

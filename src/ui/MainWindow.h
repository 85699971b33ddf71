#pragma once

#include <QHash>
#include <QMainWindow>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "core/AppState.h"
#include "core/Ui.h"

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QSplitter;
class QTabWidget;
class QTimer;
class QToolBar;

namespace quarrow {

class ContentsTable;
class DescriptionRuler;
class ReleaseTextBox;
class DirectoryPane;
class FileTable;
class ScanProgressWindow;
class Session;
class StatusFrame;
class StatusOfFilesWindow;
class TextZoom;
class ZipEngine;

// The program's title, shown on message boxes that give none.
inline const QString kProgramTitle = QStringLiteral("Quarrow");

// Form1, the main window: the directory browser and file table, the preview tabs, the
// "File Status" frame, toolbar, menus and status bar. It implements the window interface
// for the algorithms and forwards every command to them; it holds no algorithm itself.
class MainWindow : public QMainWindow, public Ui {
    Q_OBJECT
public:
    // engine may be null (no archive commands then); it must outlive the window.
    MainWindow(AppState& state, ZipEngine* engine, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The start-up sequence, once, before the window is shown; arguments are the
    // process's arguments without the program name. AfterFirstPaint (the program's own
    // start) does here what the first paint needs (settings, layout, the arguments) and
    // leaves the directory's scan into the table and the named archive's view until the
    // window has been painted once (or, when it is not shown, until the event loop runs):
    // the window shows its frame first and fills the table after. startedUp() holds once
    // all is done.
    enum class Fill { Now, AfterFirstPaint };
    void startUp(const QStringList& arguments, Fill fill = Fill::Now);
    bool startedUp() const { return startedUp_; }

    // --- commands, as the toolbar, menus, keys and mouse reach them ---
    // A toolbar button's key; an unknown key does nothing.
    void toolbarButtonClicked(const QString& key);
    // The directory list moved (Dir1 change) and "Refresh File Listing".
    void directoryChanged();
    void scanDirectory();
    void selectAllFiles();
    void deselectAll();
    void setReportView();
    void setListView();
    void setIconView();
    void exitProgram();
    void addFavorite();
    void clearFavorites();
    // An entry of the quick-directory box was chosen.
    void favoriteChosen(int index);

    // --- the widgets, for the views' owners and the tests ---
    AppState& state() const { return state_; }
    Session* session() const { return session_.get(); }
    DirectoryPane* directoryPane() const { return dirPane_; }
    FileTable* fileTable() const { return fileTable_; }
    ContentsTable* contentsTable() const { return contents_; }
    StatusFrame* statusFrame() const { return statusFrame_; }
    ScanProgressWindow* scanProgress() const { return scanProgress_; }
    QTabWidget* tabs() const { return tabs_; }
    QToolBar* toolbar() const { return toolbar_; }
    // The description and NFO boxes' ANSI screens, context menus and info line.
    ReleaseTextBox* descriptionBox() const { return dizBox_; }
    ReleaseTextBox* nfoBox() const { return nfoBox_; }
    TextZoom* descriptionZoom() const { return dizZoom_; }
    TextZoom* nfoZoom() const { return nfoZoom_; }
    // The zoom commands: the box of the page shown, one step bigger (1) or smaller (-1), or
    // back to its own size (0). The contents page has nothing to zoom.
    void zoomShownText(int direction);
    QMenu* fileMenu() const { return fileMenu_; }
    QMenu* zipMenu() const { return zipMenu_; }
    QMenu* favoritesMenu() const { return favMenu_; }
    // The menu item or toolbar button of that name (MnuExit, ...), or null.
    QAction* action(const QString& name) const { return actions_.value(name); }
    bool isBusy() const { return busy_; }
    // A batch command is under way: its batch runs, or it has ended and its summary line and
    // the table's refresh are still to come (batchFinished then).
    bool batchInProgress() const { return busy_ || batchRunning_; }

    // Started with no argument: open the directory the last run left, or on a first start the
    // sample file area (copied into the user's data directory). Set by the program; a window
    // of a test opens the process's current directory.
    bool startWhereLeft = false;

    // Test hooks: when set, they answer instead of the real message box and About window.
    std::function<MsgAnswer(const MessageBox&)> messageBoxHook;
    std::function<void()> aboutModalHook;

    // --- StatusUi ---
    void SetStatus(const QString& text) override;
    void processEvents() override;
    MsgAnswer messageBox(const MessageBox& box) override;
    void configChanged() override;

    // --- BusyUi ---
    void setOverallRange(int maximum) override;
    void setOverallValue(int value) override;
    void setFileProgress(int percent) override;
    void setProgressBarsVisible(bool visible) override;
    void setTotalText(const QString& text) override;
    void setFilesLeftText(const QString& text) override;
    void setGoodText(const QString& text) override;
    void setBadText(const QString& text) override;
    void setCountersVisible(bool visible) override;
    void setStatusFrameVisible(bool visible) override;
    void setControlsEnabled(bool enabled) override;
    void scrollToFileRow(int row) override;
    void batchEnded(const BatchTotals& end) override { lastBatchEnd_ = end; }
    // The work runs on the batch runner's workers; the window's own loop stays live.
    bool batchesRunInBackground() const override { return true; }

    // --- ViewUi ---
    QString currentDir() const override;
    void rescanDirectory() override;
    void removeSelectedFileRows() override;
    bool canTrash() const override { return true; }
    QString rebuildSelection() override;
    QString currentRowArchive() const override;
    int listedFileCount() const override { return int(listing_.size()); }
    void clearContents() override;
    void addContentsRow(const ContentsRow& row) override;
    void addContentsRows(const QVector<ContentsRow>& rows) override;
    void contentsListed() override;
    QVector<ContentsRow> contentsRows() const override;
    QVector<int> selectedContentsRows() const override;
    void removeContentsRow(int index) override;
    void setContentsVisible(bool visible) override;
    QString descriptionText() const override;
    void setDescriptionText(const QString& text) override;
    void setNfoText(const QString& text) override;
    void showTextSource(TextKind kind, const ReleaseText& source) override;
    void focusFileTable() override;
    void setViewZipCaption(const QString& caption) override;
    void setNfoCaption(const QString& caption) override;
    void showStatusOfFiles() override;

    // --- DialogUi ---
    std::optional<QString> chooseDirectory(const QString& title, const QString& confirmCaption,
                                           const QString& startDir) override;
    std::optional<ExtractChoice> chooseExtract() override;
    int askFileExists(const FileFacts& existing, const FileFacts& incoming) override;
    QStringList chooseOpenFiles(const QString& title, const QString& filter,
                                bool multiSelect) override;
    QString chooseSaveFile(const QString& title, const QString& filter) override;
    std::optional<PictureChoice> choosePicture(const PictureChoice& start, bool bothTexts) override;
    QString chooseAppendFile(const QString& title, const QString& filter) override;
    QString chooseListingFile(const QString& title, const QStringList& types, int* chosenType) override;
    QString chooseOpenFileOfType(const QString& title, const QStringList& types, int* chosenType) override;
    bool openWithDesktop(const QString& path) override;

signals:
    // Exit or the window frame: the program ends.
    void programEnded();
    // A batch command has ended: the window is idle, the table read again, the summary shown.
    void batchFinished();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    // The part of startUp after the first paint: the directory, its scan, the named archive.
    void finishStartUp();
    // The description and NFO boxes' DOS faces, worked out (the faces tried on drawn art) when
    // the boxes are first needed rather than while the window is built.
    void useDosFonts();
    bool dosFontsSet_ = false;
    bool startPending_ = false;  // finishStartUp waits for the first paint
    bool startedUp_ = false;

    // MainWindowLayout.cpp
    void buildWidgets();
    QWidget* buildUpperPane();
    QWidget* buildLowerPane();
    void buildStatusBar();
    void buildReleaseTextBoxes();
    void buildZoomCommands();
    void updateTextInfo();
    // MainWindowSettings.cpp: the layout of the last run, taken back at the start and
    // written when the window closes.
    void restoreLayout();
    void saveLayout() const;
    // The directory the last run left, if it is still there; on a first start the sample area.
    QString lastDirectoryOrSample() const;
    // The status of files window is made when first shown: its table's columns then.
    void restoreBadTableLayout();
    // MainWindowMenus.cpp
    void buildMenus();
    void buildToolbar();
    void connectCommands();
    void runCommand(const QString& actionName);
    void popUp(QMenu* menu, const QPoint& globalPos);
    // MainWindowCommands.cpp
    void openArchiveView();
    void fileRowClicked();
    void deleteKeyReleased();
    // Files dropped on the file table: copied (move: moved) into the shown directory.
    void filesDropped(const QStringList& paths, bool move);
    void contentsDoubleClicked();
    void openSetup(int tab);
    void showAbout();
    void showAboutModal();
    void showHelp();
    void refreshFavorites();
    void refreshSetupLists();
    void updateClock();
    // MainWindowChecks.cpp
    void connectCheckCommands();
    void releaseMarksChanged();
    void fitReleaseColumns();
    // The ruler at the limit of the description shown: ANSI art (what FILE_ID.ANS holds) has
    // its own, wider-drawn box of the settings.
    void fitDescriptionRuler(const ReleaseText& source);
    // The description box's text through a "Wrap to limit" or "Trim".
    void changeDescription(const std::function<QString(const QString&)>& change);
    // Highlights the archive's row alone (a release-check finding was double-clicked).
    // "Keep One, Trash the Others" on a duplicate group (paths): the user picks the archive that
    // stays (the newest to begin with); the others are highlighted and go through Delete Files.
    void keepOneOf(const QStringList& group);
    void selectArchive(const QString& path);
    // The file table's highlight is the batch: every change of it rebuilds the batch list.
    void fileSelectionChanged();
    // The current row moved: previewed once it rests (the keys may be held down).
    void previewCurrentRow();
    // Reads the directory again, keeping the sort order, the highlighted rows still there
    // and the current row.
    void refreshFromDisk();
    // A command that may run a batch: begin notes what the batch holds; the end (the
    // controls enabled again, now or later) refreshes the table and writes the summary.
    void runBatchCommand(const QString& operation, const std::function<void()>& run);
    void startRecheck();
    // A command on the window's engine outside a batch (the contents table's commands).
    void runEngineCommand(const std::function<void()>& run);
    void finishBatch();
    // No archive previewed any more (a move to another directory, the archive gone).
    void clearPreview();
    // The previewed archive is still there; else the preview is emptied.
    void checkPreviewedArchive();
    // Escape and the window frame during a batch: the same as "Abort".
    void abortBatch();

    AppState& state_;
    ZipEngine* engine_;
    std::unique_ptr<Session> session_;

    QToolBar* toolbar_ = nullptr;
    QMenu* fileMenu_ = nullptr;
    QMenu* viewMenu_ = nullptr;
    QMenu* zipMenu_ = nullptr;
    QMenu* favMenu_ = nullptr;
    QMenu* helpMenu_ = nullptr;
    QHash<QString, QAction*> actions_;
    QHash<QString, std::function<void()>> toolbarCommands_;
    QHash<QString, std::function<void()>> menuCommands_;

    QSplitter* mainSplitter_ = nullptr;   // the upper pane over the preview
    QSplitter* upperSplitter_ = nullptr;  // the directory browser beside the file table
    QWidget* upperPane_ = nullptr;  // Frame1
    DirectoryPane* dirPane_ = nullptr;
    FileTable* fileTable_ = nullptr;
    QLabel* txtSelected_ = nullptr;
    QLabel* txtTotals_ = nullptr;
    QWidget* lowerPane_ = nullptr;  // Frame2
    QTabWidget* tabs_ = nullptr;    // SSTab1
    QPlainTextEdit* txtRtn_ = nullptr;
    DescriptionRuler* dizRuler_ = nullptr;
    ContentsTable* contents_ = nullptr;  // MainList
    QPlainTextEdit* txtNfo_ = nullptr;
    ReleaseTextBox* dizBox_ = nullptr;
    ReleaseTextBox* nfoBox_ = nullptr;
    TextZoom* dizZoom_ = nullptr;
    TextZoom* nfoZoom_ = nullptr;
    QLabel* textInfo_ = nullptr;  // under the tabs: the shown text's character set and SAUCE
    StatusFrame* statusFrame_ = nullptr;            // Frame3
    ScanProgressWindow* scanProgress_ = nullptr;    // FrmStats
    StatusOfFilesWindow* statusOfFiles_ = nullptr;  // FrmBad, made when first shown
    QWidget* help_ = nullptr;  // the help window, made when first opened
    bool statusOfFilesPending_ = false;  // to be shown once the batch has left the busy state
    QLabel* clock_ = nullptr;
    QLabel* date_ = nullptr;
    QLabel* message_ = nullptr;

    QString shownDir_;  // the directory the table was last filled from
    QStringList listing_;  // File1: the names of the current directory's archives
    bool busy_ = false;
    bool inClickPreview_ = false;
    // A contents-table command is using the window's engine; it lets events run while it
    // extracts, and input that arrives then must not start another use of the engine.
    bool inEngineCommand_ = false;
    bool previewRefused_ = false;  // a row was clicked meanwhile; previewed at the end
    std::function<void()> afterPreview_;  // the command given while a preview ran
    QString previewedArchive_;  // the archive whose texts the tabs show
    bool restoringMarks_ = false;
    QTimer* previewTimer_ = nullptr;
    // The batch under way, for the line the status bar keeps after it.
    bool batchRunning_ = false;
    bool closeAfterBatch_ = false;
    bool trashChosen_ = false;
    QString batchOperation_;
    int batchArchives_ = 0;
    int batchDone_ = 0;
    int batchGood_ = -1;
    int batchBad_ = -1;
    std::optional<BatchTotals> lastBatchEnd_;  // the runner's sums of the batch that ended
    // The archives of an ADD DIZ or PROCESS batch that carry marks of an earlier check: they
    // are checked again once the batch has ended, its status line kept.
    QStringList recheckAfterBatch_;
    QString statusBeforeRecheck_;
    qsizetype batchMessagesBefore_ = 0;
    qsizetype batchBadRowsBefore_ = 0;
    bool ending_ = false;
};

}  // namespace quarrow

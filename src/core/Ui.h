#pragma once

// The window interface: everything the algorithms of core/, zip/ and batch/ ask of the
// window, split by role. The Qt main window implements all of it, the tests implement
// it with a scripted fake, the console front end for a terminal. Implementations only
// show and answer; they hold no algorithm of their own.

#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

#include "core/ReleaseText.h"
#include "core/Rows.h"

namespace quarrow {

enum class MsgIcon { None, Information, Warning, Critical, Question };
// TrashDeleteNo: Yes moves to the desktop trash, Discard deletes for good, No keeps.
// YesNoToAllCancel: Yes, No, Yes to All, No to All and Cancel (a question asked for each of
// many files).
enum class MsgButtons { Ok, YesNo, YesNoCancel, TrashDeleteNo, YesNoToAllCancel };
enum class MsgAnswer { Ok, Yes, No, Cancel, Discard, YesToAll, NoToAll };

struct MessageBox {
    QString text;
    QString title;  // empty: the program's title
    MsgButtons buttons = MsgButtons::Ok;
    MsgIcon icon = MsgIcon::None;
    MsgAnswer defaultButton = MsgAnswer::Ok;
};

// Status bar, message boxes and the event loop.
class StatusUi {
public:
    virtual ~StatusUi() = default;
    // The status bar's message panel, repainted at once.
    virtual void SetStatus(const QString& text) = 0;
    // Let pending window events run.
    virtual void processEvents() = 0;
    virtual MsgAnswer messageBox(const MessageBox& box) = 0;
    // How many of the boxes shown were errors or warnings the user had to take note of, or
    // questions no one was there to answer: what was asked and not done (a console's exit
    // status). A window that only shows them keeps no count.
    virtual int notDone() const { return 0; }
    // The name lists or settings were reloaded or changed: refill the favourites boxes and
    // any open setup window.
    virtual void configChanged() {}
};

// How a batch ended: sums over its applied records, for the operation's ending, the line the
// status bar keeps after it and the console's summary.
struct BatchTotals {
    int size = 0;      // entries in the batch
    int done = 0;      // entries worked on to their end
    int good = 0, bad = 0, written = 0, skipped = 0, failedSteps = 0, failedFiles = 0;
    int unsupported = 0, encrypted = 0;
    int linesAdded = 0;  // message lines added to the status-of-files model
    int rowsAdded = 0;   // bad-archive rows added to it
    int notChangeable = 0;   // entries left alone: a format the command cannot change
    int failedEntries = 0;   // entries (not those) with a step that did not do what was asked
    bool ranThrough = false;  // every entry was worked on (no abort, no stop)
    // The contents rows of the last entry of the batch, when its step listed them.
    std::optional<QVector<ContentsRow>> lastContents;
    // The memory budget of the workers (0 with one worker), the largest sum of archive
    // costs in work at once and the most steps that ran at once.
    qint64 memoryBudget = 0;
    qint64 mostInWork = 0;
    int mostRunning = 0;
};

// The "File Status" frame and the window's busy state. The texts are computed by the
// busy-state logic; the display only shows them.
class BusyUi {
public:
    virtual ~BusyUi() = default;
    // A batch has ended (the window idle again, the batch list emptied).
    virtual void batchEnded(const BatchTotals& end) { (void)end; }
    virtual void setOverallRange(int maximum) = 0;  // ProgressBar1, minimum 0
    virtual void setOverallValue(int value) = 0;
    virtual void setFileProgress(int percent) = 0;  // ProgressBar2, 0..100
    virtual void setProgressBarsVisible(bool visible) = 0;
    virtual void setTotalText(const QString& text) = 0;      // TxtTotal
    virtual void setFilesLeftText(const QString& text) = 0;  // TxtFilesLeft
    virtual void setGoodText(const QString& text) = 0;       // lbGoodFiles
    virtual void setBadText(const QString& text) = 0;        // lbBadFiles
    virtual void setCountersVisible(bool visible) = 0;       // good/bad labels and values
    // true: the tab pages give way to the "File Status" frame with its totals, bars and an
    // enabled "Abort"; false: the frame, its labels, bars, counters and "Abort" are hidden
    // and the tab pages come back.
    virtual void setStatusFrameVisible(bool visible) = 0;
    // Menus, toolbar, directory controls, file table and tab pages. Enabling also gives the
    // main window the focus.
    virtual void setControlsEnabled(bool enabled) = 0;
    // Scroll the 1-based row of the file table into view.
    virtual void scrollToFileRow(int row) = 0;
    // True for a window whose event loop keeps running while a batch works (the batch
    // returns at once and ends later); false where the batch call blocks until it ends.
    virtual bool batchesRunInBackground() const { return false; }
};

// The main window's views: the file table, the contents table, the description and NFO
// boxes, the tab captions and the status-of-files window.
class ViewUi {
public:
    virtual ~ViewUi() = default;
    // The directory shown by the directory list, ending with a separator.
    virtual QString currentDir() const = 0;
    // Re-read the current directory's listing and rebuild the file table.
    virtual void rescanDirectory() = 0;
    // Remove the selected rows of the file table (after delete and move).
    virtual void removeSelectedFileRows() = 0;
    // Whether deleted files can be moved to the desktop's trash instead of being removed.
    virtual bool canTrash() const { return false; }
    // Rebuild the batch list from the file table's selection (UpdateSelection), update the
    // "Selected:" label and the "View Zip" caption; the current row's name, or empty.
    virtual QString rebuildSelection() = 0;
    // How many names the current directory's listing holds.
    virtual int listedFileCount() const = 0;
    // The full path of the file table's current row, whose preview a window shows (the "View
    // Zip" caption, the texts, the contents); empty when the window has none, so that what
    // follows a batch is left to the batch.
    virtual QString currentRowArchive() const { return {}; }

    // Whether anyone looks at the contents table after a batch: a console shows it only
    // when asked for a listing, so a test need not list the last archive again for it.
    virtual bool showsContentsAfterBatch() const { return true; }
    virtual void clearContents() = 0;
    virtual void addContentsRow(const ContentsRow& row) = 0;
    // A whole listing made elsewhere (on a batch's worker), in listing order: a window takes
    // it in one insertion, not one a row.
    virtual void addContentsRows(const QVector<ContentsRow>& rows) {
        for (const ContentsRow& row : rows) addContentsRow(row);
    }
    // The rows of one listing have all been added: a sorted table puts them in place.
    virtual void contentsListed() {}
    virtual QVector<ContentsRow> contentsRows() const = 0;
    // Indexes of the selected rows of the contents table, in table order.
    virtual QVector<int> selectedContentsRows() const = 0;
    virtual void removeContentsRow(int index) = 0;
    virtual void setContentsVisible(bool visible) = 0;
    // Give the keyboard focus to the file table (its current view).
    virtual void focusFileTable() {}

    virtual QString descriptionText() const = 0;  // txtRtn
    virtual void setDescriptionText(const QString& text) = 0;
    virtual void setNfoText(const QString& text) = 0;  // TxtNfo
    // The description or NFO as read, after its text was set: a window draws ANSI art, the
    // SAUCE line and pictures from it. A null source: the text came from nowhere.
    virtual void showTextSource(TextKind /*kind*/, const ReleaseText& /*source*/) {}
    virtual void setViewZipCaption(const QString& caption) = 0;  // tab "View Zip"
    virtual void setNfoCaption(const QString& caption) = 0;      // tab "Nfo"

    // Show the status-of-files window modeless, with what AppState::statusOfFiles holds.
    virtual void showStatusOfFiles() = 0;
};

// What the user chose in the extract dialog.
struct ExtractChoice {
    enum class Files { Selected, All, Named };
    enum class Overwrite { Never, Ask, Always };
    Files files = Files::Selected;
    QString namedFiles;  // the "Files" text box
    Overwrite overwrite = Overwrite::Never;
    bool fullDirectories = false;  // "Extract With Full Directorys"
    QString target;                // "Extract Archive to:"
    // Each archive into a folder of the target named after it ("x.zip" into "x/"): no two
    // archives then write the same file, and the whole batch runs on every core.
    bool folderPerArchive = false;
};

// One side of the "File Already Exists" prompt.
struct FileFacts {
    QString path;
    QString size;  // plain decimal
    QString date;
};

// What "Save as PNG..." is to write: the shown text's picture into a file, or every text of
// the archive (its description and its NFO) into a folder, at a scale and background.
struct PictureChoice {
    bool everyPage = false;  // every text into the folder path, else the one text into the file path
    QString path;
    int scale = 1;           // 1..8
    bool transparent = false;
};

// Dialogs and prompts. Each returns what the user chose; the logic that acts on the
// choice lives in core/ and batch/.
class DialogUi {
public:
    virtual ~DialogUi() = default;
    // The directory picker with its title and confirm caption; the directory shown when the
    // user confirmed, nullopt for "CANCLE" or the window frame. It starts in startDir.
    virtual std::optional<QString> chooseDirectory(const QString& title,
                                                   const QString& confirmCaption,
                                                   const QString& startDir) = 0;
    // The extract dialog; nullopt for "CANCLE" or the window frame.
    virtual std::optional<ExtractChoice> chooseExtract() = 0;
    // The "File Already Exists" prompt: 0 "NO", 1 "YES", 2 "YES to ALL"; the window
    // frame counts as "NO".
    virtual int askFileExists(const FileFacts& existing, const FileFacts& incoming) = 0;
    // Open dialogs. Multi-select returns the chosen files' full paths; empty when cancelled.
    virtual QStringList chooseOpenFiles(const QString& title, const QString& filter,
                                        bool multiSelect) = 0;
    // Save dialog; empty when cancelled.
    virtual QString chooseSaveFile(const QString& title, const QString& filter) = 0;
    // The choices of "Save as PNG...", starting from start (everyPage offered only with
    // bothTexts); nullopt when cancelled. Without a dialog of its own: the save dialog for
    // the one text's file, the rest as start says.
    virtual std::optional<PictureChoice> choosePicture(const PictureChoice& start, bool bothTexts) {
        (void)bothTexts;
        const QString path = chooseSaveFile(QStringLiteral("Save as PNG"), QStringLiteral("PNG pictures (*.png)"));
        if (path.isEmpty()) return std::nullopt;
        PictureChoice choice = start;
        choice.everyPage = false;
        choice.path = path;
        return choice;
    }
    // Save dialog for a file that is appended to, so choosing an existing one asks nothing.
    virtual QString chooseAppendFile(const QString& title, const QString& filter) {
        return chooseSaveFile(title, filter);
    }
    // The save dialog of a listing, one file type per layout: the file (empty when cancelled)
    // and in *chosenType the index of the type chosen (0 when the dialog offers no choice).
    virtual QString chooseListingFile(const QString& title, const QStringList& types, int* chosenType) {
        *chosenType = 0;
        return chooseAppendFile(title, types.join(QStringLiteral(";;")));
    }
    // An open dialog for one file with a choice of file types: the file (empty when
    // cancelled) and in *chosenType the index of the type chosen.
    virtual QString chooseOpenFileOfType(const QString& title, const QStringList& types, int* chosenType) {
        *chosenType = 0;
        const QStringList files = chooseOpenFiles(title, types.join(QStringLiteral(";;")), false);
        return files.isEmpty() ? QString() : files.first();
    }
    // Open a document with the program the desktop associates with it.
    virtual bool openWithDesktop(const QString& path) = 0;
};

// The whole window interface.
class Ui : public StatusUi, public BusyUi, public ViewUi, public DialogUi {};

// The window interface with nothing behind it: every call does nothing, every question gets
// its default answer, every picker is cancelled and the views are empty. The console, the
// benchmark drivers and the tests' fake override only what they show, keep or answer.
class NullUi : public Ui {
public:
    void SetStatus(const QString&) override {}
    void processEvents() override {}
    MsgAnswer messageBox(const MessageBox& box) override { return box.defaultButton; }

    void setOverallRange(int) override {}
    void setOverallValue(int) override {}
    void setFileProgress(int) override {}
    void setProgressBarsVisible(bool) override {}
    void setTotalText(const QString&) override {}
    void setFilesLeftText(const QString&) override {}
    void setGoodText(const QString&) override {}
    void setBadText(const QString&) override {}
    void setCountersVisible(bool) override {}
    void setStatusFrameVisible(bool) override {}
    void setControlsEnabled(bool) override {}
    void scrollToFileRow(int) override {}

    QString currentDir() const override { return {}; }
    void rescanDirectory() override {}
    void removeSelectedFileRows() override {}
    QString rebuildSelection() override { return {}; }
    int listedFileCount() const override { return 0; }
    void clearContents() override {}
    void addContentsRow(const ContentsRow&) override {}
    QVector<ContentsRow> contentsRows() const override { return {}; }
    QVector<int> selectedContentsRows() const override { return {}; }
    void removeContentsRow(int) override {}
    void setContentsVisible(bool) override {}
    QString descriptionText() const override { return {}; }
    void setDescriptionText(const QString&) override {}
    void setNfoText(const QString&) override {}
    void setViewZipCaption(const QString&) override {}
    void setNfoCaption(const QString&) override {}
    void showStatusOfFiles() override {}

    std::optional<QString> chooseDirectory(const QString&, const QString&,
                                           const QString&) override {
        return std::nullopt;
    }
    std::optional<ExtractChoice> chooseExtract() override { return std::nullopt; }
    int askFileExists(const FileFacts&, const FileFacts&) override { return 0; }
    QStringList chooseOpenFiles(const QString&, const QString&, bool) override { return {}; }
    QString chooseSaveFile(const QString&, const QString&) override { return {}; }
    bool openWithDesktop(const QString&) override { return false; }
};

}  // namespace quarrow

#pragma once

// The scripted window fake: records what the algorithms show and answers their prompts
// from queues the test fills. An unexpected prompt (empty queue) fails the test.

#include <QString>
#include <QStringList>
#include <QVector>
#include <deque>
#include <functional>
#include <optional>

#include "core/AppState.h"
#include "core/Ui.h"

namespace quarrow::test {

class FakeUi : public NullUi {
public:
    // --- recorded ---
    QStringList statuses;               // every SetStatus text, in order
    QVector<MessageBox> boxes;          // every message box shown
    int processEventsCalls = 0;
    int configChangedCalls = 0;

    int overallMax = 0, overallValue = 0, fileProgress = 0;
    bool progressBarsVisible = false;
    QString totalText, filesLeftText, goodText = QStringLiteral("0"), badText = QStringLiteral("0");
    QStringList filesLeftHistory;       // every TxtFilesLeft caption, in order
    QVector<int> overallHistory;        // every ProgressBar1 value, in order
    bool countersVisible = false;
    bool statusFrameVisible = false;
    bool controlsEnabled = true;
    QVector<bool> controlsHistory;      // every setControlsEnabled call
    int scrolledToRow = 0;

    QString dir = QStringLiteral("/");  // currentDir(), ending with '/'
    int rescans = 0;
    int removeSelectedFileRowsCalls = 0;
    QString selectionName;     // what rebuildSelection returns
    QStringList selectionBatch; // what rebuildSelection puts into the batch (when state is set)
    int rebuildSelectionCalls = 0;
    int listedFiles = 1;
    AppState* state = nullptr;  // for rebuildSelection to fill Dolist
    QVector<ContentsRow> contents;
    QVector<int> contentsSelection;
    bool contentsVisible = true;
    QString description, nfo, viewZipCaption, nfoCaption;
    QStringList nfoCaptions;   // every "Nfo" caption set, in order
    ReleaseText descriptionSource, nfoSource;  // the last showTextSource of each kind
    int statusOfFilesShown = 0;
    std::optional<BatchTotals> batchEnd;  // how the last batch ended

    QStringList directoryTitles;        // titles of the pickers shown
    QStringList openDialogTitles;       // titles of the open dialogs shown
    QVector<bool> openDialogMultiSelect;  // whether each allowed several files
    QStringList dialogFilters;          // the filter of every open and save dialog
    QStringList saveDialogTitles;       // titles of the save dialogs shown
    QStringList openedWithDesktop;
    QVector<QPair<FileFacts, FileFacts>> fileExistsPrompts;

    // --- scripted answers ---
    std::deque<MsgAnswer> answers;                      // message boxes with more than OK
    std::deque<std::optional<QString>> directories;     // chooseDirectory
    std::deque<std::optional<ExtractChoice>> extracts;  // chooseExtract
    std::deque<int> fileExistsAnswers;                  // askFileExists
    std::deque<QStringList> openFiles;                  // chooseOpenFiles
    std::deque<QString> saveFiles;                      // chooseSaveFile
    bool desktopOpens = true;
    // Runs inside processEvents, e.g. to click "Abort" in the middle of a batch.
    std::function<void()> onProcessEvents;

    // --- Ui ---
    void SetStatus(const QString& text) override { statuses << text; }
    void processEvents() override;
    MsgAnswer messageBox(const MessageBox& box) override;
    void configChanged() override { ++configChangedCalls; }

    void setOverallRange(int maximum) override { overallMax = maximum; }
    void setOverallValue(int value) override;
    void setFileProgress(int percent) override { fileProgress = percent; }
    void setProgressBarsVisible(bool visible) override { progressBarsVisible = visible; }
    void setTotalText(const QString& text) override { totalText = text; }
    void setFilesLeftText(const QString& text) override;
    void setGoodText(const QString& text) override { goodText = text; }
    void setBadText(const QString& text) override { badText = text; }
    void setCountersVisible(bool visible) override { countersVisible = visible; }
    void setStatusFrameVisible(bool visible) override { statusFrameVisible = visible; }
    void setControlsEnabled(bool enabled) override;
    void scrollToFileRow(int row) override { scrolledToRow = row; }

    QString currentDir() const override { return dir; }
    void rescanDirectory() override { ++rescans; }
    void removeSelectedFileRows() override { ++removeSelectedFileRowsCalls; }
    QString rebuildSelection() override;
    int listedFileCount() const override { return listedFiles; }
    void clearContents() override { contents.clear(); contentsSelection.clear(); }
    void addContentsRow(const ContentsRow& row) override { contents << row; }
    QVector<ContentsRow> contentsRows() const override { return contents; }
    QVector<int> selectedContentsRows() const override { return contentsSelection; }
    void removeContentsRow(int index) override;
    void setContentsVisible(bool visible) override { contentsVisible = visible; }
    QString descriptionText() const override { return description; }
    void setDescriptionText(const QString& text) override { description = text; }
    void setNfoText(const QString& text) override { nfo = text; }
    void showTextSource(TextKind kind, const ReleaseText& source) override {
        (kind == TextKind::Description ? descriptionSource : nfoSource) = source;
    }
    void setViewZipCaption(const QString& caption) override { viewZipCaption = caption; }
    void setNfoCaption(const QString& caption) override {
        nfoCaption = caption;
        nfoCaptions << caption;
    }
    void showStatusOfFiles() override { ++statusOfFilesShown; }
    void batchEnded(const BatchTotals& end) override { batchEnd = end; }

    std::optional<QString> chooseDirectory(const QString& title, const QString& confirmCaption,
                                           const QString& startDir) override;
    std::optional<ExtractChoice> chooseExtract() override;
    int askFileExists(const FileFacts& existing, const FileFacts& incoming) override;
    QStringList chooseOpenFiles(const QString& title, const QString& filter,
                                bool multiSelect) override;
    QString chooseSaveFile(const QString& title, const QString& filter) override;
    bool openWithDesktop(const QString& path) override;

    // The texts of the message boxes shown, in order.
    QStringList boxTexts() const;
};

}  // namespace quarrow::test

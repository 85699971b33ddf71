#pragma once

// The window interface for a terminal: status on standard error, the status-of-files
// lines on standard output, questions asked on the terminal (or answered safely without
// one), and pickers answered from the command's options.

#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>
#include <stdexcept>

#include "core/AppState.h"
#include "core/ContentsStore.h"
#include "core/Ui.h"

namespace quarrow::cli {

// A picker was shown that the command's options do not answer.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// text with every control character written as \xNN, so that a name from an archive (which
// may hold a line feed, a tab or a terminal escape) stays on its line and in its column and
// cannot pass for another line of the output.
QString OneLine(const QString& text);

// The answers the options give to the window's dialogs.
struct Answers {
    bool yes = false;                      // --yes: every question answered Yes
    std::optional<QString> directory;      // --to
    std::optional<ExtractChoice> extract;  // extract's options
    QStringList openFiles;                 // --file / --comment-file
    std::optional<QString> saveFile;       // --out
    QString description;                   // add-diz: the description box's text
};

class TerminalUi : public NullUi {
public:
    TerminalUi(AppState& state, Answers answers);

    // Ctrl-C acts as "Abort": the archives in progress finish or stop inside (a large one),
    // the rest is not started.
    static void installInterruptHandler();
    static bool interrupted();

    // --- StatusUi
    void SetStatus(const QString& text) override;
    void processEvents() override;
    MsgAnswer messageBox(const MessageBox& box) override;
    int notDone() const override { return notDone_; }

    // --- BusyUi
    void setOverallRange(int maximum) override { overallMax_ = maximum; }
    void setOverallValue(int value) override;
    void setFileProgress(int percent) override;
    void setStatusFrameVisible(bool visible) override;

    // --- ViewUi
    QString currentDir() const override;
    int listedFileCount() const override { return 1; }
    bool showsContentsAfterBatch() const override { return false; }
    void clearContents() override { contents_.clear(); }
    void addContentsRow(const ContentsRow& row) override { contents_.append(row); }
    QVector<ContentsRow> contentsRows() const override { return contents_.toVector(); }
    const ContentsStore& contents() const { return contents_; }
    void removeContentsRow(int index) override;
    QString descriptionText() const override { return description_; }
    void setDescriptionText(const QString& text) override { description_ = text; }
    void setNfoText(const QString& text) override { nfo_ = text; }
    void setNfoCaption(const QString& caption) override { nfoCaption_ = caption; }

    // --- DialogUi
    std::optional<QString> chooseDirectory(const QString& title, const QString& confirmCaption,
                                           const QString& startDir) override;
    std::optional<ExtractChoice> chooseExtract() override;
    int askFileExists(const FileFacts& existing, const FileFacts& incoming) override;
    QStringList chooseOpenFiles(const QString& title, const QString& filter,
                                bool multiSelect) override;
    QString chooseSaveFile(const QString& title, const QString& filter) override;
    bool openWithDesktop(const QString& path) override;

    // What the command showed.
    QString nfoCaption() const { return nfoCaption_; }
    QString nfoText() const { return nfo_; }

    // The status-of-files lines and rows gathered since the last call, to standard output
    // (or where setLogStream sent them). Returns how many there were.
    int flushStatusOfFiles();
    // --json keeps standard output for its objects; the log goes to standard error then.
    void setLogStream(FILE* out) { logOut_ = out; }

private:
    // y/N on the terminal; without one the safe answer (No).
    bool askYesNo(const QString& question);
    void clearProgressLine();

    AppState& state_;
    Answers answers_;
    ContentsStore contents_;
    QString description_, nfo_, nfoCaption_;
    int overallMax_ = 0, overallValue_ = 0, filePercent_ = 0;
    int notDone_ = 0;
    qsizetype printedMessages_ = 0;
    qsizetype printedRows_ = 0;
    FILE* logOut_ = stdout;
    bool stderrIsTerminal_ = false;
    bool progressShown_ = false;
    bool busy_ = false;
};

}  // namespace quarrow::cli

#pragma once

// The one batch runner. It owns the busy-state contract every batch operation follows (clear
// the abort flag, refuse an empty batch, reset the progress display, show the "File Status"
// frame, work through the batch, restore the window, empty the batch) and runs the
// operation's per-archive step on a pool of worker threads, each with an engine of its own.
//
// An operation describes itself in a BatchPlan: which optional steps of the contract it
// takes, what it prepares before the busy state (dialogs, files it reads once), the engine
// properties it relies on, the step for one archive and its ending. A step never touches the
// window: it fills an ArchiveRecord (message lines, bad-archive rows, counters, contents
// rows, notices), and the window's thread applies the records in batch order, so every
// output is the same whatever the number of workers. A question needed inside an archive is
// asked on the window's thread while the worker waits.
//
// With a window that runs batches in the background (Ui::batchesRunInBackground) the runner
// returns as soon as the workers have started and finishes later from the window's event
// loop; progress is drawn on a timer. Elsewhere (the console, the tests' fake) the call
// blocks until the batch has ended; with one worker the steps then run on the calling thread
// itself, exactly as a sequential loop would.

#include <QString>
#include <QStringList>
#include <QVector>
#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "batch/ArchiveRecord.h"
#include "batch/BatchBudget.h"
#include "batch/Verdict.h"
#include "core/AppState.h"
#include "core/StatusOfFiles.h"
#include "core/Ui.h"
#include "archive/ZipEngine.h"

namespace quarrow {



class BatchRunner;
struct BatchShared;
class BatchRunMode;

// What a step has to work with. Everything here belongs to the archive's worker.
class StepContext {
public:
    ZipEngine& engine;  // configured afresh for this archive
    // A private copy of the program state: settings and name lists as they were when the
    // batch started, ZipName the archive, statusOfFiles this archive's record.
    AppState& state;
    const QString archive;
    const int index;
    const bool last;  // the last entry of the batch
    ArchiveRecord& record;
    const int randomNumber;  // drawn in batch order when the plan asks for it, else 0

    // The status bar's message.
    void status(const QString& text);
    // The per-file bar, for steps that do work of their own (copying a file).
    void progress(int percent);
    // Between two blocks of a step's own long work (hashing a file): the per-file bar at
    // percent, as the engine's Status event moves it, and whether to go on. False once Abort
    // has stopped this archive inside (cancelled() then holds): the step ends there.
    bool goOn(int percent);
    // A question on the window's thread; the worker waits for the answer.
    MsgAnswer ask(const MessageBox& box);
    int askFileExists(const FileFacts& existing, const FileFacts& incoming);
    // An OK box shown when the record is applied (the step does not wait for it).
    void notice(const MessageBox& box) { record.notices << box; }
    // A line of the status-of-files model for this archive: the path, two blanks, text.
    void line(const QString& text);
    // Whether Abort may stop the engine inside this archive from now on: a step that
    // changes an archive in several calls turns it off before the first change, so the
    // archive ends either as it was or fully changed.
    void setCancellable(bool cancellable);
    // No entry after this one is started (a listing file that cannot be written).
    void stopBatch();
    // Abort was asked for.
    bool abortRequested() const;
    // The rows of the Listing events since the last clearRows (every ListContents). A step
    // that clears them owns the contents table: a sequential run shows them at once.
    const QVector<ContentsRow>& rows() const { return rows_; }
    void clearRows();
    // Abort stopped the engine inside this archive: the step ends without further calls.
    bool cancelled() const { return cancelled_; }

    // The replace question was answered Cancel: this archive's extraction stopped.
    bool replaceCancelled = false;

private:
    friend class BatchRunner;
    StepContext(BatchRunner& runner, int worker, ZipEngine& engine, AppState& state,
                const QString& archive, int index, bool last, ArchiveRecord& record,
                int randomNumber);
    BatchRunner& runner_;
    const int worker_;
    QVector<ContentsRow> rows_;
    bool cancellable_ = true;
    bool cancelled_ = false;
    bool liveRows_ = false;
};

struct BatchPlan {
    // The optional steps of the contract.
    bool clearAbort = true;      // AbortFlag cleared at the start
    bool checkSelection = true;  // refuse an empty batch with the warning box
    enum class Counters { Untouched, On, Off } counters = Counters::Untouched;
    bool pollsAbort = true;   // Abort stops the batch
    bool emptyBatch = true;   // the batch list is emptied at the end
    // Steps that must run one after another in batch order (one file appended to,
    // prompts that depend on the previous answer): one worker, no reordering.
    bool sequential = false;
    // Asked after prepare: true runs this batch on one worker (what prepare found makes the
    // archives' steps depend on each other).
    std::function<bool()> sequentialWhen;
    // Asked after sequentialWhen when the batch runs on several workers: for each entry the
    // entry before it in the batch whose step must have ended before its own starts (-1: none).
    // Entries chained like this run one after another in batch order, the rest beside them.
    std::function<std::vector<int>()> after;
    // The busy state (status frame, controls off, progress reset, in that order) is entered
    // before prepare, whose dialog then shows over the frame; a prepare that says no leaves
    // it again. Otherwise prepare comes after the progress reset and before the busy state.
    bool busyBeforePrepare = false;
    // One number of the state's generator per entry, drawn in batch order.
    bool drawRandom = false;
    // The step changes archives, which only ZIP archives allow: an archive of another format
    // gets one line ("NAME is a RAR archive: only ZIP archives can be changed"), its step
    // does not run and the batch goes on with the rest.
    bool changesArchives = false;
    // What one archive's step holds in memory, estimated from its end record before it
    // starts: several workers start no more archives at once than the budget holds.
    ArchiveCostModel cost = OpenCostModel();
    // The record keeps what the step held (the listing's rows) until it is applied.
    bool recordHoldsCost = false;
    // The budget of the archives in work; 0 is kBudgetPerWorker for each worker.
    qint64 memoryBudget = 0;

    // After the abort flag is cleared, before the selection is checked.
    std::function<void()> beforeCheck;
    // Right after the selection check, before any display change. False ends the operation.
    std::function<bool()> afterCheck;
    // After the progress reset and the counters, before the busy state: dialogs and what
    // is read once for the whole batch. False ends the operation there.
    std::function<bool()> prepare;
    // Once the busy state is entered, before the first entry.
    std::function<void()> started;
    // The engine options the operation relies on, assigned to every archive's engine; without
    // it each starts from BatchEngineOptions().
    std::function<EngineOptions()> options;
    // The work on one archive. Runs on a worker thread.
    std::function<void(StepContext&)> step;
    // On the window's thread, in batch order, before a record is applied: what the operation
    // writes for the whole batch (the text listing's lines). False stops the batch after
    // this record: it still counts, no later entry is started or applied.
    std::function<bool(int index, const ArchiveRecord&)> commit;
    // After a record was applied, on the window's thread.
    std::function<void(int index, const ArchiveRecord&)> applied;
    // After the last entry, before the window leaves the busy state.
    std::function<void(const BatchTotals&)> ending;
    // After everything, the window idle again and the batch emptied.
    std::function<void(const BatchTotals&)> finished;
};

// A skip report counted as what it says: a file left alone by choice is skipped, an entry
// the engine could not extract has failed.
void CountSkip(ArchiveRecord& record, qint16 reason);

// The options of a batch step's engine unless its operation chose others: those of a new
// engine with overwriting off, so that nothing an earlier operation set decides what a later
// one does.
EngineOptions BatchEngineOptions();
// The engine given options, and what its last call left (CancelOperation, CutFiles,
// FilesWritten) cleared.
void ResetEngine(ZipEngine& engine, const EngineOptions& options);

// The number of workers for "batch/jobs": 0 or less means one per core.
int WorkerCount(int jobs);
// "batch/jobs" of quarrow.ini into state.BatchJobs (0, one per core, when not set), and back.
void LoadBatchSettings(AppState& state);
bool SaveBatchSettings(const AppState& state);

// After Abort, an archive in work may run on this long to finish by itself (a small archive
// is then complete, as it would be between entries); a larger one is stopped inside, between
// two of its entries or two blocks of one, so that every worker has stopped within 200 ms.
constexpr int kAbortGraceMs = 120;

// Hands out the engines of the workers; the window's own engine stays with the window.
using EngineFactory = std::function<std::unique_ptr<ZipEngine>()>;

// Listens to every applied record, in batch order (the console's --json lines).
using RecordListener = std::function<void(int index, const QString& archive, const ArchiveRecord&)>;

// The runner of one batch. Made by Session::runBatch; lives until the batch has ended.
class BatchRunner {
public:
    BatchRunner(AppState& state, Ui& ui, ZipEngine& ownEngine, EngineFactory factory,
                RecordListener listener, BatchPlan plan);
    ~BatchRunner();
    BatchRunner(const BatchRunner&) = delete;
    BatchRunner& operator=(const BatchRunner&) = delete;

    // The contract up to the busy state; then the entries. False when the operation ended
    // before the busy state (empty batch, prepare said no). In the background mode it
    // returns while the batch runs; finished() tells when it has ended.
    bool start();
    bool finished() const;
    // Blocks until the batch has ended, letting the window's events run (tests, closing).
    void wait();
    // Abort, as the "Abort" button gives it.
    void requestAbort();
    // How long an archive in work may run on after Abort (kAbortGraceMs unless set).
    void setAbortGrace(int ms);

private:
    friend class StepContext;
    friend class BatchRunMode;
    friend class InlineMode;
    friend class BlockingMode;
    friend class BackgroundMode;
    static std::unique_ptr<BatchRunMode> MakeMode(bool background, int workers);
    // A changing command's batch of which no entry can be changed: said, and false.
    bool refuseUnchangeable();
    void runInline();
    void startWorkers();
    void workerLoop(int worker);
    // The next entry for a worker, -1 when none is to start; then whether its cost was
    // admitted to the budget (false: stopped meanwhile).
    int claimNext();
    bool admit(int worker, int index, qint64 cost);
    void runStep(int worker, ZipEngine& engine, int index);
    void connectEvents(int worker, ZipEngine& engine, StepContext* ctx);
    // The per-file bar moved inside a step; true when Abort stops the archive now.
    bool stepProgress(int worker, StepContext& ctx, int percent);
    void waitBlocking();
    // The window's turn: questions answered, records applied, progress drawn; the end once
    // no worker runs.
    void pump();
    void answerQuestions();
    void applyReady();
    int drawProgress();  // returns the workers still running
    void endWorkers();
    void apply(int index);
    void showStatuses(int index);
    void postRelease();
    void finish();

    AppState& state_;
    Ui& ui_;
    ZipEngine& ownEngine_;
    EngineFactory factory_;
    RecordListener listener_;
    BatchPlan plan_;
    QStringList batch_;
    AppState base_;  // the copy each step starts from
    QVector<int> numbers_;
    std::vector<int> after_;  // the plan's chains, when several workers run
    BatchTotals totals_;
    // What the workers and the window's thread share (BatchRunnerParts.h).
    std::unique_ptr<BatchShared> shared_;
    // Where the steps run and how the window hears of them: on the calling thread, on
    // workers while the caller blocks, on workers while the window's loop runs.
    std::unique_ptr<BatchRunMode> mode_;
    bool inPump_ = false;
    bool finished_ = false;
    bool stoppedOnWindow_ = false;  // plan_.commit said no
    bool releasePosted_ = false;
    int workers_ = 1;
};

}  // namespace quarrow

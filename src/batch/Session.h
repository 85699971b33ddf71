#pragma once

#include <memory>
#include <optional>

#include "batch/BatchRunner.h"
#include "batch/EngineEvents.h"
#include "core/AppState.h"
#include "core/Ui.h"
#include "archive/ZipEngine.h"

namespace quarrow {

// How a session's work went, in one value: what the console sums up in its exit status.
struct SessionOutcome {
    // The runner's sums of the batch that ended last (without its listing); none when no
    // batch reached its end.
    std::optional<BatchTotals> lastBatch;
    qsizetype failureLines = 0;  // status-of-files lines that report a failure
    qsizetype badRows = 0;       // bad-archive rows of the status of files
    // Errors the window was told of and questions no one could answer: what was asked and
    // not done.
    int notDone = 0;
};

// Everything an operation works with: the program state, the window and the one engine,
// whose events are connected to their handlers for as long as the session lives.
class Session {
public:
    Session(AppState& state, Ui& ui, ZipEngine& engine);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    AppState& state;
    Ui& ui;
    // The window's engine: the preview and the contents commands. Batches give each worker
    // an engine of its own (from makeEngine); with one worker and a blocking window they
    // borrow this one for the run.
    ZipEngine& engine;
    EngineFactory makeEngine;
    // Every applied record of every batch, in batch order.
    RecordListener recordListener;
    // How long an archive in work may run on after Abort to finish by itself; 0 stops it at
    // the next block or entry.
    int abortGraceMs = kAbortGraceMs;

    // Starts a batch operation through the one runner. False when it ended before the busy
    // state; otherwise it is running (in the background window) or has ended.
    bool runBatch(BatchPlan plan);
    bool batchRunning() const { return runner_ && !runner_->finished(); }
    // Until the running batch has ended (the window's events run meanwhile).
    void waitForBatch();
    // "Abort" for the running batch.
    void abortBatch();
    // A "Yes to All" or "No to All" of the replace question, for the rest of one extraction
    // outside a batch; whoever starts an extraction empties it.
    std::optional<ReplaceReply> replaceToAll;
    // The engine events' default handlers (the window's views and prompts).
    void connectEngineEvents();

    // The outcome of everything this session did so far.
    SessionOutcome outcome() const;

private:
    std::unique_ptr<BatchRunner> runner_;
    std::optional<BatchTotals> lastBatch_;
};

}  // namespace quarrow

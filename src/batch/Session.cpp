/*
 * Ties one engine to the user interface and the application state, and runs batches over the
 * three. Engine events are forwarded to handlers that add rows, record messages or return the
 * user's answer. runBatch replaces the previous runner and wraps the plan's finished callback, so
 * that outcome can later report the last batch's totals.
 */
#include "batch/Session.h"

#include <QLocale>

#include "archive/ResultMessages.h"

namespace quarrow {

Session::Session(AppState& s, Ui& u, ZipEngine& e)
    : state(s), ui(u), engine(e), makeEngine([] { return createZipEngine(); }) {
    connectEngineEvents();
}

// Only the shared engine is wired here; those built by makeEngine get no handlers from this class.
void Session::connectEngineEvents() {
    engine.Listing = [this](const ListingEntry& entry) { ui.addContentsRow(ContentsRowFor(entry)); };
    engine.SkippingFile = [this](const QString& name, qint16 reason) {
        OnSkippingFile(state, name, reason);
    };
    engine.Status = [this](const StatusInfo& status) { OnStatus(ui, status); };
    engine.Replace = [this](const QString& path) {
        // Passed by address, so what OnReplace stores there outlasts the single question.
        return OnReplace(ui, engine, path, &replaceToAll);
    };
    engine.ExtremeEntry = [this](const QString& name, qint64 size, qint64 packed) {
        return OnExtremeEntry(ui, name, size, packed);
    };
    engine.ExtremeArchive = [this](qint64 total, qint64 archiveSize) {
        return OnExtremeArchive(ui, state.ZipName, total, archiveSize);
    };
    engine.LeftoverRemoved = [this](const QString& path) { OnLeftoverRemoved(state, path); };
}

bool Session::runBatch(BatchPlan plan) {
    // One batch at a time: the window's commands are off while one runs.
    if (batchRunning()) return false;
    // The old runner must be gone before its successor is built, as both hold the same state and
    // engine.
    runner_.reset();
    plan.finished = [this, finished = std::move(plan.finished)](const BatchTotals& totals) {
        lastBatch_ = totals;
        // The stored totals drop the contents, while the caller's callback still receives them.
        // Storing comes first, so outcome called from that callback already sees this batch.
        lastBatch_->lastContents.reset();
        if (finished) finished(totals);
    };
    runner_ = std::make_unique<BatchRunner>(state, ui, engine, makeEngine, recordListener,
                                            std::move(plan));
    runner_->setAbortGrace(abortGraceMs);
    return runner_->start();
}

SessionOutcome Session::outcome() const {
    SessionOutcome outcome;
    outcome.lastBatch = lastBatch_;
    outcome.failureLines = state.statusOfFiles.failureLines();
    outcome.badRows = state.statusOfFiles.badZips.size();
    outcome.notDone = ui.notDone();
    return outcome;
}

void Session::waitForBatch() {
    if (runner_) runner_->wait();
}

// Only asks for the stop and returns; waitForBatch does the waiting.
void Session::abortBatch() {
    if (runner_ && !runner_->finished()) runner_->requestAbort();
}

Session::~Session() {
    // The runner goes first because it uses the engine and its callback holds this session. The
    // engine outlives the session, so handlers left in place would point at a destroyed object.
    runner_.reset();
    engine.Listing = nullptr;
    engine.SkippingFile = nullptr;
    engine.Status = nullptr;
    engine.Replace = nullptr;
    engine.ExtremeEntry = nullptr;
    engine.ExtremeArchive = nullptr;
    engine.LeftoverRemoved = nullptr;
}

}  // namespace quarrow

#pragma once

#include <memory>
#include <optional>

#include "batch/BatchRunner.h"
#include "core/AppState.h"
#include "core/Ui.h"
#include "zip/ZipEngine.h"

namespace quarrow {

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

private:
    std::unique_ptr<BatchRunner> runner_;
};

// The question the engine's Replace event asks: "The file '...' already exists. Do you want
// to replace this file?" with Yes, No, Yes to All, No to All and Cancel.
MessageBox ReplaceQuestion(const QString& existingPath);
// The reply a "Yes to All" or "No to All" gives every later file; nothing for the others.
std::optional<ReplaceReply> ToAllReply(MsgAnswer answer);

// The contents-table row of one Listing event. Given the row made before it, texts equal to
// that row's (the folder, the date, the time) share its strings instead of copies.
ContentsRow ContentsRowFor(const ListingEntry& entry, const ContentsRow* previous = nullptr);
// "Can't process '<name>', <reason>" appended to the message list, unless InPreview is 1.
void OnSkippingFile(AppState& state, const QString& skippedName, qint16 skipReason);
// The per-file bar follows PercentDone; pending events run so "Abort" gets through.
void OnStatus(Ui& ui, const StatusInfo& status);
// The replace question: Yes replaces, No keeps, Cancel stops the extraction. With toAll, a
// "Yes to All" or "No to All" is kept there and answers every later question unasked.
ReplaceReply OnReplace(Ui& ui, ZipEngine& engine, const QString& existingPath,
                       std::optional<ReplaceReply>* toAll = nullptr);
// The question the engine's ExtremeEntry event asks: whether an entry that would unpack to
// an extreme size is to be extracted all the same; Yes/No, No by default.
MessageBox ExtremeEntryQuestion(const QString& entryName, qint64 size, qint64 packedSize);
bool OnExtremeEntry(Ui& ui, const QString& entryName, qint64 size, qint64 packedSize);
// The removal of a stale temporary file, as a line of the status of files (not a failure).
void OnLeftoverRemoved(AppState& state, const QString& removedPath);

}  // namespace quarrow

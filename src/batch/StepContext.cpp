/*
 * Passes what a running step wants (status, progress, questions, stopping) to its batch runner.
 * Much of it goes through the runner's mode, so the step's code need not know which thread it is
 * on. The free functions count skipped entries and bring an engine to a known starting state.
 */
#include "batch/BatchRunner.h"
#include "batch/BatchRunnerParts.h"

namespace quarrow {

// A reason not named here counts as a failed file, so a new one shows up as a failure until it
// gets a case.
void CountSkip(ArchiveRecord& record, qint16 reason) {
    switch (reason) {
        case SkipReason::UpToDate:      // an existing file kept
        case SkipReason::NotConfirmed:  // an extreme entry the user did not want
            ++record.skipped;
            break;
        case SkipReason::FileNotFound:  // a name that matched no entry: no file at all
            break;
        default:
            ++record.failedFiles;
    }
}

EngineOptions BatchEngineOptions() {
    EngineOptions options;
    options.OverwriteMode = Overwrite::Never;
    return options;
}

// Replaces the options as a whole and drops leftovers, including an earlier cancel.
void ResetEngine(ZipEngine& engine, const EngineOptions& options) {
    engine.options() = options;
    engine.CancelOperation = false;
    engine.CutFiles.clear();
    engine.FilesWritten = 0;
}

StepContext::StepContext(BatchRunner& runner, int worker, ZipEngine& e, AppState& s,
                         const QString& a, int i, bool l, ArchiveRecord& r, int number)
    : engine(e), state(s), archive(a), index(i), last(l), record(r), randomNumber(number),
      runner_(runner), worker_(worker) {}

void StepContext::status(const QString& text) {
    runner_.mode_->status(runner_, index, text);
}

void StepContext::progress(int percent) {
    runner_.mode_->progress(runner_, worker_, percent, false);
}

// The flag is read after the progress call, so a cancel recorded during that call already counts
// in this answer.
bool StepContext::goOn(int percent) {
    runner_.stepProgress(worker_, *this, percent);
    return !cancelled_;
}

MsgAnswer StepContext::ask(const MessageBox& box) {
    Ui& ui = runner_.ui_;
    // The box is captured by value, so the question does not depend on the caller's object.
    // Answers travel as int, which lets both kinds of question share one route.
    return runner_.mode_->ask(runner_, [&ui, box] { return int(ui.messageBox(box)); });
}

int StepContext::askFileExists(const FileFacts& existing, const FileFacts& incoming) {
    Ui& ui = runner_.ui_;
    return int(runner_.mode_->ask(
        runner_, [&ui, existing, incoming] { return ui.askFileExists(existing, incoming); }));
}

void StepContext::line(const QString& text) {
    state.statusOfFiles.messages << archive + QStringLiteral("  ") + text;
}

void StepContext::clearRows() {
    rows_.clear();
    // A sequential run on the window's thread shows the step's listings as they come.
    liveRows_ = runner_.mode_->onWindowThread();
    // Off the window's thread the view is left alone here.
    if (liveRows_) runner_.ui_.clearContents();
}

void StepContext::setCancellable(bool cancellable) {
    cancellable_ = cancellable;
}

// Raises a flag under the shared lock; the step that calls it is not interrupted and must return
// by itself.
void StepContext::stopBatch() {
    BatchShared& sh = *runner_.shared_;
    std::lock_guard lock(sh.m);
    sh.stop = true;
}

// A plan that does not poll gets false here even after Abort.
bool StepContext::abortRequested() const {
    return runner_.plan_.pollsAbort && runner_.shared_->abort.load();
}

}  // namespace quarrow

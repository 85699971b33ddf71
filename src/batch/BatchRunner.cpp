#include "batch/BatchRunner.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QObject>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <numeric>
#include <thread>

#include "batch/BatchRunnerParts.h"
#include "batch/BusyState.h"
#include "batch/EngineEvents.h"
#include "core/FileHelpers.h"
#include "core/UserSettings.h"
#include "archive/ArchiveKind.h"

namespace quarrow {

// --- BatchRunner ---

BatchRunner::BatchRunner(AppState& state, Ui& ui, ZipEngine& ownEngine, EngineFactory factory,
                         RecordListener listener, BatchPlan plan)
    : state_(state), ui_(ui), ownEngine_(ownEngine), factory_(std::move(factory)),
      listener_(std::move(listener)), plan_(std::move(plan)), shared_(std::make_unique<BatchShared>()) {
    shared_->graceMs = kAbortGraceMs;
}

BatchRunner::~BatchRunner() {
    BatchShared& sh = *shared_;
    {
        std::lock_guard lock(sh.m);
        sh.stop = true;
        sh.abort = true;
        sh.desk.close();
    }
    sh.workerCv.notify_all();
    for (std::thread& t : sh.threads)
        if (t.joinable()) t.join();
}

bool BatchRunner::finished() const {
    return finished_;
}

void BatchRunner::setAbortGrace(int ms) {
    shared_->graceMs = std::max(0, ms);
}

void BatchRunner::requestAbort() {
    state_.AbortFlag = true;
    if (plan_.pollsAbort) shared_->raiseAbort();
}

bool BatchRunner::start() {
    BusyState busy(state_, ui_);
    if (plan_.clearAbort) state_.AbortFlag = false;
    if (plan_.beforeCheck) plan_.beforeCheck();
    // An operation that ends before the busy state has ended: the next one may start.
    if (plan_.checkSelection && !busy.CheckSelection()) {
        finished_ = true;
        return false;
    }
    if (plan_.afterCheck && !plan_.afterCheck()) {
        finished_ = true;
        return false;
    }
    // Nothing to change is said before any question about the change (the comment file,
    // the description).
    if (plan_.changesArchives && !refuseUnchangeable()) {
        finished_ = true;
        return false;
    }
    if (plan_.busyBeforePrepare) {
        busy.ShowStatusFrame();
        busy.DisableControls();
        busy.ResetProgress();
    } else {
        busy.ResetProgress();
    }
    if (plan_.counters == BatchPlan::Counters::On) busy.ShowCounters(QStringLiteral("ON"));
    if (plan_.counters == BatchPlan::Counters::Off) busy.ShowCounters(QStringLiteral("OFF"));
    if (plan_.prepare && !plan_.prepare()) {
        if (plan_.busyBeforePrepare) {
            busy.HideStatusFrame();
            busy.EnableControls();
        }
        finished_ = true;
        return false;
    }
    if (!plan_.busyBeforePrepare) {
        busy.ShowStatusFrame();
        busy.DisableControls();
    }
    if (plan_.started) plan_.started();

    batch_ = state_.Dolist;
    totals_.size = int(batch_.size());
    base_ = state_;
    base_.statusOfFiles = StatusOfFiles();
    base_.RandomNumber = nullptr;
    if (plan_.drawRandom)
        for (int i = 0; i < batch_.size(); ++i) numbers_ << int(state_.RandomNumber() * 999999.0 + 1.0);

    shared_->records.reset(size_t(batch_.size()));
    const bool sequential = plan_.sequential || (plan_.sequentialWhen && plan_.sequentialWhen());
    workers_ = sequential ? 1 : WorkerCount(state_.BatchJobs);
    workers_ = std::max(1, std::min(workers_, int(batch_.size())));
    if (workers_ > 1 && plan_.after) after_ = plan_.after();
    mode_ = MakeMode(ui_.batchesRunInBackground(), workers_);
    mode_->run(*this);
    return true;
}

bool BatchRunner::refuseUnchangeable() {
    // Only a batch of which no entry can be changed is refused; a mixed one goes on and says
    // of each other archive that it was left alone.
    std::optional<ArchiveKind> kind;
    for (const QString& path : state_.Dolist) {
        const ArchiveKind k = DetectArchiveKind(path);
        if (IsChangeable(k)) return true;
        if (!kind) kind = k;
    }
    if (!kind) return true;
    const int n = int(state_.Dolist.size());
    QString text = n == 1 ? FileNameOf(state_.Dolist.first()) + QLatin1Char(' ') +
                                NotChangeableText(*kind)
                          : QStringLiteral("None of the %1 archives is a ZIP archive: only ZIP "
                                           "archives can be changed")
                                .arg(n);
    ui_.messageBox({text + QStringLiteral(". No archive was changed."), QString(),
                    MsgButtons::Ok, MsgIcon::Warning, MsgAnswer::Ok});
    return false;
}

void BatchRunner::runInline() {
    // The window's own engine serves the steps; its events are given back afterwards.
    const auto listing = ownEngine_.Listing;
    const auto replace = ownEngine_.Replace;
    const auto skipping = ownEngine_.SkippingFile;
    const auto status = ownEngine_.Status;
    bool ranThrough = true;
    for (int i = 0; i < batch_.size(); ++i) {
        ui_.setFileProgress(0);
        if (plan_.pollsAbort && state_.AbortFlag) {
            ranThrough = false;
            break;
        }
        {
            std::lock_guard lock(shared_->m);
            if (shared_->stop) {
                ranThrough = false;
                break;
            }
        }
        state_.ZipName = batch_[i];
        runStep(0, ownEngine_, i);
        apply(i);
        // Between entries: the "Abort" click (a terminal's Ctrl-C) gets through.
        ui_.processEvents();
    }
    ownEngine_.Listing = listing;
    ownEngine_.Replace = replace;
    ownEngine_.SkippingFile = skipping;
    ownEngine_.Status = status;
    totals_.ranThrough = ranThrough && totals_.done == totals_.size;
    finish();
}

void BatchRunner::startWorkers() {
    BatchShared& sh = *shared_;
    std::vector<int> order(size_t(batch_.size()));
    std::iota(order.begin(), order.end(), 0);
    if (workers_ > 1) {
        // Large archives first, so that one big archive does not start last and keep one
        // core busy while the others wait; the output still comes in batch order.
        std::vector<qint64> sizes(size_t(batch_.size()));
        for (int i = 0; i < batch_.size(); ++i) sizes[size_t(i)] = QFileInfo(batch_[i]).size();
        // A chain of entries that must run one after another is the longest path: it starts
        // first.
        std::vector<bool> chained(size_t(batch_.size()), false);
        for (size_t i = 0; i < after_.size() && i < chained.size(); ++i)
            if (after_[i] >= 0 && after_[i] < int(chained.size()))
                chained[i] = chained[size_t(after_[i])] = true;
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            if (chained[size_t(a)] != chained[size_t(b)]) return bool(chained[size_t(a)]);
            return sizes[size_t(a)] > sizes[size_t(b)];
        });
    }
    sh.queue.reset(std::move(order), workers_ == 1, after_);
    sh.current.assign(size_t(workers_), -1);
    // One worker runs one archive at a time whatever it costs.
    if (!sh.queue.lockstep())
        sh.queue.budget().setLimit(plan_.memoryBudget > 0 ? plan_.memoryBudget
                                                          : kBudgetPerWorker * workers_);
    totals_.memoryBudget = sh.queue.budget().limit();
    sh.percent = std::make_unique<std::atomic<int>[]>(size_t(workers_));
    for (int w = 0; w < workers_; ++w) {
        sh.percent[size_t(w)] = 0;
        sh.engines.push_back(factory_ ? factory_() : createZipEngine());
    }
    sh.running = workers_;
    for (int w = 0; w < workers_; ++w) sh.threads.emplace_back([this, w] { workerLoop(w); });
}

int BatchRunner::claimNext() {
    BatchShared& sh = *shared_;
    std::unique_lock lock(sh.m);
    // One worker works exactly as a sequential loop: the next entry starts once the previous
    // one has been applied, so an "Abort" given meanwhile counts.
    // An Abort ends the wait too: an entry chained after one that is then not started would
    // wait for ever.
    sh.workerCv.wait(lock, [&] {
        return sh.stop || sh.queue.ready() || (plan_.pollsAbort && sh.abort.load());
    });
    if (sh.stop || sh.queue.exhausted() || (plan_.pollsAbort && sh.abort.load())) return -1;
    return sh.queue.claim();
}

bool BatchRunner::admit(int worker, int index, qint64 cost) {
    BatchShared& sh = *shared_;
    std::unique_lock lock(sh.m);
    // Stop and Abort end the wait at once; the archive is then not started.
    const auto giveUp = [&] { return sh.stop || (plan_.pollsAbort && sh.abort.load()); };
    // Records the window is about to apply give their rows back.
    const auto soonFreed = [&] { return sh.records.soonFreed(); };
    if (!sh.queue.budget().admit(lock, sh.workerCv, cost, giveUp, soonFreed)) return false;
    // The fixed part (buffers, the engine's state) is given back with the step.
    sh.records.markStarted(index, plan_.recordHoldsCost ? std::max<qint64>(0, cost - plan_.cost.fixed)
                                                      : 0);
    sh.current[size_t(worker)] = index;
    sh.percent[size_t(worker)] = 0;
    return true;
}

void BatchRunner::workerLoop(int worker) {
    BatchShared& sh = *shared_;
    ZipEngine& engine = *sh.engines[size_t(worker)];
    for (int index = claimNext(); index >= 0; index = claimNext()) {
        // Read on this worker, not under the lock: the file's end record.
        const qint64 cost =
            sh.queue.budget().limit() > 0 ? EstimateArchiveCost(batch_[index], plan_.cost) : 0;
        if (!admit(worker, index, cost)) break;
        runStep(worker, engine, index);
        // What the engine kept of the archive for a next call on it is not held meanwhile.
        if (!sh.queue.lockstep()) {
            engine.releaseArchive();
            if (cost > kGiveBackAbove) GiveBackFreedMemory();
        }
        {
            std::lock_guard lock(sh.m);
            sh.current[size_t(worker)] = -1;
            sh.queue.stepEnded(index);
            sh.queue.budget().stepEnded();
            sh.queue.budget().release(cost - sh.records.held(index));
        }
        // Room for a waiting worker, or none running: the next one may start.
        sh.workerCv.notify_all();
        sh.wakeWindow();
    }
    // What the engine keeps of its last archive (its entries, an open file) goes with the
    // worker, on its thread: not held until the next batch, nor freed on the window's.
    sh.engines[size_t(worker)].reset();
    {
        std::lock_guard lock(sh.m);
        --sh.running;
    }
    sh.wakeWindow();
}

void BatchRunner::runStep(int worker, ZipEngine& engine, int index) {
    BatchShared& sh = *shared_;
    auto record = std::make_unique<ArchiveRecord>();
    AppState local = base_;
    local.ZipName = batch_[index];
    StepContext ctx(*this, worker, engine, local, batch_[index], index,
                    index == batch_.size() - 1, *record,
                    plan_.drawRandom ? numbers_[index] : 0);
    const ArchiveKind kind =
        plan_.changesArchives ? DetectArchiveKind(batch_[index]) : ArchiveKind::Zip;
    if (!IsChangeable(kind)) {
        local.statusOfFiles.messages << batch_[index] + QLatin1Char(' ') + NotChangeableText(kind);
        ++record->failedSteps;
        record->notChangeable = true;
        record->verdict = Verdict::Failed;
    } else {
        ResetEngine(engine, plan_.options ? plan_.options() : BatchEngineOptions());
        connectEvents(worker, engine, &ctx);
        plan_.step(ctx);
        connectEvents(worker, engine, nullptr);
        if (ctx.liveRows_) ui_.contentsListed();
    }
    if (ctx.cancelled_) record->complete = false;
    record->log = std::move(local.statusOfFiles);
    std::lock_guard lock(sh.m);
    sh.records.put(index, std::move(record));
}

void BatchRunner::connectEvents(int worker, ZipEngine& engine, StepContext* ctx) {
    if (!ctx) {
        engine.Listing = nullptr;
        engine.Replace = nullptr;
        engine.SkippingFile = nullptr;
        engine.Status = nullptr;
        engine.ExtremeEntry = nullptr;
        engine.ExtremeArchive = nullptr;
        engine.LeftoverRemoved = nullptr;
        return;
    }
    BatchShared& sh = *shared_;
    engine.Listing = [this, ctx](const ListingEntry& entry) {
        ctx->rows_ << ContentsRowFor(entry, ctx->rows_.isEmpty() ? nullptr : &ctx->rows_.last());
        if (ctx->liveRows_) ui_.addContentsRow(ctx->rows_.last());
    };
    engine.SkippingFile = [ctx](const QString& name, qint16 reason) {
        OnSkippingFile(ctx->state, name, reason);
        CountSkip(ctx->record, reason);
    };
    engine.Status = [this, ctx, worker, &engine](const StatusInfo& status) {
        if (stepProgress(worker, *ctx, status.PercentDone)) engine.CancelOperation = true;
    };
    engine.Replace = [this, ctx, &engine, &sh](const QString& existingPath) {
        Ui& ui = ui_;
        std::optional<ReplaceReply> reply = sh.replaceToAll.reply();
        if (!reply) {
            // Another worker's question may have been answered "to All" while this one
            // waited its turn: then it is not asked.
            reply = ReplyFor(mode_->ask(*this, [&ui, &sh, existingPath] {
                return int(AskReplaceQuestion(ui, existingPath, sh.replaceToAll));
            }));
            if (!reply) {
                engine.CancelOperation = true;
                ctx->replaceCancelled = true;
                return ReplaceReply::Skip;
            }
        }
        if (*reply == ReplaceReply::Skip) {
            // A file kept by the answer is a skipped file, as one kept by "Never Overwrite".
            const QString name = QDir(engine.TargetDir).relativeFilePath(existingPath);
            OnSkippingFile(ctx->state, name, SkipReason::UpToDate);
            ++ctx->record.skipped;
        }
        return *reply;
    };
    engine.ExtremeEntry = [this, ctx](const QString& name, qint64 size, qint64 packed) {
        Ui& ui = ui_;
        return mode_->ask(*this, [&ui, name, size, packed] {
                   return int(ui.messageBox(ExtremeEntryQuestion(name, size, packed)));
               }) == MsgAnswer::Yes;
    };
    engine.ExtremeArchive = [this, ctx](qint64 total, qint64 archiveSize) {
        Ui& ui = ui_;
        const QString archive = ctx->archive;
        return mode_->ask(*this, [&ui, archive, total, archiveSize] {
                   return int(ui.messageBox(ExtremeArchiveQuestion(archive, total, archiveSize)));
               }) == MsgAnswer::Yes;
    };
    engine.LeftoverRemoved = [ctx](const QString& path) { OnLeftoverRemoved(ctx->state, path); };
}

bool BatchRunner::stepProgress(int worker, StepContext& ctx, int percent) {
    mode_->progress(*this, worker, percent, true);
    // Every mode, the sequential run on the calling thread too: a large archive is not
    // worked through to its end after Abort, whatever the number of workers.
    if (!ctx.cancellable_ || !plan_.pollsAbort || !shared_->abortOverdue()) return false;
    ctx.cancelled_ = true;
    return true;
}

void BatchRunner::wait() {
    if (mode_) mode_->wait(*this);
}

void BatchRunner::waitBlocking() {
    BatchShared& sh = *shared_;
    while (!finished_) {
        {
            std::unique_lock lock(sh.m);
            sh.windowCv.wait_for(lock, std::chrono::milliseconds(kDrawEveryMs), [&] {
                return sh.desk.pending() || sh.running == 0 || sh.records.ready() >= 0;
            });
        }
        pump();
    }
}

void BatchRunner::answerQuestions() {
    // One at a time, in the order they came.
    BatchShared& sh = *shared_;
    for (;;) {
        const std::function<int()>* question = nullptr;
        {
            std::lock_guard lock(sh.m);
            question = sh.desk.next();
        }
        if (!question) break;
        const int answer = (*question)();
        {
            std::lock_guard lock(sh.m);
            sh.desk.answer(answer);
        }
        sh.workerCv.notify_all();
    }
}

void BatchRunner::applyReady() {
    // The records that are done, in batch order.
    BatchShared& sh = *shared_;
    for (;;) {
        int index = -1;
        {
            std::lock_guard lock(sh.m);
            index = sh.records.ready();
        }
        if (index < 0) break;
        showStatuses(index);
        state_.ZipName = batch_[index];
        apply(index);
        std::unique_ptr<ArchiveRecord> done;
        {
            // An applied record is not needed again: what it holds (a listing's rows) goes,
            // and only then is its cost given back.
            std::lock_guard lock(sh.m);
            done = sh.records.takeApplied(index);
        }
        done.reset();
        const qint64 held = sh.records.held(index);
        if (held > kGiveBackAbove) GiveBackFreedMemory();
        {
            std::lock_guard lock(sh.m);
            sh.queue.budget().release(held);
            sh.records.givenBack();
        }
        sh.workerCv.notify_all();
    }
}

int BatchRunner::drawProgress() {
    // The per-file bar follows the first entry still in work.
    BatchShared& sh = *shared_;
    std::lock_guard lock(sh.m);
    int first = -1, firstWorker = -1;
    for (int w = 0; w < workers_; ++w) {
        const int i = sh.current[size_t(w)];
        if (i >= 0 && (first < 0 || i < first)) {
            first = i;
            firstWorker = w;
        }
    }
    if (firstWorker >= 0) ui_.setFileProgress(sh.percent[size_t(firstWorker)]);
    return sh.running;
}

void BatchRunner::endWorkers() {
    // An abort leaves gaps where entries were never started; what was done is applied all
    // the same, in batch order.
    BatchShared& sh = *shared_;
    for (int i = sh.records.applied(); i < int(sh.records.size()); ++i) {
        showStatuses(i);
        if (sh.records.has(i)) {
            state_.ZipName = batch_[i];
            apply(i);
        }
    }
    sh.records.closeAll();
    totals_.ranThrough = sh.records.allStarted() && totals_.done == totals_.size;
    for (std::thread& t : sh.threads)
        if (t.joinable()) t.join();
    totals_.mostInWork = sh.queue.budget().mostInWork();
    totals_.mostRunning = sh.queue.budget().mostRunning();
    if (sh.timer) sh.timer->stop();
}

void BatchRunner::pump() {
    if (inPump_ || finished_) return;
    inPump_ = true;
    BatchShared& sh = *shared_;
    // The console's Ctrl-C and the tests' clicks arrive here; the window's own events are
    // already running, since this is called from its loop.
    mode_->pumpStarts(*this);
    if (plan_.pollsAbort && state_.AbortFlag) sh.raiseAbort();
    mode_->releaseApplied(*this);
    answerQuestions();
    applyReady();
    const int running = drawProgress();
    if (sh.records.applied() < int(sh.records.size())) showStatuses(sh.records.applied());
    bool unreleased = false;
    {
        std::lock_guard lock(sh.m);
        unreleased = sh.queue.released() < sh.records.applied();
    }
    if (running == 0) {
        endWorkers();
        inPump_ = false;
        finish();
        return;
    }
    inPump_ = false;
    // The next entry starts on the next turn of the window's loop.
    if (unreleased) mode_->nextTurn(*this);
}

void BatchRunner::postRelease() {
    // Queued behind every event already posted (an "Abort" click that came while the last
    // record was applied), so that it counts before the next entry starts.
    if (releasePosted_) return;
    releasePosted_ = true;
    BatchShared& sh = *shared_;
    const int upTo = sh.records.applied();
    QMetaObject::invokeMethod(sh.waker.get(), [this, upTo] {
        releasePosted_ = false;
        BatchShared& shared = *shared_;
        if (plan_.pollsAbort && state_.AbortFlag) shared.raiseAbort();
        {
            std::lock_guard lock(shared.m);
            shared.queue.release(upTo);
        }
        shared.workerCv.notify_all();
        pump();
    }, Qt::QueuedConnection);
}

void BatchRunner::showStatuses(int index) {
    BatchShared& sh = *shared_;
    QStringList fresh;
    {
        std::lock_guard lock(sh.m);
        fresh = sh.records.unshownStatuses(index);
    }
    for (const QString& status : std::as_const(fresh)) ui_.SetStatus(status);
}

void BatchRunner::apply(int index) {
    ArchiveRecord& record = shared_->records.record(index);
    if (!record.complete || stoppedOnWindow_) return;
    if (plan_.commit && !plan_.commit(index, record)) {
        // This record still counts; nothing after it is started or applied.
        stoppedOnWindow_ = true;
        {
            std::lock_guard lock(shared_->m);
            shared_->stop = true;
        }
        shared_->workerCv.notify_all();
    }
    StatusOfFiles& log = state_.statusOfFiles;
    if (!record.log.badZips.isEmpty()) log.caption = record.log.caption;
    log.badZips += record.log.badZips;
    log.messages += record.log.messages;
    log.notices += record.log.notices;
    totals_.linesAdded += int(record.log.messages.size());
    totals_.rowsAdded += int(record.log.badZips.size());
    if (record.good) {
        totals_.good += record.good;
        ui_.setGoodText(QString::number(totals_.good));
    }
    if (record.bad) {
        totals_.bad += record.bad;
        ui_.setBadText(QString::number(totals_.bad));
    }
    totals_.unsupported += record.unsupported;
    totals_.encrypted += record.encrypted;
    totals_.written += record.written;
    totals_.skipped += record.skipped;
    totals_.failedFiles += record.failedFiles;
    totals_.failedSteps += record.failedSteps;
    if (record.notChangeable)
        ++totals_.notChangeable;
    else if (record.failedSteps > 0)
        ++totals_.failedEntries;
    if (index == totals_.size - 1) totals_.lastContents = record.contents;
    for (const MessageBox& box : record.notices) ui_.messageBox(box);
    if (plan_.applied) plan_.applied(index, record);
    if (listener_) listener_(index, batch_[index], record);
    ++totals_.done;
    BusyState(state_, ui_).entryDone(totals_.done, totals_.size - totals_.done);
}

void BatchRunner::finish() {
    BusyState busy(state_, ui_);
    if (plan_.ending) plan_.ending(totals_);
    busy.HideStatusFrame();
    busy.EnableControls();
    if (plan_.emptyBatch) state_.Dolist.clear();
    finished_ = true;
    if (plan_.finished) plan_.finished(totals_);
    // The window keeps its sums, not the last listing's rows.
    BatchTotals end = totals_;
    end.lastContents.reset();
    ui_.batchEnded(end);
}

}  // namespace quarrow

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
#include <deque>
#include <mutex>
#include <numeric>
#include <thread>

#include "batch/BusyState.h"
#include "batch/EngineEvents.h"
#include "core/FileHelpers.h"
#include "core/UserSettings.h"
#include "zip/ArchiveKind.h"

namespace quarrow {

namespace {
// How often the window's progress is drawn while workers run.
constexpr int kDrawEveryMs = 50;

qint64 nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
}  // namespace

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

void ResetEngine(ZipEngine& engine, const EngineOptions& options) {
    engine.options() = options;
    engine.CancelOperation = false;
    engine.CutFiles.clear();
    engine.FilesWritten = 0;
}

int WorkerCount(int jobs) {
    if (jobs > 0) return std::min(jobs, 256);
    return std::max(1, QThread::idealThreadCount());
}

void LoadBatchSettings(AppState& state) {
    bool ok = false;
    const int jobs = OpenUserSettings(state)->value(QStringLiteral("batch/jobs"), 0).toInt(&ok);
    state.BatchJobs = ok ? std::max(0, jobs) : 0;
}

bool SaveBatchSettings(const AppState& state) {
    const auto settings = OpenUserSettings(state);
    settings->setValue(QStringLiteral("batch/jobs"), std::max(0, state.BatchJobs));
    settings->sync();
    return settings->status() == QSettings::NoError;
}

struct BatchRunner::Shared {
    struct Prompt {
        std::function<int()> question;
        int answer = 0;
        bool answered = false;
    };

    std::mutex m;
    std::condition_variable windowCv;  // the window's thread waits here (blocking modes)
    std::condition_variable workerCv;  // workers wait here (answers, their turn)
    std::vector<int> order;            // indexes in the order they are started
    size_t nextClaim = 0;
    std::vector<std::unique_ptr<ArchiveRecord>> records;  // by index, once done
    std::vector<bool> started;
    int applied = 0;  // every index below this one has been applied (or was never started)
    // One worker in the window: entries below this one may be started. It follows
    // `applied` one turn of the window's event loop later, so that an "Abort" click that
    // came while an entry was applied stops the next one from starting.
    int released = 0;
    int running = 0;  // workers that have not left their loop
    // The memory of the archives in work, and what of each started archive's estimated cost
    // its record holds until it is applied (its rows, when the plan says it keeps them).
    MemoryBudget budget;
    std::vector<qint64> held;
    qint64 releasing = 0;  // an applied record's held cost, while its rows are freed
    bool stop = false;
    std::atomic<bool> abort{false};
    // "Yes to All" / "No to All" of the replace question, for every worker and the rest of
    // the batch; written on the window's thread only.
    ReplaceToAll replaceToAll;
    std::atomic<qint64> abortAt{0};
    void raiseAbort() {
        if (abort.exchange(true)) return;
        abortAt = nowMs();
        // A worker waiting for room in the memory budget gives up at once; taking the lock
        // first means none can be between its look at the flag and its wait.
        { std::lock_guard lock(m); }
        workerCv.notify_all();
    }
    // Abort was asked for long enough ago that the archives in work are stopped inside.
    qint64 graceMs = kAbortGraceMs;
    bool abortOverdue() const { return abort.load() && nowMs() - abortAt.load() >= graceMs; }
    std::deque<Prompt*> prompts;
    // Status messages of the workers by entry, shown in batch order: those of the first
    // entry not yet applied as they come, the others once every entry before theirs has been
    // applied (the console prints every one, the same whatever the number of workers).
    std::vector<QStringList> statuses;
    std::vector<int> statusesShown;
    std::vector<int> current;                 // the index each worker works on, -1 idle
    std::unique_ptr<std::atomic<int>[]> percent;  // each worker's per-file progress
    std::vector<std::unique_ptr<ZipEngine>> engines;
    std::vector<std::thread> threads;
    std::unique_ptr<QObject> waker;
    std::unique_ptr<QTimer> timer;
    std::atomic<bool> wakePosted{false};
    bool lockstep = false;
    bool background = false;
    bool inlineRun = false;
    // The events of the window's own engine while the batch borrows it.
    decltype(ZipEngine::Listing) savedListing;
    decltype(ZipEngine::Replace) savedReplace;
    decltype(ZipEngine::SkippingFile) savedSkipping;
    decltype(ZipEngine::Status) savedStatus;

    void wakeWindow() {
        windowCv.notify_all();
        if (background && waker && !wakePosted.exchange(true)) {
            QObject* target = waker.get();
            QMetaObject::invokeMethod(target, [this] {
                wakePosted = false;
                if (onWake) onWake();
            }, Qt::QueuedConnection);
        }
    }
    std::function<void()> onWake;
};

// --- StepContext ---

StepContext::StepContext(BatchRunner& runner, int worker, ZipEngine& e, AppState& s,
                         const QString& a, int i, bool l, ArchiveRecord& r, int number)
    : engine(e), state(s), archive(a), index(i), last(l), record(r), randomNumber(number),
      runner_(runner), worker_(worker) {}

void StepContext::status(const QString& text) {
    BatchRunner::Shared& sh = *runner_.shared_;
    if (sh.inlineRun) {
        runner_.ui_.SetStatus(text);
        return;
    }
    std::lock_guard lock(sh.m);
    sh.statuses[size_t(index)] << text;
}

void StepContext::progress(int percent) {
    BatchRunner::Shared& sh = *runner_.shared_;
    if (sh.inlineRun) {
        runner_.ui_.setFileProgress(percent);
        return;
    }
    sh.percent[size_t(worker_)] = percent;
}

bool StepContext::goOn(int percent) {
    runner_.stepProgress(worker_, *this, percent);
    return !cancelled_;
}

MsgAnswer StepContext::ask(const MessageBox& box) {
    Ui& ui = runner_.ui_;
    return runner_.askOnWindow(worker_, [&ui, box] { return int(ui.messageBox(box)); });
}

int StepContext::askFileExists(const FileFacts& existing, const FileFacts& incoming) {
    Ui& ui = runner_.ui_;
    return int(runner_.askOnWindow(
        worker_, [&ui, existing, incoming] { return ui.askFileExists(existing, incoming); }));
}

void StepContext::line(const QString& text) {
    state.statusOfFiles.messages << archive + QStringLiteral("  ") + text;
}

void StepContext::clearRows() {
    rows_.clear();
    // A sequential run on the window's thread shows the step's listings as they come.
    liveRows_ = runner_.shared_->inlineRun;
    if (liveRows_) runner_.ui_.clearContents();
}

void StepContext::setCancellable(bool cancellable) {
    cancellable_ = cancellable;
}

void StepContext::stopBatch() {
    BatchRunner::Shared& sh = *runner_.shared_;
    std::lock_guard lock(sh.m);
    sh.stop = true;
}

bool StepContext::abortRequested() const {
    return runner_.plan_.pollsAbort && runner_.shared_->abort.load();
}

// --- BatchRunner ---

BatchRunner::BatchRunner(AppState& state, Ui& ui, ZipEngine& ownEngine, EngineFactory factory,
                         RecordListener listener, BatchPlan plan)
    : state_(state), ui_(ui), ownEngine_(ownEngine), factory_(std::move(factory)),
      listener_(std::move(listener)), plan_(std::move(plan)), shared_(std::make_unique<Shared>()) {}

BatchRunner::~BatchRunner() {
    Shared& sh = *shared_;
    {
        std::lock_guard lock(sh.m);
        sh.stop = true;
        sh.abort = true;
        for (Shared::Prompt* p : sh.prompts) {
            p->answer = int(MsgAnswer::Cancel);
            p->answered = true;
        }
        sh.prompts.clear();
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
    state_.AbortFlag = 1;
    if (plan_.pollsAbort) shared_->raiseAbort();
}

bool BatchRunner::start() {
    BusyState busy(state_, ui_);
    if (plan_.clearAbort) state_.AbortFlag = 0;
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

    Shared& sh = *shared_;
    sh.records.resize(size_t(batch_.size()));
    sh.started.assign(size_t(batch_.size()), false);
    sh.statuses.assign(size_t(batch_.size()), QStringList());
    sh.statusesShown.assign(size_t(batch_.size()), 0);
    background_ = ui_.batchesRunInBackground();
    const bool sequential = plan_.sequential || (plan_.sequentialWhen && plan_.sequentialWhen());
    workers_ = sequential ? 1 : WorkerCount(state_.BatchJobs);
    workers_ = std::max(1, std::min(workers_, int(batch_.size())));
    sh.background = background_;
    sh.lockstep = workers_ == 1;
    if (!background_ && workers_ == 1) {
        runInline();
        return true;
    }
    startWorkers();
    if (!background_) wait();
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
    Shared& sh = *shared_;
    sh.inlineRun = true;
    sh.savedListing = ownEngine_.Listing;
    sh.savedReplace = ownEngine_.Replace;
    sh.savedSkipping = ownEngine_.SkippingFile;
    sh.savedStatus = ownEngine_.Status;
    bool ranThrough = true;
    for (int i = 0; i < batch_.size(); ++i) {
        ui_.setFileProgress(0);
        if (plan_.pollsAbort && state_.AbortFlag == 1) {
            ranThrough = false;
            break;
        }
        {
            std::lock_guard lock(sh.m);
            if (sh.stop) {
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
    ownEngine_.Listing = sh.savedListing;
    ownEngine_.Replace = sh.savedReplace;
    ownEngine_.SkippingFile = sh.savedSkipping;
    ownEngine_.Status = sh.savedStatus;
    totals_.ranThrough = ranThrough && totals_.done == totals_.size;
    finish();
}

void BatchRunner::startWorkers() {
    Shared& sh = *shared_;
    sh.order.resize(size_t(batch_.size()));
    std::iota(sh.order.begin(), sh.order.end(), 0);
    if (workers_ > 1) {
        // Large archives first, so that one big archive does not start last and keep one
        // core busy while the others wait; the output still comes in batch order.
        std::vector<qint64> sizes(size_t(batch_.size()));
        for (int i = 0; i < batch_.size(); ++i) sizes[size_t(i)] = QFileInfo(batch_[i]).size();
        std::stable_sort(sh.order.begin(), sh.order.end(),
                         [&](int a, int b) { return sizes[size_t(a)] > sizes[size_t(b)]; });
    }
    sh.current.assign(size_t(workers_), -1);
    sh.held.assign(size_t(batch_.size()), 0);
    // One worker runs one archive at a time whatever it costs.
    if (!sh.lockstep)
        sh.budget.setLimit(plan_.memoryBudget > 0 ? plan_.memoryBudget
                                                  : kBudgetPerWorker * workers_);
    totals_.memoryBudget = sh.budget.limit();
    sh.percent = std::make_unique<std::atomic<int>[]>(size_t(workers_));
    for (int w = 0; w < workers_; ++w) {
        sh.percent[size_t(w)] = 0;
        std::unique_ptr<ZipEngine> engine = factory_ ? factory_() : createZipEngine();
        sh.engines.push_back(std::move(engine));
    }
    if (background_) {
        sh.waker = std::make_unique<QObject>();
        sh.onWake = [this] { pump(); };
        sh.timer = std::make_unique<QTimer>();
        sh.timer->setInterval(kDrawEveryMs);
        QObject::connect(sh.timer.get(), &QTimer::timeout, sh.waker.get(), [this] { pump(); });
        sh.timer->start();
    }
    sh.running = workers_;
    for (int w = 0; w < workers_; ++w) sh.threads.emplace_back([this, w] { workerLoop(w); });
}

void BatchRunner::workerLoop(int worker) {
    Shared& sh = *shared_;
    ZipEngine& engine = *sh.engines[size_t(worker)];
    for (;;) {
        int index = -1;
        {
            std::unique_lock lock(sh.m);
            if (sh.lockstep) {
                // One worker works exactly as a sequential loop: the next entry starts once
                // the previous one has been applied, so an "Abort" given meanwhile counts.
                sh.workerCv.wait(lock, [&] {
                    return sh.stop || sh.nextClaim >= sh.order.size() ||
                           sh.released >= sh.order[sh.nextClaim];
                });
            }
            if (sh.stop || sh.nextClaim >= sh.order.size() ||
                (plan_.pollsAbort && sh.abort.load())) {
                break;
            }
            index = sh.order[sh.nextClaim++];
        }
        // Read on this worker, not under the lock: the file's end record.
        const qint64 cost =
            sh.budget.limit() > 0 ? EstimateArchiveCost(batch_[index], plan_.cost) : 0;
        {
            std::unique_lock lock(sh.m);
            // Stop and Abort end the wait at once; the archive is then not started.
            const auto giveUp = [&] { return sh.stop || (plan_.pollsAbort && sh.abort.load()); };
            // Records the window is about to apply give their rows back.
            const auto soonFreed = [&] {
                if (sh.releasing > 0) return true;
                for (size_t i = size_t(sh.applied); i < sh.records.size() && sh.records[i]; ++i)
                    if (sh.held[i] > 0) return true;
                return false;
            };
            if (!sh.budget.admit(lock, sh.workerCv, cost, giveUp, soonFreed)) {
                break;
            }
            // The fixed part (buffers, the engine's state) is given back with the step.
            if (plan_.recordHoldsCost)
                sh.held[size_t(index)] = std::max<qint64>(0, cost - plan_.cost.fixed);
            sh.started[size_t(index)] = true;
            sh.current[size_t(worker)] = index;
            sh.percent[size_t(worker)] = 0;
        }
        runStep(worker, engine, index);
        // What the engine kept of the archive for a next call on it is not held meanwhile.
        if (!sh.lockstep) {
            engine.releaseArchive();
            if (cost > kGiveBackAbove) GiveBackFreedMemory();
        }
        {
            std::lock_guard lock(sh.m);
            sh.current[size_t(worker)] = -1;
            sh.budget.stepEnded();
            sh.budget.release(cost - sh.held[size_t(index)]);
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
    Shared& sh = *shared_;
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
    sh.records[size_t(index)] = std::move(record);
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
    Shared& sh = *shared_;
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
            reply = ReplyFor(askOnWindow(ctx->worker_, [&ui, &sh, existingPath] {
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
        return askOnWindow(ctx->worker_, [&ui, name, size, packed] {
                   return int(ui.messageBox(ExtremeEntryQuestion(name, size, packed)));
               }) == MsgAnswer::Yes;
    };
    engine.ExtremeArchive = [this, ctx](qint64 total, qint64 archiveSize) {
        Ui& ui = ui_;
        const QString archive = ctx->archive;
        return askOnWindow(ctx->worker_, [&ui, archive, total, archiveSize] {
                   return int(ui.messageBox(ExtremeArchiveQuestion(archive, total, archiveSize)));
               }) == MsgAnswer::Yes;
    };
    engine.LeftoverRemoved = [ctx](const QString& path) { OnLeftoverRemoved(ctx->state, path); };
}

bool BatchRunner::stepProgress(int worker, StepContext& ctx, int percent) {
    Shared& sh = *shared_;
    if (sh.inlineRun) {
        ui_.setFileProgress(percent);
        ui_.processEvents();
        if (plan_.pollsAbort && state_.AbortFlag == 1) sh.raiseAbort();
    } else {
        sh.percent[size_t(worker)] = percent;
    }
    // Every mode, the sequential run on the calling thread too: a large archive is not
    // worked through to its end after Abort, whatever the number of workers.
    if (!ctx.cancellable_ || !plan_.pollsAbort || !sh.abortOverdue()) return false;
    ctx.cancelled_ = true;
    return true;
}

MsgAnswer BatchRunner::askOnWindow(int, const std::function<int()>& question) {
    Shared& sh = *shared_;
    if (sh.inlineRun) return MsgAnswer(question());
    Shared::Prompt prompt;
    prompt.question = question;
    std::unique_lock lock(sh.m);
    if (sh.stop && sh.abort) return MsgAnswer::Cancel;
    sh.prompts.push_back(&prompt);
    lock.unlock();
    sh.wakeWindow();
    lock.lock();
    sh.workerCv.wait(lock, [&] { return prompt.answered; });
    return MsgAnswer(prompt.answer);
}

void BatchRunner::wait() {
    Shared& sh = *shared_;
    if (background_) {
        // The window's own loop finishes the batch; run it until then.
        while (!finished_) {
            QEventLoop loop;
            QTimer::singleShot(kDrawEveryMs, &loop, &QEventLoop::quit);
            loop.exec();
        }
        return;
    }
    while (!finished_) {
        {
            std::unique_lock lock(sh.m);
            sh.windowCv.wait_for(lock, std::chrono::milliseconds(kDrawEveryMs), [&] {
                return !sh.prompts.empty() || sh.running == 0 ||
                       (sh.applied < int(sh.records.size()) && sh.records[size_t(sh.applied)]);
            });
        }
        pump();
    }
}

void BatchRunner::pump() {
    if (inPump_ || finished_) return;
    inPump_ = true;
    Shared& sh = *shared_;
    // The console's Ctrl-C and the tests' clicks arrive here; the window's own events are
    // already running, since this is called from its loop.
    if (!background_) ui_.processEvents();
    if (plan_.pollsAbort && state_.AbortFlag == 1) sh.raiseAbort();
    if (!background_) {
        {
            std::lock_guard lock(sh.m);
            sh.released = sh.applied;
        }
        sh.workerCv.notify_all();
    }

    // Questions, one at a time, in the order they came.
    for (;;) {
        Shared::Prompt* prompt = nullptr;
        {
            std::lock_guard lock(sh.m);
            if (sh.prompts.empty()) break;
            prompt = sh.prompts.front();
            sh.prompts.pop_front();
        }
        const int answer = prompt->question();
        {
            std::lock_guard lock(sh.m);
            prompt->answer = answer;
            prompt->answered = true;
        }
        sh.workerCv.notify_all();
    }

    // The records that are done, in batch order.
    for (;;) {
        int index = -1;
        {
            std::lock_guard lock(sh.m);
            if (sh.applied < int(sh.records.size()) && sh.records[size_t(sh.applied)])
                index = sh.applied;
        }
        if (index < 0) break;
        showStatuses(index);
        state_.ZipName = batch_[index];
        apply(index);
        std::unique_ptr<ArchiveRecord> done;
        {
            std::lock_guard lock(sh.m);
            sh.applied = index + 1;
            // An applied record is not needed again: what it holds (a listing's rows) goes,
            // and only then is its cost given back.
            done = std::move(sh.records[size_t(index)]);
            sh.releasing = sh.held[size_t(index)];
        }
        done.reset();
        if (sh.held[size_t(index)] > kGiveBackAbove) GiveBackFreedMemory();
        {
            std::lock_guard lock(sh.m);
            sh.budget.release(sh.held[size_t(index)]);
            sh.releasing = 0;
        }
        sh.workerCv.notify_all();
    }

    // Progress: the per-file bar follows the first entry still in work.
    int running = 0;
    {
        std::lock_guard lock(sh.m);
        int first = -1, firstWorker = -1;
        for (int w = 0; w < workers_; ++w) {
            const int i = sh.current[size_t(w)];
            if (i >= 0 && (first < 0 || i < first)) {
                first = i;
                firstWorker = w;
            }
        }
        if (firstWorker >= 0) {
            const int percent = sh.percent[size_t(firstWorker)];
            ui_.setFileProgress(percent);
        }
        running = sh.running;
    }
    if (sh.applied < int(sh.records.size())) showStatuses(sh.applied);
    bool unreleased = false;
    {
        std::lock_guard lock(sh.m);
        unreleased = sh.released < sh.applied;
    }

    if (running == 0) {
        // An abort leaves gaps where entries were never started; what was done is applied
        // all the same, in batch order.
        for (int i = 0; i < int(sh.records.size()); ++i) {
            if (i < sh.applied) continue;
            showStatuses(i);
            if (sh.records[size_t(i)]) {
                state_.ZipName = batch_[i];
                apply(i);
            }
        }
        sh.applied = int(sh.records.size());
        bool allStarted = true;
        for (bool s : sh.started) allStarted = allStarted && s;
        totals_.ranThrough = allStarted && totals_.done == totals_.size;
        for (std::thread& t : sh.threads)
            if (t.joinable()) t.join();
        totals_.mostInWork = sh.budget.mostInWork();
        totals_.mostRunning = sh.budget.mostRunning();
        if (sh.timer) sh.timer->stop();
        inPump_ = false;
        finish();
        return;
    }
    inPump_ = false;
    // The next entry starts on the next turn of the window's loop.
    if (unreleased) {
        if (background_)
            postRelease();
        else
            sh.wakeWindow();
    }
}

void BatchRunner::postRelease() {
    // Queued behind every event already posted (an "Abort" click that came while the last
    // record was applied), so that it counts before the next entry starts.
    if (releasePosted_) return;
    releasePosted_ = true;
    Shared& sh = *shared_;
    const int upTo = sh.applied;
    QMetaObject::invokeMethod(sh.waker.get(), [this, upTo] {
        releasePosted_ = false;
        Shared& shared = *shared_;
        if (plan_.pollsAbort && state_.AbortFlag == 1) shared.raiseAbort();
        {
            std::lock_guard lock(shared.m);
            shared.released = std::max(shared.released, upTo);
        }
        shared.workerCv.notify_all();
        pump();
    }, Qt::QueuedConnection);
}

void BatchRunner::showStatuses(int index) {
    Shared& sh = *shared_;
    QStringList fresh;
    {
        std::lock_guard lock(sh.m);
        const QStringList& all = sh.statuses[size_t(index)];
        int& shown = sh.statusesShown[size_t(index)];
        fresh = all.mid(shown);
        shown = int(all.size());
    }
    for (const QString& status : std::as_const(fresh)) ui_.SetStatus(status);
}

void BatchRunner::apply(int index) {
    ArchiveRecord& record = *shared_->records[size_t(index)];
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
    ui_.batchEnded({totals_.size, totals_.done, totals_.good, totals_.bad, totals_.written,
                    totals_.skipped, totals_.failedSteps, totals_.linesAdded,
                    totals_.ranThrough, totals_.failedFiles, totals_.rowsAdded,
                    totals_.unsupported, totals_.encrypted, totals_.notChangeable,
                    totals_.failedEntries});
}

}  // namespace quarrow

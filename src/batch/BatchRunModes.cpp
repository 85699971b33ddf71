#include <QEventLoop>

#include "batch/BatchRunner.h"
#include "batch/BatchRunnerParts.h"

namespace quarrow {

void BatchRunMode::status(BatchRunner& r, int index, const QString& text) {
    std::lock_guard lock(r.shared_->m);
    r.shared_->records.addStatus(index, text);
}

void BatchRunMode::progress(BatchRunner& r, int worker, int percent, bool) {
    r.shared_->percent[size_t(worker)] = percent;
}

MsgAnswer BatchRunMode::ask(BatchRunner& r, const std::function<int()>& question) {
    BatchShared& sh = *r.shared_;
    std::unique_lock lock(sh.m);
    return sh.desk.ask(lock, sh.workerCv, question, [&sh] { sh.wakeWindow(); });
}

// One worker and a caller that blocks: every step on the calling thread, exactly as a
// sequential loop, with the window's own engine.
class InlineMode : public BatchRunMode {
public:
    void run(BatchRunner& r) override { r.runInline(); }
    void wait(BatchRunner&) override {}
    bool onWindowThread() const override { return true; }
    void status(BatchRunner& r, int, const QString& text) override { r.ui_.SetStatus(text); }
    void progress(BatchRunner& r, int, int percent, bool fromEngine) override {
        r.ui_.setFileProgress(percent);
        if (!fromEngine) return;
        r.ui_.processEvents();
        if (r.plan_.pollsAbort && r.state_.AbortFlag) r.shared_->raiseAbort();
    }
    MsgAnswer ask(BatchRunner&, const std::function<int()>& question) override {
        return MsgAnswer(question());
    }
    void nextTurn(BatchRunner&) override {}
};

// Workers while the caller blocks (the console, the tests' fake): the caller's thread waits,
// answers and applies.
class BlockingMode : public BatchRunMode {
public:
    void run(BatchRunner& r) override {
        r.startWorkers();
        wait(r);
    }
    void wait(BatchRunner& r) override { r.waitBlocking(); }
    void pumpStarts(BatchRunner& r) override { r.ui_.processEvents(); }
    void releaseApplied(BatchRunner& r) override {
        BatchShared& sh = *r.shared_;
        {
            std::lock_guard lock(sh.m);
            sh.queue.release(sh.records.applied());
        }
        sh.workerCv.notify_all();
    }
    void nextTurn(BatchRunner& r) override { r.shared_->wakeWindow(); }
};

// Workers while the window's event loop goes on: pump runs from it, on a wake and on a
// timer that draws the progress.
class BackgroundMode : public BatchRunMode {
public:
    void run(BatchRunner& r) override {
        // The waker first: a worker that finishes at once wakes the window through it.
        BatchShared& sh = *r.shared_;
        sh.waker = std::make_unique<QObject>();
        sh.onWake = [&r] { r.pump(); };
        sh.timer = std::make_unique<QTimer>();
        sh.timer->setInterval(kDrawEveryMs);
        QObject::connect(sh.timer.get(), &QTimer::timeout, sh.waker.get(), [&r] { r.pump(); });
        sh.timer->start();
        r.startWorkers();
    }
    void wait(BatchRunner& r) override {
        // The window's own loop finishes the batch; run it until then.
        while (!r.finished_) {
            QEventLoop loop;
            QTimer::singleShot(kDrawEveryMs, &loop, &QEventLoop::quit);
            loop.exec();
        }
    }
    void nextTurn(BatchRunner& r) override { r.postRelease(); }
};

std::unique_ptr<BatchRunMode> BatchRunner::MakeMode(bool background, int workers) {
    if (background) return std::make_unique<BackgroundMode>();
    if (workers == 1) return std::make_unique<InlineMode>();
    return std::make_unique<BlockingMode>();
}

}  // namespace quarrow

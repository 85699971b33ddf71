#pragma once

// The batch runner's inside, for its own files: what the workers and the window's thread
// share, and the run modes' interface.

#include <QObject>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "batch/BatchQueues.h"
#include "batch/EngineEvents.h"
#include "archive/ZipEngine.h"

namespace quarrow {

class BatchRunner;

// How often the window's progress is drawn while workers run.
inline constexpr int kDrawEveryMs = 50;

inline qint64 nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct BatchShared {
    std::mutex m;  // guards the queue, the desk, the slots and the fields below
    std::condition_variable windowCv;  // the window's thread waits here (blocking mode)
    std::condition_variable workerCv;  // workers wait here (answers, their turn, room)
    ClaimQueue queue;
    QuestionDesk desk;
    RecordSlots records;
    int running = 0;  // workers that have not left their loop
    bool stop = false;
    std::vector<int> current;  // the index each worker works on, -1 idle
    std::unique_ptr<std::atomic<int>[]> percent;  // each worker's per-file progress

    std::atomic<bool> abort{false};
    std::atomic<qint64> abortAt{0};
    // Abort was asked for long enough ago that the archives in work are stopped inside.
    qint64 graceMs = 0;  // set by the runner
    bool abortOverdue() const { return abort.load() && nowMs() - abortAt.load() >= graceMs; }
    void raiseAbort() {
        if (abort.exchange(true)) return;
        abortAt = nowMs();
        // A worker waiting for room in the memory budget gives up at once; taking the lock
        // first means none can be between its look at the flag and its wait.
        { std::lock_guard lock(m); }
        workerCv.notify_all();
    }
    // "Yes to All" / "No to All" of the replace question, for every worker and the rest of
    // the batch; written on the window's thread only.
    ReplaceToAll replaceToAll;

    std::vector<std::unique_ptr<ZipEngine>> engines;
    std::vector<std::thread> threads;
    // The background mode's: the window's loop runs pump on a wake and on the timer.
    std::unique_ptr<QObject> waker;
    std::unique_ptr<QTimer> timer;
    std::atomic<bool> wakePosted{false};
    std::function<void()> onWake;
    void wakeWindow() {
        windowCv.notify_all();
        if (waker && !wakePosted.exchange(true)) {
            QMetaObject::invokeMethod(waker.get(), [this] {
                wakePosted = false;
                if (onWake) onWake();
            }, Qt::QueuedConnection);
        }
    }
};

// How the entries run: the one strategy that decides where the steps run and how the
// window's thread learns of them.
class BatchRunMode {
public:
    virtual ~BatchRunMode() = default;
    // Starts the entries: returns once the batch has ended, or (background) once it runs.
    virtual void run(BatchRunner& r) = 0;
    // Until the batch has ended.
    virtual void wait(BatchRunner& r) = 0;
    // Whether the steps run on the window's thread itself.
    virtual bool onWindowThread() const { return false; }
    // A step's status message, its per-file bar (fromEngine: the engine's Status event,
    // which lets the window's events run where the step runs on its thread) and a question.
    virtual void status(BatchRunner& r, int index, const QString& text);
    virtual void progress(BatchRunner& r, int worker, int percent, bool fromEngine);
    virtual MsgAnswer ask(BatchRunner& r, const std::function<int()>& question);
    // pump's beginning: the window's events (a blocking caller's), then the entries applied
    // so far released to start.
    virtual void pumpStarts(BatchRunner&) {}
    virtual void releaseApplied(BatchRunner&) {}
    // pump's end, when applied entries wait for release: the next turn of the window's loop.
    virtual void nextTurn(BatchRunner& r) = 0;
};

}  // namespace quarrow

#pragma once

// The parts of the batch runner that workers and the window's thread share: the claim
// queue (which entry starts next, under the memory budget), the question desk (questions
// asked on the window's thread while a worker waits) and the record slots (each entry's
// record from the end of its step until the window applies it, in batch order). Like
// MemoryBudget, each is guarded by the runner's one mutex: every member is called with it
// held, so that the runner's conditions (stop, abort, room, answers, records) are judged
// under the same lock and wake the same waiters.

#include <QString>
#include <QStringList>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "batch/BatchBudget.h"
#include "core/Ui.h"

namespace quarrow {

struct ArchiveRecord;

// Invariant: the entries are claimed in order(), each once, except that an entry with a
// predecessor (after[entry] >= 0) is held back until its predecessor's step has ended and is
// then claimed before the rest: a chain of entries runs one after another in its order while
// the others run beside it. In lockstep (one worker, which must work exactly as a sequential
// loop) order()[next] is claimed only once the window has released it: every entry before it
// applied and one turn of the window's event loop passed, so that an "Abort" click that came
// meanwhile counts. A predecessor always comes before its entry in the batch, so lockstep
// keeps every chain by itself.
class ClaimQueue {
public:
    void reset(std::vector<int> order, bool lockstep, const std::vector<int>& after = {});
    bool lockstep() const { return lockstep_; }
    bool exhausted() const { return next_ >= order_.size() && unlocked_.empty() && held_ == 0; }
    // Whether a worker may look for its next entry now (one may be claimed, or none is left).
    bool ready() const {
        if (lockstep_) return exhausted() || released_ >= order_[next_];
        return exhausted() || !unlocked_.empty() || next_ < order_.size();
    }
    int claim();
    // The step of index has ended: an entry chained after it may be claimed.
    void stepEnded(int index);
    // The entries below upTo may start (lockstep).
    void release(int upTo) { released_ = std::max(released_, upTo); }
    int released() const { return released_; }
    // The memory of the archives in work.
    MemoryBudget& budget() { return budget_; }
    const MemoryBudget& budget() const { return budget_; }

private:
    std::vector<int> order_;
    size_t next_ = 0;
    int released_ = 0;
    bool lockstep_ = false;
    std::vector<int> successor_;  // the entry chained after each, -1 none
    std::deque<int> unlocked_;    // chained entries whose predecessor has ended
    size_t held_ = 0;             // chained entries still waiting for their predecessor
    MemoryBudget budget_;
};

// Invariant: every question posted is answered exactly once, by the window in the order
// they came or with Cancel when the desk closes; none is posted after it closed.
class QuestionDesk {
public:
    // A worker's question: posted, then waited for on cv (lock held on entry and return);
    // posted() runs in between, unlocked, to wake the window. Cancel once closed.
    MsgAnswer ask(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                  const std::function<int()>& question, const std::function<void()>& posted);
    bool pending() const { return !waiting_.empty(); }
    // The window's side: the oldest question (nullptr when none), asked unlocked, then its
    // answer given (the caller wakes the workers).
    const std::function<int()>* next();
    void answer(int answer);
    // Every waiting question answered Cancel, no later one posted.
    void close();

private:
    struct Question {
        std::function<int()> ask;
        int answer = 0;
        bool answered = false;
    };
    std::deque<Question*> waiting_;
    Question* asking_ = nullptr;  // taken by next(), not yet answered
    bool closed_ = false;
};

// Invariant: an entry's slot holds its record from the end of its step until the window
// applies it; records are applied in batch order, so every entry below applied() has been
// applied or was never started. A started entry's record may hold part of its cost (its
// rows) until it is applied: held(index), which is counted in work until then.
class RecordSlots {
public:
    RecordSlots();
    ~RecordSlots();
    void reset(size_t entries);
    size_t size() const { return records_.size(); }

    void markStarted(int index, qint64 held);
    bool allStarted() const;
    qint64 held(int index) const { return held_[size_t(index)]; }
    void put(int index, std::unique_ptr<ArchiveRecord> record);
    bool has(int index) const { return records_[size_t(index)] != nullptr; }
    ArchiveRecord& record(int index) { return *records_[size_t(index)]; }

    int applied() const { return applied_; }
    // The first entry not yet applied when its record is there, else -1.
    int ready() const;
    // The ready entry applied: its record handed over (to be freed unlocked) and its held
    // cost counted as being given back until givenBack().
    std::unique_ptr<ArchiveRecord> takeApplied(int index);
    void givenBack() { releasing_ = 0; }
    // After the last worker: the gaps an abort left count as applied too.
    void closeAll() { applied_ = int(records_.size()); }
    // Records about to be applied will give held cost back: a worker waiting for room waits
    // for them.
    bool soonFreed() const;

    // A step's status messages, shown in batch order: those of the first entry not yet
    // applied as they come, the others once every entry before theirs has been applied.
    void addStatus(int index, const QString& text) { statuses_[size_t(index)] << text; }
    QStringList unshownStatuses(int index);

private:
    std::vector<std::unique_ptr<ArchiveRecord>> records_;
    std::vector<bool> started_;
    std::vector<qint64> held_;
    qint64 releasing_ = 0;
    int applied_ = 0;
    std::vector<QStringList> statuses_;
    std::vector<int> statusesShown_;
};

}  // namespace quarrow

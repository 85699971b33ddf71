/*
 * Hands batch entries to workers, carries their questions to the window's thread and keeps
 * finished records until their turn in batch order. The end of a step unlocks the entry chained
 * after it, while its record waits until the earlier ones are applied. Nothing here takes the
 * mutex by itself; only a waiting question drops and retakes the caller's lock.
 */
#include "batch/BatchQueues.h"

#include "batch/ArchiveRecord.h"

namespace quarrow {

void ClaimQueue::reset(std::vector<int> order, bool lockstep, const std::vector<int>& after) {
    next_ = 0;
    released_ = 0;
    lockstep_ = lockstep;
    unlocked_.clear();
    held_ = 0;
    successor_.assign(order.size(), -1);
    if (!lockstep && !after.empty()) {
        // Only the first of each chain is in the order; the others follow their predecessor.
        std::vector<int> free;
        free.reserve(order.size());
        for (const int entry : order) {
            // With order {2, 0, 1} and after {-1, 0, -1}, entry 1 is held behind 0 and order_
            // becomes {2, 0}. A predecessor has room for one successor: a second would overwrite
            // the first, whose count in held_ would then never come down.
            const int before = entry < int(after.size()) ? after[size_t(entry)] : -1;
            if (before >= 0 && before < entry) {
                successor_[size_t(before)] = entry;
                ++held_;
            } else {
                free.push_back(entry);
            }
        }
        order = std::move(free);
    }
    order_ = std::move(order);
}

// Call only while ready() holds and exhausted() does not: order_ is read without a bounds check.
int ClaimQueue::claim() {
    if (!unlocked_.empty()) {
        const int entry = unlocked_.front();
        unlocked_.pop_front();
        return entry;
    }
    return order_[next_++];
}

void ClaimQueue::stepEnded(int index) {
    if (index < 0 || index >= int(successor_.size())) return;
    const int next = successor_[size_t(index)];
    if (next < 0) return;
    // Cleared so that a repeated call cannot queue the entry twice or lower held_ again.
    successor_[size_t(index)] = -1;
    unlocked_.push_back(next);
    --held_;
}

MsgAnswer QuestionDesk::ask(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                            const std::function<int()>& question,
                            const std::function<void()>& posted) {
    if (closed_) return MsgAnswer::Cancel;
    // Lives on the worker's stack while the desk keeps only its address, so this call must not
    // return before answered is set.
    Question q;
    q.ask = question;
    waiting_.push_back(&q);
    lock.unlock();
    posted();
    lock.lock();
    cv.wait(lock, [&] { return q.answered; });
    return MsgAnswer(q.answer);
}

const std::function<int()>* QuestionDesk::next() {
    if (waiting_.empty()) return nullptr;
    asking_ = waiting_.front();
    waiting_.pop_front();
    return &asking_->ask;
}

void QuestionDesk::answer(int answer) {
    if (!asking_) return;
    asking_->answer = answer;
    asking_->answered = true;
    asking_ = nullptr;
}

void QuestionDesk::close() {
    closed_ = true;
    // A question already taken by next() is not in this list and still waits for answer().
    for (Question* q : waiting_) {
        q->answer = int(MsgAnswer::Cancel);
        q->answered = true;
    }
    waiting_.clear();
}

RecordSlots::RecordSlots() = default;
RecordSlots::~RecordSlots() = default;

void RecordSlots::reset(size_t entries) {
    records_.clear();
    records_.resize(entries);
    started_.assign(entries, false);
    held_.assign(entries, 0);
    statuses_.assign(entries, QStringList());
    statusesShown_.assign(entries, 0);
    applied_ = 0;
    releasing_ = 0;
}

void RecordSlots::markStarted(int index, qint64 held) {
    started_[size_t(index)] = true;
    held_[size_t(index)] = held;
}

bool RecordSlots::allStarted() const {
    for (bool s : started_)
        if (!s) return false;
    return true;
}

void RecordSlots::put(int index, std::unique_ptr<ArchiveRecord> record) {
    records_[size_t(index)] = std::move(record);
}

int RecordSlots::ready() const {
    return applied_ < int(records_.size()) && records_[size_t(applied_)] ? applied_ : -1;
}

std::unique_ptr<ArchiveRecord> RecordSlots::takeApplied(int index) {
    applied_ = index + 1;
    // held_ keeps its value, so held(index) can still be read after the record is gone.
    releasing_ = held_[size_t(index)];
    return std::move(records_[size_t(index)]);
}

bool RecordSlots::soonFreed() const {
    if (releasing_ > 0) return true;
    // Stops at the first gap: with applied_ at 2 and records 2, 3 and 5 present, only 2 and 3
    // count, since 5 must wait for 4.
    for (size_t i = size_t(applied_); i < records_.size() && records_[i]; ++i)
        if (held_[i] > 0) return true;
    return false;
}

QStringList RecordSlots::unshownStatuses(int index) {
    const QStringList& all = statuses_[size_t(index)];
    int& shown = statusesShown_[size_t(index)];
    const QStringList fresh = all.mid(shown);
    shown = int(all.size());
    return fresh;
}

}  // namespace quarrow

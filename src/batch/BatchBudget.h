#pragma once

// The memory the workers of one batch may hold at once. What an archive's step holds grows
// with its central directory (libzip's open keeps every entry; a listing keeps a row for
// each), so a batch of many-entry archives on every core would hold all of them at the same
// time. Each archive's cost is estimated from its end record before it starts, and a worker
// waits while the archives in work and its own would pass the budget, unless nothing else
// is in work: an archive larger than the whole budget runs alone.

#include <QString>
#include <QtGlobal>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace quarrow {

// What the step of an operation holds for one archive, beyond the program itself, from the
// counts its end record declares. Calibrated in BatchBudget.cpp.
struct ArchiveCostModel {
    qint64 fixed = 0;           // any archive: buffers, the engine's state, a small listing
    double perEntry = 0;        // each entry
    double perCentralByte = 0;  // each byte of the central directory (names, extras)
    // An archive of no more than keptUpTo entries: what its test keeps of each entry for the
    // listing that follows (its name as text among it), on top of the rest.
    quint64 keptUpTo = 0;
    double keptPerEntry = 0;
    double keptPerCentralByte = 0;
};

// Opening the archive through libzip (test, check, extract, a change) and keeping of each
// entry what one test pass keeps.
ArchiveCostModel OpenCostModel();
// The test and a listing into rows of every entry, held until the record is applied
// (process).
ArchiveCostModel ListingCostModel();
// Work on the file as a whole (copy, move, delete): the archive is never parsed.
ArchiveCostModel FileCostModel();

// What one worker adds to the budget.
constexpr qint64 kBudgetPerWorker = qint64(16) << 20;

// The cost of path under model: for a ZIP archive from its end record (one read of the
// file's last 64 KiB + 22 bytes, a Zip64 record when there is one); a file of another
// format, or one that cannot be read, costs model.fixed.
qint64 EstimateArchiveCost(const QString& path, const ArchiveCostModel& model);

// The costs in work and the wait for room among them. The caller's mutex guards it, so
// that the runner's other conditions (stop, abort) are judged under the same lock and wake
// the same waiters.
class MemoryBudget {
public:
    explicit MemoryBudget(qint64 limit = 0) : limit_(limit) {}
    // 0 or less: no limit.
    void setLimit(qint64 limit) { limit_ = limit; }
    qint64 limit() const { return limit_; }

    // Whether cost may start now: it fits beside what is in work, or no step runs and no
    // held cost is about to come back (soonFreed: records ready to be applied). Held costs
    // (steps ended, their records not yet applied) count against the room but do not keep
    // an archive from starting for good, so every wait ends.
    bool fits(qint64 cost, bool soonFreed) const {
        return limit_ <= 0 || inWork_ + cost <= limit_ || (running_ == 0 && !soonFreed);
    }
    // Waits on cv (with lock held on the mutex that guards this) until cost fits or
    // giveUp() holds; true when admitted, and then the cost counts as in work.
    bool admit(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, qint64 cost,
               const std::function<bool()>& giveUp, const std::function<bool()>& soonFreed);
    // The step ended; its cost stays held until release (its record may still hold rows).
    void stepEnded() { --running_; }
    void release(qint64 cost) { inWork_ -= cost; }

    qint64 inWork() const { return inWork_; }
    int running() const { return running_; }
    // The largest sum of costs ever in work at once, and the most steps running at once.
    qint64 mostInWork() const { return mostInWork_; }
    int mostRunning() const { return mostRunning_; }

private:
    qint64 limit_;
    qint64 inWork_ = 0;
    int running_ = 0;
    qint64 mostInWork_ = 0;
    int mostRunning_ = 0;
};

// Returns the memory freed by an archive's step to the system (what a worker's own
// allocation arena would keep); for costs above kGiveBackAbove.
void GiveBackFreedMemory();
constexpr qint64 kGiveBackAbove = qint64(8) << 20;

}  // namespace quarrow

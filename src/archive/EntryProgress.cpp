#include "archive/EntryProgress.h"

#include <chrono>

namespace quarrow {

namespace {

// Status at least this often inside one entry.
constexpr qint64 StatusEvery = 2 * 1024 * 1024;
// Between small entries: often enough for the bar and for an "Abort" to be seen at once,
// seldom enough that drawing them costs nothing.
constexpr qint64 QuietIntervalNs = 20'000'000;
constexpr int ClockEveryEntries = 16;
constexpr qint64 ClockEveryBytes = 64 * 1024;

qint64 NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

EntryProgress::EntryProgress(ZipEngine& engine, qint16 operation, int filesTotal, qint64 bytesTotal,
                             bool quietSmallEntries)
    : engine_(engine), quiet_(quietSmallEntries) {
    info_.Operation = operation;
    info_.FilesTotal = filesTotal;
    info_.BytesTotal = bytesTotal;
}

bool EntryProgress::start(const EntryFacts& entry) {
    info_.FileName = entry.name;
    name_ = nullptr;
    return begin(entry.size, entry.packedSize);
}

bool EntryProgress::start(qint64 size, qint64 packedSize, const std::function<QString()>& name) {
    name_ = &name;
    return begin(size, packedSize);
}

bool EntryProgress::begin(qint64 size, qint64 packedSize) {
    info_.Size = size;
    info_.CompressedSize = packedSize;
    info_.CompressionRatio = PercentSaved(size, packedSize);
    entryBase_ = info_.BytesTotalProcessed;
    lastStatus_ = 0;
    setDone(0);
    info_.PercentDone = 0;  // an empty entry too starts at 0
    if (!due(size)) return !engine_.CancelOperation;
    return raise();
}

bool EntryProgress::due(qint64 entrySize) {
    if (!quiet_ || lastRaisedNs_ == 0 || entrySize >= StatusEvery) return true;
    // The clock is read after a few small entries or a few of their bytes, not at each: in
    // an archive of a million tiny entries reading it cost more than their data.
    if (++unclocked_ < ClockEveryEntries &&
        info_.BytesTotalProcessed - clockedBytes_ < ClockEveryBytes)
        return false;
    unclocked_ = 0;
    clockedBytes_ = info_.BytesTotalProcessed;
    return NowNs() - lastRaisedNs_ >= QuietIntervalNs;
}

bool EntryProgress::chunk(qint64 done) {
    if (done - lastStatus_ < StatusEvery) return !engine_.CancelOperation;
    lastStatus_ = done;
    setDone(done);
    return raise();
}

bool EntryProgress::finish() {
    ++info_.FilesProcessed;
    setDone(info_.Size);
    if (info_.FilesProcessed < info_.FilesTotal && !due(info_.Size)) return !engine_.CancelOperation;
    return raise();
}

void EntryProgress::setDone(qint64 done) {
    info_.BytesProcessed = done;
    info_.PercentDone = PercentOf(done, info_.Size);
    info_.BytesTotalProcessed = SaturatingAdd(entryBase_, done);
    if (info_.BytesTotal > 0)
        info_.TotalPercentDone = PercentOf(info_.BytesTotalProcessed, info_.BytesTotal);
}

bool EntryProgress::raise() {
    if (quiet_) lastRaisedNs_ = NowNs();
    if (name_) {
        info_.FileName = (*name_)();
        name_ = nullptr;
    }
    if (engine_.Status) engine_.Status(info_);
    return !engine_.CancelOperation;
}

}  // namespace quarrow

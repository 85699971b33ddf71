#include "archive/EntryProgress.h"

#include <chrono>

namespace quarrow {

namespace {

// Status at least this often inside one entry.
constexpr qint64 StatusEvery = 2 * 1024 * 1024;
// Between small entries: often enough for the bar and for an "Abort" to be seen at once,
// seldom enough that drawing them costs nothing.
constexpr qint64 QuietIntervalNs = 20'000'000;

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
    info_.Size = entry.size;
    info_.CompressedSize = entry.packedSize;
    info_.CompressionRatio = PercentSaved(entry.size, entry.packedSize);
    entryBase_ = info_.BytesTotalProcessed;
    lastStatus_ = 0;
    setDone(0);
    info_.PercentDone = 0;  // an empty entry too starts at 0
    if (!due(entry.size)) return !engine_.CancelOperation;
    return raise();
}

bool EntryProgress::due(qint64 entrySize) const {
    if (!quiet_ || lastRaisedNs_ == 0 || entrySize >= StatusEvery) return true;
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
    if (engine_.Status) engine_.Status(info_);
    return !engine_.CancelOperation;
}

}  // namespace quarrow

/*
 * Turns the byte counts of an entry being read into status reports and a yes or no on going on.
 * For each entry a caller runs start, then chunk as data arrives, then finish. They share one
 * info_ record, in which setDone updates the entry's figures and the archive's together. Each
 * returns false once the engine's CancelOperation is set.
 */
#include "zip/EntryProgress.h"

namespace quarrow {

namespace {

// Status at least this often inside one entry.
constexpr qint64 StatusEvery = 2 * 1024 * 1024;

}  // namespace

EntryProgress::EntryProgress(ZipEngine& engine, qint16 operation, int filesTotal, qint64 bytesTotal)
    : engine_(engine) {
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
    return raise();
}

bool EntryProgress::chunk(qint64 done) {
    // done counts from the entry's start. With full 256 KiB chunks the eighth, at 2097152 bytes,
    // is the first to report; the seven before it only look for a cancel.
    if (done - lastStatus_ < StatusEvery) return !engine_.CancelOperation;
    lastStatus_ = done;
    setDone(done);
    return raise();
}

bool EntryProgress::finish() {
    ++info_.FilesProcessed;
    setDone(info_.Size);
    return raise();
}

void EntryProgress::setDone(qint64 done) {
    info_.BytesProcessed = done;
    info_.PercentDone = PercentOf(done, info_.Size);
    // Base plus done, not a running sum, so repeated calls within an entry count no byte twice:
    // with a base of 1000, done 200 and then 500 gives 1200 and then 1500.
    info_.BytesTotalProcessed = SaturatingAdd(entryBase_, done);
    if (info_.BytesTotal > 0)
        info_.TotalPercentDone = PercentOf(info_.BytesTotalProcessed, info_.BytesTotal);
}

bool EntryProgress::raise() {
    if (engine_.Status) engine_.Status(info_);
    return !engine_.CancelOperation;
}

}  // namespace quarrow

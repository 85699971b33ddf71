#pragma once

// The Status events of a method that reads entries one after another: at the start of each
// entry, every few MB inside it (so the bar moves and the "Abort" click gets through) and at
// its end. With quiet small entries (an archive of thousands of small entries tests in a
// moment), an entry smaller than a status step raises Status only when the last one is a
// while ago, and the last entry always ends with one. Sizes are the ones the archive declares, which may be as large as a hostile
// archive likes, so every sum and percentage is kept from overflowing.

#include <functional>

#include "archive/EntryFacts.h"
#include "archive/ZipEngine.h"

namespace quarrow {

class EntryProgress {
public:
    // bytesTotal: the sum of the declared sizes of the entries to be read, 0 when unknown.
    EntryProgress(ZipEngine& engine, qint16 operation, int filesTotal, qint64 bytesTotal = 0,
                  bool quietSmallEntries = false);

    // Each raises Status where due and returns false once CancelOperation is set.
    bool start(const EntryFacts& entry);
    // The same for an entry whose name is decoded only when a Status shows it: name is
    // called at most once, before finish, and must live until then.
    bool start(qint64 size, qint64 packedSize, const std::function<QString()>& name);
    // StreamEntry's afterChunk: done is the bytes of the current entry read so far.
    bool chunk(qint64 done);
    // The current entry counts as read in full, whatever became of it.
    bool finish();

private:
    bool begin(qint64 size, qint64 packedSize);
    bool raise();
    // Whether an entry of this size gets its start and end raised now.
    bool due(qint64 entrySize);
    void setDone(qint64 done);

    ZipEngine& engine_;
    StatusInfo info_;
    qint64 entryBase_ = 0;  // bytes of the whole operation before the current entry
    qint64 lastStatus_ = 0;
    bool quiet_ = false;
    const std::function<QString()>* name_ = nullptr;  // the current entry's, not yet asked
    qint64 lastRaisedNs_ = 0;  // steady clock; 0 before the first Status
    int unclocked_ = 0;        // calls of due since the clock was last read
    qint64 clockedBytes_ = 0;  // BytesTotalProcessed then
};

}  // namespace quarrow

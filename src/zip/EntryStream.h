#pragma once

// Reading one entry to its end through libzip's decompressor in fixed-size chunks, so
// memory stays flat whatever the entry's size. The CRC is only checked once the end is
// reached; the declared size is enforced on the way, so an entry that inflates beyond it
// stops at once instead of filling memory or disk.

#include <QtGlobal>
#include <functional>

struct zip;

namespace quarrow {

enum class StreamOutcome {
    Done,
    Unsupported,  // compression method libzip cannot decompress
    Encrypted,    // needs a password
    BadCrc,
    CorruptData,  // broken stream, or more or fewer bytes than declared
    OutOfMemory,
    ReadError,   // the archive file could not be read
    SinkFailed,  // the consumer refused a chunk (its own error is kept by the consumer)
    Cancelled,
};

struct StreamResult {
    StreamOutcome outcome = StreamOutcome::Done;
    int systemError = 0;  // errno for ReadError
    qint64 bytes = 0;     // delivered to the sink
};

constexpr qint64 StreamChunkSize = 256 * 1024;

// sink gets each chunk and returns false to stop; afterChunk gets the bytes so far and
// returns false to cancel.
StreamResult StreamEntry(zip* archive, quint64 index, qint64 declaredSize,
                         const std::function<bool(const char*, qint64)>& sink,
                         const std::function<bool(qint64)>& afterChunk);

}  // namespace quarrow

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

// Whether entries of the method can be decompressed: libzip's methods and those of
// zip/methods.
bool CanDecompress(quint16 method);

// sink gets each chunk and returns false to stop; afterChunk gets the bytes so far and
// returns false to cancel. An entry of a method libzip lacks is decoded from its compressed
// bytes; flags are its general-purpose bits, which some of those methods need.
StreamResult StreamEntry(zip* archive, quint64 index, qint64 declaredSize,
                         const std::function<bool(const char*, qint64)>& sink,
                         const std::function<bool(qint64)>& afterChunk, quint16 flags = 0);

struct MethodParams;
class CompressedSource;
// An entry of a method of zip/methods decoded from its compressed bytes, with the same
// outcomes as an inflated one: more bytes than declared stop at once as corrupt data; at
// the end a CRC that differs is a CRC error, then a size that differs is corrupt data.
StreamResult StreamDecoded(const MethodParams& params, quint32 crc, CompressedSource& source,
                           const std::function<bool(const char*, qint64)>& sink,
                           const std::function<bool(qint64)>& afterChunk);

}  // namespace quarrow

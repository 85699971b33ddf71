#pragma once

// Reading stored and deflated entries straight from the archive file: the file is read in
// large sequential blocks (entries usually follow one another, so one read serves many small
// ones), zlib inflates into one large buffer and the CRC is taken over it there. No copy of
// the file is mapped, so an archive cut short while it is read gives a read error, never a
// fault.
//
// The outcome follows what libzip's decompressor reports for the same bytes, so that a test
// through either path says the same: more bytes than declared stop at once as corrupt data;
// at the end of the data a CRC that differs is a CRC error, then a size that differs is
// corrupt data.
//
// A deflated entry of a bounded size whose compressed bytes lie in one read block is
// inflated whole by libdeflate, nearly three times zlib's speed here. Only an entry that comes out
// whole, of its size and with its CRC is taken from it; anything else goes through zlib from
// the start, so a damaged entry is judged as ever. The output is handed on in the slices zlib
// gives for the same bytes.

#include <libdeflate.h>
#include <zlib.h>

#include <QtGlobal>
#include <algorithm>
#include <functional>
#include <memory>

#include "archive/EntryStream.h"
#include "core/Handles.h"

namespace quarrow {

class SequentialDigest;

// Where one entry's data lies and what it must inflate to.
struct EntryData {
    qint64 offset = 0;  // of the first data byte in the file
    quint64 compressedSize = 0;
    quint64 size = 0;  // declared
    quint32 crc = 0;
    quint16 method = 0;  // 0 stored, 8 deflated, or one of zip/methods
    quint16 flags = 0;   // general-purpose bits
};

class EntryInflater {
public:
    // fd stays owned by the caller and open while the inflater reads it.
    explicit EntryInflater(int fd);
    ~EntryInflater();
    EntryInflater(const EntryInflater&) = delete;
    EntryInflater& operator=(const EntryInflater&) = delete;

    static bool handles(quint16 method);

    // Declared sizes up to this are inflated whole (a buffer of it is kept per thread).
    static constexpr qint64 kWholeLimit = qint64(8) << 20;
    // A smaller bound; 0 sends every entry through zlib (tests compare the two).
    void setWholeLimit(qint64 bytes) { wholeLimit_ = std::clamp<qint64>(bytes, 0, kWholeLimit); }
    // Every block read from the file is shown to digest too (kept by the caller).
    void observe(SequentialDigest* digest) { digest_ = digest; }
    // Entries libdeflate gave so far.
    qint64 inflatedWhole() const { return inflatedWhole_; }

    // afterChunk gets the bytes inflated so far after every output buffer and returns false
    // to cancel. sink, when given, gets each output buffer first and returns false to stop
    // (SinkFailed, the CRC unchecked).
    StreamResult read(const EntryData& entry, const std::function<bool(qint64)>& afterChunk,
                      const std::function<bool(const char*, qint64)>& sink = {});

private:
    // One entry's read of a stored or deflated entry so far.
    struct Pass;
    StreamResult readStored(Pass& pass);
    StreamResult readDeflated(Pass& pass);
    // result after a failed view: a read error, or damage when the file got shorter.
    StreamResult readFailed(StreamResult result) const;
    // An entry of a method of zip/methods, through its decoder.
    StreamResult decode(const EntryData& entry, const std::function<bool(qint64)>& afterChunk,
                        const std::function<bool(const char*, qint64)>& sink);
    // The bytes from offset on, as many as the block holds (at most want); nullptr on a read
    // error (errno in error_) or when the file ends before offset.
    const unsigned char* view(qint64 offset, qint64 want, qint64& length);
    // true when libdeflate gave the whole entry and result holds what came of handing it on.
    bool inflateWhole(const EntryData& entry, const unsigned char* in, qint64 length,
                      const std::function<bool(qint64)>& afterChunk,
                      const std::function<bool(const char*, qint64)>& sink, StreamResult& result);

    int fd_;
    SequentialDigest* digest_ = nullptr;
    struct Buffer;
    // The buffers the last inflater of this thread gave back, for the next one.
    struct Buffers;
    static Buffers& spare();
    std::unique_ptr<Buffer> in_;
    std::unique_ptr<Buffer> out_;
    using Decompressor = CHandle<libdeflate_decompressor, libdeflate_free_decompressor>;
    std::unique_ptr<Buffer> whole_;  // taken at the first entry inflated whole
    Decompressor decompressor_;
    qint64 wholeLimit_ = kWholeLimit;
    qint64 inflatedWhole_ = 0;
    qint64 blockStart_ = 0;
    qint64 blockLength_ = 0;
    int error_ = 0;
    z_stream z_{};
    bool zReady_ = false;
};

}  // namespace quarrow

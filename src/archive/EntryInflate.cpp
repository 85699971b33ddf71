#include "archive/EntryInflate.h"
#include "archive/FileDigest.h"

#include <errno.h>
#include <fcntl.h>
#include <libdeflate.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "archive/Crc32.h"
#include "archive/methods/MethodDecoders.h"

namespace quarrow {

namespace {

// Reads from the file in blocks this large; inflates into a buffer of the second size, which
// stays in the cache while the CRC runs over it.
constexpr qint64 kInBlock = qint64(1) << 20;
constexpr qint64 kOutBlock = qint64(256) << 10;

}  // namespace

// Page-aligned: the kernel copies into it several times faster than into a malloc'd block.
struct EntryInflater::Buffer {
    explicit Buffer(size_t size)
        : data(static_cast<unsigned char*>(std::aligned_alloc(4096, size))) {
        if (!data) throw std::bad_alloc();
    }
    ~Buffer() { std::free(data); }
    unsigned char* data;
};

// Each thread keeps one pair: a batch maps no memory per archive. With many workers in one
// process that matters: every unmapping interrupts the cores the other workers run on, and
// fresh pages are faulted in and zeroed each time.
struct EntryInflater::Buffers {
    std::unique_ptr<Buffer> in;
    std::unique_ptr<Buffer> out;
    std::unique_ptr<Buffer> whole;
    Decompressor decompressor;
};

EntryInflater::Buffers& EntryInflater::spare() {
    thread_local Buffers buffers;
    return buffers;
}

EntryInflater::EntryInflater(int fd) : fd_(fd) {
    Buffers& kept = spare();
    in_ = kept.in ? std::move(kept.in) : std::make_unique<Buffer>(size_t(kInBlock));
    out_ = kept.out ? std::move(kept.out) : std::make_unique<Buffer>(size_t(kOutBlock));
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
}

EntryInflater::~EntryInflater() {
    if (zReady_) inflateEnd(&z_);
    Buffers& kept = spare();
    if (!kept.in) kept.in = std::move(in_);
    if (!kept.out) kept.out = std::move(out_);
    if (!kept.whole) kept.whole = std::move(whole_);
    if (!kept.decompressor) kept.decompressor = std::move(decompressor_);
}

const unsigned char* EntryInflater::view(qint64 offset, qint64 want, qint64& length) {
    const qint64 start = offset & ~qint64(4095);
    const qint64 blockEnd = blockStart_ + blockLength_;
    const bool outside = offset < blockStart_ || offset >= blockEnd;
    // What a block from here would hold whole but this one cuts: the block moves up, so that
    // an entry of up to a block's size comes in one piece (zlib inflates it in one go, and
    // libdeflate can take it).
    const bool moveUp = !outside && offset + want > blockEnd && blockLength_ == kInBlock &&
                        offset + want <= start + kInBlock;
    if (outside || moveUp) {
        // Aligned blocks: a following entry usually lies in the block already read.
        qint64 kept = 0;
        if (moveUp) {
            kept = blockEnd - start;
            std::memmove(in_->data, in_->data + (start - blockStart_), size_t(kept));
        }
        blockStart_ = start;
        blockLength_ = kept;
        while (blockLength_ < kInBlock) {
            const ssize_t n = ::pread(fd_, in_->data + blockLength_,
                                      size_t(kInBlock - blockLength_), off_t(start + blockLength_));
            if (n < 0) {
                if (errno == EINTR) continue;
                error_ = errno;
                blockLength_ = 0;
                return nullptr;
            }
            if (n == 0) break;
            blockLength_ += n;
        }
        if (digest_) digest_->seen(blockStart_, in_->data, blockLength_);
        if (offset >= blockStart_ + blockLength_) {
            error_ = 0;  // the file ends before the data: it was cut short meanwhile
            return nullptr;
        }
    }
    length = std::min(want, blockStart_ + blockLength_ - offset);
    return in_->data + (offset - blockStart_);
}

bool EntryInflater::handles(quint16 method) {
    return method == 0 || method == 8 || HasMethodDecoder(method);
}

StreamResult EntryInflater::decode(const EntryData& entry,
                                   const std::function<bool(qint64)>& afterChunk,
                                   const std::function<bool(const char*, qint64)>& sink) {
    // The entry's bytes from the read blocks, in the pieces they lie in.
    class Source final : public CompressedSource {
    public:
        Source(EntryInflater& in, const EntryData& entry)
            : entry_(entry), in_(in), offset_(entry.offset), left_(entry.compressedSize) {}
        bool next(const unsigned char*& data, size_t& length) override {
            if (left_ == 0 || failed_) return false;
            qint64 got = 0;
            data = in_.view(offset_, qint64(std::min<quint64>(left_, quint64(kInBlock))), got);
            if (!data) {
                failed_ = true;
                return false;
            }
            offset_ += got;
            left_ -= quint64(got);
            length = size_t(got);
            return true;
        }
        bool failed() const override { return failed_; }
        bool rewind() override {
            offset_ = entry_.offset;
            left_ = entry_.compressedSize;
            failed_ = false;
            return true;
        }

    private:
        const EntryData& entry_;
        EntryInflater& in_;
        qint64 offset_;
        quint64 left_;
        bool failed_ = false;
    };
    Source source(*this, entry);
    MethodParams params;
    params.method = entry.method;
    params.flags = entry.flags;
    params.size = entry.size;
    params.compressedSize = entry.compressedSize;
    const std::function<bool(const char*, qint64)> any =
        sink ? sink : [](const char*, qint64) { return true; };
    StreamResult result = StreamDecoded(params, entry.crc, source, any, afterChunk);
    if (result.outcome == StreamOutcome::ReadError) {
        result.systemError = error_ ? error_ : EIO;
        if (!error_) result.outcome = StreamOutcome::CorruptData;  // the file got shorter
    }
    return result;
}

struct EntryInflater::Pass {
    const EntryData& entry;
    const std::function<bool(qint64)>& afterChunk;
    const std::function<bool(const char*, qint64)>& sink;
    const qint64 declared = qint64(std::min<quint64>(entry.size, quint64(INT64_MAX)));
    qint64 offset = entry.offset;
    quint64 left = entry.compressedSize;  // compressed bytes not yet read
    quint32 crc = 0;
    StreamResult result;

    // The next piece of the compressed bytes as the read blocks hold it; nullptr when the
    // read failed.
    const unsigned char* next(EntryInflater& in, qint64& length) {
        const unsigned char* data =
            in.view(offset, qint64(std::min<quint64>(left, quint64(kInBlock))), length);
        if (!data) return nullptr;
        offset += length;
        left -= quint64(length);
        return data;
    }

    // have bytes that came out handed on; false, with the outcome set, when the read stops.
    bool deliver(const unsigned char* produced, qint64 have) {
        if (have <= 0) return true;
        if (result.bytes + have > declared) {
            result.outcome = StreamOutcome::CorruptData;  // inflates beyond its size
            return false;
        }
        crc = Crc32(crc, produced, size_t(have));
        result.bytes += have;
        if (sink && !sink(reinterpret_cast<const char*>(produced), have)) {
            result.outcome = StreamOutcome::SinkFailed;
            return false;
        }
        if (!afterChunk(result.bytes)) {
            result.outcome = StreamOutcome::Cancelled;
            return false;
        }
        return true;
    }

    // The whole entry came out: its CRC, then its size, must be the declared ones.
    StreamResult checked() {
        if (crc != entry.crc)
            result.outcome = StreamOutcome::BadCrc;
        else if (result.bytes != declared)
            result.outcome = StreamOutcome::CorruptData;
        return result;
    }
};

StreamResult EntryInflater::readFailed(StreamResult result) const {
    result.outcome = StreamOutcome::ReadError;
    result.systemError = error_ ? error_ : EIO;
    if (!error_) result.outcome = StreamOutcome::CorruptData;  // the file got shorter
    return result;
}

StreamResult EntryInflater::read(const EntryData& entry,
                                 const std::function<bool(qint64)>& afterChunk,
                                 const std::function<bool(const char*, qint64)>& sink) {
    if (entry.method != 0 && entry.method != 8) return decode(entry, afterChunk, sink);
    Pass pass{entry, afterChunk, sink};
    return entry.method == 8 ? readDeflated(pass) : readStored(pass);
}

StreamResult EntryInflater::readStored(Pass& pass) {
    while (pass.left > 0) {
        qint64 length = 0;
        const unsigned char* produced = pass.next(*this, length);
        if (!produced) return readFailed(pass.result);
        if (!pass.deliver(produced, length)) return pass.result;
    }
    return pass.checked();
}

StreamResult EntryInflater::readDeflated(Pass& pass) {
    const int init = zReady_ ? inflateReset(&z_) : inflateInit2(&z_, -MAX_WBITS);
    if (init != Z_OK) {
        pass.result.outcome =
            init == Z_MEM_ERROR ? StreamOutcome::OutOfMemory : StreamOutcome::CorruptData;
        return pass.result;
    }
    zReady_ = true;
    z_.avail_in = 0;
    for (;;) {
        if (z_.avail_in == 0 && pass.left > 0) {
            qint64 length = 0;
            const unsigned char* in = pass.next(*this, length);
            if (!in) return readFailed(pass.result);
            // Only the first piece can be the whole entry.
            if (quint64(length) == pass.entry.compressedSize && wholeLimit_ > 0 &&
                pass.declared <= wholeLimit_ &&
                inflateWhole(pass.entry, in, length, pass.afterChunk, pass.sink, pass.result))
                return pass.result;
            z_.next_in = const_cast<Bytef*>(in);
            z_.avail_in = uInt(length);
        }
        const bool inputEnded = z_.avail_in == 0 && pass.left == 0;
        z_.next_out = out_->data;
        z_.avail_out = uInt(kOutBlock);
        const int r = inflate(&z_, Z_NO_FLUSH);
        const qint64 have = kOutBlock - qint64(z_.avail_out);
        if (r == Z_MEM_ERROR) {
            pass.result.outcome = StreamOutcome::OutOfMemory;
            return pass.result;
        }
        if (r == Z_DATA_ERROR || r == Z_NEED_DICT || r == Z_STREAM_ERROR) {
            pass.result.outcome = StreamOutcome::CorruptData;
            return pass.result;
        }
        // The compressed data ends inside the stream: what came out is checked as the whole
        // entry.
        if (r != Z_STREAM_END && have == 0 && (inputEnded || r == Z_BUF_ERROR) &&
            z_.avail_in == 0 && pass.left == 0)
            break;
        if (!pass.deliver(out_->data, have)) return pass.result;
        if (r == Z_STREAM_END) break;
    }
    return pass.checked();
}

bool EntryInflater::inflateWhole(const EntryData& entry, const unsigned char* in, qint64 length,
                                 const std::function<bool(qint64)>& afterChunk,
                                 const std::function<bool(const char*, qint64)>& sink,
                                 StreamResult& result) {
    // Without its buffer or decompressor the entry simply goes through zlib.
    Buffers& kept = spare();
    if (!whole_) whole_ = std::move(kept.whole);
    if (!decompressor_) decompressor_ = std::move(kept.decompressor);
    try {
        if (!whole_) whole_ = std::make_unique<Buffer>(size_t(kWholeLimit));
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!decompressor_) decompressor_.reset(libdeflate_alloc_decompressor());
    if (!decompressor_) return false;

    const qint64 size = qint64(entry.size);
    size_t produced = 0;
    // Room for the declared size alone: an entry that inflates beyond it fails here.
    if (libdeflate_deflate_decompress_ex(decompressor_.get(), in, size_t(length), whole_->data,
                                         size_t(size), nullptr, &produced) != LIBDEFLATE_SUCCESS)
        return false;
    // An entry that does not check out is zlib's to judge, with the bytes zlib hands on before
    // it fails. (libdeflate also reads blocks declaring more length or distance codes than
    // zlib takes, 288 and 32; such an entry is taken when it holds its CRC and size.)
    if (qint64(produced) != size || Crc32(0, whole_->data, produced) != entry.crc) return false;
    ++inflatedWhole_;

    // zlib fills its buffer each time when the whole stream is at hand: the same slices.
    for (qint64 done = 0; done < size;) {
        const qint64 have = std::min(kOutBlock, size - done);
        const char* slice = reinterpret_cast<const char*>(whole_->data + done);
        done += have;
        result.bytes = done;
        if (sink && !sink(slice, have)) {
            result.outcome = StreamOutcome::SinkFailed;
            return true;
        }
        if (!afterChunk(done)) {
            result.outcome = StreamOutcome::Cancelled;
            return true;
        }
    }
    return true;
}

}  // namespace quarrow

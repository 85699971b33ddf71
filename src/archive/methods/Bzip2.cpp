// bzip2 (12) through libbz2. An entry of several blocks is decoded on several threads:
// each block begins with a 48-bit magic at any bit position, so the entry's bytes are
// scanned for it, and each stretch from one magic to the next is handed to a thread as a
// stream of its own (moved to a byte boundary, behind a fresh header, and closed with the
// end-of-stream magic and the block's own CRC), which libbz2 decodes and checks. The blocks
// are handed on in order, and the stream's combined CRC is checked over them at its end.
//
// The magic may also occur inside a block's data. A stretch cut there is no block and fails
// (a block checks out only when it ends exactly where the next magic begins and its CRC
// holds), and so does anything else unusual: then the entry is decoded again from its start
// as one stream, the bytes already handed on passed over, and that decode judges it as
// libzip's would. Only blocks that checked out are handed on, so what the caller got before
// is the entry's own.

#include <bzlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "archive/methods/Bzip2Stream.h"
#include "archive/methods/MethodDecoder.h"
#include "archive/methods/MethodDecoders.h"
#include "archive/methods/PieceInput.h"

namespace quarrow {

namespace {

constexpr quint64 kBlockMagic = 0x314159265359;
constexpr quint64 kEndMagic = 0x177245385090;
constexpr quint64 kMask48 = (quint64(1) << 48) - 1;

// Smaller entries go through one stream: too few blocks to share out.
constexpr quint64 kParallelFrom = quint64(256) << 10;
constexpr int kMostHelpers = 7;

// The helper threads of every block decoder in the process together: a batch whose workers
// are all inside large bzip2 entries starts no more of them than there are cores.
std::atomic<int> helpersInUse{0};

int TakeHelpers(int wanted) {
    const int limit = std::max(0, int(std::thread::hardware_concurrency()) - 1);
    int now = helpersInUse.load();
    for (;;) {
        const int taken = std::min(wanted, limit - now);
        if (taken <= 0) return 0;
        if (helpersInUse.compare_exchange_weak(now, now + taken)) return taken;
    }
}

// For each value of the second and third byte of seven, the shifts (bits 0-7: the block
// magic's, 8-15: the end's) at which a magic beginning in the first byte gives it that value.
struct MagicTables {
    std::array<quint16, 256> second{};
    std::array<quint16, 256> third{};
    MagicTables() {
        for (int s = 0; s < 8; ++s) {
            second[(kBlockMagic >> (32 + s)) & 0xFF] |= quint16(1u << s);
            third[(kBlockMagic >> (24 + s)) & 0xFF] |= quint16(1u << s);
            second[(kEndMagic >> (32 + s)) & 0xFF] |= quint16(1u << (8 + s));
            third[(kEndMagic >> (24 + s)) & 0xFF] |= quint16(1u << (8 + s));
        }
    }
};
const MagicTables kTables;

// count (at most 32) bits from bit on, the top bit of data[0] being bit 0; five bytes from
// bit / 8 on must be there.
quint32 BitsAt(const unsigned char* data, quint64 bit, int count) {
    const unsigned char* p = data + bit / 8;
    quint64 v = 0;
    for (int i = 0; i < 5; ++i) v = (v << 8) | p[i];
    return quint32((v >> (40 - int(bit % 8) - count)) & ((quint64(1) << count) - 1));
}

using bzip2::StreamDecoder;

// One block: where its bits lie, and what came of decoding it.
struct Block {
    enum class State { Queued, Running, Done };
    enum class Result {
        Whole,     // checked out; output holds it
        Checked,   // checked out, but larger than output: decoded again as it is handed on
        Failed,    // no block
        NoMemory,
    };
    std::vector<unsigned char> bytes;    // from the byte holding its magic's first bit
    int shift = 0;                       // of that bit in the byte, from the top
    quint64 bits = 0;                    // its length, the magic included
    quint32 crc = 0;                     // as its header declares
    std::vector<unsigned char> wrapped;  // the block as a stream of its own
    std::unique_ptr<unsigned char[]> output;
    size_t made = 0;   // of output
    size_t taken = 0;  // of that, handed on
    State state = State::Queued;
    Result result = Result::Failed;
};

class Bzip2Decoder final : public MethodDecoder {
public:
    Bzip2Decoder(const MethodParams& params, CompressedSource& source)
        : source_(source), input_(source), size_(params.size), compressedSize_(params.compressedSize) {}
    ~Bzip2Decoder() override {
        stopHelpers();
        endStreamed();
    }

    DecodeStatus read(unsigned char* out, size_t room, size_t& made) override {
        made = 0;
        if (!started_) {
            started_ = true;
            // The block decoder needs the bytes a second time when a stretch is no block.
            if (compressedSize_ < kParallelFrom || !source_.rewind())
                serial_ = std::make_unique<StreamDecoder>(source_, size_, 0);
        }
        if (serial_) return serial_->read(out, room, made);
        try {
            return readBlocks(out, room, made);
        } catch (const std::bad_alloc&) {
            stopHelpers();
            return DecodeStatus::OutOfMemory;
        }
    }

private:
    // Fills the room from the blocks as the one stream would (see StreamDecoder::read); whatever
    // the blocks cannot tell for certain, the one stream decodes, from this room on.
    DecodeStatus readBlocks(unsigned char* out, size_t room, size_t& made) {
        if (!headerRead_ && !readHeader()) return fallBack(out, room, made);
        const size_t want = size_t(std::min<quint64>(room, size_ - done_));
        size_t filled = 0;
        while (filled < want) {
            hand();
            if (failed_) return fallBack(out, room, made);
            if (blocks_.empty()) break;
            Block& b = *blocks_.front();
            awaitFront(b);
            if (b.result == Block::Result::NoMemory) return DecodeStatus::OutOfMemory;
            if (b.result == Block::Result::Failed) return fallBack(out, room, made);
            if (b.result == Block::Result::Checked) {
                if (!streamFront(b, out + filled, want - filled, filled)) return fallBack(out, room, made);
                continue;
            }
            const size_t n = std::min(want - filled, b.made - b.taken);
            std::memcpy(out + filled, b.output.get() + b.taken, n);
            b.taken += n;
            filled += n;
            if (b.taken == b.made) finishFront();
        }
        // The stream must end here when the room is not filled, or when the declared size
        // ends in it. (A full room before that is handed on; what follows is the next one's.)
        const bool mustEnd = filled < want || want < room;
        if (mustEnd) {
            hand();
            if (failed_ || !blocks_.empty() || !endFound_ || combined_ != storedCombined_)
                return fallBack(out, room, made);
        }
        made = filled;
        done_ += filled;
        return mustEnd ? DecodeStatus::End : DecodeStatus::More;
    }

    // "BZh" and the block size; the first magic must follow it.
    bool readHeader() {
        headerRead_ = true;
        while (pending_.size() < 4 && readMore()) {
        }
        if (pending_.size() < 4 || pending_[0] != 'B' || pending_[1] != 'Z' || pending_[2] != 'h' ||
            pending_[3] < '1' || pending_[3] > '9')
            return false;
        level_ = pending_[3] - '0';
        const size_t blockSize = size_t(level_) * 100000;
        // A block's output beyond this is checked on a thread but decoded again as it is
        // handed on, so that a few blocks per thread are all that is held.
        outputRoom_ = blockSize + blockSize / 4;
        // No block of that size compresses to more than this (every code at most 20 bits).
        mostBlockBytes_ = 3 * blockSize;
        scanFrom_ = 32;
        return true;
    }

    bool readMore() {
        if (inputEnded_) return false;
        if (!input_.fill()) {
            inputEnded_ = true;
            return false;
        }
        pending_.insert(pending_.end(), input_.data(), input_.data() + input_.length());
        input_.used(input_.length());
        return true;
    }

    // The first magic at or after scanFrom_ in the bytes at hand: its bit offset and whether it
    // is the end's. false when none is there yet; scanFrom_ is then where the search goes on.
    bool findMagic(quint64& at, bool& isEnd) {
        const unsigned char* p = pending_.data();
        const size_t n = pending_.size();
        size_t i = size_t(scanFrom_ / 8 - pendingStart_);
        for (; i + 7 <= n; ++i) {
            quint32 shifts = kTables.second[p[i + 1]] & kTables.third[p[i + 2]];
            if (!shifts) continue;
            quint64 w = 0;
            for (int k = 0; k < 7; ++k) w = (w << 8) | p[i + k];
            bool found = false;
            for (; shifts; shifts &= shifts - 1) {
                const int index = __builtin_ctz(shifts);
                const int s = index & 7;
                const quint64 bit = (pendingStart_ + i) * 8 + quint64(s);
                if (bit < scanFrom_ || (found && bit >= at)) continue;
                if (((w >> (8 - s)) & kMask48) != (index >= 8 ? kEndMagic : kBlockMagic)) continue;
                found = true;
                at = bit;
                isEnd = index >= 8;
            }
            if (found) return true;
        }
        scanFrom_ = std::max(scanFrom_, (pendingStart_ + i) * 8);
        return false;
    }

    // Scans on and hands out blocks until enough are under way, the end is found, or the
    // bytes are no stream of blocks (failed_).
    void hand() {
        while (!endFound_ && !failed_ && blocks_.size() < inFlight_) {
            quint64 at = 0;
            bool isEnd = false;
            if (!findMagic(at, isEnd)) {
                const quint64 open = (pendingStart_ + pending_.size()) - (open_ ? blockStart_ / 8 : 4);
                if (open > mostBlockBytes_ || !readMore()) failed_ = true;
                continue;
            }
            if (!open_) {
                // The first block begins right after the header (or the stream ends there).
                if (at != 32) {
                    failed_ = true;
                    continue;
                }
            } else {
                handOut(at);
            }
            if (isEnd) {
                // The combined CRC follows the end's magic.
                while (pendingStart_ + pending_.size() < (at + 80) / 8 + 5 && readMore()) {
                }
                if (pendingStart_ + pending_.size() < (at + 80) / 8 + 5) {
                    // Too near the file's end for the five bytes BitsAt reads: padded.
                    if (pendingStart_ + pending_.size() < (at + 80 + 7) / 8) {
                        failed_ = true;
                        continue;
                    }
                    pending_.resize(pending_.size() + 5, 0);
                }
                storedCombined_ = BitsAt(pending_.data(), at + 48 - pendingStart_ * 8, 32);
                endFound_ = true;
                continue;
            }
            open_ = true;
            blockStart_ = at;
            scanFrom_ = at + 48;
            // What lies before the open block is done with; dropped once it is most of the
            // buffer, so that the bytes are moved about once in all.
            const size_t dead = size_t(blockStart_ / 8 - pendingStart_);
            if (dead > pending_.size() / 2) {
                pending_.erase(pending_.begin(), pending_.begin() + qsizetype(dead));
                pendingStart_ += dead;
            }
        }
    }

    // The open block, up to end (the next magic), to a thread.
    void handOut(quint64 end) {
        std::unique_ptr<Block> b;
        if (!spare_.empty()) {
            b = std::move(spare_.back());
            spare_.pop_back();
        } else {
            b = std::make_unique<Block>();
        }
        const size_t first = size_t(blockStart_ / 8 - pendingStart_);
        const size_t last = size_t((end + 7) / 8 - pendingStart_);
        b->bytes.assign(pending_.begin() + qsizetype(first), pending_.begin() + qsizetype(last));
        b->bytes.resize(b->bytes.size() + 8, 0);  // for BitsAt and the shift's next byte
        b->shift = int(blockStart_ % 8);
        b->bits = end - blockStart_;
        b->made = b->taken = 0;
        b->state = Block::State::Queued;
        b->result = Block::Result::Failed;
        Block* handed = b.get();
        blocks_.push_back(std::move(b));
        // Threads only once there is a second block to share out.
        if (++handedOut_ == 2) startHelpers();
        if (helpers_.empty()) return;  // the caller decodes it when its turn comes
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            queue_.push_back(handed);
        }
        work_.notify_one();
    }

    void startHelpers() {
        const int wanted = int(std::min<quint64>(kMostHelpers, compressedSize_ / kParallelFrom));
        const int taken = TakeHelpers(std::max(wanted, 1));
        taken_ = taken;
        inFlight_ = size_t(taken) + 2;
        for (int i = 0; i < taken; ++i) {
            try {
                helpers_.emplace_back([this] { helperLoop(); });
            } catch (const std::system_error&) {
                break;
            }
        }
        // Blocks handed out before the threads came are the caller's.
    }

    void stopHelpers() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
            queue_.clear();
        }
        work_.notify_all();
        for (std::thread& t : helpers_) t.join();
        helpers_.clear();
        helpersInUse -= taken_;
        taken_ = 0;
    }

    void helperLoop() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            work_.wait(lock, [this] { return stop_ || !queue_.empty(); });
            if (stop_) return;
            Block* b = queue_.front();
            queue_.pop_front();
            b->state = Block::State::Running;
            lock.unlock();
            decode(*b);
            lock.lock();
            b->state = Block::State::Done;
            doneCv_.notify_all();
        }
    }

    // Until the first block is done: decodes it here when no thread has taken it yet, and
    // rather than wait for a thread, the next block no thread has taken (on a busy machine
    // the threads may get little of it).
    void awaitFront(Block& b) {
        std::unique_lock<std::mutex> lock(mutex_);
        while (b.state != Block::State::Done) {
            Block* next = nullptr;
            if (b.state == Block::State::Queued) {
                const auto it = std::find(queue_.begin(), queue_.end(), &b);
                if (it != queue_.end()) queue_.erase(it);
                next = &b;
            } else if (!queue_.empty()) {
                next = queue_.front();
                queue_.pop_front();
            } else {
                // Nothing is queued while the caller waits: only the thread's end is awaited.
                doneCv_.wait(lock, [&b] { return b.state == Block::State::Done; });
                return;
            }
            next->state = Block::State::Running;
            lock.unlock();
            decode(*next);
            lock.lock();
            next->state = Block::State::Done;
        }
    }

    void finishFront() {
        combined_ = ((combined_ << 1) | (combined_ >> 31)) ^ blocks_.front()->crc;
        spare_.push_back(std::move(blocks_.front()));
        blocks_.pop_front();
    }

    // The block as a stream of its own: a header, its bits from a byte boundary on, the end's
    // magic and its CRC as the combined one.
    void wrap(Block& b) const {
        std::vector<unsigned char>& w = b.wrapped;
        const size_t whole = size_t(b.bits / 8);
        w.resize(4 + whole);
        w[0] = 'B';
        w[1] = 'Z';
        w[2] = 'h';
        w[3] = static_cast<unsigned char>('0' + level_);
        const unsigned char* p = b.bytes.data();
        unsigned char* to = w.data() + 4;
        const int s = b.shift;
        if (s == 0)
            std::memcpy(to, p, whole);
        else
            for (size_t i = 0; i < whole; ++i)
                to[i] = static_cast<unsigned char>((p[i] << s) | (p[i + 1] >> (8 - s)));
        const int restBits = int(b.bits % 8);
        quint64 acc = restBits ? BitsAt(p, quint64(s) + whole * 8, restBits) : 0;
        int n = restBits;
        const auto put = [&](quint64 v, int count) {
            acc = (acc << count) | v;
            n += count;
            while (n >= 8) {
                n -= 8;
                w.push_back(static_cast<unsigned char>(acc >> n));
            }
            acc &= (quint64(1) << n) - 1;
        };
        put(kEndMagic >> 24, 24);
        put(kEndMagic & 0xFFFFFF, 24);
        put(b.crc >> 16, 16);
        put(b.crc & 0xFFFF, 16);
        if (n > 0) w.push_back(static_cast<unsigned char>(acc << (8 - n)));
    }

    // On any thread: only the block itself is touched.
    void decode(Block& b) const {
        try {
            decodeBlock(b);
        } catch (const std::bad_alloc&) {
            b.result = Block::Result::NoMemory;
        }
    }

    void decodeBlock(Block& b) const {
        b.result = Block::Result::Failed;
        // The magic, the CRC and the block's own header at the least.
        if (b.bits < 48 + 32 + 24 + 16) return;
        b.crc = BitsAt(b.bytes.data(), quint64(b.shift) + 48, 32);
        wrap(b);
        if (!b.output) b.output.reset(new unsigned char[outputRoom_]);
        bz_stream z{};
        const int init = BZ2_bzDecompressInit(&z, 0, 0);
        if (init != BZ_OK) {
            if (init == BZ_MEM_ERROR) b.result = Block::Result::NoMemory;
            return;
        }
        z.next_in = reinterpret_cast<char*>(b.wrapped.data());
        z.avail_in = unsigned(b.wrapped.size());
        z.next_out = reinterpret_cast<char*>(b.output.get());
        z.avail_out = unsigned(outputRoom_);
        int r = BZ2_bzDecompress(&z);
        b.made = outputRoom_ - z.avail_out;
        if (r == BZ_STREAM_END) {
            b.result = Block::Result::Whole;
        } else if (r == BZ_OK && z.avail_out == 0) {
            // Too large to keep: decoded to its end only to check it.
            for (;;) {
                char scratch[16384];
                z.next_out = scratch;
                z.avail_out = sizeof scratch;
                const unsigned before = z.avail_in;
                r = BZ2_bzDecompress(&z);
                if (r != BZ_OK) break;
                if (z.avail_out == sizeof scratch && z.avail_in == before) break;  // stuck: cut short
            }
            if (r == BZ_STREAM_END) b.result = Block::Result::Checked;
        }
        if (r == BZ_MEM_ERROR) b.result = Block::Result::NoMemory;
        BZ2_bzDecompressEnd(&z);
    }

    // A checked block too large to have been kept, decoded again into out (filled of room so
    // far); false when it fails after all (not to be reached: it checked out on its thread).
    bool streamFront(Block& b, unsigned char* out, size_t room, size_t& filled) {
        if (!streaming_) {
            z_ = bz_stream{};
            if (BZ2_bzDecompressInit(&z_, 0, 0) != BZ_OK) return false;
            streaming_ = true;
            z_.next_in = reinterpret_cast<char*>(b.wrapped.data());
            z_.avail_in = unsigned(b.wrapped.size());
        }
        const size_t want = std::min<size_t>(room, UINT_MAX);
        z_.next_out = reinterpret_cast<char*>(out);
        z_.avail_out = unsigned(want);
        const int r = BZ2_bzDecompress(&z_);
        const size_t made = want - z_.avail_out;
        filled += made;
        if (r == BZ_STREAM_END) {
            endStreamed();
            finishFront();
            return true;
        }
        return r == BZ_OK && made > 0;
    }

    void endStreamed() {
        if (streaming_) BZ2_bzDecompressEnd(&z_);
        streaming_ = false;
    }

    // The whole stream from its start, the bytes handed on passed over.
    DecodeStatus fallBack(unsigned char* out, size_t room, size_t& made) {
        stopHelpers();
        endStreamed();
        blocks_.clear();
        spare_.clear();
        pending_ = {};
        if (!source_.rewind()) return DecodeStatus::ReadFailed;
        serial_ = std::make_unique<StreamDecoder>(source_, size_, done_);
        return serial_->read(out, room, made);
    }

    CompressedSource& source_;
    PieceInput input_;
    quint64 size_;
    quint64 compressedSize_;
    quint64 done_ = 0;  // bytes handed on
    bool started_ = false;
    std::unique_ptr<StreamDecoder> serial_;

    // The scan.
    bool headerRead_ = false;
    int level_ = 9;
    size_t outputRoom_ = 0;
    quint64 mostBlockBytes_ = 0;
    std::vector<unsigned char> pending_;  // the entry's bytes from pendingStart_ on
    quint64 pendingStart_ = 0;
    quint64 scanFrom_ = 0;  // bits
    quint64 blockStart_ = 0;
    bool open_ = false;
    bool inputEnded_ = false;
    bool endFound_ = false;
    bool failed_ = false;
    quint32 storedCombined_ = 0;
    quint32 combined_ = 0;

    // The blocks under way, in order, and the threads.
    std::deque<std::unique_ptr<Block>> blocks_;
    std::vector<std::unique_ptr<Block>> spare_;
    size_t inFlight_ = 2;
    size_t handedOut_ = 0;
    int taken_ = 0;
    std::vector<std::thread> helpers_;
    std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable doneCv_;
    std::deque<Block*> queue_;
    bool stop_ = false;

    bz_stream z_{};
    bool streaming_ = false;
};

}  // namespace

std::unique_ptr<MethodDecoder> MakeBzip2Decoder(const MethodParams& params, CompressedSource& source) {
    return std::make_unique<Bzip2Decoder>(params, source);
}

}  // namespace quarrow

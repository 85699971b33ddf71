// Deflate64 (method 9): Deflate with a 64 KB window, length code 285 as a base of 3 with 16
// extra bits, and distance codes 30 and 31 reaching back 32769 and 49153 with 14 extra bits.

#include <algorithm>
#include <cstring>
#include <memory>

#include "archive/methods/BitInput.h"
#include "archive/methods/HuffmanTable.h"
#include "archive/methods/LzWindow.h"
#include "archive/methods/MethodDecoders.h"

namespace quarrow {

namespace {

// Decodes a Deflate64 stream into whatever room the caller offers, able to stop and resume at any
// output byte. read() limits each call to the declared size, runs decode(), then commits the new
// output to the window so that matches in later calls can reach it. decode() is a state machine:
// header() prepares a stored or a compressed block, and the end of that block leads back to the
// next header, until the one marked last is done. Unfinished matches, stored counts and code
// tables live in members between calls, so one object serves one stream, read in order.
constexpr uint32_t kWindow = 1u << 16;

// Indexed by symbol - 257, together with kLengthExtra: symbol 266 is index 9, base 13 with 1 extra
// bit, so length 13 or 14.
constexpr uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 3};
constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 16};
// Each base is the one before plus 2 to the power of its extra bits, so the ranges join without
// gaps: code 29 starts at 24577 with 13 bits, and 24577 + 8192 = 32769 starts code 30.
constexpr uint32_t kDistBase[32] = {1,    2,    3,    4,    5,    7,     9,     13,    17,    25,   33,
                                    49,   65,   97,   129,  193,  257,   385,   513,   769,   1025, 1537,
                                    2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577, 32769, 49153};
constexpr uint8_t kDistExtra[32] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,  6,
                                    7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14};
// The order in which a dynamic header sends the lengths of the code length code. Lengths left off
// the end stay 0, so a header sending only four gives those of 16, 17, 18 and 0.
constexpr uint8_t kLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

class Deflate64Decoder final : public MethodDecoder {
public:
    Deflate64Decoder(const MethodParams& params, CompressedSource& source)
        : in_(source), size_(params.size) {}

    DecodeStatus read(unsigned char* out, size_t room, size_t& made) override {
        made = 0;
        if (total_ >= size_) {
            // Only the stream's end may follow the declared size; a byte more is damage.
            unsigned char probe = 0;
            size_t more = 0;
            const DecodeStatus status = decode(&probe, 1, more);
            return more > 0 ? DecodeStatus::Corrupt : status;
        }
        // With 96 of 100 declared bytes given out, a room of 4096 shrinks to 4. The call then
        // returns More, and the next one looks for the stream's end above.
        room = size_t(std::min<uint64_t>(room, size_ - total_));
        const DecodeStatus status = decode(out, room, made);
        // Must follow each decode into out: the buffer is the caller's, and later matches may
        // reach back to these bytes.
        window_.commit(out, made);
        total_ += made;
        return status;
    }

private:
    enum class State { Header, Stored, Compressed };

    // Returns More only when the room is full. An end of block right after the last byte is
    // therefore not read until the next call.
    DecodeStatus decode(unsigned char* out, size_t room, size_t& made) {
        while (made < room) {
            // A match that outgrows the room carries on in the next call: of length 258 with room
            // for 100, 158 are left. The distance stays valid because it counts back from the
            // current output position.
            if (matchLeft_ > 0) {
                const size_t n = std::min<size_t>(matchLeft_, room - made);
                window_.copy(out, made, matchDistance_, n);
                matchLeft_ -= uint32_t(n);
                continue;
            }
            if (state_ == State::Header) {
                // last_ is set when the last block's header is read, but tested only on coming
                // back to this state, after that block's data is decoded.
                if (last_) return DecodeStatus::End;  // what follows the last block is not ours
                const DecodeStatus s = header();
                if (s != DecodeStatus::More) return s;
                continue;
            }
            if (state_ == State::Stored) {
                if (storedLeft_ == 0) {
                    state_ = State::Header;
                    continue;
                }
                const int c = in_.byte();
                if (in_.overrun()) return damaged();
                out[made++] = (unsigned char)c;
                --storedLeft_;
                continue;
            }
            const int symbol = literals_.decode(in_);
            // Checked before the symbol is used, since zeros padded past the end can also decode
            // to a valid symbol.
            if (symbol < 0 || in_.overrun()) return damaged();
            if (symbol < 256) {
                out[made++] = (unsigned char)symbol;
                continue;
            }
            if (symbol == 256) {
                state_ = State::Header;
                continue;
            }
            // The fixed code also assigns 286 and 287, and a dynamic one can; neither has an entry
            // in the length tables.
            if (symbol > 285) return damaged();
            const int l = symbol - 257;
            // Symbol 285 is index 28: 3 plus 16 bits, so 3 to 65538. Where there are no extra
            // bits, get(0) gives 0 and takes nothing.
            const uint32_t length = kLengthBase[l] + in_.get(kLengthExtra[l]);
            const int d = distances_.decode(in_);
            if (d < 0 || d > 31) return damaged();
            // The furthest is code 31 with all 14 bits set: 49153 + 16383 = 65536, exactly
            // kWindow.
            const uint32_t distance = kDistBase[d] + in_.get(kDistExtra[d]);
            // No further back than the output so far.
            if (in_.overrun() || distance > total_ + made) return damaged();
            matchDistance_ = distance;
            matchLeft_ = length;
        }
        return DecodeStatus::More;
    }

    // A source that fails also ends in padded zeros, so running out of bits looks the same either
    // way; the source tells a read error from a damaged stream.
    DecodeStatus damaged() const {
        return in_.failed() ? DecodeStatus::ReadFailed : DecodeStatus::Corrupt;
    }

    DecodeStatus header() {
        last_ = in_.get(1) != 0;
        const uint32_t type = in_.get(2);
        // Before the switch, because padded zeros would pass for a stored block that is not the
        // last.
        if (in_.overrun()) return damaged();
        switch (type) {
            case 0: return storedHeader();
            case 1: return fixedCodes();
            case 2: return dynamicCodes();
            default: return DecodeStatus::Corrupt;
        }
    }

    DecodeStatus storedHeader() {
        // The stored length begins at a byte boundary, so the rest of the header's byte is
        // dropped.
        in_.align();
        const uint32_t length = in_.get(16);
        const uint32_t check = in_.get(16);
        // The second field is the complement of the first: length 5 needs 0xFFFA. A length of 0 is
        // valid, and decode() goes straight on to the next header.
        if (in_.overrun() || (length ^ 0xffff) != check) return damaged();
        storedLeft_ = length;
        state_ = State::Stored;
        return DecodeStatus::More;
    }

    DecodeStatus fixedCodes() {
        // Literal lengths fill 0 to 287 and distance lengths the 32 after them, which is also the
        // most a dynamic header can declare.
        uint8_t lengths[320];
        int i = 0;
        for (; i < 144; ++i) lengths[i] = 8;
        for (; i < 256; ++i) lengths[i] = 9;
        for (; i < 280; ++i) lengths[i] = 7;
        for (; i < 288; ++i) lengths[i] = 8;
        for (; i < 320; ++i) lengths[i] = 5;
        literals_.build(lengths, 288);
        distances_.build(lengths + 288, 32);
        state_ = State::Compressed;
        return DecodeStatus::More;
    }

    // The code lengths of the literal and distance codes, count of them, through the code
    // lengths' own code; false (the status in failure) for a damaged list.
    bool readCodeLengths(const HuffmanTable& lengthCode, uint8_t* lengths, int count,
                         DecodeStatus& failure) {
        // Both codes' lengths form one run, so a repeat may begin among the literals and end among
        // the distances.
        for (int i = 0; i < count;) {
            const int symbol = lengthCode.decode(in_);
            if (symbol < 0 || in_.overrun()) {
                failure = damaged();
                return false;
            }
            if (symbol < 16) {
                lengths[i++] = uint8_t(symbol);
                continue;
            }
            if (symbol == 16 && i == 0) {
                failure = DecodeStatus::Corrupt;
                return false;
            }
            // 16 repeats the last length, 17 and 18 repeat zeros.
            const uint8_t value = symbol == 16 ? lengths[i - 1] : 0;
            const int repeat = symbol == 16   ? 3 + int(in_.get(2))
                               : symbol == 17 ? 3 + int(in_.get(3))
                                              : 11 + int(in_.get(7));
            // Keeps the fill inside count, and so inside the caller's array: symbol 18 alone can
            // add up to 138 entries.
            if (i + repeat > count) {
                failure = DecodeStatus::Corrupt;
                return false;
            }
            std::fill(lengths + i, lengths + i + repeat, value);
            i += repeat;
        }
        return true;
    }

    DecodeStatus dynamicCodes() {
        const int literals = int(in_.get(5)) + 257;
        const int distances = int(in_.get(5)) + 1;
        const int codeLengths = int(in_.get(4)) + 4;
        uint8_t lengthLengths[19] = {};
        // At most 15 + 4 = 19 lengths are sent, so the index stays within kLengthOrder.
        for (int i = 0; i < codeLengths; ++i) lengthLengths[kLengthOrder[i]] = uint8_t(in_.get(3));
        if (in_.overrun()) return damaged();
        HuffmanTable lengthCode;
        if (!lengthCode.build(lengthLengths, 19)) return DecodeStatus::Corrupt;
        uint8_t lengths[320] = {};
        DecodeStatus failure = DecodeStatus::Corrupt;
        if (!readCodeLengths(lengthCode, lengths, literals + distances, failure)) return failure;
        // Catches a final repeat whose extra bits ran past the end, which the loop tests only
        // after decoding a symbol.
        if (in_.overrun()) return damaged();
        if (lengths[256] == 0) return DecodeStatus::Corrupt;  // no end of block
        if (!literals_.build(lengths, literals) || !distances_.build(lengths + literals, distances))
            return DecodeStatus::Corrupt;
        state_ = State::Compressed;
        return DecodeStatus::More;
    }

    BitInput in_;
    LzWindow<kWindow> window_;
    HuffmanTable literals_, distances_;
    State state_ = State::Header;
    bool last_ = false;
    uint64_t size_;       // declared: never more is given out
    uint64_t total_ = 0;  // given out by earlier calls
    uint32_t storedLeft_ = 0;
    uint32_t matchLeft_ = 0;
    uint32_t matchDistance_ = 0;
};

}  // namespace

std::unique_ptr<MethodDecoder> MakeDeflate64Decoder(const MethodParams& params,
                                                    CompressedSource& source) {
    return std::make_unique<Deflate64Decoder>(params, source);
}

}  // namespace quarrow

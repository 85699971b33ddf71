#pragma once

// The compressed bytes of an entry as a stream of bits, lowest bit of each byte first (the
// order of every method here). Past the end of the bytes it reads zeros and remembers it: a
// decoder that used such bits read beyond the data, which is a damaged stream.

#include <cstdint>
#include <cstring>

#include "archive/methods/MethodDecoder.h"

namespace quarrow {

class BitInput {
public:
    explicit BitInput(CompressedSource& source) : source_(source) {}

    // At least n (at most 57) bits in the buffer.
    [[gnu::always_inline]] void need(int n) {
        if (count_ >= n) return;
        if (length_ >= 8) {
            // A whole word at a time while the piece has one.
            uint64_t word;
            std::memcpy(&word, data_, 8);
            bits_ |= word << count_;
            const int taken = (63 - count_) >> 3;
            data_ += taken;
            length_ -= size_t(taken);
            count_ += taken * 8;
            return;
        }
        while (count_ < n) {
            if (length_ == 0 && !refill()) {
                // Zeros past the end, counted so that using them shows.
                padded_ += 8;
                count_ += 8;
                continue;
            }
            bits_ |= uint64_t(*data_++) << count_;
            --length_;
            count_ += 8;
        }
    }
    uint32_t peek(int n) const { return uint32_t(bits_ & ((uint64_t(1) << n) - 1)); }
    void drop(int n) {
        bits_ >>= n;
        count_ -= n;
    }
    [[gnu::always_inline]] uint32_t get(int n) {
        need(n);
        const uint32_t v = peek(n);
        drop(n);
        return v;
    }
    // To the next byte boundary.
    void align() { drop(count_ & 7); }
    // A whole byte at a boundary (after align).
    int byte() { return int(get(8)); }

    // Bits were used that the data does not have.
    bool overrun() const { return padded_ > count_; }
    bool failed() const { return source_.failed(); }
    // No byte of the data is left unread (bits already taken into the buffer aside). A
    // stream that ends by its size must leave nothing over: bytes after it are not its own.
    bool exhausted() {
        if (length_ > 0) return false;
        return !refill();
    }

private:
    bool refill() {
        if (ended_) return false;
        const unsigned char* d = nullptr;
        size_t n = 0;
        while (source_.next(d, n)) {
            if (n > 0) {
                data_ = d;
                length_ = n;
                return true;
            }
        }
        ended_ = true;
        return false;
    }

    CompressedSource& source_;
    const unsigned char* data_ = nullptr;
    size_t length_ = 0;
    uint64_t bits_ = 0;
    int count_ = 0;
    int padded_ = 0;
    bool ended_ = false;
};

}  // namespace quarrow

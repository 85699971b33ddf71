#pragma once

// A canonical prefix code read lowest bit first, as Deflate and Deflate64 store it, decoded
// through a table of the first kPrimary bits and small tables behind it for longer codes.

#include <cstdint>
#include <vector>

#include "archive/methods/BitInput.h"

namespace quarrow {

class HuffmanTable {
public:
    static constexpr int kPrimary = 10;
    static constexpr int kMaxLength = 16;

    // lengths[s] is the code length of symbol s (0: unused). False when the lengths
    // over-subscribe the code; an incomplete code is taken, its missing codes read as invalid.
    bool build(const uint8_t* lengths, int symbols);

    // The next symbol, or -1 for a code that is not in the table.
    [[gnu::always_inline]] int decode(BitInput& in) const {
        in.need(maxLength_);
        uint32_t e = table_[in.peek(kPrimary)];
        if (e & kSub) e = table_[(e >> 8) + ((in.peek(maxLength_) >> kPrimary) & ((1u << (maxLength_ - kPrimary)) - 1))];
        const int length = int(e & 0x1f);
        if (length == 0) return -1;
        in.drop(length);
        return int(e >> 8);
    }

private:
    static constexpr uint32_t kSub = 0x20;
    std::vector<uint32_t> table_;
    int maxLength_ = kPrimary;
};

}  // namespace quarrow

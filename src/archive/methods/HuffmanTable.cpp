/*
 * Turns code lengths into the lookup table that decode() indexes with raw input bits. Lengths are
 * checked and counted before any member changes, so a rejected set leaves the previous table
 * intact. Codes are then numbered in symbol order and stored bit-reversed, long ones in
 * second-level tables appended behind the primary.
 */
#include "archive/methods/HuffmanTable.h"

#include <algorithm>

namespace quarrow {

namespace {

uint32_t Reverse(uint32_t code, int length) {
    uint32_t r = 0;
    for (int i = 0; i < length; ++i) {
        r = r << 1 | (code & 1);
        code >>= 1;
    }
    return r;
}

}  // namespace

bool HuffmanTable::build(const uint8_t* lengths, int symbols) {
    int count[kMaxLength + 1] = {};
    int longest = 0;
    for (int s = 0; s < symbols; ++s) {
        if (lengths[s] > kMaxLength) return false;
        ++count[lengths[s]];
        longest = std::max<int>(longest, lengths[s]);
    }
    // Unused symbols take no code space; counted, they would shift the first code of each length.
    count[0] = 0;
    int left = 1;
    for (int l = 1; l <= kMaxLength; ++l) {
        left = left * 2 - count[l];
        if (left < 0) return false;  // over-subscribed
    }
    uint32_t next[kMaxLength + 2] = {};
    uint32_t code = 0;
    for (int l = 1; l <= kMaxLength; ++l) {
        // Lengths 1, 2, 2 give next[1] = 0 and next[2] = 2: codes 0, 10, 11.
        code = (code + uint32_t(count[l - 1])) << 1;
        next[l] = code;
    }
    maxLength_ = std::max(kPrimary, longest);
    const uint32_t subSize = 1u << (maxLength_ - kPrimary);
    table_.assign(size_t(1) << kPrimary, 0);
    for (int s = 0; s < symbols; ++s) {
        const int l = lengths[s];
        if (l == 0) continue;
        const uint32_t r = Reverse(next[l]++, l);
        if (l <= kPrimary) {
            // The bits above the code belong to later input, so every combination of them gets the
            // same entry.
            for (uint32_t i = r; i < (1u << kPrimary); i += 1u << l)
                table_[i] = uint32_t(s) << 8 | uint32_t(l);
        } else {
            const uint32_t prefix = r & ((1u << kPrimary) - 1);
            if (!(table_[prefix] & kSub)) {
                // The link holds the size before growth, which is where the new table starts.
                table_[prefix] = uint32_t(table_.size()) << 8 | kSub;
                table_.resize(table_.size() + subSize, 0);
            }
            const uint32_t base = table_[prefix] >> 8;
            for (uint32_t i = r >> kPrimary; i < subSize; i += 1u << (l - kPrimary))
                table_[base + i] = uint32_t(s) << 8 | uint32_t(l);
        }
    }
    return true;
}

}  // namespace quarrow

#pragma once

// The history an LZ77 decoder copies matches from: the output of the current call itself,
// then the window of what earlier calls gave (zeros before the first byte). Matches are
// copied within the caller's buffer; the window takes the call's output once, at its end.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

namespace quarrow {

template <uint32_t Size>
class LzWindow {
public:
    LzWindow() : bytes_(new unsigned char[Size]()) {}

    // n bytes from distance back (1 to Size) appended to out at made.
    void copy(unsigned char* out, size_t& made, uint32_t distance, size_t n) {
        // Older than this call's output: from the window.
        while (n > 0 && distance > made) {
            out[made] = bytes_[(pos_ + uint32_t(made) - distance) & (Size - 1)];
            ++made;
            --n;
        }
        if (n == 0) return;
        unsigned char* to = out + made;
        const unsigned char* from = to - distance;
        made += n;
        if (distance >= n) {
            std::memcpy(to, from, n);
        } else {
            while (n--) *to++ = *from++;  // overlapping: a run
        }
    }

    // The call's output joins the history.
    void commit(const unsigned char* out, size_t made) {
        if (made >= Size) {
            out += made - Size;
            made = Size;
        }
        while (made > 0) {
            const size_t k = std::min<size_t>(made, Size - pos_);
            std::memcpy(bytes_.get() + pos_, out, k);
            pos_ = (pos_ + uint32_t(k)) & (Size - 1);
            out += k;
            made -= k;
        }
    }

private:
    std::unique_ptr<unsigned char[]> bytes_;
    uint32_t pos_ = 0;  // where the next call's first byte goes
};

}  // namespace quarrow

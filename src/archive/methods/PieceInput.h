#pragma once

// The piece of a source that a library decoder (liblzma, libzstd, libbz2) works on.

#include <cstddef>

#include "archive/methods/MethodDecoder.h"

namespace quarrow {

class PieceInput {
public:
    explicit PieceInput(CompressedSource& source) : source_(source) {}
    // Fetches the next piece once the last is used up; false when none follows.
    bool fill() {
        while (length_ == 0 && !ended_) {
            if (!source_.next(data_, length_)) {
                ended_ = true;
                length_ = 0;
            }
        }
        return length_ > 0;
    }
    void used(size_t n) {
        data_ += n;
        length_ -= n;
    }
    const unsigned char* data() const { return data_; }
    size_t length() const { return length_; }
    bool ended() const { return ended_ && length_ == 0; }
    bool failed() const { return source_.failed(); }

private:
    CompressedSource& source_;
    const unsigned char* data_ = nullptr;
    size_t length_ = 0;
    bool ended_ = false;
};

}  // namespace quarrow

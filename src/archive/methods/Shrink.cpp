// Shrink (method 1, PKZIP 0.9-1.10): LZW over codes of 9 to 13 bits. Code 256 is a
// control code: the code after it either widens the codes by one bit (1) or frees every
// entry no other entry extends (2); a new entry goes to the lowest free code. There is no end
// code: the stream ends at the entry's size.

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>

#include "archive/methods/BitInput.h"
#include "archive/methods/MethodDecoders.h"

namespace quarrow {

namespace {

constexpr int kCodes = 1 << 13;
constexpr int kFirstFree = 257;
constexpr uint16_t kFree = 0xffff;  // prefix_ of a code not in use

class ShrinkDecoder final : public MethodDecoder {
public:
    ShrinkDecoder(const MethodParams& params, CompressedSource& source)
        : in_(source), left_(params.size), tables_(new Tables) {
        for (int c = 0; c < kCodes; ++c) tables_->prefix[c] = c < 256 ? 0 : kFree;
        for (int c = 0; c < 256; ++c) tables_->suffix[c] = uint8_t(c);
    }

    DecodeStatus read(unsigned char* out, size_t room, size_t& made) override {
        made = 0;
        while (made < room && left_ > 0) {
            if (pendingAt_ < pendingEnd_) {
                made += takePending(out + made, room - made);
                continue;
            }
            const int code = int(in_.get(codeSize_));
            if (in_.overrun()) return damaged();
            const DecodeStatus status = code == 256 ? control() : string(code);
            if (status != kGoOn) return status;
        }
        if (left_ > 0) return DecodeStatus::More;
        return in_.exhausted() ? DecodeStatus::End : DecodeStatus::Corrupt;
    }

private:
    struct Tables {
        uint16_t prefix[kCodes];
        uint8_t suffix[kCodes];
        uint8_t stack[kCodes];
        bool extended[kCodes];
    };

    // What control() and string() give when the stream goes on.
    static constexpr DecodeStatus kGoOn = DecodeStatus::More;

    // As much of the unwound string as fits in room and the entry still declares.
    size_t takePending(unsigned char* out, size_t room) {
        const size_t n = size_t(std::min<quint64>(
            std::min<size_t>(size_t(pendingEnd_ - pendingAt_), room), left_));
        std::memcpy(out, tables_->stack + pendingAt_, n);
        pendingAt_ += int(n);
        left_ -= n;
        return n;
    }

    // The code after a control code: wider codes (1) or the leaves freed (2).
    DecodeStatus control() {
        const uint32_t control = in_.get(codeSize_);
        if (in_.overrun()) return damaged();
        if (control == 1) {
            if (codeSize_ == 13) return DecodeStatus::Corrupt;
            ++codeSize_;
            return kGoOn;
        }
        if (control != 2) return DecodeStatus::Corrupt;
        clearLeaves();
        return kGoOn;
    }

    // The string of a code, the new entry made before it is unwound.
    DecodeStatus string(int code) {
        Tables& t = *tables_;
        if (previous_ < 0) {
            if (code > 255) return DecodeStatus::Corrupt;
            t.stack[kCodes - 1] = uint8_t(code);
            pendingAt_ = kCodes - 1;
            pendingEnd_ = kCodes;
            previous_ = code;
            return kGoOn;
        }
        const bool known = code < 256 || t.prefix[code] != kFree;
        if (!known && code != nextFree_) return DecodeStatus::Corrupt;
        // The new entry: the previous string and the first byte of this one (of the
        // previous one when this is the entry being made).
        if (nextFree_ < kCodes) {
            const int first = firstByte(known ? code : previous_);
            if (first < 0) return DecodeStatus::Corrupt;
            t.prefix[nextFree_] = uint16_t(previous_);
            t.suffix[nextFree_] = uint8_t(first);
            do ++nextFree_;
            while (nextFree_ < kCodes && t.prefix[nextFree_] != kFree);
        }
        if (!unwind(code)) return DecodeStatus::Corrupt;
        previous_ = code;
        return kGoOn;
    }

    DecodeStatus damaged() const {
        return in_.failed() ? DecodeStatus::ReadFailed : DecodeStatus::Corrupt;
    }

    // The string of code, into the end of the stack; false for a chain that loops or
    // reaches a free code.
    bool unwind(int code) {
        Tables& t = *tables_;
        int at = kCodes;
        while (code >= 256) {
            if (at == 0 || t.prefix[code] == kFree) return false;
            t.stack[--at] = t.suffix[code];
            code = t.prefix[code];
        }
        if (at == 0) return false;
        t.stack[--at] = uint8_t(code);
        pendingAt_ = at;
        pendingEnd_ = kCodes;
        return true;
    }

    int firstByte(int code) const {
        const Tables& t = *tables_;
        for (int steps = 0; code >= 256; ++steps) {
            if (steps == kCodes || t.prefix[code] == kFree) return -1;
            code = t.prefix[code];
        }
        return code;
    }

    void clearLeaves() {
        Tables& t = *tables_;
        std::fill(std::begin(t.extended), std::end(t.extended), false);
        for (int c = kFirstFree; c < kCodes; ++c)
            if (t.prefix[c] != kFree) t.extended[t.prefix[c]] = true;
        for (int c = kFirstFree; c < kCodes; ++c)
            if (!t.extended[c]) t.prefix[c] = kFree;
        nextFree_ = kFirstFree;
        while (nextFree_ < kCodes && t.prefix[nextFree_] != kFree) ++nextFree_;
    }

    BitInput in_;
    quint64 left_;
    std::unique_ptr<Tables> tables_;
    int codeSize_ = 9;
    int nextFree_ = kFirstFree;
    int previous_ = -1;
    int pendingAt_ = 0;
    int pendingEnd_ = 0;
};

}  // namespace

std::unique_ptr<MethodDecoder> MakeShrinkDecoder(const MethodParams& params,
                                                 CompressedSource& source) {
    return std::make_unique<ShrinkDecoder>(params, source);
}

}  // namespace quarrow

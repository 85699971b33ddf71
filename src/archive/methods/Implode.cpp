// Implode (method 6, PKZIP 1.01-1.10): LZ77 with a 4 KB or 8 KB window (general-purpose bit
// 1) whose literals are either plain bytes or coded by a Shannon-Fano tree (bit 2: three
// trees instead of two), lengths and the high bits of distances by two more trees. The trees
// come first, as runs of bit lengths. There is no end mark: the stream ends at the entry's
// size.

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "archive/methods/BitInput.h"
#include "archive/methods/LzWindow.h"
#include "archive/methods/MethodDecoders.h"

namespace quarrow {

namespace {

// A Shannon-Fano tree decoded through one table of its longest code's bits.
class ShannonFano {
public:
    // Reads the tree of symbols codes; false when its description is damaged.
    bool read(BitInput& in, int symbols) {
        const int bytes = int(in.get(8)) + 1;
        std::vector<uint8_t> lengths;
        for (int i = 0; i < bytes; ++i) {
            const uint32_t b = in.get(8);
            const int length = int(b & 0x0f) + 1;
            const int count = int(b >> 4) + 1;
            for (int k = 0; k < count; ++k) lengths.push_back(uint8_t(length));
        }
        if (in.overrun() || int(lengths.size()) != symbols) return false;
        // The codes: in order of length, shortest first (by symbol within a length), the
        // last one all zeros and each before it one more at its own length.
        std::vector<int> order(static_cast<size_t>(symbols), 0);
        for (int s = 0; s < symbols; ++s) order[size_t(s)] = s;
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return lengths[size_t(a)] < lengths[size_t(b)]; });
        longest_ = lengths[size_t(order.back())];
        table_.assign(size_t(1) << longest_, 0);
        uint32_t code = 0, increment = 0;
        int lastLength = 0;
        for (int i = symbols - 1; i >= 0; --i) {
            const int s = order[size_t(i)];
            const int length = lengths[size_t(s)];
            code += increment;
            if (length != lastLength) {
                lastLength = length;
                increment = 1u << (16 - length);
            }
            if (code > 0xffff) return false;  // more codes than their lengths allow
            // The top `length` bits of code, read lowest first and inverted.
            uint32_t bits = 0;
            const uint32_t top = code >> (16 - length);
            for (int k = 0; k < length; ++k) bits |= ((top >> (length - 1 - k)) & 1u) << k;
            for (uint32_t e = bits; e < table_.size(); e += 1u << length) {
                if (table_[e]) return false;  // two codes share a prefix
                table_[e] = uint16_t(s << 5 | length);
            }
        }
        return true;
    }

    [[gnu::always_inline]] int decode(BitInput& in) const {
        in.need(longest_);
        const uint16_t e = table_[in.peek(longest_)];
        if (e == 0) return -1;
        in.drop(e & 0x1f);
        return e >> 5;
    }

private:
    std::vector<uint16_t> table_;
    int longest_ = 1;
};

constexpr uint32_t kWindow = 1u << 13;

class ImplodeDecoder final : public MethodDecoder {
public:
    ImplodeDecoder(const MethodParams& params, CompressedSource& source)
        : in_(source),
          left_(params.size),
          bigWindow_(params.flags & 0x0002),
          literalTree_(params.flags & 0x0004) {}

    DecodeStatus read(unsigned char* out, size_t room, size_t& made) override {
        made = 0;
        // An empty entry: whatever an encoder wrote ahead of no data is no concern.
        if (left_ == 0) return DecodeStatus::End;
        if (!treesRead_) {
            if ((literalTree_ && !literals_.read(in_, 256)) || !lengths_.read(in_, 64) ||
                !distances_.read(in_, 64))
                return damaged();
            treesRead_ = true;
        }
        const DecodeStatus status = decode(out, std::min<quint64>(room, left_), made);
        window_.commit(out, made);
        left_ -= made;
        if (status != DecodeStatus::More) return status;
        if (left_ > 0) return DecodeStatus::More;
        return in_.exhausted() ? DecodeStatus::End : DecodeStatus::Corrupt;
    }

private:
    DecodeStatus damaged() const {
        return in_.failed() ? DecodeStatus::ReadFailed : DecodeStatus::Corrupt;
    }

    DecodeStatus decode(unsigned char* out, size_t room, size_t& made) {
        const int lowBits = bigWindow_ ? 7 : 6;
        const uint32_t minimum = literalTree_ ? 3 : 2;
        while (made < room) {
            if (copyLeft_ > 0) {
                const size_t n = std::min<size_t>(copyLeft_, room - made);
                window_.copy(out, made, copyDistance_, n);
                copyLeft_ -= uint32_t(n);
                continue;
            }
            if (in_.get(1)) {
                const int c = literalTree_ ? literals_.decode(in_) : int(in_.get(8));
                if (c < 0 || in_.overrun()) return damaged();
                out[made++] = (unsigned char)c;
                continue;
            }
            const uint32_t low = in_.get(lowBits);
            const int high = distances_.decode(in_);
            if (high < 0) return damaged();
            int length = lengths_.decode(in_);
            if (length < 0) return damaged();
            if (length == 63) length += int(in_.get(8));
            if (in_.overrun()) return damaged();
            copyDistance_ = (uint32_t(high) << lowBits | low) + 1;
            copyLeft_ = uint32_t(length) + minimum;
        }
        return DecodeStatus::More;
    }

    BitInput in_;
    quint64 left_;
    bool bigWindow_;
    bool literalTree_;
    LzWindow<kWindow> window_;
    ShannonFano literals_, lengths_, distances_;
    bool treesRead_ = false;
    uint32_t copyLeft_ = 0;
    uint32_t copyDistance_ = 0;
};

}  // namespace

std::unique_ptr<MethodDecoder> MakeImplodeDecoder(const MethodParams& params,
                                                  CompressedSource& source) {
    return std::make_unique<ImplodeDecoder>(params, source);
}

}  // namespace quarrow

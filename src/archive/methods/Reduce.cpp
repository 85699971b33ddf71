// Reduce (methods 2 to 5, factors 1 to 4; PKZIP 0.8-0.92): each byte is coded by the byte
// before it (a follower set of up to 32 bytes per byte, stored first), and the bytes so
// coded are an LZ77 stream escaped by DLE (144): a match of up to 4 KB back. There is no end
// mark: the stream ends at the entry's size.

#include <algorithm>
#include <cstring>
#include <memory>

#include "archive/methods/BitInput.h"
#include "archive/methods/LzWindow.h"
#include "archive/methods/MethodDecoders.h"

namespace quarrow {

namespace {

constexpr uint32_t kWindow = 1u << 12;
constexpr int kDle = 144;

// Bits that number the members of a follower set of n (one even for a set of one).
int IndexBits(int n) {
    int bits = 1;
    while ((1 << bits) < n) ++bits;
    return bits;
}

class ReduceDecoder final : public MethodDecoder {
public:
    ReduceDecoder(const MethodParams& params, CompressedSource& source)
        : in_(source), left_(params.size), factor_(params.method - 1), state_(new State) {}

    DecodeStatus read(unsigned char* out, size_t room, size_t& made) override {
        made = 0;
        // An empty entry: whatever an encoder wrote ahead of no data is no concern.
        if (left_ == 0) return DecodeStatus::End;
        if (!setsRead_) {
            if (!readSets()) return damaged();
            setsRead_ = true;
        }
        const int lengthMask = 0x7f >> (factor_ - 1);
        while (made < room && left_ > 0) {
            if (copyLeft_ > 0) {
                const size_t n = size_t(std::min<quint64>(std::min<size_t>(copyLeft_, room - made), left_));
                const size_t before = made;
                window_.copy(out, made, copyDistance_, n);
                left_ -= made - before;
                copyLeft_ -= uint32_t(n);
                continue;
            }
            const int c = nextByte();
            if (c < 0) return damaged();
            switch (dle_) {
                case 0:
                    if (c == kDle)
                        dle_ = 1;
                    else
                        put(out, made, (unsigned char)c);
                    break;
                case 1:
                    if (c == 0) {
                        put(out, made, kDle);
                        dle_ = 0;
                    } else {
                        v_ = c;
                        length_ = c & lengthMask;
                        dle_ = length_ == lengthMask ? 2 : 3;
                    }
                    break;
                case 2:
                    length_ += c;
                    dle_ = 3;
                    break;
                default:
                    copyDistance_ = uint32_t((v_ >> (8 - factor_)) * 256 + c + 1);
                    copyLeft_ = uint32_t(length_ + 3);
                    dle_ = 0;
                    break;
            }
        }
        window_.commit(out, made);
        if (left_ > 0) return DecodeStatus::More;
        return in_.exhausted() ? DecodeStatus::End : DecodeStatus::Corrupt;
    }

private:
    struct State {
        uint8_t sets[256][32];
        uint8_t size[256];
    };

    DecodeStatus damaged() const {
        return in_.failed() ? DecodeStatus::ReadFailed : DecodeStatus::Corrupt;
    }

    bool readSets() {
        State& s = *state_;
        for (int j = 255; j >= 0; --j) {
            const int n = int(in_.get(6));
            if (n > 32) return false;
            s.size[j] = uint8_t(n);
            for (int i = 0; i < n; ++i) s.sets[j][i] = uint8_t(in_.get(8));
            if (in_.overrun()) return false;
        }
        return true;
    }

    // The next byte of the LZ77 stream; -1 past the data.
    int nextByte() {
        State& s = *state_;
        const int n = s.size[last_];
        int c;
        if (n == 0 || in_.get(1) == 1) {
            c = int(in_.get(8));
        } else {
            const int i = int(in_.get(IndexBits(n)));
            if (i >= n) return -1;
            c = s.sets[last_][i];
        }
        if (in_.overrun()) return -1;
        last_ = c;
        return c;
    }

    void put(unsigned char* out, size_t& made, unsigned char c) {
        out[made++] = c;
        --left_;
    }

    BitInput in_;
    quint64 left_;
    int factor_;
    std::unique_ptr<State> state_;
    bool setsRead_ = false;
    int last_ = 0;
    int dle_ = 0;
    int v_ = 0;
    int length_ = 0;
    LzWindow<kWindow> window_;
    uint32_t copyLeft_ = 0;
    uint32_t copyDistance_ = 0;
};

}  // namespace

std::unique_ptr<MethodDecoder> MakeReduceDecoder(const MethodParams& params,
                                                 CompressedSource& source) {
    return std::make_unique<ReduceDecoder>(params, source);
}

}  // namespace quarrow

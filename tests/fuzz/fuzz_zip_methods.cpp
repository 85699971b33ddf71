// The decoders of the ZIP methods libzip lacks, on any bytes: the first byte picks the
// method, the second gives the general-purpose bits, the next three a declared size, the
// fourth how the compressed bytes are cut into pieces; the rest is the entry's data. Whatever
// the input, a decoder ends (the output is bounded by the declared size) and hands out no
// more than declared.

#include <algorithm>
#include <vector>

#include "FuzzSupport.h"
#include "archive/EntryStream.h"
#include "archive/methods/MethodDecoders.h"

using namespace quarrow;

namespace {

const quint16 kMethods[] = {1, 2, 3, 4, 5, 6, 9, 14, 93, 95, 98};

class PieceSource final : public CompressedSource {
public:
    PieceSource(const uint8_t* data, size_t size, size_t piece)
        : data_(data), size_(size), piece_(piece) {}
    bool next(const unsigned char*& data, size_t& length) override {
        if (at_ >= size_) return false;
        data = data_ + at_;
        length = std::min(piece_, size_ - at_);
        at_ += length;
        return true;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t piece_;
    size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 6 || size > (1 << 20)) return 0;
    MethodParams params;
    params.method = kMethods[data[0] % (sizeof kMethods / sizeof kMethods[0])];
    if (!HasMethodDecoder(params.method)) return 0;
    params.flags = data[1];
    params.size = quint64(data[2]) | quint64(data[3]) << 8 | quint64(data[4]) << 16;
    const size_t piece = data[5] == 0 ? size : size_t(data[5]);
    PieceSource source(data + 6, size - 6, piece);
    qint64 seen = 0;
    const StreamResult r = StreamDecoded(
        params, 0, source,
        [&](const char*, qint64 n) {
            seen += n;
            return true;
        },
        [](qint64) { return true; });
    FUZZ_CHECK(r.bytes == seen);
    FUZZ_CHECK(quint64(r.bytes) <= params.size);
    return 0;
}

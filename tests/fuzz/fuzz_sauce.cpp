// The SAUCE reader: the text and the trailer split from the bytes are the bytes, and a
// record is only ever found in the last 128 bytes.

#include "FuzzSupport.h"
#include "core/Sauce.h"

using namespace quarrow;
using namespace quarrow::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = Bytes(data, size);
    for (const bool cut : {true, false}) {
        const SauceSplit split = SplitSauce(bytes, cut);
        FUZZ_CHECK(split.text + split.trailer == bytes);
        if (split.record) {
            FUZZ_CHECK(bytes.size() >= 128);
            FUZZ_CHECK(split.trailer.size() >= 128);
            SauceLine(*split.record);
            const int width = split.record->width();
            FUZZ_CHECK(width >= 0);
        }
    }
    return 0;
}

// What lsar prints, on hostile bytes (the names in an archive become lsar's JSON): a listing is
// taken whole or not at all, and what is taken holds together.

#include <vector>

#include "FuzzSupport.h"
#include "archive/UnarOutput.h"

using namespace quarrow;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > fuzz::kMaxArchiveInput) return 0;
    const QByteArray json = fuzz::Bytes(data, size);
    std::vector<UnarEntry> entries;
    QString format;
    if (!ParseLsarListing(json, {QStringLiteral("ARC"), QStringLiteral("Zoo"), QStringLiteral("LBR")},
                          entries, &format))
        return 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        FUZZ_CHECK(entries[i].index == int(i));
        FUZZ_CHECK(entries[i].size >= 0 && entries[i].packedSize >= -1);
    }
    return 0;
}

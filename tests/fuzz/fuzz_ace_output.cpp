// What unace prints, on hostile bytes (the names in an archive are printed as they are): a
// listing is taken whole or not at all, what is taken adds up, and a report gives one verdict
// per entry given.

#include <vector>

#include "FuzzSupport.h"
#include "archive/AceOutput.h"

using namespace quarrow;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > fuzz::kMaxArchiveInput) return 0;
    const QByteArray text = fuzz::Bytes(data, size);
    std::vector<AceEntry> entries;
    if (ParseAceListing(text, entries)) {
        for (size_t i = 0; i < entries.size(); ++i) {
            FUZZ_CHECK(entries[i].index == int(i));
            FUZZ_CHECK(entries[i].size >= 0 && entries[i].packedSize >= 0);
            FUZZ_CHECK(!entries[i].rawName.isEmpty());
            for (const char c : entries[i].rawName) FUZZ_CHECK(quint8(c) >= 0x20);
        }
    }
    // The same text as a report over what it listed, or over three names of its own.
    if (entries.empty()) {
        entries.resize(3);
        entries[0].rawName = "A.TXT";
        entries[1].rawName = "DOCS/B.TXT";
        entries[2].rawName = "C.TXT";
    }
    const std::vector<AceVerdict> verdicts = ParseAceReport(text, entries);
    FUZZ_CHECK(verdicts.size() == entries.size());
    // unace stops at the first entry it cannot read: nothing after it is reported.
    bool stopped = false;
    for (const AceVerdict v : verdicts) {
        if (stopped) FUZZ_CHECK(v == AceVerdict::NotReported);
        if (v != AceVerdict::Ok && v != AceVerdict::BadCrc) stopped = true;
    }
    return 0;
}

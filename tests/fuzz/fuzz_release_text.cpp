// A description or NFO as the preview reads it (encoding, SAUCE, ANSI), the listing's plain
// text, and the other release-text readers (disk counts, SFV). A text shown and not edited
// is written back as its own bytes.

#include "FuzzSupport.h"
#include "core/DiskCount.h"
#include "core/ReleaseText.h"
#include "core/Sfv.h"

using namespace quarrow;
using namespace quarrow::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = Bytes(data, size);
    for (const TextKind kind : {TextKind::Description, TextKind::Nfo}) {
        const ReleaseText text = ReadReleaseText(bytes, kind);
        FUZZ_CHECK(WriteBackBytes(text, text.text) == bytes);
        const TextScreen screen = ScreenOf(text);
        FUZZ_CHECK(screen.height() <= TextScreen::kMaxRows);
        EncodingLabel(text);
        PlainTextOf(bytes, kind);
        PlainBytesOf(bytes, kind);
    }

    const QString plain = PlainTextOf(bytes);
    if (const std::optional<DiskCount> count = ReadDiskCount(plain)) {
        FUZZ_CHECK(count->position >= 0 && count->length > 0);
        FUZZ_CHECK(count->position + count->length <= plain.size());
        FUZZ_CHECK(count->number <= count->total);
    }
    WithoutDiskCount(plain);

    const QVector<SfvEntry> entries = ParseSfv(bytes);
    // What is formatted reads back the same.
    FUZZ_CHECK(ParseSfv(FormatSfv(entries, QStringLiteral("fuzz"))) == entries);
    return 0;
}

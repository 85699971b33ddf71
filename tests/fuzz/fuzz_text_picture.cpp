// A release text drawn as a VGA screen shows it (libansilove, through the screen the ANSI
// reader plays out): whatever the bytes, a picture comes out as a PNG file's bytes or an
// error says why not.

#include "FuzzSupport.h"
#include "core/ReleaseText.h"
#include "core/TextPicture.h"

using namespace quarrow;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A long text is drawn row by row like a short one; it only makes each run slow.
    if (size > 64 * 1024) return 0;
    const QByteArray bytes = fuzz::Bytes(data, size);
    for (const TextKind kind : {TextKind::Description, TextKind::Nfo}) {
        const ReleaseText text = ReadReleaseText(bytes, kind);
        QString error;
        const QByteArray png = ReleaseTextPicturePng(text, 1, &error);
        FUZZ_CHECK(png.startsWith("\x89PNG\r\n\x1a\n") || !error.isEmpty());
    }
    return 0;
}

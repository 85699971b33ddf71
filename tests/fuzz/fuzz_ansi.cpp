// ANSI art played onto a screen: any sequence, any width, within the screen's bounds.

#include "FuzzSupport.h"
#include "core/AnsiScreen.h"
#include "core/Cp437.h"

using namespace quarrow;
using namespace quarrow::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // The first byte picks the width (0 and beyond a DOS screen included), the rest is the art.
    const int width = data[0] + 1 - 40;
    const QString text = cp437ToUnicode(Bytes(data + 1, size - 1));
    const TextScreen screen = PlayAnsi(text, width);
    FUZZ_CHECK(screen.width() >= 1);
    FUZZ_CHECK(screen.height() <= TextScreen::kMaxRows);
    for (int row = 0; row < screen.height(); ++row)
        FUZZ_CHECK(screen.rowText(row).size() <= screen.width() * 2);  // surrogate pairs
    const int natural = AnsiNaturalWidth(text);
    FUZZ_CHECK(natural >= 1);
    AnsiPlainText(text, width);
    PlainScreen(text, width);
    HasAnsiEscapes(text);
    return 0;
}

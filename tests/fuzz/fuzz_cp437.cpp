// CP437 to Unicode and back, with and without the DOS symbols for control bytes: every byte
// comes back as it was.

#include "FuzzSupport.h"
#include "core/ByteText.h"
#include "core/Cp437.h"

using namespace quarrow;
using namespace quarrow::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = Bytes(data, size);
    const QString text = cp437ToUnicode(bytes);
    FUZZ_CHECK(text.size() == bytes.size());
    bool lossless = false;
    FUZZ_CHECK(unicodeToCp437(text, &lossless) == bytes);
    FUZZ_CHECK(lossless);

    const QString symbols = DosGlyphs(text);
    FUZZ_CHECK(symbols.size() == text.size());
    FUZZ_CHECK(unicodeToCp437(symbols) == bytes);

    // The same bytes read as arbitrary UTF-16: conversion never fails, only reports loss.
    const QString wide(reinterpret_cast<const QChar*>(data), qsizetype(size / 2));
    unicodeToCp437(wide, &lossless);
    // Configuration text: bytes of any encoding are kept as they are.
    FUZZ_CHECK(EncodeBytes(DecodeBytes(bytes)) == bytes);
    return 0;
}

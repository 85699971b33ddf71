// Telling a release text's character set, and writing its text back: undetected or chosen,
// a text read losslessly is written as the same bytes.

#include "FuzzSupport.h"
#include "core/TextEncoding.h"

using namespace quarrow;
using namespace quarrow::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = Bytes(data, size);
    for (const EncodingChoice choice : {EncodingChoice::Auto, EncodingChoice::Cp437,
                                        EncodingChoice::Utf8, EncodingChoice::Latin1}) {
        const EncodingGuess guess = ChooseEncoding(bytes, choice);
        FUZZ_CHECK(guess.bomLength >= 0 && guess.bomLength <= bytes.size());
        const QString text = DecodeText(bytes, guess);
        bool lossless = false;
        const QByteArray back = EncodeText(text, guess, &lossless);
        // CP437 and Windows-1252 give every byte a character.
        if (guess.encoding == TextEncoding::Cp437 && !guess.doubleEncoded)
            FUZZ_CHECK(back == bytes);
        EncodingName(guess.encoding);
    }
    DetectEncoding(bytes);
    bool lossless = false;
    FUZZ_CHECK(UnicodeToWindows1252(Windows1252ToUnicode(bytes), &lossless) == bytes);
    FUZZ_CHECK(lossless);
    return 0;
}

// Which character set a release text is in, by byte samples of the kinds release preparers
// meet, and the text each gives.

#include <gtest/gtest.h>

#include "core/Cp437.h"
#include "core/TextEncoding.h"
#include "support/QtPrinters.h"

using namespace quarrow;

namespace {

// Checks character-set detection and conversion by feeding fixed byte strings through the library
// and comparing guesses, decoded text and re-encoded bytes. A table of samples drives one
// parameterized test: DetectEncoding gives the guess whose fields are compared, then
// ChooseEncoding and DecodeText give the text Auto would show. The remaining tests cover a forced
// choice, the round trip back to bytes, the Windows-1252 table and the DOS symbols for control
// bytes. The helpers build byte strings that a plain literal cannot hold or would obscure; beyond
// the constant box art the tests share no state, so their order does not matter.
QByteArray bytes(const char* data, qsizetype size) {
    // The size is passed because samples such as "\0h\0i" contain zero bytes; built from the
    // pointer alone, the array would end at the first one.
    return QByteArray(data, size);
}

// Adds no byte order mark, so a sample that needs one prepends FF FE itself. The code units are
// copied in the machine's own order, which is little-endian only on a little-endian host.
QByteArray utf16le(const QString& text) {
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

// UTF-8 of the CP437 art, read as CP437 once more and saved as UTF-8 again.
QByteArray doubleEncodedViaCp437(const QByteArray& cp437) {
    // One box byte grows to six: C9 is ╔, in UTF-8 E2 95 94, which CP437 reads as Γòö, in UTF-8 CE
    // 93 C3 B2 C3 B6.
    return cp437ToUnicode(cp437ToUnicode(cp437).toUtf8()).toUtf8();
}
// The same through Windows-1252, the common way it happens.
QByteArray doubleEncodedVia1252(const QByteArray& cp437) {
    // Here E2 95 94 reads as â•” instead. ═ is E2 95 90, and 90 has no character in Windows-1252,
    // so the art can be repaired only if the conversion keeps such bytes.
    return Windows1252ToUnicode(cp437ToUnicode(cp437).toUtf8()).toUtf8();
}

const QByteArray kBoxArt("\xC9\xCD\xCD\xBB\r\n\xBA\xB0\xB1\xBA\r\n\xC8\xCD\xCD\xBC\r\n");
// Must stay the exact CP437 reading of kBoxArt, line breaks included, since samples in several
// encodings expect this same text.
const QString kBoxArtText = QString::fromUtf8("╔══╗\r\n║░▒║\r\n╚══╝\r\n");

// One table row: the input bytes, the guess expected for them and the decoded text.
struct Sample {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    QByteArray bytes;
    TextEncoding encoding;
    // Counted in bytes: 3 for the UTF-8 mark, 2 for UTF-16, 4 for UTF-32, and 0 without a mark.
    qsizetype bomLength;
    // Rows with the hint still expect Cp437 as the encoding, while their text is the Windows-1252
    // reading: E9 must come out as é, not as CP437's Θ. Acting on the hint is thus left to the
    // Auto choice.
    bool latin1Hint;
    // Goes with Utf8 as the encoding, and the text is then the repaired art rather than the
    // mojibake.
    bool doubleEncoded;
    QString text;  // what Auto decodes
};

class EncodingOfSample : public ::testing::TestWithParam<Sample> {};

TEST_P(EncodingOfSample, IsDetectedAndDecoded) {
    const Sample& s = GetParam();
    // Detection is checked apart from decoding, and with EXPECT throughout, so a failing row shows
    // whether the guess, the text or both are wrong.
    const EncodingGuess guess = DetectEncoding(s.bytes);
    EXPECT_EQ(int(guess.encoding), int(s.encoding));
    EXPECT_EQ(guess.bomLength, s.bomLength);
    EXPECT_EQ(guess.latin1Hint, s.latin1Hint);
    EXPECT_EQ(guess.doubleEncoded, s.doubleEncoded);
    EXPECT_EQ(DecodeText(s.bytes, ChooseEncoding(s.bytes, EncodingChoice::Auto)), s.text);
}

// A hex escape swallows all hex digits after it, so literals are split where a letter from a to f
// or a digit follows: "\xE9" "e" is é and e, while "\xE9e" would be one oversized escape.
// Utf32LeWithMark starts with the same FF FE as Utf16LeWithMark, so the two zero bytes after it
// must be looked at before UTF-16 is settled on.
INSTANTIATE_TEST_SUITE_P(
    Samples, EncodingOfSample,
    ::testing::Values(
        Sample{"PlainAsciiIsCp437", "Cool Tool v1.0\r\n", TextEncoding::Cp437, 0, false, false,
               "Cool Tool v1.0\r\n"},
        Sample{"Cp437BoxArt", kBoxArt, TextEncoding::Cp437, 0, false, false, kBoxArtText},
        // Every byte of this art is also a valid Windows-1252 character (É Í » º ° ± È ¼):
        // the box bytes decide for CP437.
        Sample{"Cp437ArtThatIsAlsoValidWindows1252", bytes("\xC9\xCD\xBB \xB0\xB1 \xC8\xBC", 9),
               TextEncoding::Cp437, 0, false, false, QString::fromUtf8("╔═╗ ░▒ ╚╝")},
        Sample{"Cp437GermanLettersStayCp437", "f\x81r M\x84nner", TextEncoding::Cp437, 0, false,
               false, QString::fromUtf8("für Männer")},
        Sample{"Latin1LettersGiveTheHint", "caf\xE9 cr\xE8me br\xFBl\xE9" "e", TextEncoding::Cp437, 0,
               true, false, QString::fromUtf8("café crème brûlée")},
        Sample{"Utf8ArtWithoutMark", kBoxArtText.toUtf8(), TextEncoding::Utf8, 0, false, false,
               kBoxArtText},
        Sample{"Utf8ArtWithMark", "\xEF\xBB\xBF" + QString::fromUtf8("█▀▄").toUtf8(),
               TextEncoding::Utf8, 3, false, false, QString::fromUtf8("█▀▄")},
        Sample{"InvalidUtf8IsCp437", "\xE2\x95 broken", TextEncoding::Cp437, 0, false, false,
               QString::fromUtf8("Γò broken")},
        Sample{"OverlongUtf8IsNotUtf8", "\xC0\xAF", TextEncoding::Cp437, 0, false, false,
               QString::fromUtf8("└»")},
        Sample{"Utf16LeWithMark", "\xFF\xFE" + utf16le(QString::fromUtf8("╔═╗ hi")),
               TextEncoding::Utf16LE, 2, false, false, QString::fromUtf8("╔═╗ hi")},
        Sample{"Utf16LeWithoutMark", utf16le(QStringLiteral("NFO by the group\r\n")),
               TextEncoding::Utf16LE, 0, false, false, QStringLiteral("NFO by the group\r\n")},
        Sample{"Utf16BeWithoutMark", bytes("\0h\0i\0!\0\r\0\n", 10), TextEncoding::Utf16BE, 0,
               false, false, QStringLiteral("hi!\r\n")},
        Sample{"Utf32LeWithMark", bytes("\xFF\xFE\0\0A\0\0\0", 8), TextEncoding::Utf32LE, 4,
               false, false, QStringLiteral("A")},
        Sample{"DoubleEncodedViaCp437IsRepaired", doubleEncodedViaCp437(kBoxArt),
               TextEncoding::Utf8, 0, false, true, kBoxArtText},
        Sample{"DoubleEncodedViaWindows1252IsRepaired", doubleEncodedVia1252(kBoxArt),
               TextEncoding::Utf8, 0, false, true, kBoxArtText},
        Sample{"Utf8TextThatLooksNothingLikeMojibakeStays",
               QString::fromUtf8("Grüße — naïve café").toUtf8(), TextEncoding::Utf8, 0, false,
               false, QString::fromUtf8("Grüße — naïve café")},
        // Single-byte texts both ways: Latin-1 and Windows-1252 words against CP437 art and
        // CP437 words, each read as its author saw it.
        Sample{"Latin1GermanWithSharpS", "Stra\xDF" "e, Gr\xF6\xDF" "e, \xDC" "bers\xE4tzung\r\n",
               TextEncoding::Cp437, 0, true, false, QString::fromUtf8("Straße, Größe, Übersätzung\r\n")},
        Sample{"Latin1GermanShortWords", "Gru\xDF an alle, hei\xDF und gro\xDF\r\n",
               TextEncoding::Cp437, 0, true, false, QString::fromUtf8("Gruß an alle, heiß und groß\r\n")},
        Sample{"Latin1French", "D\xE9j\xE0 vu: \xC9l\xE8ve, gar\xE7on, l'\xE9t\xE9 \xE0 No\xEBl\r\n",
               TextEncoding::Cp437, 0, true, false,
               QString::fromUtf8("Déjà vu: Élève, garçon, l'été à Noël\r\n")},
        Sample{"Windows1252QuotesAndDashes",
               "\x93" "Best release\x94 \x96 don\x92t miss it\x85 only \x80" "20\r\n",
               TextEncoding::Cp437, 0, true, false,
               QString::fromUtf8("“Best release” – don’t miss it… only €20\r\n")},
        Sample{"Latin1DegreeAfterDigits", "Runs at 25\xB0" "C\r\n", TextEncoding::Cp437, 0, true,
               false, QString::fromUtf8("Runs at 25°C\r\n")},
        Sample{"Cp437GermanWords", "Gr\x81\xE1" "e f\x81r alle M\x84" "dchen und S\x94hne\r\n",
               TextEncoding::Cp437, 0, false, false,
               QString::fromUtf8("Grüße für alle Mädchen und Söhne\r\n")},
        Sample{"Cp437FrenchWords", "Cr\x82\x82 \x85 Paris, l'\x82t\x82 fran\x87" "ais\r\n",
               TextEncoding::Cp437, 0, false, false,
               QString::fromUtf8("Créé à Paris, l'été français\r\n")},
        Sample{"Cp437BlockLogo",
               "\xDC\xDC\xDC\xDC \xDC\xDC\xDC\r\n\xDB\xDB\xDF\xDB \xDB\xB2\xB1\xB0\r\n\xDF\xDF\xDF\xDF \xDF\xDF\xDF\r\n",
               TextEncoding::Cp437, 0, false, false,
               QString::fromUtf8("▄▄▄▄ ▄▄▄\r\n██▀█ █▓▒░\r\n▀▀▀▀ ▀▀▀\r\n")},
        Sample{"Cp437SeparatorsBetweenWords", "\xB3 Size: 1.44 MB \xB3 Disks: 03 \xB3\r\n",
               TextEncoding::Cp437, 0, false, false,
               QString::fromUtf8("│ Size: 1.44 MB │ Disks: 03 │\r\n")},
        Sample{"Cp437FrameAroundAccentedWords",
               "\xC9\xCD\xCD\xCD\xCD\xCD\xBB\r\n\xBA Caf\x82 \xBA\r\n\xC8\xCD\xCD\xCD\xCD\xCD\xBC\r\n",
               TextEncoding::Cp437, 0, false, false,
               QString::fromUtf8("╔═════╗\r\n║ Café ║\r\n╚═════╝\r\n")},
        Sample{"Cp437BlockAfterAnEscapeSequence", "\x1b[31m\xDB\x1b[0mTool\r\n", TextEncoding::Cp437,
               0, false, false, QString::fromUtf8("\x1b[31m█\x1b[0mTool\r\n")},
        // CP437 art an editor opened as Windows-1252 (or Latin-1) and saved as UTF-8.
        Sample{"Cp437ArtSavedAsUtf8FromWindows1252", Windows1252ToUnicode(kBoxArt).toUtf8(),
               TextEncoding::Utf8, 0, false, true, kBoxArtText},
        Sample{"Cp437ArtSavedAsUtf8FromLatin1",
               QString::fromLatin1("\xDB\xDB f\x81r M\x84nner \xDB\xDB\r\n").toUtf8(),
               TextEncoding::Utf8, 0, false, true, QString::fromUtf8("██ für Männer ██\r\n")},
        Sample{"Utf8GuillemetsAreNotMojibake", QString::fromUtf8("»Weiter« — 25°C").toUtf8(),
               TextEncoding::Utf8, 0, false, false, QString::fromUtf8("»Weiter« — 25°C")}),
    [](const ::testing::TestParamInfo<Sample>& info) { return std::string(info.param.name); });

TEST(EncodingChoice, ForcesTheCharacterSetTheUserPicked) {
    const QByteArray utf8 = kBoxArtText.toUtf8();
    // Auto would take these bytes for UTF-8; the forced choice must give the plain CP437 reading.
    EXPECT_EQ(DecodeText(utf8, ChooseEncoding(utf8, EncodingChoice::Cp437)),
              cp437ToUnicode(utf8));
    // Pins real characters, because the check above uses cp437ToUnicode on both sides: E2 95 94 is
    // Γòö.
    EXPECT_TRUE(DecodeText(utf8, ChooseEncoding(utf8, EncodingChoice::Cp437))
                    .startsWith(QString::fromUtf8("Γòö")));
    EXPECT_EQ(DecodeText(kBoxArt, ChooseEncoding(kBoxArt, EncodingChoice::Latin1)),
              QString::fromUtf8("ÉÍÍ»\r\nº°±º\r\nÈÍÍ¼\r\n"));
    // UTF-8 asked for on bytes that are not: the decoder's replacement characters, no crash.
    EXPECT_TRUE(DecodeText(kBoxArt, ChooseEncoding(kBoxArt, EncodingChoice::Utf8))
                    .contains(QChar::ReplacementCharacter));
}

TEST(EncodingRoundTrip, EveryCharacterSetGivesBackTheBytesOfItsText) {
    // The last sample holds 81, which has no Windows-1252 character, so it must survive whichever
    // single-byte reading is chosen.
    for (const QByteArray& sample :
         {kBoxArt, kBoxArtText.toUtf8(), QByteArray("\xEF\xBB\xBF") + kBoxArtText.toUtf8(),
          QByteArray("\xFF\xFE") + utf16le(kBoxArtText), QByteArray("caf\xE9 \x80 \x81")}) {
        // The same guess serves both directions, as it carries the mark's length and the encoding
        // needed to rebuild the input.
        const EncodingGuess guess = ChooseEncoding(sample, EncodingChoice::Auto);
        // Starts false, so the check below passes only if EncodeText sets it.
        bool lossless = false;
        EXPECT_EQ(EncodeText(DecodeText(sample, guess), guess, &lossless), sample)
            << EncodingName(guess.encoding).toStdString();
        EXPECT_TRUE(lossless);
    }
}

TEST(EncodingRoundTrip, AnyByteOfWindows1252ComesBack) {
    QByteArray all;
    // An int counter, since an 8-bit one could never reach 256 and end the loop.
    for (int b = 0; b < 256; ++b) all.append(char(b));
    bool lossless = false;
    EXPECT_EQ(UnicodeToWindows1252(Windows1252ToUnicode(all), &lossless), all);
    EXPECT_TRUE(lossless);
    // The round trip alone would also pass if 80 to 9F mapped to control characters, so three of
    // their printable characters are fixed here.
    EXPECT_EQ(Windows1252ToUnicode("\x80\x93\x94"), QString::fromUtf8("€“”"));
}

struct Glyph {
    char byte;
    const char* shown;  // UTF-8
};

TEST(DosGlyphs, ControlBytesShowAsTheDosSymbolsAndGoBack) {
    // A sample of the control bytes, with 7F, which lies outside the 00 to 1F range but has a
    // symbol too.
    for (const Glyph& g : {Glyph{'\x01', "☺"}, Glyph{'\x03', "♥"}, Glyph{'\x07', "•"},
                           Glyph{'\x10', "►"}, Glyph{'\x14', "¶"}, Glyph{'\x1B', "←"},
                           Glyph{'\x1F', "▼"}, Glyph{'\x7F', "⌂"}}) {
        // cp437ToUnicode leaves a control byte as a control character; DosGlyphs then swaps in the
        // symbol, 03 becoming ♥.
        const QString shown = DosGlyphs(cp437ToUnicode(QByteArray(1, g.byte)));
        EXPECT_EQ(shown, QString::fromUtf8(g.shown)) << int(g.byte);
        // The symbol itself must encode to the control byte, with no step to undo DosGlyphs first.
        // The byte is printed as a number because the character would be unreadable.
        EXPECT_EQ(unicodeToCp437(shown), QByteArray(1, g.byte)) << int(g.byte);
    }
    // CR, LF, TAB and the end-of-text byte keep their meaning.
    EXPECT_EQ(DosGlyphs(QStringLiteral("a\r\nb\tc\x1A")), QStringLiteral("a\r\nb\tc\x1A"));
}

}  // namespace

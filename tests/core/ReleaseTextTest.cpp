// A release text read for showing and written back: the same bytes when untouched, the
// character set and the SAUCE trailer it came with when edited.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include <QHash>

#include "core/Cp437.h"
#include "core/DosCodePage.h"
#include "core/ReleaseText.h"
#include "support/QtPrinters.h"
#include "support/SauceFixtures.h"

using namespace quarrow;
using namespace quarrow::test;

namespace {

// CP437 bytes: a box drawn with line characters, plus byte 01, which DOS shows as a smiley. The
// first line is the longest, with 4 box characters, a space and the 9 of "COOL TOOL", which makes
// 14.
const QByteArray kDiz("\xDA\xC4\xC4\xBF COOL TOOL\r\n\xB3 v1 \xB3\x01\r\n\xC0\xC4\xC4\xD9\r\n");

TEST(ReleaseText, ShowsTheTextWithoutItsSauceAndWithDosSymbols) {
    SauceFields f;
    f.comments = {"a comment"};
    const QByteArray raw = kDiz + SauceTrailer(f);
    const ReleaseText text = ReadReleaseText(raw, TextKind::Description);
    EXPECT_EQ(text.text, QString::fromUtf8("┌──┐ COOL TOOL\r\n│ v1 │☺\r\n└──┘\r\n"));
    EXPECT_FALSE(text.text.contains(QStringLiteral("SAUCE")));
    ASSERT_TRUE(text.sauce);
    EXPECT_EQ(text.sauce->title, QStringLiteral("Cool Tool"));
    EXPECT_EQ(text.width, 14);  // the longest line
    EXPECT_FALSE(text.ansi);
}

// The same bytes give three widths: 80 for an NFO, 2 for a description, where "hi" counts without
// its escape sequences, and 44 as soon as a SAUCE record says so.
TEST(ReleaseText, WidthComesFromSauceElseFromTheKind) {
    const QByteArray ansi("\x1b[1;31mhi\x1b[0m\r\n");
    EXPECT_EQ(ReadReleaseText(ansi, TextKind::Nfo).width, 80);
    EXPECT_EQ(ReadReleaseText(ansi, TextKind::Description).width, 2);
    SauceFields f;
    f.width = 44;
    EXPECT_EQ(ReadReleaseText(ansi + SauceTrailer(f), TextKind::Nfo).width, 44);
}

// Colour sequences vanish from the text, while the cursor move by 3 turns into three spaces. The
// colours survive in the screen.
TEST(ReleaseText, AnsiIsShownAsItsPlainLines) {
    const QByteArray raw("\x1b[0;1;33m\xDB\xDB\x1b[0m TOOL\r\n\x1b[3C\x1b[44mv1\x1b[0m\r\n");
    const ReleaseText text = ReadReleaseText(raw, TextKind::Description);
    EXPECT_TRUE(text.ansi);
    EXPECT_EQ(text.text, QString::fromUtf8("██ TOOL\r\n   v1\r\n"));
    const TextScreen screen = ScreenOf(text);
    // Cells are addressed by row, then column. Bold yellow is DOS colour 6 plus 8, hence 14; the
    // blue background, colour 1, starts at column 3 behind the skipped cells.
    EXPECT_EQ(screen.at(0, 0).fg, 14);
    EXPECT_EQ(screen.at(1, 3).bg, 1);
}

struct WriteBack {
    const char* name;
    QByteArray raw;
};

class WriteBackOf : public ::testing::TestWithParam<WriteBack> {};

// Handing back the text as it was read must give the original bytes, lone line feeds, byte order
// mark and trailer included.
TEST_P(WriteBackOf, AnUntouchedTextIsItsOwnBytes) {
    const ReleaseText text = ReadReleaseText(GetParam().raw, TextKind::Description);
    EXPECT_EQ(WriteBackBytes(text, text.text), GetParam().raw);
}

TEST_P(WriteBackOf, AnEditedTextKeepsItsCharacterSetAndTrailer) {
    const ReleaseText text = ReadReleaseText(GetParam().raw, TextKind::Description);
    // Both symbols exist in CP437 as well as in Unicode, so every sample can store them without
    // loss. The blank line at the end is there to be dropped: the text read back ends in a single
    // line break.
    const QString edited = text.text + QString::fromUtf8("═ added ☺\r\n\r\n");
    bool lossless = false;
    const QByteArray bytes = WriteBackBytes(text, edited, &lossless);
    EXPECT_TRUE(lossless);
    EXPECT_TRUE(bytes.endsWith(text.trailer));
    const ReleaseText again = ReadReleaseText(bytes, TextKind::Description);
    EXPECT_EQ(int(again.encoding.encoding), int(text.encoding.encoding));
    EXPECT_EQ(again.encoding.bomLength, text.encoding.bomLength);
    EXPECT_EQ(again.text, text.text + QString::fromUtf8("═ added ☺\r\n"));
}

// The UTF-16 sample passes its length of 12, because a plain C string would end at the first zero
// byte.
INSTANTIATE_TEST_SUITE_P(
    Samples, WriteBackOf,
    ::testing::Values(WriteBack{"Cp437", kDiz},
                      WriteBack{"Cp437WithSauce", kDiz + SauceTrailer({})},
                      WriteBack{"Cp437WithLoneLineFeeds", "\xDB line\n\xB0 two\n"},
                      WriteBack{"Utf8", QString::fromUtf8("╔═╗ tool\r\n").toUtf8()},
                      WriteBack{"Utf8WithMarkAndSauce", "\xEF\xBB\xBF" +
                                                            QString::fromUtf8("█ x\r\n").toUtf8() +
                                                            SauceTrailer({})},
                      WriteBack{"Utf16LeWithMark",
                                QByteArray("\xFF\xFE\x54\x25 \0x\0\r\0\n\0", 12)}),
    [](const ::testing::TestParamInfo<WriteBack>& info) { return std::string(info.param.name); });

// With no source to copy from, the result is CP437 with CR LF line ends, and the three line feeds
// shrink to one line end.
TEST(ReleaseText, WithoutASourceTheTextIsWrittenAsCp437) {
    bool lossless = false;
    EXPECT_EQ(WriteBackBytes(ReleaseText{}, QString::fromUtf8("╔╗\n\n\n"), &lossless),
              QByteArray("\xC9\xBB\r\n"));
    EXPECT_TRUE(lossless);
}

TEST(ReleaseText, PlainTextForListingsAndChecks) {
    const QByteArray ansi("\x1b[1;37mTOOL\x1b[0m\r\n\x1b[2C\xB0 v1\r\n");
    EXPECT_EQ(PlainTextOf(ansi + SauceTrailer({})), QString::fromUtf8("TOOL\r\n  ░ v1\r\n"));
    // The listing copies bytes: CP437 stays CP437.
    EXPECT_EQ(PlainBytesOf(ansi + SauceTrailer({})), QByteArray("TOOL\r\n  \xB0 v1\r\n"));
    // Text without escape sequences passes through byte for byte, control byte 01 included; just
    // the trailer goes.
    EXPECT_EQ(PlainBytesOf(kDiz + SauceTrailer({})), kDiz);
    EXPECT_EQ(PlainBytesOf(kDiz), kDiz);
}

TEST(ReleaseText, TheUsersChoiceDecidesTheCharacterSet) {
    const QByteArray utf8 = QString::fromUtf8("═══").toUtf8();
    EXPECT_EQ(ReadReleaseText(utf8, TextKind::Nfo).text, QString::fromUtf8("═══\r\n"));
    // Each "═" is E2 95 90 in UTF-8. Forced to CP437, those three bytes show as "ΓòÉ".
    EXPECT_EQ(ReadReleaseText(utf8, TextKind::Nfo, EncodingChoice::Cp437).text,
              QString::fromUtf8("ΓòÉΓòÉΓòÉ\r\n"));
    // A lone E9 is not valid UTF-8. CP437 would show it as "Θ", so the expected "é" means that
    // Latin-1 was chosen.
    const ReleaseText latin = ReadReleaseText("caf\xE9\r\n", TextKind::Nfo);
    EXPECT_EQ(latin.text, QString::fromUtf8("café\r\n"));
    EXPECT_EQ(EncodingLabel(latin), QStringLiteral("Latin-1"));
}

TEST(ReleaseText, Utf16TextIsNotCutAtA1AByteInsideACharacter) {
    // U+011A (Ě) is 1A 01 in UTF-16LE.
    const QByteArray raw("\xFF\xFE\x1A\x01x\0", 6);
    EXPECT_EQ(ReadReleaseText(raw, TextKind::Nfo).text, QString::fromUtf8("Ěx\r\n"));
}


// A text in a DOS code page other than 437, as its SAUCE font names it: the box shows it in
// that page (the picture draws its bytes in that page's font), it writes back as its bytes,
// an edit in that page.
struct CodePageCase {
    const char* name;
    QByteArray bytes;
    QByteArray font;       // TInfoS
    const char* shown;     // UTF-8, the box's text without its line end
    const char* label;     // the character set the info line and the console name
};

class CodePageOf : public ::testing::TestWithParam<CodePageCase> {};

TEST_P(CodePageOf, TheBoxShowsTheTextInThePageItsFontNames) {
    const CodePageCase& c = GetParam();
    SauceFields f;
    f.width = 40;
    f.fontName = c.font;
    const QByteArray raw = c.bytes + "\r\n" + SauceTrailer(f);
    const ReleaseText text = ReadReleaseText(raw, TextKind::Nfo);
    EXPECT_EQ(text.text, QString::fromUtf8(c.shown) + "\r\n");
    EXPECT_EQ(EncodingLabel(text), QString::fromLatin1(c.label));
    EXPECT_EQ(WriteBackBytes(text, text.text), raw);
    bool lossless = false;
    EXPECT_EQ(WriteBackBytes(text, text.text + QString::fromUtf8(c.shown), &lossless),
              c.bytes + "\r\n" + c.bytes + "\r\n" + SauceTrailer(f))
        << "an edit is written in the same page";
    EXPECT_TRUE(lossless);
}

INSTANTIATE_TEST_SUITE_P(
    ReleaseText, CodePageOf,
    ::testing::Values(
        CodePageCase{"Cyrillic866", "\x8F\xE0\xA8\xA2\xA5\xE2, \xAC\xA8\xE0", "IBM VGA 866", "Привет, мир", "CP866"},
        // Latin-1 would read 0xC6 as Æ; CP437 as a box piece.
        CodePageCase{"Western850", "S\xC6o Paulo, A\x87\xC6o", "IBM VGA 850", "São Paulo, Ação", "CP850"},
        CodePageCase{"CentralEurope852", "\x9D\xA2" "d\xAB, Krak\xA2w", "IBM VGA 852", "Łódź, Kraków", "CP852"},
        CodePageCase{"Greek737", "\x80\x9F\xE3\xA4\x98", "IBM VGA 737", "Αθήνα", "CP737"},
        CodePageCase{"Hebrew862", "\x99\x8C\x85\x8D", "IBM EGA 862", "שלום", "CP862"},
        CodePageCase{"Turkish857", "\x98stanbul \x9F", "IBM VGA50 857", "İstanbul ş", "CP857"},
        // The frame and the DOS symbols are the same in every page.
        CodePageCase{"BoxesAndSymbolsIn866", "\xC9\xCD\xBB \x01 \x8F", "IBM VGA 866", "╔═╗ ☺ П", "CP866"},
        // CP850 has ¶ as a letter at 0xF4: the control byte 0x14 shows as itself, not as its
        // DOS symbol ¶, or an edit would write it back as 0xF4.
        CodePageCase{"AControlWhoseSymbolIsALetterOfThePage", "\x14 \xF4", "IBM VGA 850", "\x14 ¶", "CP850"},
        CodePageCase{"PlainVgaIs437", "\xC9\xCD\xBB \x80", "IBM VGA", "╔═╗ Ç", "CP437"},
        CodePageCase{"AnUnknownPageIs437", "\xC9\xCD\xBB \x80", "IBM VGA 720", "╔═╗ Ç", "CP437"},
        CodePageCase{"NoFontIs437", "\xC9\xCD\xBB \x80", "", "╔═╗ Ç", "CP437"}),
    [](const ::testing::TestParamInfo<CodePageCase>& info) { return std::string(info.param.name); });

// Texts of several code pages read at once on the batch's workers: each page's table is
// made on first use while others are being read.
TEST(ReleaseText, CodePagesReadOnManyThreadsAtOnceReadAlike) {
    QByteArray all(256, '\0');
    for (int i = 0; i < 256; ++i) all[i] = char(i);
    QHash<int, QString> once;
    std::vector<std::thread> workers;
    std::atomic<int> differing{0};
    for (int t = 0; t < 8; ++t)
        workers.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round)
                for (int k = 0; k < DosCodePages().size(); ++k) {
                    const int page = DosCodePages()[(k + t) % DosCodePages().size()];
                    const QString text = DosCodePageToUnicode(all, page);
                    if (UnicodeToDosCodePage(DosGlyphsIn(text, page), page) != all) ++differing;
                }
        });
    for (std::thread& worker : workers) worker.join();
    EXPECT_EQ(differing.load(), 0) << "every byte of every page reads and writes back as itself";
}

TEST(ReleaseText, TheUsersChoiceAndUtf8OutweighTheFontsCodePage) {
    SauceFields f;
    f.fontName = "IBM VGA 866";
    const QByteArray cyrillic = QByteArray("\x8F\xE0\xA8\xA2\xA5\xE2\r\n") + SauceTrailer(f);
    EXPECT_EQ(ReadReleaseText(cyrillic, TextKind::Nfo, EncodingChoice::Cp437).text,
              cp437ToUnicode("\x8F\xE0\xA8\xA2\xA5\xE2") + "\r\n");
    EXPECT_EQ(ReadReleaseText(cyrillic, TextKind::Nfo, EncodingChoice::Latin1).text,
              Windows1252ToUnicode("\x8F\xE0\xA8\xA2\xA5\xE2") + "\r\n");
    const QByteArray utf8 = QString::fromUtf8("Привет\r\n").toUtf8() + SauceTrailer(f);
    const ReleaseText text = ReadReleaseText(utf8, TextKind::Nfo);
    EXPECT_EQ(text.text, QString::fromUtf8("Привет\r\n"));
    EXPECT_EQ(EncodingLabel(text), "UTF-8");
}

}  // namespace

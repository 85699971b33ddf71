// ANSI sequences played onto the grid of cells as a DOS screen shows them.

#include <gtest/gtest.h>

#include "core/AnsiScreen.h"
#include "support/QtPrinters.h"

using namespace quarrow;

namespace {

// DOS colour indexes, by name.
enum : quint8 { Black, Blue, Green, Cyan, Red, Magenta, Brown, Grey, DarkGrey, LightBlue,
                // The order is the DOS one, not that of the ANSI codes: 31 is Red, index 4, and 34
                // is Blue, index 1. Each bright colour is its dark one plus 8, as Brown 6 and
                // Yellow 14, so an enumerator can't be moved.
                LightGreen, LightCyan, LightRed, LightMagenta, Yellow, White };

// Rows and columns count from 0, while ANSI positions count from 1: the X placed by ESC[3;5H is
// expected at row 2, column 4. blink is compared for every listed cell, so leaving it out asserts
// that the cell does not blink.
struct Expect {
    int row, column;
    char32_t ch;
    quint8 fg, bg;
    bool blink = false;
};

// Only the listed cells have their colours checked, but plain is compared with the whole screen,
// so stray text anywhere fails the sample. The screen's text ends each line with CR LF, the last
// one too, even where the input has no line end. name becomes part of the test's name and may hold
// only letters, digits and underscores.
struct AnsiSample {
    const char* name;
    // A hex escape in C++ takes every hex digit that follows it, so an escape before a letter such
    // as b needs the literal split in two, as LoneEscapeIsItsSymbol does.
    const char* ansi;  // ESC written as \x1b
    int width;
    std::vector<Expect> cells;
    const char* plain;  // the screen's text
};

class AnsiOfSample : public ::testing::TestWithParam<AnsiSample> {};

TEST_P(AnsiOfSample, GivesTheCells) {
    const AnsiSample& s = GetParam();
    const TextScreen screen = PlayAnsi(QString::fromUtf8(s.ansi), s.width);
    for (const Expect& e : s.cells) {
        const Cell cell = screen.at(e.row, e.column);
        EXPECT_EQ(cell.ch, e.ch) << "row " << e.row << " column " << e.column;
        // The cast to int makes a failure print the colour's number; a quint8 would be printed as
        // a character.
        EXPECT_EQ(int(cell.fg), int(e.fg)) << "row " << e.row << " column " << e.column;
        EXPECT_EQ(int(cell.bg), int(e.bg)) << "row " << e.row << " column " << e.column;
        EXPECT_EQ(cell.blink, e.blink) << "row " << e.row << " column " << e.column;
    }
    EXPECT_EQ(screen.plainText(), QString::fromUtf8(s.plain));
}

// Some samples traced: in CursorUpAndBack the cursor stands at row 1, column 5 after "line2", goes
// up one and back two, and X replaces the e at column 3. BoldIsBright turns 33, index 6, into 14,
// and 22 takes it back to 6. In TrueColourParametersAreSkipped the values 2;1;2;3 belong to the
// 38, so the 1 is not read as bold and only 31 colours the cell. In UnknownSequencesDrawNothing
// the final z voids the whole sequence, so its bold and blink must not reach the b.
INSTANTIATE_TEST_SUITE_P(
    Samples, AnsiOfSample,
    ::testing::Values(
        AnsiSample{"PlainTextIsGreyOnBlack", "ab\r\ncd", 80,
                   {{0, 0, U'a', Grey, Black}, {1, 1, U'd', Grey, Black}}, "ab\r\ncd\r\n"},
        AnsiSample{"ForegroundAndBackground", "\x1b[31;44mR\x1b[0mn", 80,
                   {{0, 0, U'R', Red, Blue}, {0, 1, U'n', Grey, Black}}, "Rn\r\n"},
        AnsiSample{"BoldIsBright", "\x1b[1;33mY\x1b[22mb", 80,
                   {{0, 0, U'Y', Yellow, Black}, {0, 1, U'b', Brown, Black}}, "Yb\r\n"},
        AnsiSample{"BoldSetBeforeTheColour", "\x1b[1m\x1b[34mB", 80, {{0, 0, U'B', LightBlue, Black}},
                   "B\r\n"},
        AnsiSample{"BlinkMarksTheCellOnItsDarkBackground", "\x1b[5;41mx\x1b[25my", 80,
                   {{0, 0, U'x', Grey, Red, true}, {0, 1, U'y', Grey, Red}}, "xy\r\n"},
        AnsiSample{"AixtermBrightColours", "\x1b[92;104mg", 80, {{0, 0, U'g', LightGreen, LightBlue}},
                   "g\r\n"},
        AnsiSample{"ResetWithoutParameters", "\x1b[1;35mm\x1b[mn", 80,
                   {{0, 0, U'm', LightMagenta, Black}, {0, 1, U'n', Grey, Black}}, "mn\r\n"},
        AnsiSample{"InverseSwapsTheColours", "\x1b[36;7mi", 80, {{0, 0, U'i', Black, Cyan}},
                   "i\r\n"},
        AnsiSample{"CursorForwardLeavesBlanks", "a\x1b[3Cb", 80, {{0, 4, U'b', Grey, Black}},
                   "a   b\r\n"},
        AnsiSample{"CursorUpAndBack", "line1\r\nline2\x1b[A\x1b[2DX", 80,
                   {{0, 3, U'X', Grey, Black}}, "linX1\r\nline2\r\n"},
        AnsiSample{"CursorDownKeepsTheColumn", "ab\x1b[2Bc", 80, {{2, 2, U'c', Grey, Black}},
                   "ab\r\n\r\n  c\r\n"},
        AnsiSample{"CursorPosition", "\x1b[3;5HX\x1b[HY", 80,
                   {{2, 4, U'X', Grey, Black}, {0, 0, U'Y', Grey, Black}}, "Y\r\n\r\n    X\r\n"},
        AnsiSample{"CursorMovesStopAtTheEdges", "\x1b[5D\x1b[9Aa\x1b[200Cb", 10,
                   {{0, 0, U'a', Grey, Black}, {0, 9, U'b', Grey, Black}}, "a        b\r\n"},
        AnsiSample{"SaveAndRestore", "ab\x1b[s\r\nxyz\x1b[uC", 80, {{0, 2, U'C', Grey, Black}},
                   "abC\r\nxyz\r\n"},
        AnsiSample{"EraseLineToTheEnd", "abcdef\x1b[3D\x1b[K", 80, {{0, 3, U' ', Grey, Black}},
                   "abc\r\n"},
        AnsiSample{"EraseWholeLine", "abcdef\x1b[2Kx", 80, {{0, 6, U'x', Grey, Black}},
                   "      x\r\n"},
        AnsiSample{"EraseScreenClearsAndGoesHome", "old\r\ntext\x1b[2Jnew", 80,
                   {{0, 0, U'n', Grey, Black}}, "new\r\n"},
        AnsiSample{"WrapAtTheWidth", "abcdefg", 4, {{1, 0, U'e', Grey, Black}}, "abcd\r\nefg\r\n"},
        // A full line followed by its line end makes one line, not a blank one after it.
        AnsiSample{"FullLineThenLineEnd", "abcd\r\nef", 4, {{1, 0, U'e', Grey, Black}},
                   "abcd\r\nef\r\n"},
        AnsiSample{"TabToTheNextStop", "a\tb", 80, {{0, 8, U'b', Grey, Black}}, "a       b\r\n"},
        AnsiSample{"ControlBytesAreDosSymbols", "\x01\x03\x7f", 80, {{0, 0, U'☺', Grey, Black}},
                   "☺♥⌂\r\n"},
        AnsiSample{"LoneEscapeIsItsSymbol", "a\x1b" "b", 80, {{0, 1, U'←', Grey, Black}},
                   "a←b\r\n"},
        AnsiSample{"EndOfTextStops", "shown\x1a[hidden]", 80, {}, "shown\r\n"},
        AnsiSample{"UnknownSequencesDrawNothing", "a\x1b[?7h\x1b[0;1;40;37;5z\x1b[=1ib", 80,
                   {{0, 1, U'b', Grey, Black}}, "ab\r\n"},
        AnsiSample{"TrueColourParametersAreSkipped", "\x1b[38;2;1;2;3;31mr", 80,
                   {{0, 0, U'r', Red, Black}}, "r\r\n"},
        AnsiSample{"Colours256TakeTheDosOnes", "\x1b[38;5;9;48;5;4mr", 80,
                   {{0, 0, U'r', LightRed, Blue}}, "r\r\n"},
        // Broken sequences are dropped; what follows their introducer is text.
        AnsiSample{"SequenceBrokenByALineEnd", "\x1b[12\r\nok", 80, {{1, 0, U'o', Grey, Black}},
                   "12\r\nok\r\n"},
        AnsiSample{"SequenceCutByTheEndOfTheText", "ok\x1b[1;3", 80, {{0, 0, U'o', Grey, Black}},
                   "ok1;3\r\n"}),
    [](const ::testing::TestParamInfo<AnsiSample>& info) { return std::string(info.param.name); });

TEST(AnsiScreen, AnEndlessSequenceIsDroppedAndTheTextGoesOn) {
    // With no limit on a sequence's length the final m would end it, and the digits would vanish
    // instead of being drawn.
    const QString endless = QStringLiteral("\x1b[") + QString(5000, QLatin1Char('1')) +
                            QStringLiteral("mafter");
    const TextScreen screen = PlayAnsi(endless, 80);
    // The digits after the dropped introducer are drawn as text, 80 to a line.
    EXPECT_EQ(screen.rowText(0), QString(80, QLatin1Char('1')));
    // The m is text too, as its introducer is gone. 5000 digits fill 62 rows of 80 and leave 40 on
    // the next, so "mafter" fits behind them without being split by a wrap.
    EXPECT_TRUE(screen.plainText().endsWith(QStringLiteral("mafter\r\n")));
    // Still the default grey: the dropped sequence must not have set a colour.
    EXPECT_EQ(screen.at(0, 0).fg, 7);
}

// The row parameter is cut to 9999, which is index 9998, and the column to the width, index 79.
// Drawing in the last column must not add a row by itself, so the height stays 9999.
TEST(AnsiScreen, HugeParametersAreBounded) {
    const TextScreen screen = PlayAnsi(QStringLiteral("\x1b[999999999;999999999Hx"), 80);
    EXPECT_EQ(screen.at(9998, 79).ch, U'x');
    EXPECT_EQ(screen.height(), 9999);
}

// Bounding each parameter is not enough, since moves add up: 50 moves of 9999 ask for 499950 rows.
// The total has to stay within kMaxRows as well.
TEST(AnsiScreen, CursorMovesFarDownStopAtTheRowLimit) {
    QString text;
    for (int i = 0; i < 50; ++i) text += QStringLiteral("\x1b[9999Bx");
    const TextScreen screen = PlayAnsi(text, 80);
    EXPECT_LE(screen.height(), TextScreen::kMaxRows);
}

TEST(AnsiScreen, NaturalWidthIsTheLongestLineWithItsCursorMoves) {
    EXPECT_EQ(AnsiNaturalWidth(QStringLiteral("abc\r\nabcdef\r\nab")), 6);
    // The colour sequence takes no columns; the two letters, the ten columns skipped and the c
    // make 13.
    EXPECT_EQ(AnsiNaturalWidth(QStringLiteral("\x1b[1;31mab\x1b[10Cc")), 13);
    // Empty text gives 1 and not 0, so the result still serves as a width of at least one column.
    EXPECT_EQ(AnsiNaturalWidth(QString()), 1);
}

// Spaces at the end of a line are kept, a lone LF comes out as CR LF, and the last line gets a
// line end. In the second text the cursor move turns into two real spaces.
TEST(AnsiScreen, PlainTextOfTextWithoutEscapesKeepsItsLines) {
    EXPECT_EQ(AnsiPlainText(QStringLiteral("a  \nb\r\nc"), 80), QStringLiteral("a  \r\nb\r\nc\r\n"));
    EXPECT_EQ(AnsiPlainText(QStringLiteral("\x1b[1;37mTOOL\x1b[0m v1\r\n\x1b[2Cby us"), 80),
              QStringLiteral("TOOL v1\r\n  by us\r\n"));
}

// Values are 0xRRGGBB. Brown breaks the regular pattern by having its green halved from AA to 55,
// while 14 is the regular AAAA00 plus 0x555555, hence FFFF55.
TEST(AnsiScreen, DosPaletteHasTheVgaValues) {
    EXPECT_EQ(DosColor(0), 0x000000u);
    EXPECT_EQ(DosColor(6), 0xAA5500u);  // brown, not dark yellow
    EXPECT_EQ(DosColor(7), 0xAAAAAAu);
    EXPECT_EQ(DosColor(14), 0xFFFF55u);
}

// The colours are the final 0xRRGGBB ones, after any palette lookup. bg and bgIce differ only
// where the cell blinks, since iCE colours show blink as a bright background.
struct ColourCase {
    const char* name;
    const char* ansi;
    quint32 fg, bg;        // what the first cell shows, without iCE colours
    quint32 bgIce;         // its background with them
};

class TrueColourOfSample : public ::testing::TestWithParam<ColourCase> {};

TEST_P(TrueColourOfSample, IsDrawnAsGiven) {
    const ColourCase& c = GetParam();
    const Cell cell = PlayAnsi(QString::fromUtf8(c.ansi), 80).at(0, 0);
    // The X must land in the first cell, which shows that the sequences before it were consumed
    // and drew nothing.
    EXPECT_EQ(cell.ch, U'X');
    EXPECT_EQ(CellForeground(cell), c.fg) << std::hex << CellForeground(cell);
    EXPECT_EQ(CellBackground(cell, false), c.bg) << std::hex << CellBackground(cell, false);
    EXPECT_EQ(CellBackground(cell, true), c.bgIce) << std::hex << CellBackground(cell, true);
}

// Worked values: 18;52;86 is 0x12, 0x34, 0x56. In the 256-colour palette 196 is 16 + 36 * 5, full
// red in the cube, 21 is 16 + 5, full blue, and 244 is the grey 8 + 10 * 12 = 128, or 0x80. In the
// sequences ending in t the first parameter picks the foreground with 1 and the background with 0,
// and the other three are the colour. 300 and 999 are clamped to 255. Dark red AA0000 with blink
// becomes FF5555 under iCE.
INSTANTIATE_TEST_SUITE_P(
    Sequences, TrueColourOfSample,
    ::testing::Values(
        ColourCase{"DosColours", "\x1b[1;33;44mX", 0xFFFF55, 0x0000AA, 0x0000AA},
        ColourCase{"BlinkIsBrightOnlyWithIce", "\x1b[5;41mX", 0xAAAAAA, 0xAA0000, 0xFF5555},
        ColourCase{"Foreground24Bit", "\x1b[38;2;18;52;86mX", 0x123456, 0x000000, 0x000000},
        ColourCase{"Background24Bit", "\x1b[48;2;255;128;1mX", 0xAAAAAA, 0xFF8001, 0xFF8001},
        ColourCase{"BothInOneSequence", "\x1b[0;38;2;1;2;3;48;2;250;251;252mX", 0x010203, 0xFAFBFC,
                   0xFAFBFC},
        ColourCase{"OutOfRangeIsClamped", "\x1b[38;2;300;0;999mX", 0xFF00FF, 0, 0},
        ColourCase{"Palette256Cube", "\x1b[38;5;196;48;5;21mX", 0xFF0000, 0x0000FF, 0x0000FF},
        ColourCase{"Palette256Grey", "\x1b[38;5;244mX", 0x808080, 0, 0},
        ColourCase{"Palette256LowSixteenAreDos", "\x1b[38;5;9;48;5;4mX", 0xFF5555, 0x0000AA, 0x0000AA},
        ColourCase{"PabloDrawForeground", "\x1b[1;16;32;48tX", 0x102030, 0, 0},
        ColourCase{"PabloDrawBackground", "\x1b[0;200;100;50tX", 0xAAAAAA, 0xC86432, 0xC86432},
        ColourCase{"ADosColourAfterwardsEndsIt", "\x1b[38;2;1;2;3m\x1b[32mX", 0x00AA00, 0, 0},
        ColourCase{"ResetEndsIt", "\x1b[48;2;9;9;9m\x1b[0mX", 0xAAAAAA, 0, 0},
        ColourCase{"InverseSwapsTrueColours", "\x1b[38;2;1;2;3;7mX", 0x000000, 0x010203, 0x010203}),
    [](const ::testing::TestParamInfo<ColourCase>& info) { return std::string(info.param.name); });

}  // namespace

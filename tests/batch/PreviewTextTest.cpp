/*
 * Pins down how CrLfLines ends lines: CR LF, a lone CR and a lone LF each close one line and come
 * out as CR LF, an unfinished last line gets an end too, and other bytes pass through.
 */
#include <gtest/gtest.h>

#include <QVector>

#include "batch/TextLines.h"
#include "core/Cp437.h"

namespace quarrow {
namespace {

TEST(CrLfLinesTest, LinesEndAtCrLfLoneCrOrLoneLf) {
    struct Case {
        const char* what;
        QByteArray in;
        QByteArray out;
        int lines;
    };
    const QVector<Case> cases = {
        {"empty", "", "", 0},
        {"one line without an end", "a", "a\r\n", 1},
        {"CR LF kept byte for byte", "a\r\nb\r\n", "a\r\nb\r\n", 2},
        {"lone CR", "a\rb", "a\r\nb\r\n", 2},
        {"lone LF", "a\nb\n", "a\r\nb\r\n", 2},
        {"a single empty line", "\r\n", "\r\n", 1},
        {"LF then CR are two ends", "\n\r", "\r\n\r\n", 2},
        {"CR before CR LF", "a\r\r\nb", "a\r\n\r\nb\r\n", 3},
        {"other control bytes stay", QByteArray("\x1a\x00\t", 3), QByteArray("\x1a\x00\t\r\n", 5),
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts at -1 so that the empty case, which expects 0, fails if the count is never
        // written.
        int lines = -1;
        EXPECT_EQ(CrLfLines(c.in, &lines), c.out);
        EXPECT_EQ(lines, c.lines);
    }
}

TEST(CrLfLinesTest, CrLfArtRoundTripsThroughCp437) {
    QByteArray art;
    for (int b = 0x20; b < 0x100; ++b) {
        art.append(char(b));
        // Breaks after 0x3f, 0x5f and so on to 0xff: seven rows of 32 bytes, the last one ended
        // too, so CrLfLines has nothing to add.
        if (b % 32 == 31) art.append("\r\n");
    }
    const QByteArray lines = CrLfLines(art);
    EXPECT_EQ(lines, art);
    bool lossless = false;
    EXPECT_EQ(unicodeToCp437(cp437ToUnicode(lines), &lossless), art);
    EXPECT_TRUE(lossless);
}

}  // namespace
}  // namespace quarrow

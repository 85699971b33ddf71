/*
 * Converts between CP437 bytes and Unicode text in both directions, and checks the flag that tells
 * whether the way back lost anything.
 */
#include <gtest/gtest.h>

#include "core/Cp437.h"

using namespace quarrow;

TEST(Cp437, EveryByteRoundTripsExactly) {
    QByteArray all;
    for (int b = 0; b < 256; ++b) all.append(char(b));
    const QString text = cp437ToUnicode(all);
    ASSERT_EQ(text.size(), 256);
    // Starts at the opposite of the expected value, so the test passes only if the call writes the
    // flag.
    bool lossless = false;
    EXPECT_EQ(unicodeToCp437(text, &lossless), all);
    EXPECT_TRUE(lossless);
}

TEST(Cp437, BoxDrawingAndShadingAppearAsSuch) {
    const QByteArray art("\xC9\xCD\xBB\xB0\xB1\xB2\xDB\xBA\xC8\xBC", 10);
    EXPECT_EQ(cp437ToUnicode(art), QString::fromUtf8("╔═╗░▒▓█║╚╝"));
}

TEST(Cp437, LineEndsAndAsciiStayAsTheyAre) {
    EXPECT_EQ(cp437ToUnicode("a\r\nb\tc"), QStringLiteral("a\r\nb\tc"));
}

TEST(Cp437, CharactersOutsideTheCodePageAreReported) {
    bool lossless = true;
    EXPECT_EQ(unicodeToCp437(QString::fromUtf8("a€b"), &lossless), QByteArray("a?b"));
    EXPECT_FALSE(lossless);
}

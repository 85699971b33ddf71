/*
 * Checks that DecodeBytes and EncodeBytes carry bytes through a QString and back unchanged, and
 * that HoldsRawBytes tells valid UTF-8 from other bytes.
 */
#include <gtest/gtest.h>

#include "core/ByteText.h"
#include "support/QtPrinters.h"

using namespace quarrow;

TEST(ByteText, AnyBytesComeBackUnchangedAndUtf8ReadsAsItself) {
    QByteArray everyByte;
    for (int b = 0; b < 256; ++b) everyByte += char(b);
    struct Case {
        const char* what;
        QByteArray bytes;
        bool utf8;
    };
    // The flag says whether the bytes are valid UTF-8. F0 90 82 80 is U+10080, which UTF-16 holds
    // as the pair D800 DC80, so its second half must not be mistaken for a single undecodable
    // byte.
    const Case cases[] = {
        {"ASCII", "C:/test/ugh.nfo", true},
        {"UTF-8 letters", "/home/j\xC3\xBCrgen/\xE2\x95\x94.nfo", true},
        {"a character outside the basic plane", "\xF0\x9F\x98\x80.nfo", true},
        {"a Latin-1 path", "/srv/caf\xE9/r\xE9sum\xE9.txt", false},
        {"CP437 art", "\xC9\xCD\xBB\xBA\xB0\xB1\xB2\xDB", false},
        {"an overlong slash", "a\xC0\xAF" "b", false},
        {"an encoded surrogate", "\xED\xB2\x80", false},
        {"a sequence cut short at the end", "name\xE2\x95", false},
        {"a byte that looks like an escape, then a real pair", "\xDC\xF0\x90\x82\x80", false},
        {"every byte value", everyByte, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString text = DecodeBytes(c.bytes);
        EXPECT_EQ(EncodeBytes(text), c.bytes);
        EXPECT_EQ(HoldsRawBytes(text), !c.utf8);
        // Valid UTF-8 must decode to the ordinary text, not merely survive the round trip.
        if (c.utf8) EXPECT_EQ(text, QString::fromUtf8(c.bytes));
    }
    // Text typed in the window is written as UTF-8.
    EXPECT_EQ(EncodeBytes(QString::fromUtf8("Grüße ╔")), QByteArray("Gr\xC3\xBC\xC3\x9F" "e \xE2\x95\x94"));
}

// SAUCE records found where art editors put them, and only there.

#include <gtest/gtest.h>

#include "core/Sauce.h"
#include "support/QtPrinters.h"
#include "support/SauceFixtures.h"

using namespace quarrow;
using namespace quarrow::test;

namespace {

// Ends in CRLF and holds no end-of-text byte (0x1A), so where a sample is cut depends only on what
// is appended to these 23 bytes.
const QByteArray kText("\xDB\xDB COOL TOOL \xDB\xDB\r\nv1.0\r\n");

struct SplitSample {
    const char* name;
    QByteArray bytes;
    QByteArray text;      // what is left as text
    bool record;
    // Compared only when record is true, so samples without a record leave it empty.
    QStringList comments;
};

class SauceOfSample : public ::testing::TestWithParam<SplitSample> {};

TEST_P(SauceOfSample, SplitsTextAndTrailer) {
    const SplitSample& s = GetParam();
    const SauceSplit split = SplitSauce(s.bytes);
    EXPECT_EQ(split.text, s.text);
    EXPECT_EQ(split.text + split.trailer, s.bytes) << "the trailer is kept byte for byte";
    // ASSERT rather than EXPECT: a mismatch must end the test here, before the optional is
    // dereferenced below.
    ASSERT_EQ(split.record.has_value(), s.record);
    if (s.record) {
        EXPECT_EQ(split.record->comments, s.comments);
    }
}

SauceFields withComments(QList<QByteArray> comments) {
    SauceFields f;
    f.comments = comments;
    return f;
}

// Leaves out the 0x1A byte in front of the record, so the record has to be found by its distance
// from the end alone.
SauceFields withoutEndOfText() {
    SauceFields f;
    f.endOfText = false;
    return f;
}

// A record that says it has two comment lines while no COMNT block stands before it.
QByteArray wrongCommentCount() {
    QByteArray trailer = SauceTrailer(SauceFields{});
    // The 1 steps over the end-of-text byte. The count then sits 104 bytes into the record, after
    // fields of 5 + 2 + 35 + 20 + 20 + 8 + 4 + 1 + 1 + 8 bytes.
    trailer[1 + 104] = 2;
    return kText + trailer;
}

// A record counts only when it fills the last 128 bytes. The 219 bytes of SauceWordInsideTheText
// have their last 128 among the x's, and a CRLF after a record shifts it by two, though its 0x1A
// still ends the text. The lambda turns sample names into test names, so they must be unique and
// use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Samples, SauceOfSample,
    ::testing::Values(
        SplitSample{"NoRecord", kText, kText, false, {}},
        SplitSample{"Empty", "", "", false, {}},
        SplitSample{"ShorterThanARecord", "SAUCE00 short", "SAUCE00 short", false, {}},
        SplitSample{"RecordAfterEndOfText", kText + SauceTrailer({}), kText, true, {}},
        SplitSample{"RecordWithoutEndOfText", kText + SauceTrailer(withoutEndOfText()), kText,
                    true, {}},
        SplitSample{"RecordAlone", SauceTrailer(withoutEndOfText()), "", true, {}},
        SplitSample{"CommentBlock", kText + SauceTrailer(withComments({"drawn in", "1997"})),
                    kText, true, {"drawn in", "1997"}},
        SplitSample{"CommentCountWithoutItsBlockLeavesTheBytesAsText", wrongCommentCount(),
                    kText, true, {}},
        // "SAUCE00" inside the text, not 128 bytes before the end: it is text.
        SplitSample{"SauceWordInsideTheText",
                    "see SAUCE00 below\r\n" + QByteArray(200, 'x'),
                    "see SAUCE00 below\r\n" + QByteArray(200, 'x'), false, {}},
        SplitSample{"RecordMovedByTrailingBytesIsNotOne",
                    kText + SauceTrailer({}) + "\r\n",
                    kText, false, {}},
        SplitSample{"EndOfTextWithoutRecordEndsTheText", "visible\r\n\x1Ahidden junk",
                    "visible\r\n", false, {}}),
    [](const ::testing::TestParamInfo<SplitSample>& info) { return std::string(info.param.name); });

TEST(SauceRecord, FieldsAreReadAndShownInOneLine) {
    SauceFields f;
    f.title = "Cool Tool";
    f.author = "wizard";
    f.group = "The Group";
    f.date = "19970401";
    f.width = 44;
    // Gives 0x05: bit 0 for the colours, and the value 2 in the next two bits, which
    // letterSpacing() reports as 9.
    f.flags = 0x01 | (2 << 1);  // iCE colours, 9-pixel letter spacing
    const SauceSplit split = SplitSauce(kText + SauceTrailer(f, quint32(kText.size())));
    ASSERT_TRUE(split.record);
    const SauceRecord& r = *split.record;
    EXPECT_EQ(r.title, QStringLiteral("Cool Tool"));
    EXPECT_EQ(r.author, QStringLiteral("wizard"));
    EXPECT_EQ(r.fileSize, quint32(kText.size()));
    EXPECT_EQ(r.width(), 44);
    EXPECT_TRUE(r.iceColors());
    EXPECT_EQ(r.letterSpacing(), 9);
    // The date is stored as eight digits and shown with dashes; two spaces separate the items.
    EXPECT_EQ(SauceLine(r),
              QStringLiteral("Title: Cool Tool  Author: wizard  Group: The Group  "
                             "Date: 1997-04-01  Width: 44  Flags: iCE colours, 9-pixel font"));
}

TEST(SauceRecord, OnlyCharacterTextsGiveAWidth) {
    SauceFields rip;
    rip.fileType = 3;  // RIPScript: pixels, not columns
    rip.width = 640;
    EXPECT_EQ(SplitSauce(SauceTrailer(rip)).record->width(), 0);
    SauceFields bin;
    bin.dataType = 5;
    // The file type holds half the width here, so 80 gives 160.
    bin.fileType = 80;  // binary text of 160 columns
    EXPECT_EQ(SplitSauce(SauceTrailer(bin)).record->width(), 160);
    SauceFields empty;
    // With these four empty and the other fields at their defaults, the line carries no labels.
    // Comparing with QString() accepts an empty string as well as a null one.
    empty.title = empty.author = empty.group = empty.date = "";
    EXPECT_EQ(SauceLine(*SplitSauce(SauceTrailer(empty)).record), QString());
}

}  // namespace

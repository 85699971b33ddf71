// Disk counts read from descriptions: every form the scene writes, and the dates, versions,
// phone numbers and fractions that must never be taken for one.

#include <gtest/gtest.h>

#include "core/DiskCount.h"
#include "support/QtPrinters.h"

using namespace quarrow;

namespace {

// One description and the count it must give. The total is not looked at when the number is -1.
struct CountSample {
    const char* description;
    int number;  // -1: no count must be read; 0: a placeholder volume
    int total;
};

// Puts the description in quotes, so that blanks at its ends can be seen in a failure message.
void PrintTo(const CountSample& s, std::ostream* os) { *os << '"' << s.description << '"'; }

class DiskCountTable : public ::testing::TestWithParam<CountSample> {};

TEST_P(DiskCountTable, ReadsTheCountOrNone) {
    const CountSample& sample = GetParam();
    const auto count = ReadDiskCount(QString::fromUtf8(sample.description));
    if (sample.number < 0) {
        // The streamed part is evaluated only when the check fails, which is when a count is
        // present, so reading through it is valid here.
        EXPECT_FALSE(count.has_value()) << "read " << count->number << "/" << count->total;
    } else {
        // Has to stop the test on failure, because the next lines read through the optional.
        ASSERT_TRUE(count.has_value());
        EXPECT_EQ(count->number, sample.number);
        EXPECT_EQ(count->total, sample.total);
    }
}

// A letter o next to a digit is read as zero, so "o1" is 1 and "1o" is 10, while "xx" gives number
// 0. A number above the total, as in [16/15], is returned as it stands. In the last sample the
// full date comes first and must be passed over for the bracketed pair. Test names are built from
// the index, since descriptions hold characters that a test name may not.
INSTANTIATE_TEST_SUITE_P(
    CountForms, DiskCountTable,
    ::testing::Values(CountSample{"Super Game (c) 1999 Foo Inc.   [01/15]", 1, 15},
                      CountSample{"Super Game  (1/15)", 1, 15},
                      CountSample{"Super Game [disk:01/15]", 1, 15},
                      CountSample{"Super Game\r\n1 of 15", 1, 15},
                      CountSample{"Super Game disk 3 of 15", 3, 15},
                      CountSample{"Super Game - DISC 03 OF 15 -", 3, 15},
                      CountSample{"Super Game 01/15", 1, 15},
                      CountSample{"Super Game xx/15", 0, 15},
                      CountSample{"Super Game o1/15", 1, 15},
                      CountSample{"Super Game [ 7/15]", 7, 15},
                      CountSample{"Super Game [o7/15]", 7, 15},
                      CountSample{"Super Game [xx/15]", 0, 15},
                      CountSample{"Super Game [1o/15]", 10, 15},
                      CountSample{"Super Game {03/15}", 3, 15},
                      CountSample{"Super Game <03/15>", 3, 15},
                      CountSample{"Super Game (01 of 15)", 1, 15},
                      CountSample{"Super Game Disk #3/15", 3, 15},
                      CountSample{"Super Game vol 2/3", 2, 3},
                      CountSample{"Super Game CD 2/3", 2, 3},
                      CountSample{"-=[ 02/10 ]=-", 2, 10},
                      CountSample{"Super Game\r\n      12/15      \r\nby Foo", 12, 15},
                      CountSample{"Super Game [16/15]", 16, 15},
                      CountSample{"Released 12/25/1999 - Super Game [02/04]", 2, 4}),
    [](const auto& info) { return "count" + std::to_string(info.index); });

// Many of these differ little from a real count, and the surroundings decide. "Super Game 01/15"
// is a count but "Super Game v01/15" is a version; "Super Game disk 3 of 15" is one but "Rated 4
// of 5 stars" is not; "1/15" after "Released" is a date. Even brackets and the word disk do not
// help a total of 0. When loosening a rule for a new form, run both tables, because a form gained
// in one is easily lost in the other.
INSTANTIATE_TEST_SUITE_P(
    NotCounts, DiskCountTable,
    ::testing::Values(CountSample{"Released 12/25/1999", -1, 0},
                      CountSample{"Released 1999/12/25", -1, 0},
                      CountSample{"Date: 25/12/99", -1, 0},
                      CountSample{"Released: 01/99", -1, 0},
                      CountSample{"Released 12/99 by Foo", -1, 0},
                      CountSample{"Released 1/15 by Foo", -1, 0},
                      CountSample{"Updated 3/4", -1, 0},
                      CountSample{"25.12.1999", -1, 0},
                      CountSample{"Super Game v1.01/15 update", -1, 0},
                      CountSample{"Patch 1.02/1.03", -1, 0},
                      CountSample{"Super Game v01/15", -1, 0},
                      CountSample{"Works with Win 3.1/95/98", -1, 0},
                      CountSample{"Call (555) 123-4567", -1, 0},
                      CountSample{"Tel: 030/1234567", -1, 0},
                      CountSample{"BBS +49 0171/234567 24h", -1, 0},
                      CountSample{"555-01/15-99", -1, 0},
                      CountSample{"2/3 of the price", -1, 0},
                      CountSample{"24/7 support", -1, 0},
                      CountSample{"16/9 widescreen", -1, 0},
                      CountSample{"50/50 chance to win", -1, 0},
                      CountSample{"Rated 4 of 5 stars", -1, 0},
                      CountSample{"1 of the best games", -1, 0},
                      CountSample{"Top 10 of 2024", -1, 0},
                      CountSample{"Super Game 1.0 - 100% free", -1, 0},
                      CountSample{"Super Game [disk 1/0]", -1, 0}),
    [](const auto& info) { return "none" + std::to_string(info.index); });

TEST(DiskCount, TheCountIsTakenOutToCompareDescriptions) {
    // Compares two stripped texts with each other rather than with a fixed one, so what is left
    // where the count stood is not pinned down. Two disks of one set must come out equal.
    EXPECT_EQ(WithoutDiskCount(QStringLiteral("Super Game [01/15]")),
              WithoutDiskCount(QStringLiteral("Super Game [02/15]")));
    EXPECT_EQ(WithoutDiskCount(QStringLiteral("Super Game disk 1 of 15")),
              WithoutDiskCount(QStringLiteral("Super Game disk 9 of 15")));
    // Only the count may go. The titles differ here, so the stripped texts must differ too.
    EXPECT_NE(WithoutDiskCount(QStringLiteral("Super Game [01/15]")),
              WithoutDiskCount(QStringLiteral("Other Game [02/15]")));
    // Nothing to take out: the text stays as it is.
    EXPECT_EQ(WithoutDiskCount(QStringLiteral("Released 12/25/1999")),
              QStringLiteral("Released 12/25/1999"));
}

TEST(DiskCount, ABracketedCountWinsOverAnEarlierBarePair) {
    // "03/12" comes first but stands bare, and "[05/20]" follows on the next line. Taking the
    // first pair found would give 3 of 12, so brackets have to outrank position.
    const auto count = ReadDiskCount(QStringLiteral("Issue 03/12 of the mag\r\n[05/20]"));
    ASSERT_TRUE(count.has_value());
    EXPECT_EQ(count->number, 5);
    EXPECT_EQ(count->total, 20);
}

}  // namespace

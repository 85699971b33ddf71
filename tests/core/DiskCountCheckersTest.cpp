// One table of description lines read three ways: by the rule the site-side zipscripts use
// (pzs-ng's description reader), by DrFTPD's total rule, and by ours. Both of theirs are
// written here in our words from what they are documented to do, as two small matchers:
//
//  - the zipscript rule: a volume (digits, "o" for a zero, "x" for an open volume) and a total
//    (digits or "o") joined by "/" or the word "of", blanks allowed around them, set off by a
//    bracket, a colon, a blank or the line's edge on both sides;
//  - DrFTPD's rule: the same pair joined by "/" only, set off by an opening bracket, colon or
//    blank before and a closing bracket or blank (or the end) after.
//
// Neither knows dates, versions or telephone numbers, so where they take one of those for a
// count and we do not, the row says why; every row where we read another total than both of
// them must say why.

#include <gtest/gtest.h>

#include <QRegularExpression>

#include "core/DiskCount.h"
#include "support/QtPrinters.h"

using namespace quarrow;

namespace {

int zeroAsO(const QString& digits) { return QString(digits).replace(QChar(u'o'), QChar(u'0'), Qt::CaseInsensitive).toInt(); }

// The total the zipscript rule reads from the text; 0 for none.
int ZipscriptTotal(const QString& text) {
    static const QRegularExpression re(
        QStringLiteral("(?:^|[\\[\\(<{:\\s])[0-9oOxX]+\\s*(?:/|\\bof\\b)\\s*([0-9oO]+)(?=[\\]\\)>}\\s]|$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    for (auto it = re.globalMatch(text); it.hasNext();)
        if (const int total = zeroAsO(it.next().captured(1)); total > 0) return total;
    return 0;
}

// The total DrFTPD's rule reads; 0 for none.
int DrftpdTotal(const QString& text) {
    static const QRegularExpression re(
        QStringLiteral("[\\[\\(<:\\s][0-9oOxX]*\\s*/\\s*([0-9oOxX]*[0-9oO])(?=[\\]\\)>\\s]|$)"));
    for (auto it = re.globalMatch(text); it.hasNext();)
        if (const int total = zeroAsO(it.next().captured(1)); total > 0) return total;
    return 0;
}

struct CheckerRow {
    const char* line;
    int zipscript;  // the total the zipscript rule reads, 0 for none
    int drftpd;     // the total DrFTPD's rule reads, 0 for none
    int volume;     // ours: -1 no count, 0 a volume not told
    int total;      // ours
    const char* why = "";  // why we read otherwise than they do
};

void PrintTo(const CheckerRow& r, std::ostream* os) { *os << '"' << r.line << '"'; }

class DiskCountCheckers : public ::testing::TestWithParam<CheckerRow> {};

TEST_P(DiskCountCheckers, EachRuleReadsItsColumnAndEveryDifferenceIsExplained) {
    const CheckerRow& row = GetParam();
    const QString text = QString::fromUtf8(row.line);
    EXPECT_EQ(ZipscriptTotal(text), row.zipscript) << "zipscript rule";
    EXPECT_EQ(DrftpdTotal(text), row.drftpd) << "DrFTPD rule";
    const auto ours = ReadDiskCount(text);
    if (row.volume < 0) {
        EXPECT_FALSE(ours.has_value()) << "we read " << ours->number << "/" << ours->total;
    } else {
        ASSERT_TRUE(ours.has_value()) << "we read no count";
        EXPECT_EQ(ours->number, row.volume);
        EXPECT_EQ(ours->total, row.total);
    }
    const int ourTotal = ours ? ours->total : 0;
    if (ourTotal != row.zipscript && ourTotal != row.drftpd)
        EXPECT_STRNE(row.why, "") << "we differ from both without a reason";
}

const CheckerRow kRows[] = {
    // Brackets of every kind, as all three read them.
    {"Super Game [01/15]", 15, 15, 1, 15},
    {"Super Game (01/15)", 15, 15, 1, 15},
    {"Super Game <01/15>", 15, 15, 1, 15},
    {"Super Game {01/15}", 15, 0, 1, 15},
    {"Super Game [1/5]", 5, 5, 1, 5},
    {"Super Game [12/15]", 15, 15, 12, 15},
    {"Super Game [xx/15]", 15, 15, 0, 15},
    {"Super Game [x/5]", 5, 5, 0, 5},
    {"Super Game [o1/15]", 15, 15, 1, 15},
    {"Super Game [o1/o5]", 5, 5, 1, 5},
    {"Super Game [ox/o5]", 5, 5, 0, 5},
    {"Super Game [oo1/o1o]", 10, 10, 1, 10},
    {"Super Game [1o/15]", 15, 15, 10, 15},
    {"Super Game [ 1/ 5]", 5, 5, 1, 5},
    {"Super Game [ 1 / 5 ]", 5, 5, 1, 5},
    {"Super Game [01/ 5]", 5, 5, 1, 5},
    {"Super Game ( 3/12 )", 12, 12, 3, 12},
    {"-=[ 02/10 ]=-", 10, 10, 2, 10},
    {"Super Game [02/10]-=", 10, 10, 2, 10},
    {"[03/04] Super Game", 4, 4, 3, 4},
    {"Super Game\r\n[05/20]\r\nby GRP", 20, 20, 5, 20},
    // Bare pairs: a padded volume or one standing alone on its line.
    {"Super Game 01/15", 15, 15, 1, 15},
    {"Super Game xx/15", 15, 15, 0, 15},
    {"Super Game o1/o5", 5, 5, 1, 5},
    {"Super Game\r\n      12/15      \r\nby Foo", 15, 15, 12, 15},
    {"Super Game 1/5", 5, 5, -1, 0, "a bare unpadded pair among words is a fraction as often as a count"},
    {"Super Game 3/4 done", 4, 4, -1, 0, "a bare unpadded pair among words is a fraction as often as a count"},
    // Disk words.
    {"Super Game disk 3/15", 15, 15, 3, 15},
    {"Super Game disk:03/15", 15, 15, 3, 15},
    {"Super Game [disk 03/15]", 15, 15, 3, 15},
    {"Super Game Disk #3/15", 0, 0, 3, 15, "the disk word makes \"#3/15\" a count"},
    {"Super Game DISK3/15", 0, 0, 3, 15, "the disk word makes \"DISK3/15\" a count"},
    {"Super Game vol 2/3", 3, 3, 2, 3},
    {"Super Game CD 2/3", 3, 3, 2, 3},
    {"Super Game cd2/3", 0, 0, 2, 3, "the disk word makes \"cd2/3\" a count"},
    {"Super Game part 1/2", 2, 2, 1, 2},
    // "of".
    {"Super Game disk 3 of 15", 15, 0, 3, 15},
    {"Super Game - DISC 03 OF 15 -", 15, 0, 3, 15},
    {"Super Game (01 of 15)", 15, 0, 1, 15},
    {"Super Game\r\n1 of 15", 15, 0, 1, 15},
    {"Super Game\r\no1 of o5", 5, 0, 1, 5},
    {"Rated 4 of 5 stars", 5, 0, -1, 0, "\"4 of 5\" followed by words is a rating, not a count"},
    {"1 of the best games", 0, 0, -1, 0},
    {"Top 10 of 2024", 2024, 0, -1, 0, "\"of\" and a year; a count ends its line"},
    // Dates.
    {"Released 12/25/1999", 0, 0, -1, 0},
    {"Released 1999/12/25", 0, 0, -1, 0},
    {"Date: 25/12/99", 0, 0, -1, 0},
    {"Released: 01/99", 99, 99, -1, 0, "\"Released\" before a month and year"},
    {"Released 12/99 by Foo", 99, 99, -1, 0, "\"Released\" before a month and year"},
    {"Updated 3/4", 4, 4, -1, 0, "\"Updated\" before a day and month"},
    {"Released 12/25/1999 - Super Game [02/04]", 4, 4, 2, 4},
    {"25.12.1999", 0, 0, -1, 0},
    {"(c) 1995/96 GRP", 96, 96, -1, 0, "a year span after a copyright sign"},
    {"Super Game 25/12 edition", 12, 12, -1, 0, "a volume above its total is a date"},
    // Versions and platforms.
    {"Super Game v1.01/15 update", 0, 0, -1, 0},
    {"Patch 1.02/1.03", 0, 0, -1, 0},
    {"Super Game v01/15", 0, 0, -1, 0},
    {"Works with Win 3.1/95/98", 0, 0, -1, 0},
    {"For DOS/Win95", 0, 0, -1, 0},
    {"OS/2 Warp 3/4", 4, 4, -1, 0, "operating system versions after OS/2"},
    // Telephone numbers and other numbers.
    {"Call (555) 123-4567", 0, 0, -1, 0},
    {"Tel: 030/1234567", 1234567, 1234567, -1, 0, "a telephone number: a total of more than three digits"},
    {"BBS +49 0171/234567 24h", 234567, 234567, -1, 0, "a telephone number: a total of more than three digits"},
    {"555-01/15-99", 0, 0, -1, 0},
    {"2/3 of the price", 3, 0, -1, 0, "a fraction before words"},
    {"24/7 support", 7, 0, -1, 0, "\"24/7\": a volume above its total"},
    {"16/9 widescreen", 9, 0, -1, 0, "an aspect ratio: a volume above its total"},
    {"50/50 chance to win", 50, 0, -1, 0, "a bare pair among words"},
    {"Super Game 1.0 - 100% free", 0, 0, -1, 0},
    {"Super Game [disk 1/0]", 0, 0, -1, 0},
    {"Super Game [1/oo]", 0, 0, -1, 0},
};

INSTANTIATE_TEST_SUITE_P(Lines, DiskCountCheckers, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return "line" + std::to_string(info.index); });

}  // namespace

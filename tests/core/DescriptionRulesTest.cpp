// The file_id.diz rules on a table of descriptions, and the box's "Trim" and "Wrap to limit".

#include <gtest/gtest.h>

#include "core/DescriptionRules.h"
#include "support/QtPrinters.h"
#include "support/SauceFixtures.h"

using namespace quarrow;

namespace {

struct RuleSample {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    QByteArray description;
    // Left as {} it means 45 columns by 10 lines, as the rows on either side of those limits show.
    DescriptionLimits limits;
    QVector<FindingKind> kinds;  // in the order they are reported
    // May be shorter than kinds; a finding beyond its end is checked by kind alone.
    QStringList details;         // an expected piece of each detail
};

// gtest finds this function by the type of its argument and prints the name in place of the raw
// bytes of the sample.
void PrintTo(const RuleSample& s, std::ostream* os) { *os << s.name; }

class DescriptionRuleTable : public ::testing::TestWithParam<RuleSample> {};

// Kinds are compared as a whole list, so an extra finding, a missing one or another order fails
// the row.
TEST_P(DescriptionRuleTable, FindsWhatBreaksTheRules) {
    const RuleSample& sample = GetParam();
    const QVector<Finding> findings = CheckDescription(sample.description, sample.limits);
    QVector<FindingKind> kinds;
    for (const Finding& f : findings) kinds << f.kind;
    EXPECT_EQ(kinds, sample.kinds);
    // Bounded by both sizes: the check above doesn't stop the test, so with fewer findings than
    // expected an index could run past the end.
    for (qsizetype i = 0; i < sample.details.size() && i < findings.size(); ++i)
        EXPECT_TRUE(findings[i].detail.contains(sample.details[i]))
            << findings[i].detail.toStdString() << " lacks " << sample.details[i].toStdString();
}

// These two stand on either side of the default width: 45 columns pass and 46 don't.
const QByteArray k45(45, 'x');
const QByteArray k46(46, 'x');

// Widths are columns, not bytes. Six tabs reach column 48 with a stop every 8, and four letters
// make 52. Forty-six characters of three bytes each measure 46, not 138. Escape codes take no
// room, but trailing blanks do: in the last row 5 + 46 + 2 gives 53. That row has 1 + 1 + 1 + 9 =
// 12 lines and fixes the order of findings: width, length, blank lines, trailing blanks, notes.
// Empty lines after the text count neither as lines nor as blank ones.
INSTANTIATE_TEST_SUITE_P(
    Rules, DescriptionRuleTable,
    ::testing::Values(
        RuleSample{"a_tidy_description_passes", "Super Game v1.0\r\nby Foo\r\n", {}, {}, {}},
        RuleSample{"exactly_45_columns_and_10_lines_pass",
                   (k45 + "\r\n").repeated(10), {}, {}, {}},
        RuleSample{"column_46_is_too_wide", "ok\r\n" + k46 + "\r\n", {},
                   {FindingKind::DizTooWide}, {"line 2 (46)"}},
        RuleSample{"eleven_lines_are_too_long", QByteArray("line\r\n").repeated(11), {},
                   {FindingKind::DizTooLong}, {"11 lines (limit 10)"}},
        RuleSample{"a_blank_line_inside", "one\r\n\r\nthree\r\n", {},
                   {FindingKind::DizBlankLine}, {"blank line 2"}},
        RuleSample{"a_line_of_blanks_counts_as_blank", "one\r\n   \r\nthree", {},
                   {FindingKind::DizBlankLine}, {"blank line 2"}},
        RuleSample{"trailing_blanks", "one \r\ntwo\r\nthree\t\r\n", {},
                   {FindingKind::DizBlankLine}, {"trailing blanks on lines 1, 3"}},
        RuleSample{"unix_and_dos_line_ends_alike", "one\ntwo\rthree\r\n", {}, {}, {}},
        RuleSample{"the_end_of_file_mark_is_no_line", "one\r\ntwo\r\n\x1a", {}, {}, {}},
        RuleSample{"cp437_art_is_a_note",
                   QByteArray("\xdb\xdb\xb2 Game \xb2\xdb\xdb\r\nby Foo\r\n"), {},
                   {FindingKind::DizNote}, {"high bytes (CP437 art) on line 1"}},
        RuleSample{"ansi_colour_takes_no_columns",
                   "\x1b[1;33m" + k45 + "\x1b[0m\r\n", {}, {FindingKind::DizNote},
                   {"ANSI escape codes on line 1"}},
        RuleSample{"a_sauce_record_is_no_line_of_the_art",
                   "Cool Tool\r\nby GRP\r\n" + test::SauceTrailer(test::SauceFields{}), {}, {}, {}},
        RuleSample{"utf8_text_is_a_note", "Caf\xc3\xa9 Tool\r\n", {}, {FindingKind::DizNote},
                   {"UTF-8 text on line 1"}},
        RuleSample{"a_tab_reaches_the_next_stop", "\t\t\t\t\t\tabcd\r\n", {},
                   {FindingKind::DizTooWide}, {"line 1 (52)"}},
        RuleSample{"limits_are_settings_44_by_22", (QByteArray(44, 'x') + "\r\n").repeated(22),
                   {44, 22}, {}, {}},
        RuleSample{"an_empty_description_is_empty", "", {}, {FindingKind::DizEmpty}, {"no visible character"}},
        RuleSample{"blank_lines_only_are_empty_and_nothing_else", "  \r\n\t\r\n\r\n\x1a", {},
                   {FindingKind::DizEmpty}, {"no visible character"}},
        RuleSample{"colour_codes_alone_are_empty", "\x1b[1;33m \x1b[0m\r\n", {}, {FindingKind::DizEmpty}, {}},
        RuleSample{"one_block_of_art_is_visible", "\xdb\r\n", {}, {FindingKind::DizNote}, {"line 1"}},
        RuleSample{"an_empty_line_after_ten_is_no_eleventh", QByteArray("line\r\n").repeated(10) + "\r\n", {},
                   {}, {}},
        RuleSample{"empty_lines_after_the_text_are_no_blank_lines", "one\r\ntwo\r\n\r\n  \r\n\r\n", {}, {},
                   {}},
        RuleSample{"a_blank_line_inside_still_counts_before_trailing_ones",
                   "one\r\n\r\n" + QByteArray("x\r\n").repeated(9) + "\r\n\r\n", {},
                   {FindingKind::DizTooLong, FindingKind::DizBlankLine}, {"11 lines", "blank line 2"}},
        RuleSample{"utf8_is_measured_in_characters", QByteArray("\xc3\xa9").repeated(45) + "\r\n", {},
                   {FindingKind::DizNote}, {"UTF-8 text on line 1"}},
        RuleSample{"utf8_46_characters_are_too_wide", QByteArray("\xe2\x94\x80").repeated(46) + "\r\n", {},
                   {FindingKind::DizTooWide, FindingKind::DizNote}, {"line 1 (46)", "UTF-8"}},
        RuleSample{"cp437_bytes_are_one_column_each", QByteArray("\xc4").repeated(45) + "\r\n", {},
                   {FindingKind::DizNote}, {"CP437"}},
        RuleSample{"everything_at_once",
                   "wide " + k46 + "  \r\n\r\n\xdb\r\n" + QByteArray("x\r\n").repeated(9), {},
                   {FindingKind::DizTooWide, FindingKind::DizTooLong, FindingKind::DizBlankLine,
                    FindingKind::DizBlankLine, FindingKind::DizNote},
                   {"line 1 (53)", "12 lines", "blank line 2", "trailing blanks on line 1",
                    "line 3"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Blanks at the start of a line stay, since they may be layout; only those at the end go. A line
// of nothing but blanks is dropped with its line end, so five lines become two.
TEST(DescriptionBoxCommands, TrimDropsTrailingBlanksAndBlankLines) {
    EXPECT_EQ(TrimDescription(QStringLiteral("  Game  \r\n\r\n   \r\nby Foo\t\r\n\r\n")),
              QStringLiteral("  Game\r\nby Foo\r\n"));
    // Empty text stays empty and gains no line end.
    EXPECT_EQ(TrimDescription(QString()), QString());
}

// "The quick brown fox" has 19 characters and "jumps" would bring it to 25, so the line breaks
// before that word and the blank at the break is dropped. Line ends already in the text stay:
// "short" isn't drawn up to the line before it.
TEST(DescriptionBoxCommands, WrapBreaksAtTheLastBlankThatFits) {
    const QString text = QStringLiteral("The quick brown fox jumps over the lazy dog again and again\r\nshort\r\n");
    const QString wrapped = WrapDescription(text, 20);
    EXPECT_EQ(wrapped, QStringLiteral("The quick brown fox\r\njumps over the lazy\r\ndog again and again\r\nshort\r\n"));
    // The split leaves an empty piece after the last line end, which passes the check as well.
    for (const QString& line : wrapped.split(QStringLiteral("\r\n"))) EXPECT_LE(line.size(), 20);
}

TEST(DescriptionBoxCommands, WrapKeepsASmallIndentAndCutsAWordWiderThanTheBox) {
    // The indent of two is repeated on the continued lines and counts towards the width: "  three"
    // has 7 characters, and " four" would make 12. The text had no line end, yet the result closes
    // with one.
    EXPECT_EQ(WrapDescription(QStringLiteral("  one two three four"), 10),
              QStringLiteral("  one two\r\n  three\r\n  four\r\n"));
    // Without a blank to break at, the 16 letters are cut at the full width, into 10 and 6.
    EXPECT_EQ(WrapDescription(QStringLiteral("abcdefghijklmnop"), 10),
              QStringLiteral("abcdefghij\r\nklmnop\r\n"));
    // The result passes the width rule it wrapped for.
    const QString wrapped =
        WrapDescription(QStringLiteral("Super Game by Foo, the best game of the year, now with sound"), 45);
    // The empty limits mean 45 columns, the same width as in the call above, and the two must
    // agree for this check to mean anything. The text up to the comma after "year" is exactly 45
    // characters long, so it also tries the edge of the limit.
    EXPECT_TRUE(CheckDescription(wrapped.toLatin1(), {}).isEmpty());
}

}  // namespace

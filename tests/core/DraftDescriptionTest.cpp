// Descriptions drafted from NFOs of the kinds groups write: labelled lines in frames and
// columns, versions in titles, sets, and NFOs that label nothing.

#include <gtest/gtest.h>

#include "core/DraftDescription.h"
#include "support/QtPrinters.h"

using namespace quarrow;

namespace {

// One NFO with what is known about its archive, and the draft expected from them.
struct DraftCase {
    const char* name;
    QString nfo;
    // The archive's name or path, then its number in the set and the set's total; cases with a
    // single archive give the name alone.
    DraftFacts facts;
    // An empty line shows up as "||", as between the title and the lines below it.
    QString draft;  // lines joined by "|"
};

class Draft : public ::testing::TestWithParam<DraftCase> {};

TEST_P(Draft, FromTheNfo) {
    const DraftCase& c = GetParam();
    const QString text = DraftDescription(c.nfo, c.facts);
    EXPECT_TRUE(text.endsWith("\r\n"));
    QStringList lines = text.split("\r\n");
    // The text ends in a line break, so the split leaves an empty last piece that is no line of
    // the draft.
    lines.removeLast();
    EXPECT_EQ(lines.join('|'), c.draft);
    // Every draft must fit the description box of 10 lines by 45 characters, whatever its case
    // expects.
    EXPECT_LE(lines.size(), 10);
    for (const QString& line : lines) EXPECT_LE(line.size(), 45) << line.toStdString();
}

// The group comes from a label if one is filled in, else from the archive name after its dash:
// dcopy-GRP.zip gives GRP, and u.zip gives no "Released by" line. In a set the count ends the
// first line at the box's edge: 14 characters of title, 24 blanks and 7 for [03/15] make 45. A
// total in the NFO wins over the one passed in, so xx/12 with 3 of 3 gives [03/12]. The long title
// breaks after "Disk" at 43 characters, as the next word would pass 45. Case names become test
// names, so they must be unique and free of blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Nfos, Draft,
    ::testing::Values(
        DraftCase{"LabelledLinesInAFrame",
                  QString::fromUtf8("╔══════════════════════════════╗\r\n"
                                    "║  Title ....: Disk Copier      ║\r\n"
                                    "║  Version ..: 2.10             ║\r\n"
                                    "║  Date .....: 04/01/1997       ║\r\n"
                                    "║  Disks ....: 3 x 1.44MB       ║\r\n"
                                    "╚══════════════════════════════╝\r\n"),
                  {"dcopy-GRP.zip"},
                  "Disk Copier v2.10||Released by GRP|Date: 04/01/1997|Disks: 3 x 1.44MB"},
        DraftCase{"TwoColumnsOnALine",
                  "  Program : Tool Deluxe        Cracked by : The Team\r\n"
                  "  Date    : 1997-04-01         Disks      : 02\r\n",
                  {"tool.zip"},
                  "Tool Deluxe||Released by The Team|Date: 1997-04-01|Disks: 02"},
        DraftCase{"VersionInTheTitleIsNotRepeated",
                  "Title: Tool v1.2.3\r\nVersion: 1.2.3\r\nGroup: GRP\r\n", {"x.zip"},
                  "Tool v1.2.3||Released by GRP"},
        DraftCase{"TheGroupsOwnLabelBeforeCrackerAndSupplier",
                  "Supplier : Joe\r\nCracker : Bob\r\nPresented by: The Group\r\nName: X\r\n", {"x.zip"},
                  "X||Released by The Group"},
        DraftCase{"UnfilledLabelsAreLeftOut",
                  "Title: Tool   Cracker: n/a (freeware)   Supplier: The Team\r\nDate: none\r\n",
                  {"x.zip"}, "Tool||Released by The Team"},
        DraftCase{"InASetTheCountEndsTheFirstLine",
                  "Game ......: Space Blasters\r\nDisks .....: 15\r\n", {"blast03.zip", 3, 15},
                  "Space Blasters                        [03/15]||Disks: 15"},
        DraftCase{"TheNfoTellsTheTotalTheNamesDoNot",
                  "Name: Space Blasters\r\nDisks: xx/12\r\n", {"blast03.zip", 3, 3},
                  "Space Blasters                        [03/12]||Disks: xx/12"},
        DraftCase{"NothingLabelledGivesTheArchiveAndItsGroup",
                  QString::fromUtf8("▄▄▄ ▀▀▀ ███\r\njust art\r\n"), {"/files/Cool.Tool.v2-CRW.zip"},
                  "Cool.Tool.v2-CRW||Released by CRW"},
        DraftCase{"ALongTitleWrapsAtTheBox",
                  "Title: The Ultimate Collection of Very Useful Disk Utilities for DOS\r\n",
                  {"u.zip"},
                  "The Ultimate Collection of Very Useful Disk|Utilities for DOS"}),
    [](const ::testing::TestParamInfo<DraftCase>& info) { return std::string(info.param.name); });

}  // namespace

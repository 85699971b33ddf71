// Which of an archive's texts is shown and checked as its NFO, by archives of the kinds
// release preparers meet.

#include <gtest/gtest.h>

#include "core/NfoRanking.h"
#include "support/QtPrinters.h"

using namespace quarrow;

namespace {

// One archive and the ranking expected of it. The name becomes part of the test's name, so it must
// be unique and hold only letters, digits and underscores.
struct RankCase {
    const char* name;
    QStringList entries;
    QString archive;
    // Names or wildcard patterns to prefer; when one matches, entries matching none are dropped,
    // otherwise the list is ignored.
    QStringList nfoList;
    // The complete result, compared in order: an entry missing here must be left out by the
    // ranking, not just put last.
    QStringList ranked;
};

class NfoRank : public ::testing::TestWithParam<RankCase> {};

TEST_P(NfoRank, BestFirst) {
    const RankCase& c = GetParam();
    EXPECT_EQ(RankNfoEntries(c.entries, c.archive, c.nfoList), c.ranked);
}

// Some cases set two rules against each other. In TopLevelBeatsAFolder, docs/tool.nfo has the
// archive's name but still follows grp.nfo, because depth counts before the name. In
// ListOrderBreaksATie the list turns b, a into a, b; without a list, ArchiveOrderLast keeps b, a.
INSTANTIATE_TEST_SUITE_P(
    Archives, NfoRank,
    ::testing::Values(
        RankCase{"TopLevelBeatsAFolder", {"docs/tool.nfo", "grp.nfo", "tool.exe"},
                 "/files/tool.zip", {}, {"grp.nfo", "docs/tool.nfo"}},
        RankCase{"ArchiveNameBeatsAnother",
                 {"aaa.nfo", "tool.nfo", "file_id.diz"}, "tool.zip", {}, {"tool.nfo", "aaa.nfo"}},
        RankCase{"GroupNameBeatsAnUnlikeName",
                 {"readme.nfo", "grp.nfo"}, "Tool.v1.0-GRP.zip", {}, {"grp.nfo", "readme.nfo"}},
        RankCase{"ArchiveNameBeatsTheGroup",
                 {"grp.nfo", "tool.v1.0-grp.nfo"}, "Tool.v1.0-GRP.zip", {},
                 {"tool.v1.0-grp.nfo", "grp.nfo"}},
        RankCase{"NfoBeforeTxt", {"tool.txt", "a.txt", "tool.nfo"}, "tool.zip", {"tool.*"},
                 {"tool.nfo", "tool.txt"}},
        RankCase{"ATxtOnlyWithoutAnyNfo", {"docs/x.nfo", "x.txt"}, "tool.zip", {}, {"docs/x.nfo"}},
        RankCase{"TxtFilesWhenThereIsNoNfo", {"docs/tool.txt", "readme.txt", "tool.txt"}, "tool.zip", {},
                 {"tool.txt", "readme.txt", "docs/tool.txt"}},
        RankCase{"ListedNamesOnlyWhenOneMatches", {"a.nfo", "vantry.nfo", "notes.txt"},
                 "tool.zip", {"vantry.nfo"}, {"vantry.nfo"}},
        RankCase{"ListPatternRankedWithin",
                 {"Tool/docs/other.nfo", "Tool/tool.nfo", "Tool/zz.nfo"}, "tool.zip", {"*.nfo"},
                 {"Tool/tool.nfo", "Tool/zz.nfo", "Tool/docs/other.nfo"}},
        RankCase{"NoListedMatchFallsBackToEveryText", {"setup.exe", "README.TXT", "INFO.NFO"},
                 "tool.zip", {"vantry.nfo"}, {"INFO.NFO"}},
        RankCase{"ListOrderBreaksATie", {"b.nfo", "a.nfo"}, "x.zip", {"a.nfo", "b.nfo"},
                 {"a.nfo", "b.nfo"}},
        RankCase{"ArchiveOrderLast", {"b.nfo", "a.nfo"}, "x.zip", {}, {"b.nfo", "a.nfo"}},
        RankCase{"BackslashFolders", {"docs\\tool.nfo", "other.nfo"}, "tool.zip", {},
                 {"other.nfo", "docs\\tool.nfo"}},
        RankCase{"NothingToRank", {"tool.exe", "file_id.diz"}, "tool.zip", {}, {}}),
    [](const ::testing::TestParamInfo<RankCase>& info) { return std::string(info.param.name); });

// The folder and extension are dropped and the part after the last dash is lower-cased. No dash,
// or nothing after it, gives an empty group.
TEST(ReleaseGroup, IsTheNamesLastDashPart) {
    EXPECT_EQ(ReleaseGroupOf("/x/Tool.v1.0-GRP.zip"), "grp");
    EXPECT_EQ(ReleaseGroupOf("tool10.zip"), "");
    EXPECT_EQ(ReleaseGroupOf("tool-.zip"), "");
}

}  // namespace

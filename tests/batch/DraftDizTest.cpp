// Where an archive stands in its set, by the names beside it in its directory, for the
// disk count of a drafted description.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "batch/DraftDiz.h"
#include "support/QtPrinters.h"

using namespace quarrow;

namespace {

// Checks that an archive's place in a numbered set is read from the file names around it. Each row
// fills a fresh temporary directory with empty files, so only the names can supply an answer, then
// asks DraftFactsOf about one of them and compares name, volume and total. A row that expects 0
// and 0 means the name belongs to no set.
struct SetCase {
    const char* name;
    QStringList files;
    QString archive;
    int volume, total;
};

class PlaceInSet : public ::testing::TestWithParam<SetCase> {};

TEST_P(PlaceInSet, FromTheNamesBesideIt) {
    const SetCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const QString& file : c.files) {
        QFile f(dir.filePath(file));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const DraftFacts facts = DraftFactsOf(dir.filePath(c.archive));
    EXPECT_EQ(facts.archiveName, c.archive);
    EXPECT_EQ(facts.volume, c.volume);
    EXPECT_EQ(facts.total, c.total);
}

INSTANTIATE_TEST_SUITE_P(
    Directories, PlaceInSet,
    ::testing::Values(
        SetCase{"ThirdOfFive", {"game01.zip", "game02.zip", "game03.zip", "game04.zip", "GAME05.ZIP"},
                "game03.zip", 3, 5},
        SetCase{"AGapKeepsTheHighest", {"game01.zip", "game02.zip", "game07.zip"}, "game02.zip", 2, 7},
        SetCase{"AloneIsNoSet", {"game01.zip", "other02.zip"}, "game01.zip", 0, 0},
        SetCase{"UnpaddedNumbersAreNames", {"doom2.zip", "doom3.zip"}, "doom2.zip", 0, 0},
        SetCase{"OtherWidthsAreOtherSets", {"tool01.zip", "tool002.zip"}, "tool01.zip", 0, 0},
        SetCase{"OtherFormatsAreOtherSets", {"tool01.zip", "tool02.arj"}, "tool01.zip", 0, 0},
        SetCase{"NoNumber", {"tool.zip", "tool01.zip"}, "tool.zip", 0, 0}),
    [](const ::testing::TestParamInfo<SetCase>& info) { return std::string(info.param.name); });

}  // namespace

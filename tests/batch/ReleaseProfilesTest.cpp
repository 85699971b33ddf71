// Release profiles over real folders of real archives: a table of layouts, each checked with a
// built-in profile, and the findings each rule gives by its name; the user's own profile read
// from the profile file beside the settings, and what is wrong in such a file.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "batch/CheckReleases.h"
#include "core/CheckSettings.h"
#include "support/ZipFixtures.h"
#include "archive/ZipEngine.h"

using namespace quarrow;
using namespace quarrow::test;

namespace {

// One row of the table. Rows are filled by position, so the order of the fields matters, and
// archiveDir comes last because its default lets most rows leave it out. Paths in folderFiles are
// relative to the release folder and may contain sub-folders.
struct Layout {
    const char* name;
    const char* profile;
    QStringList folderFiles;                          // plain files beside the archive
    QVector<FixtureEntry> entries;                    // of the checked archive, grp.zip
    QStringList findings;                             // the profile findings, in order
    // Empty puts grp.zip straight into Release-GRP; "CD1" puts it one level down, so that the disk
    // folder and the release above it are judged separately.
    const char* archiveDir = "";                      // the archive's folder inside the release
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Layout.
// It makes a failing row show its name, which the generated test name does not contain.
void PrintTo(const Layout& l, std::ostream* os) { *os << l.name; }

class ProfileLayouts : public ::testing::TestWithParam<Layout> {};

// Flattens the report to lines such as "grp.zip: ..." or "Release-GRP: ...", taking the last part
// of the path as the prefix. Other kinds of finding are dropped, so a row need not list them. The
// order of the report is kept and is thus part of what is compared.
QStringList ProfileFindings(const CheckReport& report) {
    QStringList out;
    for (const ArchiveFindings& a : report.archives)
        for (const Finding& f : a.findings)
            if (f.kind == FindingKind::ProfileRule) out << QFileInfo(a.path).fileName() + QStringLiteral(": ") + f.detail;
    return out;
}

// Only grp.zip is handed to CheckReleases, yet findings about its folder and the release above it
// are expected too. The folder name is fixed because the expected texts quote it.
TEST_P(ProfileLayouts, EachBrokenRuleIsAFindingByItsName) {
    const Layout& layout = GetParam();
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Release-GRP"));
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const QString& name : layout.folderFiles) {
        // A name such as "Sample/grp-sample.zip" needs its sub-folder first. For a plain name this
        // is the release folder itself, and mkpath also succeeds when the folder exists.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(folder + QLatin1Char('/') + name).path()));
        // Each side file gets the same short text, even the .zip and .sfv ones, so the rows depend
        // on names and places and not on contents.
        ASSERT_TRUE(WriteAll(folder + QLatin1Char('/') + name, "x\r\n"));
    }
    const QString archiveDir = QDir(folder).filePath(QString::fromUtf8(layout.archiveDir));
    ASSERT_TRUE(QDir().mkpath(archiveDir));
    const QString archive = archiveDir + QStringLiteral("/grp.zip");
    ASSERT_TRUE(MakeZip(archive, layout.entries));
    CheckOptions options;
    // With no user profiles passed in, the name can only match a built-in one. The result is
    // dereferenced at once, so each row must name a profile that exists.
    options.profile = *FindProfile({}, QString::fromUtf8(layout.profile));
    auto engine = createZipEngine();
    const CheckOutcome outcome = CheckReleases(*engine, {archive}, options);
    EXPECT_EQ(ProfileFindings(outcome.report), layout.findings);
}

// One description and one payload file, enough for the archive itself to pass in both profiles
// that use it. It must stay above kLayouts, which copies it during static initialisation in order
// of definition.
const QVector<FixtureEntry> kTidy{{"file_id.diz", "Tool 1.0\r\n"}, {"TOOL.EXE", "MZ tool"}};

// An expected text reads place, rule name, offending files, then the wanted count. Findings on the
// archive come before those on its folder. In the CD1 rows an NFO inside CD1 meets that folder's
// own "one NFO" rule but not the release's, while one in the release serves both. Folder names
// match whole and in either case: "cd2" counts as a CD folder, "Samples of mine" is no Sample
// folder.
const Layout kLayouts[] = {
    {"a tidy 0-day folder", "0-day ZIP release", {"grp.nfo"}, kTidy, {}},
    {"two NFOs and a thumbs.db", "0-day ZIP release", {"grp.nfo", "site.nfo", "Thumbs.db"}, kTidy,
     {"Release-GRP: one NFO: grp.nfo, site.nfo (exactly 1 wanted)",
      "Release-GRP: no debris or ads: Thumbs.db (none allowed)"}},
    {"no NFO, no description and an ad inside", "0-day ZIP release", {},
     {{"TOOL.EXE", "MZ"}, {"visit us.url", "[InternetShortcut]"}},
     {"grp.zip: one description: no file_id.diz (exactly 1 wanted)",
      "grp.zip: no debris or ads: visit us.url (none allowed)", "Release-GRP: one NFO: no *.nfo (exactly 1 wanted)"}},
    {"FTP debris and two SFVs", "0-day ZIP release", {"grp.nfo", "a.sfv", "b.sfv", "ws_ftp.log"}, kTidy,
     {"Release-GRP: at most one SFV: a.sfv, b.sfv (0 to 1 wanted)",
      "Release-GRP: no debris or ads: ws_ftp.log (none allowed)"}},
    {"a BBS archive of an NFO and its description only", "BBS file area", {},
     {{"file_id.diz", "Tool\r\n"}, {"grp.nfo", "nfo"}},
     {"grp.zip: NFO with its payload: grp.nfo without a release file beside it"}},
    {"a BBS archive with two NFOs", "BBS file area", {},
     {{"file_id.diz", "Tool\r\n"}, {"grp.nfo", "nfo"}, {"docs/site.nfo", "ad"}, {"TOOL.EXE", "MZ"}},
     {"grp.zip: at most one NFO: site.nfo, grp.nfo (0 to 1 wanted)"}},  // in the order of their paths
    {"a scene set without its SFV", "scene disk set", {"grp.nfo"}, kTidy,
     {"Release-GRP: one SFV: no *.sfv (exactly 1 wanted)"}},
    {"a tidy scene set", "scene disk set", {"grp.nfo", "grp.sfv"}, kTidy, {}},
    {"a scene set with its Sample folder and its NFO", "scene disk set",
     {"grp.nfo", "grp.sfv", "Sample/grp-sample.zip"}, kTidy, {}},
    {"a Sample folder without its NFO", "scene disk set", {"grp.sfv", "Sample/grp-sample.zip"}, kTidy,
     {"Release-GRP: one NFO: no *.nfo (exactly 1 wanted)",
      "Release-GRP: NFO beside Sample and CD folders: Sample without *.nfo beside it"}},
    {"a folder of another name needs no NFO for it", "scene disk set",
     {"grp.nfo", "grp.sfv", "Samples of mine/a.zip"}, kTidy, {}},
    {"a CD1 folder whose release holds the NFO", "scene disk set",
     {"grp.nfo", "CD1/grp.sfv", "CD2/grp2.zip", "CD2/grp2.sfv"}, kTidy, {}, "CD1"},
    {"a CD1 folder whose release lacks the NFO", "scene disk set",
     {"CD1/grp.sfv", "cd2/grp2.zip"}, kTidy,
     {"CD1: one NFO: no *.nfo (exactly 1 wanted)",
      "Release-GRP: NFO beside Sample and CD folders: CD1, cd2 without *.nfo beside them"}, "CD1"},
    {"an NFO inside the CD1 folder is not the release's", "scene disk set",
     {"CD1/grp.sfv", "CD1/grp.nfo"}, kTidy,
     {"Release-GRP: NFO beside Sample and CD folders: CD1 without *.nfo beside it"}, "CD1"},
    {"a 0-day folder's sub-folders need nothing", "0-day ZIP release", {"grp.nfo", "Sample/x.zip"}, kTidy, {}},
};

// Test names may not hold the blanks and punctuation of the row names, so the index is used.
// Inserting a row renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Layouts, ProfileLayouts, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return "layout" + std::to_string(info.index); });

// The steps build on each other: each rewrites one of the two files or passes another name, and
// the settings are loaded again for every call.
TEST(UserProfiles, TheProfileFileBesideTheSettingsAndWhatIsWrongInIt) {
    QTemporaryDir dir;
    AppState state;
    state.ConfigDir = dir.path();
    ASSERT_TRUE(WriteAll(dir.filePath("profiles.ini"),
                         "# our site\r\n[profile Our site]\r\none NFO = folder 1 *.nfo\r\n"
                         "ZIPs = folder 2- *.zip\r\nno ads = any 0 *.url; *.lnk\r\n"));
    // The spelling differs from the heading in the profile file on purpose: the match ignores
    // case, and the profile found keeps the name as its own file writes it.
    ASSERT_TRUE(WriteAll(dir.filePath("quarrow.ini"), "[checks]\nprofile=our SITE\n"));
    QString error;
    const auto chosen = ChosenProfile(state, LoadCheckSettings(state), {}, &error);
    ASSERT_TRUE(chosen.has_value()) << error.toStdString();
    EXPECT_EQ(chosen->name, "Our site");
    ASSERT_EQ(chosen->rules.size(), 3);
    // "2-" is an open range: at least 2, with -1 standing for no upper limit.
    EXPECT_EQ(chosen->rules[1].least, 2);
    EXPECT_EQ(chosen->rules[1].most, -1);
    EXPECT_EQ(chosen->rules[2].patterns, (QStringList{"*.url", "*.lnk"}));
    // The one g.nfo meets "folder 1". One a.zip falls short of 2, and x.url exceeds 0 under a rule
    // of scope "any", which therefore applies to folders too. The findings follow the order of the
    // rules.
    EXPECT_EQ(ApplyProfile(*chosen, ProfileRule::Scope::Folder, {"a.zip", "x.url", "g.nfo"}),
              (QVector<Finding>{{FindingKind::ProfileRule, "ZIPs: a.zip (at least 2 wanted)"},
                                {FindingKind::ProfileRule, "no ads: x.url (none allowed)"}}));
    // A name on the command line wins; a built-in one is found as well.
    EXPECT_EQ(ChosenProfile(state, LoadCheckSettings(state), "bbs file area", &error)->name, "BBS file area");
    // An unknown name says which there are.
    EXPECT_FALSE(ChosenProfile(state, LoadCheckSettings(state), "nothing like it", &error).has_value());
    // The user's profiles are listed before the built-in ones.
    EXPECT_EQ(error, "There is no release profile \"nothing like it\"; there are: Our site, 0-day ZIP release, "
                     "BBS file area, scene disk set.");
    // A line that is no rule is named with its number, and nothing is applied.
    ASSERT_TRUE(WriteAll(dir.filePath("profiles.ini"), "[profile Our site]\r\none NFO = folder one *.nfo\r\n"));
    // The text of the previous failure is still in the variable; clearing it ensures that what is
    // checked next comes from this call.
    error.clear();
    EXPECT_FALSE(ChosenProfile(state, LoadCheckSettings(state), {}, &error).has_value());
    EXPECT_TRUE(error.contains("profiles.ini, line 2: not a rule")) << error.toStdString();
    // No choice: no profile, and nothing wrong.
    ASSERT_TRUE(WriteAll(dir.filePath("quarrow.ini"), "[checks]\n"));
    // The broken profiles.ini is still in place, so this also shows that its faults are not
    // reported while no profile is chosen.
    error.clear();
    EXPECT_FALSE(ChosenProfile(state, LoadCheckSettings(state), {}, &error).has_value());
    EXPECT_TRUE(error.isEmpty());
}

}  // namespace

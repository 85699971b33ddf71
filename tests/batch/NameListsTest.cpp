/*
 * Runs AddToNfoList and AddToShitlist against a fake window and compares the list in memory, the
 * message boxes shown and the lists read back from disk. The fixture keeps the configuration in a
 * temporary directory. showRows fills the contents table and its selection, a command then runs on
 * the shared session, and reloaded reads the files into a second AppState, so an addition that was
 * not saved shows up as a difference.
 */
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include "batch/NameLists.h"
#include "core/Config.h"
#include "support/FakeUi.h"
#include "support/ScriptedEngine.h"

namespace quarrow {
namespace {

using test::FakeUi;

class NameListsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    AppState state;
    FakeUi ui;
    test::ScriptedEngine engine;  // the name lists never touch the archive
    // Declared after the three objects it is built from, because members are initialised in the
    // order of their declaration.
    Session session{state, ui, engine};

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        state.ConfigDir = dir.path();
        state.HomeDir = dir.path();
    }

    // Rows with these names, the given ones selected.
    void showRows(const QStringList& names, const QVector<int>& selected) {
        ui.contents.clear();
        for (const QString& name : names) {
            ContentsRow row;
            row.name = name;
            ui.contents << row;
        }
        ui.contentsSelection = selected;
    }

    // What the configuration files hold, read back by a fresh state.
    AppState reloaded() {
        // Only the two directories are carried over, so whatever the lists hold afterwards came
        // from the files.
        AppState fresh;
        fresh.ConfigDir = state.ConfigDir;
        fresh.HomeDir = state.HomeDir;
        // A separate window keeps anything shown while reading out of the boxes a test counts.
        FakeUi quiet;
        ReadNfoList(fresh, quiet);
        ReadShitlist(fresh, quiet);
        return fresh;
    }
};

TEST_F(NameListsTest, PrefixMatchIgnoringCaseTable) {
    struct Case {
        const char* what;
        QStringList list;
        QStringList selectedNames;
        QStringList after;
        int messages;
    };
    // A selected name counts as listed when some entry begins with it, ignoring case: a.nf is
    // covered by a.nfo, but a.nfo.txt is not, as it is longer than the entry.
    const QVector<Case> cases = {
        {"names differing only in case are already listed", {"a.nfo"}, {"A.NFO"}, {"a.nfo"}, 1},
        {"a name the entry begins with is already listed", {"a.nfo"}, {"a.nf"}, {"a.nfo"}, 1},
        {"a longer name is appended", {"a.nfo"}, {"a.nfo.txt"}, {"a.nfo", "a.nfo.txt"}, 0},
        {"the same name twice: appended once, then already listed",
         {},
         {"readme.nfo", "readme.nfo"},
         {"readme.nfo"},
         1},
        {"a folder row appends <dir>", {"x.nfo"}, {"<dir>"}, {"x.nfo", "<dir>"}, 0},
        {"a folder row with <dir> listed", {"<dir>"}, {"<dir>"}, {"<dir>"}, 1},
        {"three rows, one listed",
         {"b.nfo"},
         {"a.nfo", "B.nfo", "c.nfo"},
         {"b.nfo", "a.nfo", "c.nfo"},
         1},
        {"an appended name counts for a later row's prefix",
         {},
         {"group.nfo", "GROUP"},
         {"group.nfo"},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui.boxes.clear();
        state.NfoList = c.list;
        QVector<int> all;
        for (int i = 0; i < c.selectedNames.size(); ++i) all << i;
        showRows(c.selectedNames, all);

        AddToNfoList(session);

        EXPECT_EQ(state.NfoList, c.after);
        // This is the same text repeated c.messages times, so 0 expects no box at all.
        EXPECT_EQ(ui.boxTexts(), QStringList(c.messages, kAlreadyListedText));
        for (const MessageBox& box : ui.boxes) {
            EXPECT_EQ(box.buttons, MsgButtons::Ok);
            EXPECT_EQ(box.title, QString()) << "the program's title";
        }
        EXPECT_EQ(reloaded().NfoList, c.after) << "saved at the end";
    }
    EXPECT_TRUE(engine.calls.isEmpty());
}

TEST_F(NameListsTest, NothingSelectedShowsNothingAndStillSaves) {
    // The empty entry checks that saving and reading back keep it.
    state.NfoList = {"a.nfo", ""};
    state.Shitlist = {"spam.txt"};
    showRows({"a.nfo", "b.nfo"}, {});
    AddToNfoList(session);
    EXPECT_TRUE(ui.boxes.isEmpty());
    const AppState saved = reloaded();
    EXPECT_EQ(saved.NfoList, state.NfoList);
    EXPECT_EQ(saved.Shitlist, state.Shitlist);
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("quarrow.cfg")));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("paths.cfg")));
}

TEST_F(NameListsTest, ShitlistTakesOnlySelectedRowsInTableOrder) {
    state.NfoList = {"a.nfo"};
    state.Shitlist = {"ad.txt"};
    // The selection is out of order on purpose: rows 0 and 3 are appended as zz.url, mm.exe, and
    // row 2 matches ad.txt and gives the one box.
    showRows({"zz.url", "a.nfo", "AD.TXT", "mm.exe"}, {3, 0, 2});
    AddToShitlist(session);
    EXPECT_EQ(state.Shitlist, (QStringList{"ad.txt", "zz.url", "mm.exe"}));
    EXPECT_EQ(state.NfoList, QStringList{"a.nfo"});
    EXPECT_EQ(ui.boxTexts(), QStringList{kAlreadyListedText});
    const AppState saved = reloaded();
    EXPECT_EQ(saved.Shitlist, state.Shitlist);
    EXPECT_EQ(saved.NfoList, state.NfoList);
    EXPECT_GE(ui.configChangedCalls, 1) << "the setup window shows the additions at once";
}

}  // namespace
}  // namespace quarrow

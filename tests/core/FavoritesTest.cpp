/*
 * Runs the favourites list and the directory picker against real temporary directories and a
 * scripted UI. The fixture points the state at its own configuration and home directories, loads
 * the configuration and then resets what the UI recorded. A test queues answers or picked
 * directories in the UI before the call that consumes them. Afterwards it compares the in-memory
 * list, the raw bytes of the saved files and the message boxes that were shown. List and file are
 * checked separately because a favourite can leave the box while both still hold it.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "core/Config.h"
#include "core/Favorites.h"
#include "support/FakeUi.h"
#include "support/QtPrinters.h"

using namespace quarrow;

namespace {

QByteArray Bytes(const QString& path) {
    QFile f(path);
    // An absent file gives a marker text instead of an empty array, so a test that expects "" also
    // proves that the file was written.
    if (!f.open(QIODevice::ReadOnly)) return "<missing>";
    return f.readAll();
}

QByteArray Line(int n, const QString& path) {
    return Bytes(path).split('\n').value(n - 1).chopped(1);  // without CR LF
}

// The fake also remembers where each picker opened.
class PickerUi : public test::FakeUi {
public:
    QStringList starts;
    std::optional<QString> chooseDirectory(const QString& title, const QString& caption,
                                           const QString& startDir) override {
        // Recorded before the base class gives its scripted answer, so a cancelled picker leaves
        // its start directory here too, and the last element belongs to the latest picker.
        starts << startDir;
        return FakeUi::chooseDirectory(title, caption, startDir);
    }
};

class FavoritesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on an
        // invalid directory.
        ASSERT_TRUE(cfg.isValid() && home.isValid() && work.isValid());
        state.ConfigDir = cfg.path();
        state.HomeDir = home.path();
        LoadConfig(state, ui);
        // Loading may already have reported something. Clearing it here lets the tests count from
        // zero, as the one that expects exactly 3 change calls for 3 additions.
        ui.statuses.clear();
        ui.configChangedCalls = 0;
    }
    QString Paths() const { return cfg.path() + "/paths.cfg"; }

    // Three separate directories, so that a result naming home cannot be mistaken for one naming
    // the work directory. Their destructors delete them from disk.
    QTemporaryDir cfg, home, work;
    AppState state;
    PickerUi ui;
};

}  // namespace

// "/srv/zips" gains a separator, "/" stays a single character and "/srv/zips/" keeps the one it
// has. The first and third entries end up equal, and both are kept. In the file an entry is one
// line ended by CR LF.
TEST_F(FavoritesTest, AddAppendsWithOneSeparatorAndSaves) {
    AddFavorite(state, ui, "/srv/zips");
    AddFavorite(state, ui, "/");
    AddFavorite(state, ui, "/srv/zips/");
    EXPECT_EQ(state.Favorites, (QStringList{"/srv/zips/", "/", "/srv/zips/"}));
    EXPECT_EQ(Bytes(Paths()), "/srv/zips/\r\n/\r\n/srv/zips/\r\n");
    EXPECT_EQ(ui.configChangedCalls, 3);
}

TEST_F(FavoritesTest, ClearEmptiesSavesAndSaysSo) {
    state.Favorites = {"/a/", "/b/"};
    ClearFavorites(state, ui);
    EXPECT_TRUE(state.Favorites.isEmpty());
    EXPECT_EQ(Bytes(Paths()), "");
    EXPECT_EQ(ui.statuses.last(), "Favorites Cleared!");
    EXPECT_GE(ui.configChangedCalls, 1);
    EXPECT_TRUE(ui.boxes.isEmpty());  // no confirmation
}

TEST_F(FavoritesTest, ClearThatCannotBeSavedSaysSo) {
    state.Favorites = {"/a/", "/b/"};
    // Nothing can be created below a regular file, whoever runs the test. A directory without
    // write permission would not stop root.
    const QString notADir = work.path() + "/plain-file";
    QFile plain(notADir);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    state.ConfigDir = notADir;
    ClearFavorites(state, ui);
    // The list in memory is emptied although the save fails; the status text is what tells the
    // user that the files were not written.
    EXPECT_TRUE(state.Favorites.isEmpty());
    EXPECT_EQ(ui.statuses.last(),
              "Favorites Cleared! - NOT SAVED: quarrow.cfg, nfo.cfg, shitlist.cfg, paths.cfg "
              "could not be written (see the status of files).");
}

// Runs the whole dialogue for a chosen entry: which questions appear, in which order, and the
// outcome for each set of answers.
TEST_F(FavoritesTest, ChoosingAFavourite) {
    const QString here = work.path() + "/";
    QDir(work.path()).mkdir("zips");
    const QString zips = work.path() + "/zips/";
    const QString gone = work.path() + "/gone/";
    struct Case {
        const char* what;
        QString chosen, current;
        std::deque<MsgAnswer> answers;
        FavoriteOutcome outcome;
        QStringList boxes;
    };
    // The order matters. The two declined cases need the deleted directory to be absent, and the
    // last case creates it, so that one has to stay at the end.
    const Case cases[] = {
        {"the entry that names the current directory",
         here,
         here,
         {},
         FavoriteOutcome::Nothing,
         {}},
        {"the same without its separator", work.path(), here, {}, FavoriteOutcome::Nothing, {}},
        {"an existing directory", zips, here, {}, FavoriteOutcome::MoveTo, {}},
        {"a deleted directory, declined and kept",
         gone,
         here,
         {MsgAnswer::No, MsgAnswer::No},
         FavoriteOutcome::Nothing,
         {"Directory Not Found Do You Want to Create it?", "Do you wish to remove the ShortCut?"}},
        {"a deleted directory, declined and removed from the box",
         gone,
         here,
         {MsgAnswer::No, MsgAnswer::Yes},
         FavoriteOutcome::RemoveEntry,
         {"Directory Not Found Do You Want to Create it?", "Do you wish to remove the ShortCut?"}},
        {"a deleted directory, created again",
         gone,
         here,
         {MsgAnswer::Yes},
         FavoriteOutcome::Created,
         {"Directory Not Found Do You Want to Create it?"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui.boxes.clear();
        // Assigning replaces whatever an earlier case left in the queue, so a failure does not
        // shift the answers of the next case.
        ui.answers = c.answers;
        EXPECT_EQ(GoToFavorite(c.chosen, c.current, false, ui), c.outcome);
        EXPECT_EQ(ui.boxTexts(), c.boxes);
        // An answer left over means that fewer questions were asked than the case expects.
        EXPECT_TRUE(ui.answers.empty());
    }
    EXPECT_TRUE(QFileInfo(gone).isDir());
}

TEST_F(FavoritesTest, TheRemoveQuestion) {
    // The first No declines creating the directory, which leads to the second box, the one
    // examined here. Its default button is No, so the entry is kept unless the user decides
    // otherwise.
    ui.answers = {MsgAnswer::No, MsgAnswer::Yes};
    GoToFavorite(work.path() + "/gone/", work.path() + "/", false, ui);
    ASSERT_EQ(ui.boxes.size(), 2);
    const MessageBox& box = ui.boxes[1];
    EXPECT_EQ(box.title, "Remove Shortcut?");
    EXPECT_EQ(box.buttons, MsgButtons::YesNo);
    EXPECT_EQ(box.icon, MsgIcon::Critical);
    EXPECT_EQ(box.defaultButton, MsgAnswer::No);
}

// The third argument selects the picker's behaviour. With it set, "q" gives Nothing even after a
// Yes to removal, while "qq" gives RemoveEntry. Without it, "q" is removed like a longer entry.
TEST_F(FavoritesTest, ThePickerNeverDropsAOneCharacterEntry) {
    const QString saved = QDir::currentPath();
    // "q" and "qq" are relative names. An empty working directory guarantees that neither exists,
    // so the questions about a missing directory come up.
    ASSERT_TRUE(QDir::setCurrent(work.path()));
    ui.answers = {MsgAnswer::No, MsgAnswer::Yes};
    EXPECT_EQ(GoToFavorite("q", "/", true, ui), FavoriteOutcome::Nothing);
    ui.answers = {MsgAnswer::No, MsgAnswer::Yes};
    EXPECT_EQ(GoToFavorite("qq", "/", true, ui), FavoriteOutcome::RemoveEntry);
    ui.answers = {MsgAnswer::No, MsgAnswer::Yes};
    EXPECT_EQ(GoToFavorite("q", "/", false, ui), FavoriteOutcome::RemoveEntry);
    // The working directory belongs to the whole process, and this one is deleted with the
    // fixture, so later tests need the old one back.
    QDir::setCurrent(saved);
}

TEST_F(FavoritesTest, ADroppedEntryComesBackWhenThePickerOpens) {
    const QString gone = work.path() + "/gone/";
    AddFavorite(state, ui, gone);
    ui.answers = {MsgAnswer::No, MsgAnswer::Yes};
    ASSERT_EQ(GoToFavorite(gone, work.path() + "/", false, ui), FavoriteOutcome::RemoveEntry);
    // Only the box drops it: the list and the file still hold it.
    EXPECT_EQ(state.Favorites, QStringList{gone});
    EXPECT_EQ(Bytes(Paths()), (gone + "\r\n").toUtf8());

    // The picker reads the file again, which refills every box.
    state.Favorites = {"/stale/"};
    ui.configChangedCalls = 0;
    // An empty optional stands for a cancelled picker. The list is read again all the same, so
    // "/stale/" gives way to the entry in the file.
    ui.directories = {std::nullopt};
    state.AbortFlag = 0;
    PickDirectory(state, ui, "Selete Directory to Copy Files?", "Copy Files Now!");
    EXPECT_EQ(state.Favorites, QStringList{gone});
    EXPECT_GE(ui.configChangedCalls, 1);
}

// The picker returns a path without a final separator. It is stored with one, both in the state
// and as the fourth line of quarrow.cfg.
TEST_F(FavoritesTest, ConfirmingThePickerStoresTheDirectoryAndOpensThereNextTime) {
    QDir(work.path()).mkdir("out");
    const QString out = work.path() + "/out";
    ui.directories = {out};
    state.AbortFlag = 0;
    PickDirectory(state, ui, "Selete Directory to Move Files?", "Move Files Now!");
    EXPECT_EQ(state.AbortFlag, 0);
    EXPECT_EQ(state.PickedDir, out + "/");
    EXPECT_EQ(state.settings.DefaultPath, out + "/");
    EXPECT_EQ(Line(4, cfg.path() + "/quarrow.cfg"), (out + "/").toUtf8());
    EXPECT_EQ(ui.directoryTitles, QStringList{"Selete Directory to Move Files?"});
    EXPECT_EQ(ui.starts, QStringList{home.path() + "/"});  // nothing stored yet: home

    ui.directories = {std::nullopt};
    // Cancelled, because only the start directory matters now: it has moved from home to the
    // directory confirmed before.
    PickDirectory(state, ui, "Selete Directory to Move Files?", "Move Files Now!");
    EXPECT_EQ(ui.starts.last(), out + "/");
}

TEST_F(FavoritesTest, CancellingThePickerChangesNothingButAbortFlag) {
    state.PickedDir = "/before/";
    state.settings.DefaultPath = "/before-default/";
    // Saved first so that there is a real file to compare with; otherwise both reads would give
    // the marker for an absent file and the comparison would prove nothing.
    ASSERT_TRUE(SaveConfig(state, ui));
    const QByteArray cfgBefore = Bytes(cfg.path() + "/quarrow.cfg");
    ui.directories = {std::nullopt};
    state.AbortFlag = 0;
    PickDirectory(state, ui, "Selete Directory to Unzip Files?", "OK");
    EXPECT_EQ(state.AbortFlag, 1);
    EXPECT_EQ(state.PickedDir, "/before/");
    EXPECT_EQ(state.settings.DefaultPath, "/before-default/");
    EXPECT_EQ(Bytes(cfg.path() + "/quarrow.cfg"), cfgBefore);
}

// The stored path is used only while it names an existing directory, and it gains a separator if
// it has none. A deleted directory, an empty setting and a plain file all fall back to home.
TEST_F(FavoritesTest, PickerStartDir) {
    state.settings.DefaultPath = work.path() + "/deleted/";
    EXPECT_EQ(PickerStartDir(state), home.path() + "/");
    state.settings.DefaultPath.clear();
    EXPECT_EQ(PickerStartDir(state), home.path() + "/");
    state.settings.DefaultPath = work.path();
    EXPECT_EQ(PickerStartDir(state), work.path() + "/");
    // A file is no place to start.
    QFile f(work.path() + "/file");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    state.settings.DefaultPath = work.path() + "/file";
    EXPECT_EQ(PickerStartDir(state), home.path() + "/");
}

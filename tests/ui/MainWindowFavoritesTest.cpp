// The favourites in the main window: the quick-directory box and the "&Favorites" menu.

#include <QComboBox>
#include <QDir>

#include "MainWindowFixture.h"
#include "core/Favorites.h"

namespace quarrow::test {
namespace {

// Checks that the favourites list stays in step in three places: state.Favorites, the combo box
// and paths.cfg. A test fills the list through the add command, or writes state.Favorites itself
// and calls configChanged() so that the box is filled from it. It then picks an entry with
// choose() and looks at the current directory, the file table and the recorded message boxes. The
// box may hold fewer entries than the list, because a dropped favourite leaves only the box.
class FavoritesTest : public MainWindowTest {
protected:
    QComboBox* box() const { return window->directoryPane()->favoritesBox(); }
    QStringList boxEntries() const {
        QStringList entries;
        for (int i = 0; i < box()->count(); ++i) entries << box()->itemText(i);
        return entries;
    }
    // setCurrentIndex() alone does not emit activated(), which Qt keeps for a user's choice, so
    // the signal is emitted by hand. The index must already be in the box.
    void choose(int index) {
        box()->setCurrentIndex(index);
        emit box()->activated(index);
    }
    // Raw bytes, so that a comparison covers the line endings too.
    QByteArray pathsFile() const { return ReadAll(program.filePath(QStringLiteral("paths.cfg"))); }
};

TEST_F(FavoritesTest, AddFavoritesAddsTheCurrentDirectoryWithItsSeparator) {
    goTo(dir.path());
    window->action(QStringLiteral("MnuAdd"))->trigger();
    window->action(QStringLiteral("MnuAdd"))->trigger();
    goTo(QStringLiteral("/"));
    window->action(QStringLiteral("MnuAdd"))->trigger();
    const QString entry = dir.path() + QLatin1Char('/');
    // Duplicates are kept: two adds of one directory give two entries. The root already ends in
    // its separator and gets no second one.
    EXPECT_EQ(state.Favorites, (QStringList{entry, entry, "/"}));
    EXPECT_EQ(boxEntries(), state.Favorites);
    EXPECT_EQ(pathsFile(), (entry + "\r\n" + entry + "\r\n/\r\n").toUtf8());
    EXPECT_EQ(box()->currentIndex(), -1);
}

TEST_F(FavoritesTest, ChoosingAFavouriteMovesTheListsAndRescans) {
    QTemporaryDir other;
    ASSERT_TRUE(WriteAll(other.filePath(QStringLiteral("there.zip")), "1"));
    goTo(dir.path());
    state.Favorites = {other.path() + QLatin1Char('/')};
    // Refills the box from the list just assigned; without it choose(0) would have no entry to
    // pick.
    window->configChanged();
    choose(0);
    EXPECT_EQ(window->currentDir(), other.path() + QLatin1Char('/'));
    EXPECT_EQ(tableNames(), QStringList{"there.zip"});
    EXPECT_EQ(window->directoryPane()->driveBox()->currentData().toString(), DriveOf(other.path()));
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(FavoritesTest, ChoosingTheCurrentDirectoryDoesNothing) {
    ASSERT_TRUE(WriteAll(inDir("a.zip"), "1"));
    goTo(dir.path());
    // Written after goTo() has scanned, so b.zip would appear in the table only if choosing the
    // entry scanned again.
    ASSERT_TRUE(WriteAll(inDir("b.zip"), "2"));
    state.Favorites = {dir.path() + QLatin1Char('/')};
    window->configChanged();
    choose(0);
    // No rescan: the new archive is not listed.
    EXPECT_EQ(tableNames(), QStringList{"a.zip"});
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(FavoritesTest, ADeletedFavouriteIsCreatedOrDroppedFromTheBoxOnly) {
    goTo(dir.path());
    const QString gone = dir.filePath(QStringLiteral("gone")) + QLatin1Char('/');
    const QString kept = dir.path() + QLatin1Char('/');
    state.Favorites = {kept, gone};
    window->configChanged();

    struct Case {
        const char* what;
        std::deque<MsgAnswer> answers;
        QStringList boxTexts;
        bool created;
        QStringList entries;
    };
    const QString create = QStringLiteral("Directory Not Found Do You Want to Create it?");
    const QString remove = QStringLiteral("Do you wish to remove the ShortCut?");
    const Case cases[] = {
        {"kept when both are declined",
         {MsgAnswer::No, MsgAnswer::No},
         {create, remove},
         false,
         {kept, gone}},
        {"dropped from the box", {MsgAnswer::No, MsgAnswer::Yes}, {create, remove}, false, {kept}},
    };
    // The cases share one window and their order matters. The first leaves the box unchanged, so
    // the second still finds the missing entry at index 1 and drops it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        answers = c.answers;
        choose(int(boxEntries().indexOf(gone)));
        EXPECT_EQ(boxTexts(), c.boxTexts);
        EXPECT_EQ(QDir(gone).exists(), c.created);
        EXPECT_EQ(boxEntries(), c.entries);
        EXPECT_EQ(window->currentDir(), kept);
    }
    // boxes is cleared for each case, so these two are the questions of the last one.
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[0].title, QStringLiteral("Create Directory"));
    EXPECT_EQ(boxes[1].title, QStringLiteral("Remove Shortcut?"));
    for (const MessageBox& box : boxes) {
        EXPECT_EQ(box.icon, MsgIcon::Critical);
        EXPECT_EQ(box.defaultButton, MsgAnswer::No);
    }
    // The list and the file still hold it; the box keeps it out when it is filled again
    // (another favourite added, the picker opening).
    EXPECT_EQ(state.Favorites, (QStringList{kept, gone}));
    window->action(QStringLiteral("MnuAdd"))->trigger();  // writes paths.cfg
    EXPECT_EQ(boxEntries(), (QStringList{kept, kept}));
    state.AbortFlag = 0;
    PickDirectory(state, *window, QStringLiteral("Selete Directory to Copy Files?"),
                  QStringLiteral("Copy Files Now!"));
    EXPECT_EQ(state.Favorites, (QStringList{kept, gone, kept}));
    EXPECT_EQ(boxEntries(), (QStringList{kept, kept}));
    // "Clear Favorites" forgets what the box dropped.
    window->action(QStringLiteral("MnuFavClear"))->trigger();
    state.Favorites = {kept, gone};
    // The same two entries as before the drop: the missing one shows again only because clearing
    // forgot it.
    window->configChanged();
    ASSERT_EQ(boxEntries(), (QStringList{kept, gone}));

    // Yes to "Create Directory" creates it; the list stays where it was.
    boxes.clear();
    // A single answer is queued, so a second question, such as the one about removing the
    // shortcut, would find the queue empty and fail the test.
    answers = {MsgAnswer::Yes};
    choose(1);
    EXPECT_EQ(boxTexts(), QStringList{create});
    EXPECT_TRUE(QDir(gone).exists());
    EXPECT_EQ(window->currentDir(), kept);
    // Chosen again, it is there to go to.
    choose(1);
    // The queue is empty by now, so any question here would fail the test as well.
    EXPECT_EQ(window->currentDir(), gone);
}

TEST_F(FavoritesTest, ClearFavoritesEmptiesTheBoxAndTheFile) {
    goTo(dir.path());
    window->addFavorite();
    window->addFavorite();
    // Both adds were of the same directory, so clearing has to remove duplicates too.
    ASSERT_EQ(box()->count(), 2);
    window->action(QStringLiteral("MnuFavClear"))->trigger();
    EXPECT_TRUE(state.Favorites.isEmpty());
    EXPECT_EQ(box()->count(), 0);
    EXPECT_EQ(pathsFile(), QByteArray());
    EXPECT_EQ(statusText(), QStringLiteral("Favorites Cleared!"));
    // Clearing happens without a confirmation question.
    EXPECT_TRUE(boxes.isEmpty());
}

}  // namespace
}  // namespace quarrow::test

/*
 * Drives the directory picker and its favorites against real directories in a temporary tree, with
 * a scripted UI answering its questions. Some tests run the picker modally through the fixture's
 * choose(), which queues a callback before the call blocks; others build a picker on the stack and
 * work its widgets directly. Widgets and menu items are found by object name, so those names are
 * part of what is tested. The picker and the setup window work on the same AppState, so a change
 * to Favorites is checked in the state and in the widgets that show it. Questions are answered
 * from ui.answers, filled before the action that asks them.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include "core/Config.h"
#include "support/FakeUi.h"
#include "support/ZipFixtures.h"
#include "ui/DirectoryPicker.h"
#include "ui/SetupDialog.h"

namespace quarrow {
namespace {

using test::FakeUi;

// Searches all descendants, so nesting in layouts or group boxes does not matter, but both the
// type and the object name must match. A miss is recorded as a failure and null is still returned,
// because a fatal assertion cannot be used in a function that returns a value.
template <typename T>
T* Child(QWidget& parent, const QString& name) {
    T* child = parent.findChild<T*>(name);
    EXPECT_NE(child, nullptr) << name.toStdString();
    return child;
}

// Matches the object name rather than the caption, so the captions can be checked separately. It
// looks only at the menu's own actions, not into submenus.
QAction* Item(DirectoryPicker& picker, const QString& name) {
    for (QAction* action : picker.favoritesMenu()->actions())
        if (action->objectName() == name) return action;
    ADD_FAILURE() << "no menu item " << name.toStdString();
    return nullptr;
}

// Keeps the order of the entries, so comparing the result checks order and duplicates as well as
// content.
QStringList BoxItems(QComboBox* box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
    return items;
}

// GoogleTest builds a new fixture for every test, so favorites, the saved file and the recorded
// questions do not carry over from one test to the next.
class DirectoryPickerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(temp.isValid());
        state.ConfigDir = temp.filePath("cfg");
        state.HomeDir = temp.filePath("home");
        start = temp.filePath("start");
        // The directories must be there before the picker opens: a missing start would send it to
        // HomeDir, and paths.cfg is written into ConfigDir.
        for (const QString& dir : {state.ConfigDir, state.HomeDir, start, start + "/sub"})
            ASSERT_TRUE(QDir().mkpath(dir));
        // Comes after the paths are set, so that the configuration is read from the temporary
        // tree.
        LoadConfig(state, ui);
    }

    // Opens the picker modally and lets `act` work on it once it is up.
    std::optional<QString> choose(const QString& title, const QString& caption, const QString& dir,
                                  std::function<void(DirectoryPicker&)> act) {
        // Queued before the modal call below, which does not return until the picker closes; the
        // timer fires inside the picker's own event loop. A failed assertion in here leaves only
        // the lambda, not the test.
        QTimer::singleShot(0, [act] {
            auto* picker = qobject_cast<DirectoryPicker*>(QApplication::activeModalWidget());
            ASSERT_NE(picker, nullptr);
            act(*picker);
            if (picker->isVisible()) picker->reject();  // never leave the test hanging
        });
        return DirectoryPicker::choose(state, ui, title, caption, dir, nullptr);
    }

    // Declared first and so destroyed last: the directories outlive the other members.
    QTemporaryDir temp;
    AppState state;
    FakeUi ui;
    QString start;
};

TEST_F(DirectoryPickerTest, ConfirmAnswersTheDirectoryShownWithTheCallersTexts) {
    QString title, confirm, cancel;
    // The texts are copied out inside the callback, while the picker still exists. Moving to "sub"
    // first shows that the answer is the directory on display and not the start passed in.
    const auto chosen = choose("Selete Directory to Copy Files?", "Copy Files Now!", start,
                               [&](DirectoryPicker& picker) {
                                   title = picker.windowTitle();
                                   confirm = Child<QPushButton>(picker, "Command1")->text();
                                   cancel = Child<QPushButton>(picker, "Command2")->text();
                                   picker.setCurrentDir(start + "/sub");
                                   Child<QPushButton>(picker, "Command1")->click();
                               });
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, start + "/sub");
    EXPECT_EQ(title, "Selete Directory to Copy Files?");
    EXPECT_EQ(confirm, "Copy Files Now!");
    EXPECT_EQ(cancel, "CANCLE");
}

TEST_F(DirectoryPickerTest, CancelAndTheWindowFrameAnswerNothing) {
    // Both ways out must give nullopt, which is different from an empty path.
    const struct {
        const char* what;
        std::function<void(DirectoryPicker&)> act;
    } cases[] = {
        {"CANCLE", [](DirectoryPicker& p) { Child<QPushButton>(p, "Command2")->click(); }},
        {"window frame", [](DirectoryPicker& p) { p.close(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(choose("t", "OK", start, c.act), std::nullopt);
    }
}

TEST_F(DirectoryPickerTest, EmptyCaptionShowsOkAndAMissingStartOpensAtHome) {
    // "gone" is never created, so the picker has to fall back to HomeDir.
    DirectoryPicker picker(state, ui, QString(), QString(), temp.filePath("gone"));
    EXPECT_EQ(Child<QPushButton>(picker, "Command1")->text(), "OK");
    EXPECT_FALSE(picker.windowTitle().isEmpty());
    EXPECT_EQ(picker.currentDir(), state.HomeDir);
    auto* drives = Child<QComboBox>(picker, "Drive1");
    ASSERT_GT(drives->count(), 0);
    EXPECT_EQ(drives->itemText(0), "/");
}

TEST_F(DirectoryPickerTest, ADriveThatCannotBeReadChangesNothing) {
    DirectoryPicker picker(state, ui, "t", "OK", start);
    auto* drives = Child<QComboBox>(picker, "Drive1");
    const QString before = drives->currentText();
    // The bad entry is appended, so it sits at count() - 1 and leaves "/" at index 0 for the last
    // step.
    drives->addItem(temp.filePath("no-such-volume/"));
    // The signal is emitted by hand because QComboBox raises activated only for a user's choice,
    // not when code sets the index.
    emit drives->activated(drives->count() - 1);
    EXPECT_EQ(picker.currentDir(), start);
    EXPECT_EQ(drives->currentText(), before);
    emit drives->activated(0);  // "/" can be read
    EXPECT_EQ(picker.currentDir(), "/");
}

TEST_F(DirectoryPickerTest, FavoritesBoxMovesTheListOrDropsAGoneEntryFromItselfOnly) {
    const QString gone = temp.filePath("gone") + "/";
    state.Favorites = QStringList{start + "/sub/", gone};
    DirectoryPicker picker(state, ui, "t", "OK", start);
    auto* box = Child<QComboBox>(picker, "Combo1");
    EXPECT_EQ(box->placeholderText(), "Select Favorite!");
    EXPECT_EQ(BoxItems(box), state.Favorites);

    // The entry ends in a slash, but currentDir() reports the directory without one.
    emit box->activated(0);
    EXPECT_EQ(picker.currentDir(), start + "/sub");

    ui.answers = {MsgAnswer::No, MsgAnswer::Yes};  // do not create it; remove the shortcut
    emit box->activated(1);
    EXPECT_EQ(BoxItems(box), QStringList{start + "/sub/"});
    // The box drops to one entry while the state keeps both: removing here is local to this box.
    EXPECT_EQ(state.Favorites.size(), 2);
    EXPECT_EQ(picker.currentDir(), start + "/sub");
    EXPECT_EQ(ui.boxTexts(), (QStringList{"Directory Not Found Do You Want to Create it?",
                                          "Do you wish to remove the ShortCut?"}));
}

TEST_F(DirectoryPickerTest, FavoritesMenuAddsTheDirectoryShownAndClears) {
    DirectoryPicker picker(state, ui, "t", "OK", start);
    auto* box = Child<QComboBox>(picker, "Combo1");
    EXPECT_EQ(picker.favoritesMenu()->title(), "Favorites");
    QStringList captions;
    for (QAction* action : picker.favoritesMenu()->actions()) captions << action->text();
    EXPECT_EQ(captions, (QStringList{"Clear", "Edit", "Add"}));

    Item(picker, "MnuAddFav")->trigger();
    EXPECT_EQ(state.Favorites, QStringList{start + "/"});
    EXPECT_EQ(BoxItems(box), QStringList{start + "/"});
    // The file holds one favorite per line, with its trailing slash and a CRLF ending.
    EXPECT_EQ(test::ReadAll(QDir(state.ConfigDir).filePath("paths.cfg")),
              (start + "/\r\n").toUtf8());

    Item(picker, "MnuFavClear")->trigger();
    EXPECT_TRUE(state.Favorites.isEmpty());
    EXPECT_EQ(box->count(), 0);
    EXPECT_TRUE(test::ReadAll(QDir(state.ConfigDir).filePath("paths.cfg")).isEmpty());
    EXPECT_EQ(ui.statuses.last(), "Favorites Cleared!");
}

TEST_F(DirectoryPickerTest, RightButtonOnTheDirectoryListPopsUpTheFavoritesMenuOverTheShownDirectory) {
    DirectoryPicker picker(state, ui, "t", "OK", start);
    picker.resize(500, 500);
    picker.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
    auto* list = Child<QTreeView>(picker, "FileDir1");
    ASSERT_EQ(picker.currentDir(), start);
    // A row that is not the shown directory: its child "sub", or any other row.
    QModelIndex other = list->currentIndex();
    // Opening the row brings "sub" directly below it if it is already loaded; otherwise the row
    // above serves.
    list->expand(other);
    for (const QModelIndex candidate :
         {list->indexBelow(list->currentIndex()), list->indexAbove(list->currentIndex())})
        if (candidate.isValid()) {
            other = candidate;
            break;
        }
    // A click on the current row would prove nothing, since the directory would be the same either
    // way.
    ASSERT_NE(other, list->currentIndex());
    QWidget* popped = nullptr;
    // Queued before the click, because a menu that runs its own event loop holds mouseClick until
    // it closes; closing it here lets the click return.
    QTimer::singleShot(0, [&] {
        popped = QApplication::activePopupWidget();
        // Add, as the user would from the menu the right button opened.
        if (popped) Item(picker, "MnuAddFav")->trigger();
        if (popped) popped->close();
    });
    QTest::mouseClick(list->viewport(), Qt::RightButton, {}, list->visualRect(other).center());
    // Covers a menu that does not block: the timer then runs during this wait, for at most five
    // seconds.
    QTest::qWaitFor([&] { return popped != nullptr; }, 5000);
    EXPECT_EQ(popped, picker.favoritesMenu());
    // The row under the pointer did not become the directory: Add took the shown one.
    EXPECT_EQ(picker.currentDir(), start);
    EXPECT_EQ(state.Favorites, QStringList{start + "/"});
}

TEST_F(DirectoryPickerTest, AnEntryRemovedFromTheBoxStaysRemovedWhenAnotherIsAdded) {
    const QString gone = temp.filePath("gone") + "/";
    state.Favorites = QStringList{gone, start + "/sub/"};
    DirectoryPicker picker(state, ui, "t", "OK", start);
    auto* box = Child<QComboBox>(picker, "Combo1");
    ui.answers = {MsgAnswer::No, MsgAnswer::Yes};  // do not create it; remove the shortcut
    emit box->activated(0);
    ASSERT_EQ(BoxItems(box), QStringList{start + "/sub/"});
    Item(picker, "MnuAddFav")->trigger();
    // The state still holds all three entries, while the box leaves out the removed one even after
    // Add refreshes it.
    EXPECT_EQ(state.Favorites, (QStringList{gone, start + "/sub/", start + "/"}));
    EXPECT_EQ(BoxItems(box), (QStringList{start + "/sub/", start + "/"}));
    // Clear forgets it along with the rest.
    Item(picker, "MnuFavClear")->trigger();
    EXPECT_EQ(box->count(), 0);
    // The same path goes back into the state; its return to the box after Add shows that Clear
    // dropped the memory of the removal.
    state.Favorites = QStringList{gone};
    Item(picker, "MnuAddFav")->trigger();
    EXPECT_EQ(BoxItems(box), (QStringList{gone, start + "/"}));
}

TEST_F(DirectoryPickerTest, AddAndClearShowAtOnceInTheSetupWindowBeneath) {
    state.Favorites = QStringList{"/x/"};
    // The Work Path search opens the picker over the setup window.
    SetupDialog setup(state, ui, SetupDialog::FavoritesTab);
    auto* list = Child<QListWidget>(setup, "List3");
    ASSERT_EQ(list->count(), 1);
    DirectoryPicker picker(state, ui, "", "OK", start);
    Item(picker, "MnuAddFav")->trigger();
    QStringList shown;
    for (int i = 0; i < list->count(); ++i) shown << list->item(i)->text();
    EXPECT_EQ(shown, (QStringList{"/x/", start + "/"}));
    Item(picker, "MnuFavClear")->trigger();
    EXPECT_EQ(list->count(), 0);
}

TEST_F(DirectoryPickerTest, APathTypedOrPastedMovesTheList) {
    DirectoryPicker picker(state, ui, "t", "OK", start);
    auto* path = Child<QLineEdit>(picker, "TxtPath");
    EXPECT_EQ(path->text(), start);
    struct Case {
        QString typed;
        bool moves;
        QString shown;
    };
    // The rows run in order and each starts where the last ended: start, sub, back to start, sub
    // again, then two refusals that stay in sub.
    const Case cases[] = {
        {start + "/sub", true, start + "/sub"},
        {"..", true, start},  // relative to the directory shown
        {"sub/", true, start + "/sub"},
        {temp.filePath("missing"), false, start + "/sub"},
        {"", false, start + "/sub"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        path->setText(c.typed);
        QTest::keyClick(path, Qt::Key_Return);
        EXPECT_EQ(picker.currentDir(), c.shown);
        if (c.moves) EXPECT_EQ(path->text(), c.shown);
    }
    EXPECT_TRUE(ui.statuses.last().startsWith("No directory"));
    // The field offers the directories there as they are typed.
    ASSERT_NE(path->completer(), nullptr);
    // OK takes the directory the field led to.
    path->setText(start);
    QTest::keyClick(path, Qt::Key_Return);
    Child<QPushButton>(picker, "Command1")->click();
    // Here result() gives the chosen path, not the integer code of QDialog.
    EXPECT_EQ(picker.result(), start);
}

TEST_F(DirectoryPickerTest, NewFolderMakesOneFolderInTheShownDirectoryAndGoesThere) {
    DirectoryPicker picker(state, ui, "t", "OK", start);
    EXPECT_EQ(Child<QPushButton>(picker, "CmdNewFolder")->text(), "New Folder");
    struct Case {
        QString name;
        bool made;
    };
    const Case cases[] = {
        {"fresh", true},
        {"sub", true},  // there already: gone into
        {"../outside", false},
        {"a/b", false},
        {"..", false},
        {"  ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // A successful round ends inside the folder, so without this the next name would be
        // resolved there.
        picker.setCurrentDir(start);
        EXPECT_EQ(picker.makeFolder(c.name), c.made);
        EXPECT_EQ(picker.currentDir(), c.made ? start + "/" + c.name.trimmed() : start);
    }
    EXPECT_TRUE(QFileInfo(start + "/fresh").isDir());
    // From start, "../outside" would land beside it in the temporary directory, so that is where
    // to look.
    EXPECT_FALSE(QFileInfo::exists(temp.filePath("outside")));
    // Through the button and its question, as the user does it.
    picker.setCurrentDir(start);
    // The click below blocks in the name question, so its answer must already be queued.
    QTimer::singleShot(0, [] {
        auto* ask = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(ask, nullptr);
        ask->setTextValue("by button");
        ask->accept();
    });
    Child<QPushButton>(picker, "CmdNewFolder")->click();
    EXPECT_EQ(picker.currentDir(), start + "/by button");
}

TEST_F(DirectoryPickerTest, EditOpensTheSetupWindowOnItsFavoritesTab) {
    state.Favorites = QStringList{"/x/"};
    DirectoryPicker picker(state, ui, "t", "OK", start);
    // No tab has index -1, so the check fails if the callback never reaches the window.
    int shownTab = -1;
    QTimer::singleShot(0, [&] {
        auto* setup = qobject_cast<SetupDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(setup, nullptr);
        shownTab = setup->findChild<QTabWidget*>("SSTab1")->currentIndex();
        state.Favorites << "/y/";  // as its list edits would
        setup->close();
    });
    Item(picker, "MnuEditFav")->trigger();
    EXPECT_EQ(shownTab, SetupDialog::FavoritesTab);
    // The picker's box shows the list as the setup window left it.
    EXPECT_EQ(BoxItems(Child<QComboBox>(picker, "Combo1")), (QStringList{"/x/", "/y/"}));
}

TEST_F(DirectoryPickerTest, EditWithTheSetupWindowAlreadyOpenTurnsThatWindow) {
    // Starts on another tab so that the switch can be seen. The window need not be shown to be
    // found.
    SetupDialog setup(state, ui, SetupDialog::MiscSettings);
    DirectoryPicker picker(state, ui, "t", "OK", start);
    Item(picker, "MnuEditFav")->trigger();  // no second window: nothing modal to answer
    EXPECT_EQ(setup.findChild<QTabWidget*>("SSTab1")->currentIndex(), SetupDialog::FavoritesTab);
}

TEST_F(DirectoryPickerTest, EditGoesThroughTheMainWindowsHookWhenSet) {
    QWidget* parentSeen = nullptr;
    DirectoryPicker::editFavoritesHook = [&](QWidget* parent) { parentSeen = parent; };
    DirectoryPicker picker(state, ui, "t", "OK", start);
    Item(picker, "MnuEditFav")->trigger();
    // The hook is static and outlives the test: left set, it would catch Edit in later tests and
    // write through a reference to a local that is gone.
    DirectoryPicker::editFavoritesHook = nullptr;
    EXPECT_EQ(parentSeen, &picker);
}

}  // namespace
}  // namespace quarrow

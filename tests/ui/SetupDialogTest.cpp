/*
 * Drives the setup dialog the way a user does: widgets are found by object name, edited and
 * clicked, and the results are read from the widgets, the shared AppState and the files in a
 * temporary config directory. The dialog fills its controls from the state when it is constructed,
 * so a test prepares state and files first. List edits reach the state at once, while field and
 * toggle edits wait for APPLY, which saves the files and reads them back. FakeUi takes the place
 * of the pickers; its answers must be queued before the click that asks for them.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include "core/CheckSettings.h"
#include "core/Config.h"
#include "support/FakeUi.h"
#include "support/ZipFixtures.h"
#include "ui/SetupDialog.h"

namespace quarrow {
namespace {

using test::FakeUi;

// findChild searches the whole widget tree, so controls deep inside a tab page are found from the
// dialog itself. A wrong name or type records a failure but still returns null, because EXPECT
// does not leave the function; a caller that must stop there asserts on the result, as Click does.
template <typename T>
T* Child(QWidget& parent, const QString& name) {
    T* child = parent.findChild<T*>(name);
    EXPECT_NE(child, nullptr) << name.toStdString();
    return child;
}

// Reads a view's rows by name whichever widget class it has: a tree is tried first and gives
// column 0 of its top-level items, then a list. A name that matches neither gives an empty list
// without a failure.
QStringList ViewTexts(QWidget& dialog, const QString& name) {
    QStringList texts;
    if (auto* tree = dialog.findChild<QTreeWidget*>(name)) {
        for (int i = 0; i < tree->topLevelItemCount(); ++i) texts << tree->topLevelItem(i)->text(0);
    } else if (auto* list = dialog.findChild<QListWidget*>(name)) {
        for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
    }
    return texts;
}

// click() runs the connected slots before it returns, so the effects can be checked on the next
// line. It works on buttons of hidden pages and of dialogs not yet shown, but does nothing on a
// disabled button. A failed ASSERT here leaves this helper, not the calling test.
void Click(QWidget& dialog, const QString& name) {
    QPushButton* button = Child<QPushButton>(dialog, name);
    ASSERT_NE(button, nullptr);
    button->click();
}

// Gives a test its own config and home directories, so nothing written by one test is seen by the
// next. Dialogs are locals of the test bodies and are therefore destroyed before the state and ui
// they were given.
class SetupDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(temp.isValid());
        state.ConfigDir = temp.filePath(QStringLiteral("cfg"));
        state.HomeDir = temp.filePath(QStringLiteral("home"));
        ASSERT_TRUE(QDir().mkpath(state.ConfigDir));
        ASSERT_TRUE(QDir().mkpath(state.HomeDir));
        LoadConfig(state, ui);  // the first start writes the four files
        // Drops what the first start reported, so a later check of the statuses sees messages from
        // the test's own actions.
        ui.statuses.clear();
    }

    QString configFile(const QString& name) const { return QDir(state.ConfigDir).filePath(name); }
    // Splits a config file into its lines. Just one trailing empty piece is dropped, the one after
    // the final CR LF, so an empty entry at the end still counts: "one\r\n\r\n" splits into "one",
    // "", "" and comes back as "one", "".
    QStringList configLines(const QString& name) const {
        QStringList lines =
            QString::fromLatin1(test::ReadAll(configFile(name))).split(QStringLiteral("\r\n"));
        if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();  // after the last CR LF
        return lines;
    }

    // Declared first and so destroyed last: the directory is still there while state and ui are
    // torn down.
    QTemporaryDir temp;
    AppState state;
    // Holds the queued answers (directories, openFiles, saveFiles) and records the titles,
    // statuses and boxes that the dialog produced.
    FakeUi ui;
};

// The object names tested here are also the handles by which the other tests find their controls,
// so renaming a widget breaks more than this test.
TEST_F(SetupDialogTest, ShowsEveryTabCaptionAndControlOfTheWindow) {
    SetupDialog dialog(state, ui, SetupDialog::NfoFiles);
    EXPECT_EQ(dialog.windowTitle(), "Setup");
    QTabWidget* tabs = Child<QTabWidget>(dialog, "SSTab1");
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 4);
    EXPECT_EQ(tabs->tabText(0), "Nfo Files");
    EXPECT_EQ(tabs->tabText(1), "Clean Files");
    EXPECT_EQ(tabs->tabText(2), "Favorites");
    EXPECT_EQ(tabs->tabText(3), "Misc Settings");

    const struct {
        const char* name;
        const char* caption;
    } buttons[] = {
        {"CmdNfoRe", "Remove"},  {"CmdNfoAd", "Add"},        {"CmdDone", "Add to List"},
        {"Command2", "Remove"},  {"Command3", "Add"},        {"CmdAddClean", "Add to List"},
        {"Command14", "Remove"}, {"CmdSearch", "SEARCH"},    {"Command4", "SEARCH"},
        {"Command1", "SEARCH"},  {"CmdExitConfig", "APPLY"},
    };
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.name);
        QPushButton* button = Child<QPushButton>(dialog, b.name);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), b.caption);
    }
    const struct {
        const char* name;
        const char* caption;
    } toggles[] = {{"ChkSafeZip", "Use SafeZip Mode"},
                   {"ChkIncludDir", "Include Sub Directorys in Zip Files"},
                   {"ChkRecurse", "Recurse Directorys"},
                   {"ChkRandom", "Make Random # Nfo files"},
                   {"ChkExtDesc", "Add Extend Desc. To Text Listings"},
                   {"Option1", "Best Compression"},
                   {"Option2", "Normal Compression"},
                   {"Option3", "Fastest Compression"},
                   {"Option4", "Store With No Compression"}};
    for (const auto& t : toggles) {
        SCOPED_TRACE(t.name);
        // Check boxes and radio buttons share the base class QAbstractButton, which lets one table
        // cover both.
        QAbstractButton* box = Child<QAbstractButton>(dialog, t.name);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), t.caption);
    }
    // Labels are looked up by text among all labels, in no particular order, and further labels
    // are allowed.
    QStringList labels;
    for (QLabel* label : dialog.findChildren<QLabel*>()) labels << label->text();
    for (const char* label : {"Work Path:", "Zip-Comment:", "Your NFO File:", "Default Path:"})
        EXPECT_TRUE(labels.contains(label)) << label;
    QStringList frames;
    for (QGroupBox* box : dialog.findChildren<QGroupBox*>()) frames << box->title();
    // Compared as a whole list, unlike the labels: another group box anywhere in the dialog, or a
    // changed order of creation, fails here.
    EXPECT_EQ(frames, (QStringList{"Toggles", "Compression Type"}));
    for (const char* view : {"ListView1", "ListView2"}) {
        QTreeWidget* tree = Child<QTreeWidget>(dialog, view);
        ASSERT_NE(tree, nullptr);
        EXPECT_EQ(tree->headerItem()->text(0), "File Names");
    }
}

// The tab is passed as a plain index, 0 to 3 in the order of the captions, and the same numbers
// serve as the SetupDialog tab constants.
TEST_F(SetupDialogTest, OpensOnTheTabTheCallerAsksFor) {
    for (int tab = 0; tab < 4; ++tab) {
        SCOPED_TRACE(tab);
        SetupDialog dialog(state, ui, tab);
        EXPECT_EQ(Child<QTabWidget>(dialog, "SSTab1")->currentIndex(), tab);
    }
}

TEST_F(SetupDialogTest, ModalOpeningShowsTheTabAndApplyCloses) {
    int shownTab = -1;
    // Must be queued before open(), which does not return until the dialog is closed. The zero
    // timer fires once the modal event loop runs, and its click on APPLY is what ends that loop;
    // without it the test would wait forever.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<SetupDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // Read while the dialog is still open, since the tab can no longer be asked for after
        // open() has returned.
        shownTab = Child<QTabWidget>(*dialog, "SSTab1")->currentIndex();
        Click(*dialog, "CmdExitConfig");
    });
    SetupDialog::open(state, ui, SetupDialog::MiscSettings, nullptr);
    EXPECT_EQ(shownTab, SetupDialog::MiscSettings);
    // The pointer to the open dialog has to be cleared on closing, or a later caller would find a
    // window that is gone.
    EXPECT_EQ(SetupDialog::current(), nullptr);
}

TEST_F(SetupDialogTest, FieldsShowTheSettingsAtEveryOpening) {
    state.settings.WorkPath = "/w";
    state.settings.CommentFile = "/c.nfo";
    state.settings.NfoFile = "/n.nfo";
    state.settings.DefaultPath = "/d/";
    state.settings.SafeZipMode = 1;
    state.settings.RecurseDirs = 1;
    state.settings.RandomNfo = 2;  // only 1 counts as on
    {
        SetupDialog dialog(state, ui, SetupDialog::MiscSettings);
        EXPECT_EQ(Child<QLineEdit>(dialog, "TxtTempPath")->text(), "/w");
        // The field names are easily mixed up: TxtNfoFile shows CommentFile, and TxtNfoPath shows
        // NfoFile.
        EXPECT_EQ(Child<QLineEdit>(dialog, "TxtNfoFile")->text(), "/c.nfo");
        EXPECT_EQ(Child<QLineEdit>(dialog, "TxtNfoPath")->text(), "/n.nfo");
        EXPECT_EQ(Child<QLineEdit>(dialog, "TxtSavePath")->text(), "/d/");
        EXPECT_TRUE(Child<QCheckBox>(dialog, "ChkSafeZip")->isChecked());
        EXPECT_FALSE(Child<QCheckBox>(dialog, "ChkIncludDir")->isChecked());
        EXPECT_TRUE(Child<QCheckBox>(dialog, "ChkRecurse")->isChecked());
        EXPECT_FALSE(Child<QCheckBox>(dialog, "ChkRandom")->isChecked());
        // Never applied: the dialog is destroyed with this edit in it, and the next one must show
        // "/w" from the settings again.
        Child<QLineEdit>(dialog, "TxtTempPath")->setText("/edited");
    }
    SetupDialog again(state, ui, SetupDialog::MiscSettings);
    EXPECT_EQ(Child<QLineEdit>(again, "TxtTempPath")->text(), "/w");
}

// Levels 9, 2, 1 and 0 have an option of their own. Any other level shows as Normal, and APPLY
// then stores the option's level in place of the odd one: 5 selects Option2 and is saved as 2, and
// so is -3.
TEST_F(SetupDialogTest, CompressionLevelSelectsItsOptionAndOthersShowNormal) {
    const struct {
        qint16 level;
        const char* option;
        qint16 stored;
    } cases[] = {{9, "Option1", 9}, {2, "Option2", 2}, {1, "Option3", 1},
                 {0, "Option4", 0}, {5, "Option2", 2}, {-3, "Option2", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        state.settings.CompressLevel = c.level;
        SetupDialog dialog(state, ui, SetupDialog::MiscSettings);
        EXPECT_TRUE(Child<QRadioButton>(dialog, c.option)->isChecked());
        Click(dialog, "CmdExitConfig");
        EXPECT_EQ(state.settings.CompressLevel, c.stored);
        // Index 8 is the compression level, written with a blank on both sides, such as " 9 ".
        // value() gives an empty string for a missing line, so a short file fails the comparison
        // instead of stopping the program.
        EXPECT_EQ(configLines("quarrow.cfg").value(8), QStringLiteral(" %1 ").arg(c.stored));
    }
}

// Covers the whole path of APPLY: fields into the settings, settings and lists into the files, the
// window closed as accepted, and the files read again.
TEST_F(SetupDialogTest, ApplyStoresFieldsAndTogglesSavesClosesAndReloads) {
    // Set in memory and not yet on disk. They are still there at the end because APPLY writes the
    // lists before it reads the files back; in the other order the reload would replace them.
    state.NfoList = QStringList{"a.nfo", "b.nfo", "c.nfo"};
    state.Shitlist = QStringList{"ADVERT.EXE"};
    SetupDialog dialog(state, ui, SetupDialog::MiscSettings);
    dialog.show();
    const QString work = temp.filePath("work");
    Child<QLineEdit>(dialog, "TxtTempPath")->setText(work);
    Child<QLineEdit>(dialog, "TxtNfoFile")->setText("/typed/comment.txt");
    Child<QLineEdit>(dialog, "TxtNfoPath")->setText("/typed/mine.nfo");
    Child<QLineEdit>(dialog, "TxtSavePath")->setText("/typed/default/");
    Child<QCheckBox>(dialog, "ChkExtDesc")->setChecked(true);
    Child<QCheckBox>(dialog, "ChkIncludDir")->setChecked(true);
    Child<QRadioButton>(dialog, "Option3")->setChecked(true);
    Click(dialog, "CmdExitConfig");

    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(state.settings.WorkPath, work);
    EXPECT_EQ(state.settings.CommentFile, "/typed/comment.txt");
    EXPECT_EQ(state.settings.NfoFile, "/typed/mine.nfo");
    EXPECT_EQ(state.settings.DefaultPath, "/typed/default/");
    EXPECT_EQ(state.settings.ExtDesc, 1);
    EXPECT_EQ(state.settings.IncludeDirs, 1);
    EXPECT_EQ(state.settings.SafeZipMode, 0);
    EXPECT_EQ(state.settings.CompressLevel, 1);
    // Written, then read back.
    const QStringList lines = configLines("quarrow.cfg");
    // An assertion and not an expectation, since the indexing below must not run past the end of a
    // shorter list.
    ASSERT_EQ(lines.size(), 10);
    EXPECT_EQ(lines[0], work);
    EXPECT_EQ(lines[3], "/typed/default/");
    EXPECT_EQ(lines[5], " 1 ");
    EXPECT_EQ(lines[9], " 1 ");
    // The directory did not exist when its path was typed; applying the settings has created it.
    EXPECT_TRUE(QFileInfo(work).isDir());
    EXPECT_EQ(state.NfoList, (QStringList{"a.nfo", "b.nfo", "c.nfo"}));
    ASSERT_FALSE(ui.statuses.isEmpty());
    // The reload reports its counts last: three names in NfoList, one in Shitlist, no favorites.
    // The numbers are padded to two places, hence the two blanks before each.
    EXPECT_EQ(ui.statuses.last(), "Done.. There are  3 Nfo,  1 Trash,  0 Paths");
}

// Runs one set of tests on both list tabs. The parameter is the tab's index, 0 for NfoList and 1
// for Shitlist, and also chooses the matching widget names and config file, so the accessors below
// must agree on that meaning.
class SetupListTabTest : public SetupDialogTest, public ::testing::WithParamInterface<int> {
protected:
    // Returned by reference, so a test can fill the list before it opens the dialog and later read
    // what the dialog made of it.
    QStringList& list() { return GetParam() == 0 ? state.NfoList : state.Shitlist; }
    QString view() const { return GetParam() == 0 ? "ListView1" : "ListView2"; }
    QString addButton() const { return GetParam() == 0 ? "CmdNfoAd" : "Command3"; }
    QString removeButton() const { return GetParam() == 0 ? "CmdNfoRe" : "Command2"; }
    QString doneButton() const { return GetParam() == 0 ? "CmdDone" : "CmdAddClean"; }
    QString entry() const { return GetParam() == 0 ? "TxtAddNfo" : "TxtAddClean"; }
    QString file() const { return GetParam() == 0 ? "nfo.cfg" : "shitlist.cfg"; }
};

// Add switches the tab into an entry mode, with the text box and "Add to List" shown, Add hidden
// and Remove disabled; "Add to List" switches it back whether or not the name was new. With
// "vantry.nfo" listed, "VANTRY.nfo" leaves the list as it was, and the first spelling stays.
TEST_P(SetupListTabTest, AddComparesWithoutCaseAndReturnsTheTabToIdle) {
    const struct {
        const char* what;
        QStringList before;
        QString typed;
        QStringList after;
    } cases[] = {
        {"a new name is appended as typed",
         {"vantry.nfo"},
         "Other.NFO",
         {"vantry.nfo", "Other.NFO"}},
        {"names differing only in case are already listed",
         {"vantry.nfo"},
         "VANTRY.nfo",
         {"vantry.nfo"}},
        {"an empty entry adds an empty name", {"x.nfo"}, "", {"x.nfo", ""}},
        {"an empty entry adds nothing when one is listed", {"", "x.nfo"}, "", {"", "x.nfo"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Comes before the constructor, which copies the list into the view.
        list() = c.before;
        SetupDialog dialog(state, ui, GetParam());
        // isVisible() is false for any child of a window that is not shown, so the visibility
        // checks below need the dialog on screen.
        dialog.show();
        QPushButton* add = Child<QPushButton>(dialog, addButton());
        QPushButton* remove = Child<QPushButton>(dialog, removeButton());
        QPushButton* done = Child<QPushButton>(dialog, doneButton());
        QLineEdit* box = Child<QLineEdit>(dialog, entry());
        EXPECT_TRUE(add->isVisible());
        EXPECT_FALSE(box->isVisible());
        EXPECT_FALSE(done->isVisible());

        add->click();
        EXPECT_FALSE(add->isVisible());
        EXPECT_FALSE(remove->isEnabled());
        EXPECT_TRUE(box->isVisible());
        EXPECT_TRUE(done->isVisible());
        box->setText(c.typed);
        done->click();

        // State and view are checked separately because the dialog keeps both: a name added to one
        // alone would show here.
        EXPECT_EQ(list(), c.after);
        EXPECT_EQ(ViewTexts(dialog, view()), c.after);
        EXPECT_TRUE(add->isVisible());
        EXPECT_TRUE(remove->isEnabled());
        EXPECT_FALSE(box->isVisible());
        EXPECT_EQ(box->text(), c.typed);  // kept for the next "Add"
        EXPECT_TRUE(ui.boxes.isEmpty());  // silently
    }
}

TEST_P(SetupListTabTest, AnEmptyNameIsStoredAndReadBackLikeAnyOther) {
    list() = QStringList{"one"};
    SetupDialog dialog(state, ui, GetParam());
    Click(dialog, addButton());
    Child<QLineEdit>(dialog, entry())->clear();
    Click(dialog, doneButton());
    Click(dialog, "CmdExitConfig");
    // Each name ends in its own CR LF, so an empty name is a bare CR LF after "one". Reading must
    // not skip that line as blank, or the list would come back from APPLY one entry shorter.
    EXPECT_EQ(test::ReadAll(configFile(file())), QByteArray("one\r\n\r\n"));
    EXPECT_EQ(list(), (QStringList{"one", ""}));
}

// Several rows go in one click, and rows move up as earlier ones are taken out. Deleting 0, 2 and
// 4 in rising order by their old numbers would remove r0, then r3, and find no row 4, leaving r1,
// r2 and r4 where r1 and r3 are expected.
TEST_P(SetupListTabTest, RemoveTakesEverySelectedRow) {
    list() = QStringList{"r0", "r1", "r2", "r3", "r4"};
    SetupDialog dialog(state, ui, GetParam());
    QTreeWidget* tree = Child<QTreeWidget>(dialog, view());
    Click(dialog, removeButton());  // nothing selected: nothing happens
    EXPECT_EQ(list().size(), 5);
    for (int row : {0, 2, 4}) tree->topLevelItem(row)->setSelected(true);
    Click(dialog, removeButton());
    EXPECT_EQ(list(), (QStringList{"r1", "r3"}));
    EXPECT_EQ(ViewTexts(dialog, view()), (QStringList{"r1", "r3"}));
}

TEST_P(SetupListTabTest, SwitchingTabsKeepsTheEntryMode) {
    SetupDialog dialog(state, ui, GetParam());
    dialog.show();
    Click(dialog, addButton());
    auto* tabs = Child<QTabWidget>(dialog, "SSTab1");
    // 1 - GetParam() is the other list tab: 1 from tab 0, and 0 from tab 1.
    tabs->setCurrentIndex(1 - GetParam());
    tabs->setCurrentIndex(GetParam());
    // Checked only after coming back to the tab, since controls on a page that is not current
    // count as invisible.
    EXPECT_TRUE(Child<QLineEdit>(dialog, entry())->isVisible());
    // The other list tab stayed idle.
    tabs->setCurrentIndex(1 - GetParam());
    // The names are spelled out here because addButton() gives this tab's own button, and the
    // other tab's is wanted. It is hidden during entry, so seeing it means that tab is idle.
    EXPECT_TRUE(Child<QPushButton>(dialog, GetParam() == 0 ? "Command3" : "CmdNfoAd")->isVisible());
}

INSTANTIATE_TEST_SUITE_P(NfoAndCleanTabs, SetupListTabTest, ::testing::Values(0, 1),
                         [](const auto& info) {
                             // Becomes the ending of the test names in place of 0 and 1; the two
                             // must differ and hold letters, digits or underscores only.
                             return info.param == 0 ? "NfoFiles" : "CleanFiles";
                         });

// Same rule as on the list tabs, with neighbouring rows: taking 1, 2 and 3 by their old numbers in
// rising order would leave "/c/" behind.
TEST_F(SetupDialogTest, RemoveOnTheFavoritesTabTakesEverySelectedLine) {
    state.Favorites = QStringList{"/a/", "/b/", "/c/", "/d/"};
    SetupDialog dialog(state, ui, SetupDialog::FavoritesTab);
    QListWidget* list = Child<QListWidget>(dialog, "List3");
    ASSERT_EQ(list->count(), 4);
    for (int row : {1, 2, 3}) list->item(row)->setSelected(true);
    Click(dialog, "Command14");
    EXPECT_EQ(state.Favorites, (QStringList{"/a/"}));
    EXPECT_EQ(ViewTexts(dialog, "List3"), (QStringList{"/a/"}));
}

// A picked directory goes to two places: into the Work Path field, where it waits for APPLY, and
// straight into DefaultPath, in the settings and in quarrow.cfg.
TEST_F(SetupDialogTest, WorkPathSearchTakesThePickedDirectoryAndSetsTheDefaultPath) {
    const QString picked = temp.filePath("picked");
    ASSERT_TRUE(QDir().mkpath(picked));
    state.settings.DefaultPath = "/before/";
    // The stale flag must not make the new pick look cancelled.
    state.AbortFlag = 1;  // left by an earlier cancel
    SetupDialog dialog(state, ui, SetupDialog::MiscSettings);
    ui.directories.push_back(picked);
    Click(dialog, "CmdSearch");

    EXPECT_EQ(ui.directoryTitles, (QStringList{QString()}));
    // The picker's answer has no slash at the end; one is added before the path is used.
    EXPECT_EQ(Child<QLineEdit>(dialog, "TxtTempPath")->text(), picked + "/");
    EXPECT_EQ(state.settings.DefaultPath, picked + "/");
    EXPECT_EQ(configLines("quarrow.cfg").value(3), picked + "/");  // written at once
    // The Default Path field is not refreshed by the search and still shows the value from the
    // opening, which is why the APPLY below puts "/before/" back.
    EXPECT_EQ(Child<QLineEdit>(dialog, "TxtSavePath")->text(), "/before/");

    // A later APPLY stores the Default Path field's text over it.
    Click(dialog, "CmdExitConfig");
    EXPECT_EQ(state.settings.WorkPath, picked + "/");
    EXPECT_EQ(state.settings.DefaultPath, "/before/");
}

TEST_F(SetupDialogTest, CancelledSearchesLeaveTheirFields) {
    state.settings.WorkPath = "/w";
    state.settings.CommentFile = "/c";
    state.settings.NfoFile = "/n";
    SetupDialog dialog(state, ui, SetupDialog::MiscSettings);
    // A cancelled directory picker answers nullopt, a cancelled file dialog an empty list. One
    // answer is queued for each of the three clicks below.
    ui.directories.push_back(std::nullopt);
    ui.openFiles.push_back({});
    ui.openFiles.push_back({});
    Click(dialog, "CmdSearch");
    Click(dialog, "Command4");
    Click(dialog, "Command1");
    // The cancel is left visible in the shared state after the fields have been spared.
    EXPECT_EQ(state.AbortFlag, 1);
    EXPECT_EQ(Child<QLineEdit>(dialog, "TxtTempPath")->text(), "/w");
    EXPECT_EQ(Child<QLineEdit>(dialog, "TxtNfoFile")->text(), "/c");
    EXPECT_EQ(Child<QLineEdit>(dialog, "TxtNfoPath")->text(), "/n");
}

TEST_F(SetupDialogTest, FileSearchesUseTheirOwnTitles) {
    SetupDialog dialog(state, ui, SetupDialog::MiscSettings);
    // Answers are used up in the order they were queued, so this one goes to Command4 and the next
    // to Command1. The titles are recorded in the same order.
    ui.openFiles.push_back({"/x/comment.txt"});
    ui.openFiles.push_back({"/x/mine.nfo"});
    Click(dialog, "Command4");
    Click(dialog, "Command1");
    EXPECT_EQ(ui.openDialogTitles,
              (QStringList{"Select A Zip-Comment", "Select A Temp Directory"}));
    EXPECT_EQ(Child<QLineEdit>(dialog, "TxtNfoFile")->text(), "/x/comment.txt");
    EXPECT_EQ(Child<QLineEdit>(dialog, "TxtNfoPath")->text(), "/x/mine.nfo");
}

TEST_F(SetupDialogTest, WorkPathSearchKeepsFavoritesRemovedOnTheTab) {
    state.Favorites = QStringList{"/keep/", "/drop/"};
    // Puts both favorites into paths.cfg, so the file holds an entry that a later reading could
    // bring back.
    SaveConfig(state, ui);
    SetupDialog dialog(state, ui, SetupDialog::FavoritesTab);
    Child<QListWidget>(dialog, "List3")->item(1)->setSelected(true);
    // Remove has to write paths.cfg itself. If the change stayed in memory until APPLY, the
    // picker's reading of the file would return "/drop/" to the list, even though the pick is then
    // cancelled.
    Click(dialog, "Command14");
    ui.directories.push_back(std::nullopt);
    Click(dialog, "CmdSearch");  // the picker re-reads paths.cfg when it opens
    EXPECT_EQ(state.Favorites, (QStringList{"/keep/"}));
    EXPECT_EQ(ViewTexts(dialog, "List3"), (QStringList{"/keep/"}));
}

// Closing without APPLY treats the two kinds of edits differently: the added and the removed name
// stay, while the typed path, the check box and the option are forgotten.
TEST_F(SetupDialogTest, ClosingByTheFrameDropsFieldEditsAndKeepsListEdits) {
    state.settings.WorkPath = temp.filePath("work");
    state.NfoList = QStringList{"a.nfo"};
    state.Shitlist = QStringList{"x.exe", "y.exe"};
    state.Favorites = QStringList{"/f/"};
    SaveConfig(state, ui);
    // A copy of all the settings, so one comparison covers every field that the unapplied edits
    // might have touched.
    const Settings before = state.settings;

    SetupDialog dialog(state, ui, SetupDialog::NfoFiles);
    dialog.show();
    Click(dialog, "CmdNfoAd");
    Child<QLineEdit>(dialog, "TxtAddNfo")->setText("b.nfo");
    Click(dialog, "CmdDone");
    Child<QTreeWidget>(dialog, "ListView2")->topLevelItem(0)->setSelected(true);
    Click(dialog, "Command2");
    Child<QLineEdit>(dialog, "TxtTempPath")->setText("/not/applied");
    Child<QCheckBox>(dialog, "ChkSafeZip")->setChecked(true);
    Child<QRadioButton>(dialog, "Option1")->setChecked(true);
    dialog.close();  // the window frame

    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(state.settings, before);
    EXPECT_EQ(state.NfoList, (QStringList{"a.nfo", "b.nfo"}));
    EXPECT_EQ(state.Shitlist, (QStringList{"y.exe"}));
    EXPECT_EQ(state.Favorites, (QStringList{"/f/"}));
    // The kept edits survive the next reading of the files.
    LoadConfig(state, ui);
    EXPECT_EQ(state.NfoList, (QStringList{"a.nfo", "b.nfo"}));
    EXPECT_EQ(state.Shitlist, (QStringList{"y.exe"}));
    EXPECT_EQ(state.settings, before);
}

TEST_F(SetupDialogTest, TheReleaseProfileIsChosenAmongTheBuiltInAndTheUsersOwn) {
    // Written before the dialog is constructed, because the combo is filled from the file at that
    // time.
    ASSERT_TRUE(test::WriteAll(configFile("profiles.ini"), "[profile Our site]\r\none NFO = folder 1 *.nfo\r\n"));
    {
        SetupDialog dialog(state, ui, SetupDialog::MiscSettings);
        auto* box = Child<QComboBox>(dialog, "CboProfile");
        ASSERT_NE(box, nullptr);
        QStringList items;
        for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
        // The order is fixed: no profile first, then the user's own, then the built-in ones. Index
        // 0 is therefore the way to choose none.
        EXPECT_EQ(items, (QStringList{"(none)", "Our site", "0-day ZIP release", "BBS file area", "scene disk set"}));
        EXPECT_EQ(box->currentIndex(), 0);
        box->setCurrentIndex(box->findText("scene disk set"));
        Click(dialog, "CmdExitConfig");
    }
    // Loaded anew after the dialog is gone, so this checks the stored choice and not the combo.
    EXPECT_EQ(LoadCheckSettings(state).profile, "scene disk set");
    QString error;
    EXPECT_EQ(ChosenProfile(state, LoadCheckSettings(state), {}, &error)->name, "scene disk set");
    {
        SetupDialog again(state, ui, SetupDialog::MiscSettings);
        auto* box = Child<QComboBox>(again, "CboProfile");
        EXPECT_EQ(box->currentText(), "scene disk set");
        box->setCurrentIndex(0);
        Click(again, "CmdExitConfig");
    }
    // Choosing "(none)" stores an empty name, not the caption.
    EXPECT_TRUE(LoadCheckSettings(state).profile.isEmpty());
}

// These two lists follow other rules than the two lists above them: the entry boxes are always at
// hand, a successful or refused entry leaves the box empty, and a text of blanks adds nothing,
// where the other lists accept an empty name. Letter case is ignored when looking for duplicates
// in both.
TEST_F(SetupDialogTest, TheJunkAndKeepListsAreEditedOnTheCleanFilesPage) {
    state.JunkList = {"pattern:*.url", "thumbs.db", "ws_ftp.log"};
    state.KeepList = {};
    {
        SetupDialog dialog(state, ui, SetupDialog::CleanFiles);
        EXPECT_EQ(ViewTexts(dialog, "LstJunk"), state.JunkList);
        EXPECT_TRUE(ViewTexts(dialog, "LstKeep").isEmpty());
        auto* keep = Child<QLineEdit>(dialog, "TxtAddKeep");
        keep->setText("pattern:grp*.nfo");
        Click(dialog, "CmdAddKeep");
        keep->setText("PATTERN:GRP*.NFO");  // already there, letter case aside
        Click(dialog, "CmdAddKeep");
        keep->setText("   ");  // nothing
        Click(dialog, "CmdAddKeep");
        EXPECT_TRUE(keep->text().isEmpty());
        auto* junk = Child<QListWidget>(dialog, "LstJunk");
        // Row 1 is "thumbs.db"; the entries around it keep their order.
        junk->item(1)->setSelected(true);
        Click(dialog, "CmdRemoveJunk");
        EXPECT_EQ(ViewTexts(dialog, "LstJunk"), (QStringList{"pattern:*.url", "ws_ftp.log"}));
        EXPECT_EQ(ViewTexts(dialog, "LstKeep"), (QStringList{"pattern:grp*.nfo"}));
        Click(dialog, "CmdExitConfig");
    }
    EXPECT_EQ(configLines("junklist.cfg"), (QStringList{"pattern:*.url", "ws_ftp.log"}));
    EXPECT_EQ(configLines("keeplist.cfg"), (QStringList{"pattern:grp*.nfo"}));
    EXPECT_EQ(state.JunkList, (QStringList{"pattern:*.url", "ws_ftp.log"}));  // read back after APPLY
    EXPECT_EQ(state.KeepList, (QStringList{"pattern:grp*.nfo"}));

    // Closed by the frame, a list edit is kept and written all the same.
    {
        SetupDialog dialog(state, ui, SetupDialog::CleanFiles);
        dialog.show();
        Child<QLineEdit>(dialog, "TxtAddJunk")->setText("desktop.ini");
        Click(dialog, "CmdAddJunk");
        dialog.close();
    }
    // The new name is appended at the end, after the two that APPLY left in the file.
    EXPECT_EQ(configLines("junklist.cfg"), (QStringList{"pattern:*.url", "ws_ftp.log", "desktop.ini"}));
}

// Each row sets up profiles.ini and the stored choice, opens the dialog, and reads the combo and
// the note beside it. A choice whose profile no longer exists is still listed and selected, so
// opening the window and applying does not silently lose it.
TEST_F(SetupDialogTest, TheProfileRowSaysWhatTheChosenProfileChecksOrWhyItCannot) {
    struct Row {
        const char* name;
        QByteArray profilesIni;  // empty: no file
        QString chosen;          // checks/profile before the window opens
        QString noteHas;         // what the note beside the combo says
        QString tipHas;          // the chosen item's tooltip
    } rows[] = {
        {"a built-in profile lists its rules", {}, "scene disk set", "one SFV, one NFO, volumes", "Built in: "},
        {"the user's own profile lists its rules", "[profile Our site]\r\nwanted NFO = folder 1 *.nfo\r\n",
         "Our site", "wanted NFO", "Yours, from profiles.ini: wanted NFO"},
        {"no profile says that no rules apply", {}, "", "no rules", ""},
        {"a profile that is gone stays chosen and is named as missing", {}, "Old site", "not in profiles.ini", ""},
        {"a damaged profiles.ini is told", "nothing = here\r\n", "", "profiles.ini cannot be read: ", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Rows share one config directory; without this a row that wants no file would find the
        // one left by the row before.
        QFile::remove(configFile("profiles.ini"));
        if (!r.profilesIni.isEmpty()) ASSERT_TRUE(test::WriteAll(configFile("profiles.ini"), r.profilesIni));
        SaveProfileChoice(state, r.chosen);
        SetupDialog dialog(state, ui, SetupDialog::MiscSettings);
        auto* box = Child<QComboBox>(dialog, "CboProfile");
        auto* note = Child<QLabel>(dialog, "LbProfileNote");
        ASSERT_TRUE(box && note);
        // The item's data holds the profile's plain name, empty for none, so it can be compared
        // with the stored choice whatever caption the item has.
        EXPECT_EQ(box->currentData().toString(), r.chosen);
        EXPECT_TRUE(note->text().contains(r.noteHas)) << note->text().toStdString();
        // An empty tipHas is contained in any text, so rows that leave it empty put no demand on
        // the tooltip.
        EXPECT_TRUE(box->itemData(box->currentIndex(), Qt::ToolTipRole).toString().contains(r.tipHas));
    }
    // Another choice changes the note at once.
    SaveProfileChoice(state, {});
    QFile::remove(configFile("profiles.ini"));
    SetupDialog dialog(state, ui, SetupDialog::MiscSettings);
    auto* box = Child<QComboBox>(dialog, "CboProfile");
    // Changing the index is enough to update the note; nothing has been applied or saved yet.
    box->setCurrentIndex(box->findText("BBS file area"));
    EXPECT_TRUE(Child<QLabel>(dialog, "LbProfileNote")->text().startsWith("one description, at most one NFO"));
}

TEST_F(SetupDialogTest, ALongPathOrPatternListShowsItsStart) {
    // Makes a path of 305 characters, far wider than the field. QLineEdit leaves the cursor at the
    // end after setText and scrolls to it, so the start shows only if the dialog moves the cursor
    // back.
    state.settings.WorkPath = "/srv/" + QString(300, QLatin1Char('w'));
    SetupDialog dialog(state, ui, SetupDialog::MiscSettings);
    dialog.show();
    for (const char* name : {"TxtTempPath", "TxtArchivePatterns"}) {
        SCOPED_TRACE(name);
        auto* field = Child<QLineEdit>(dialog, name);
        // Makes sure the text is long enough for the cursor check to mean something; the pattern
        // field is tested with the value it has by default.
        EXPECT_GT(field->text().size(), 40);
        EXPECT_EQ(field->cursorPosition(), 0);
    }
}

// Keeps three things apart: what is typed, what is stored, and the file that is used.
// "past.sqlite" is stored and shown as typed, but resolved against ConfigDir when used. The
// default path is not stored at all, even when typed in full, so it goes on following the config
// directory.
TEST_F(SetupDialogTest, TheCataloguePathIsKeptInTheSettingsAndShownAgain) {
    const QString fallback = QDir(state.ConfigDir).filePath("catalogue.sqlite");
    const QString elsewhere = temp.filePath("area/releases.sqlite");
    struct Row {
        const char* name;
        QString typed;
        QVariant stored;  // checks/catalog in quarrow.ini; invalid: not there
        QString used;     // the catalogue the checks open
        QString shown;    // the field at the next opening
    } rows[] = {
        {"a full path is kept as given", elsewhere, elsewhere, elsewhere, elsewhere},
        {"a relative path is beside the settings", "past.sqlite", "past.sqlite",
         QDir(state.ConfigDir).filePath("past.sqlite"), "past.sqlite"},
        {"an empty field is the default", "", QVariant(), fallback, ""},
        {"the default's own path follows the settings", fallback, QVariant(), fallback, ""},
        {"blanks around a path are dropped", "  " + elsewhere + " ", elsewhere, elsewhere, elsewhere},
    };
    // The rows run on the same ini file, each starting from what the last one stored. The empty
    // row thus also shows that applying an empty field removes the key "past.sqlite" was kept
    // under.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        {
            SetupDialog dialog(state, ui, SetupDialog::MiscSettings);
            QLineEdit* field = Child<QLineEdit>(dialog, "TxtCatalogue");
            ASSERT_NE(field, nullptr);
            EXPECT_EQ(field->placeholderText(), fallback);
            field->setText(row.typed);
            Click(dialog, "CmdExitConfig");
        }
        // Opened after the dialog has applied and gone, so the value comes from what was stored in
        // the file.
        QSettings ini(configFile("quarrow.ini"), QSettings::IniFormat);
        EXPECT_EQ(ini.value("checks/catalog"), row.stored);
        EXPECT_EQ(CatalogPath(state, LoadCheckSettings(state)), row.used);
        SetupDialog again(state, ui, SetupDialog::MiscSettings);
        EXPECT_EQ(Child<QLineEdit>(again, "TxtCatalogue")->text(), row.shown);
    }
}

// The catalogue is asked for with a save dialog, since the file may not exist yet. An empty answer
// is a cancel there and must not clear the field; as with other fields, the path is stored by
// APPLY.
TEST_F(SetupDialogTest, TheCatalogueSearchTakesTheChosenFileAndACancelKeepsTheField) {
    SetupDialog dialog(state, ui, SetupDialog::MiscSettings);
    QLineEdit* field = Child<QLineEdit>(dialog, "TxtCatalogue");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(Child<QPushButton>(dialog, "CmdSearchCatalogue")->text(), "SEARCH");
    ui.saveFiles.push_back(temp.filePath("new/cat.sqlite"));  // not there yet: a new catalogue
    Click(dialog, "CmdSearchCatalogue");
    EXPECT_EQ(field->text(), temp.filePath("new/cat.sqlite"));
    ui.saveFiles.push_back(QString());
    Click(dialog, "CmdSearchCatalogue");
    EXPECT_EQ(field->text(), temp.filePath("new/cat.sqlite"));
    EXPECT_EQ(ui.saveDialogTitles, (QStringList{"Select A Catalogue", "Select A Catalogue"}));
    Click(dialog, "CmdExitConfig");
    EXPECT_EQ(CatalogPath(state, LoadCheckSettings(state)), temp.filePath("new/cat.sqlite"));
}

}  // namespace
}  // namespace quarrow

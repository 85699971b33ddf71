// Every option of the setup window says what it does, naming the commands it acts on by their
// own captions; every toolbar command shows its key.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>

#include "MainWindowFixture.h"
#include "ui/SetupDialog.h"

namespace quarrow::test {
namespace {

// The captions of every menu item of the window, without their access keys.
QStringList MenuCaptions(QWidget* window) {
    QStringList captions;
    for (QAction* item : window->findChildren<QAction*>())
        captions << QString(item->text()).remove(QLatin1Char('&'));
    return captions;
}

TEST_F(MainWindowTest, EveryOptionOfTheSetupWindowHasATip) {
    SetupDialog dialog(state, *window, SetupDialog::MiscSettings);
    int options = 0;
    for (QWidget* control : dialog.findChildren<QWidget*>()) {
        const bool option = qobject_cast<QCheckBox*>(control) || qobject_cast<QRadioButton*>(control) ||
                            qobject_cast<QPushButton*>(control) || qobject_cast<QLineEdit*>(control) ||
                            qobject_cast<QAbstractSpinBox*>(control) ||
                            qobject_cast<QAbstractItemView*>(control) ||
                            qobject_cast<QGroupBox*>(control);
        // The spin box's own text field and the tab bar's inner parts are not options.
        if (!option || control->objectName().isEmpty() ||
            qobject_cast<QAbstractSpinBox*>(control->parentWidget()))
            continue;
        // The "Toggles" frame only groups its boxes.
        if (control->objectName() == QLatin1String("Frame1")) continue;
        ++options;
        EXPECT_FALSE(control->toolTip().isEmpty()) << control->objectName().toStdString();
        if (auto* button = qobject_cast<QAbstractButton*>(control))
            EXPECT_NE(control->toolTip(), button->text()) << control->objectName().toStdString();
    }
    // 2 lists with 3 buttons and an entry box each, the favourites and their button, 6 fields
    // with 4 searches, 5 toggles, the compression frame with 4 options, the worker count, APPLY,
    // the junk and the keep list with an entry box and 2 buttons each.
    EXPECT_EQ(options, 2 * 5 + 2 + 10 + 5 + 5 + 1 + 1 + 2 * 4);
}

// What each setting changes is told by the commands that read it.
struct TipCase {
    const char* control;
    QStringList commands;  // menu captions the tip must name
    QStringList words;     // further facts the tip must state
};

TEST_F(MainWindowTest, EachSettingsTipNamesTheCommandsThatReadIt) {
    SetupDialog dialog(state, *window, SetupDialog::MiscSettings);
    const QStringList captions = MenuCaptions(window.get());
    const TipCase cases[] = {
        {"ChkSafeZip", {"Process Archive Files", "Add Files to Archives"}, {"forced to the disk"}},
        {"ChkIncludDir", {"Add Files to Archives", "Process Archive Files"}, {"changes nothing"}},
        {"ChkRecurse", {"Add Files to Archives"}, {"quarrow-cli add", "sub-folders"}},
        {"ChkRandom", {"Process Archive Files"}, {"Work Path", "eight characters"}},
        {"ChkExtDesc", {"Create Filelist w/Disz"}, {"every line"}},
        {"Frame2", {"Process Archive Files", "Add Files to Archives"}, {}},
        {"Option1", {}, {"level 9"}},
        {"Option2", {}, {"level 6"}},
        {"Option3", {}, {"level 1"}},
        {"Option4", {}, {"not compressed"}},
        {"TxtNfoFile", {"Process Archive Files", "Change Archive Comments"}, {"zip comment"}},
        {"TxtNfoPath", {"Process Archive Files"}, {}},
        {"TxtTempPath", {"Process Archive Files"}, {"*.nfo", "file_id.diz"}},
        {"ListView1", {"Check Releases"}, {"Nfo page"}},
        {"ListView2", {"Process Archive Files"}, {"* and ? are not patterns", "pattern:"}},
        {"LstJunk", {"Process Archive Files", "Check Releases"}, {"new user"}},
        {"LstKeep", {}, {"never removed", "own NFO"}},
        {"TxtCatalogue", {"Check Releases", "Add to Catalogue"}, {"beside the settings"}},
    };
    for (const TipCase& c : cases) {
        SCOPED_TRACE(c.control);
        auto* control = dialog.findChild<QWidget*>(QString::fromLatin1(c.control));
        ASSERT_NE(control, nullptr);
        const QString tip = control->toolTip();
        for (const QString& command : c.commands) {
            EXPECT_TRUE(captions.contains(command)) << "no menu item " << command.toStdString();
            EXPECT_TRUE(tip.contains(command)) << command.toStdString() << " in " << tip.toStdString();
        }
        for (const QString& word : c.words)
            EXPECT_TRUE(tip.contains(word)) << word.toStdString() << " in " << tip.toStdString();
    }
}

// Each toolbar button's tip ends with the key of the menu item that runs the same command.
TEST_F(MainWindowTest, EveryToolbarTipShowsTheCommandsKey) {
    const std::pair<const char*, const char*> buttons[] = {
        {"TEST", "MnuTest"},        {"PROCESS", "MnuClean"},      {"UNZIP", "MnuUnzip"},
        {"COMMENTS", "MnuComment"}, {"ADD DIZ", "MnuAddDiz"},     {"ADD FILE", "MnuAddFileZip"},
        {"MAKE LIST", "MnuText"},   {"EXIT", "MnuExit"},
    };
    const QList<QAction*> toolbar = window->toolbar()->actions();
    ASSERT_EQ(toolbar.size(), int(std::size(buttons)));
    QStringList keys;
    for (int i = 0; i < toolbar.size(); ++i) {
        const auto& [caption, item] = buttons[i];
        SCOPED_TRACE(caption);
        EXPECT_EQ(toolbar[i]->text(), QString::fromLatin1(caption));
        const QAction* menuItem = window->action(QString::fromLatin1(item));
        ASSERT_NE(menuItem, nullptr);
        const QString key = menuItem->shortcut().toString(QKeySequence::NativeText);
        ASSERT_FALSE(key.isEmpty()) << "the command has no key";
        EXPECT_TRUE(toolbar[i]->toolTip().endsWith(QStringLiteral(" (%1)").arg(key)))
            << toolbar[i]->toolTip().toStdString();
        EXPECT_GT(toolbar[i]->toolTip().size(), key.size() + 3 + int(strlen(caption)))
            << "a tip that only repeats the caption and the key";
        keys << key;
    }
    keys.removeDuplicates();
    EXPECT_EQ(keys.size(), toolbar.size()) << "two commands share a key";
}

}  // namespace
}  // namespace quarrow::test

/*
 * Drives the extract dialog both as a blocking question and as a plain widget. For the blocking
 * case the fixture's choose() queues a callback on a timer and then opens the dialog; the callback
 * runs inside the dialog's own event loop, works its child widgets by object name, and the answer
 * returns as an optional choice. The other tests build the dialog directly and read its widgets or
 * choice() without running it. All of them use the fixture's application state and a temporary
 * directory tree.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

#include "support/FakeUi.h"
#include "ui/ExtractDialog.h"

namespace quarrow {
namespace {

using test::FakeUi;

template <typename T>
T* Child(QWidget& parent, const QString& name) {
    // findChild matches on type as well as object name, so a name carried by another widget class
    // also gives null. The failure is recorded but null is still returned, and callers dereference
    // it at once.
    T* child = parent.findChild<T*>(name);
    EXPECT_NE(child, nullptr) << name.toStdString();
    return child;
}

class ExtractDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(temp.isValid());
        state.HomeDir = temp.filePath("home");
        out = temp.filePath("out");
        for (const QString& dir : {state.HomeDir, out, out + "/deeper"})
            ASSERT_TRUE(QDir().mkpath(dir));
    }

    // The timer has to be queued first, because the static choose() blocks until the dialog
    // closes. That blocking also keeps the caller's by-reference captures alive while `act` runs.
    std::optional<ExtractChoice> choose(std::function<void(ExtractDialog&)> act) {
        QTimer::singleShot(0, [act] {
            auto* dialog = qobject_cast<ExtractDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            act(*dialog);
            // An action that leaves the dialog open would block the test forever, so it is
            // rejected here and the result is empty.
            if (dialog->isVisible()) dialog->reject();
        });
        return ExtractDialog::choose(state, ui, nullptr);
    }

    QTemporaryDir temp;
    AppState state;
    FakeUi ui;
    QString out;
};

void ExpectFreshDialog(ExtractDialog& d) {
    EXPECT_EQ(d.windowTitle(), "Extract Directory?");
    EXPECT_TRUE(Child<QLineEdit>(d, "TxtExtractTo")->text().isEmpty());
    // Option1 and Option4 are both expected checked, so the file choice and the overwrite choice
    // must be separate exclusive groups.
    EXPECT_TRUE(Child<QRadioButton>(d, "Option1")->isChecked());
    EXPECT_TRUE(Child<QRadioButton>(d, "Option1")->isEnabled());
    EXPECT_FALSE(Child<QRadioButton>(d, "Option2")->isEnabled());
    EXPECT_FALSE(Child<QRadioButton>(d, "Option3")->isEnabled());
    EXPECT_TRUE(Child<QRadioButton>(d, "Option4")->isChecked());
    EXPECT_FALSE(Child<QCheckBox>(d, "Check1")->isChecked());
    EXPECT_FALSE(Child<QCheckBox>(d, "CheckFolderPerArchive")->isChecked());
}

TEST_F(ExtractDialogTest, EveryOpeningStartsAfresh) {
    const auto first = choose([&](ExtractDialog& d) {
        ExpectFreshDialog(d);
        // Moves every choice off its default, so that anything carried over to the second opening
        // fails ExpectFreshDialog there.
        Child<QRadioButton>(d, "Option5")->setChecked(true);
        Child<QCheckBox>(d, "Check1")->setChecked(true);
        Child<QCheckBox>(d, "CheckFolderPerArchive")->setChecked(true);
        d.setCurrentDir(out);
        Child<QPushButton>(d, "Command1")->click();
    });
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->overwrite, ExtractChoice::Overwrite::Ask);
    EXPECT_TRUE(first->fullDirectories);
    EXPECT_TRUE(first->folderPerArchive);
    EXPECT_EQ(first->target, out);

    bool extractOffWhileEmpty = false;
    const auto second = choose([&](ExtractDialog& d) {
        ExpectFreshDialog(d);
        // Stored in a local because the dialog is gone once choose() returns. It must be read
        // before setCurrentDir() fills the target, which is what enables the button; click() on a
        // disabled button does nothing.
        extractOffWhileEmpty = !Child<QPushButton>(d, "Command1")->isEnabled();
        d.setCurrentDir(out + "/deeper");
        Child<QPushButton>(d, "Command1")->click();
    });
    EXPECT_TRUE(extractOffWhileEmpty);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->overwrite, ExtractChoice::Overwrite::Never);
    EXPECT_FALSE(second->fullDirectories);
    EXPECT_FALSE(second->folderPerArchive);
    EXPECT_EQ(second->files, ExtractChoice::Files::Selected);
    EXPECT_EQ(second->target, out + "/deeper");
}

TEST_F(ExtractDialogTest, CancelAndTheWindowFrameAnswerNothing) {
    EXPECT_EQ(choose([](ExtractDialog& d) { Child<QPushButton>(d, "Command2")->click(); }),
              std::nullopt);
    EXPECT_EQ(choose([](ExtractDialog& d) { d.close(); }), std::nullopt);
}

TEST_F(ExtractDialogTest, EveryTreeChangeWritesTheTarget) {
    ExtractDialog dialog(state, ui);
    auto* target = Child<QLineEdit>(dialog, "TxtExtractTo");
    dialog.setCurrentDir(out);
    EXPECT_EQ(target->text(), out);
    dialog.setCurrentDir(out + "/deeper");
    EXPECT_EQ(target->text(), out + "/deeper");
    target->setText("/typed/by/hand");  // the user may type over it
    // choice() takes the target from the text field, not from the tree, which still stands at
    // out/deeper.
    EXPECT_EQ(dialog.choice().target, "/typed/by/hand");
}

TEST_F(ExtractDialogTest, OverwriteOptionsGiveTheirChoice) {
    const struct {
        const char* option;
        const char* caption;
        ExtractChoice::Overwrite overwrite;
    } cases[] = {{"Option4", "Never Overwrite", ExtractChoice::Overwrite::Never},
                 {"Option5", "Always Ask", ExtractChoice::Overwrite::Ask},
                 {"Option6", "Never Ask Overwrite if Exists", ExtractChoice::Overwrite::Always}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        // A new dialog for each case, so no case inherits the option checked by the one before.
        ExtractDialog dialog(state, ui);
        auto* option = Child<QRadioButton>(dialog, c.option);
        EXPECT_EQ(option->text(), c.caption);
        option->setChecked(true);
        EXPECT_EQ(dialog.choice().overwrite, c.overwrite);
    }
}

TEST_F(ExtractDialogTest, ShowsItsCaptionsAndTheFavoritesOfEachOpening) {
    // The favorite is stored with a trailing slash, while currentDir() and the target are expected
    // without it: "…/out/" becomes "…/out".
    state.Favorites = QStringList{out + "/"};
    ExtractDialog first(state, ui);
    auto* box = Child<QComboBox>(first, "Combo1");
    EXPECT_EQ(box->count(), 1);
    // Qt emits activated only for a user's pick, not for setCurrentIndex(), so the test emits it
    // itself.
    emit box->activated(0);
    EXPECT_EQ(first.currentDir(), out);
    EXPECT_EQ(Child<QLineEdit>(first, "TxtExtractTo")->text(), out);

    state.Favorites << out + "/deeper/";
    // Built after the list grew from one favorite to two, so a count of 2 shows that the box is
    // filled from the state at each construction.
    ExtractDialog second(state, ui);
    EXPECT_EQ(Child<QComboBox>(second, "Combo1")->count(), 2);

    QStringList texts;
    for (QLabel* label : second.findChildren<QLabel*>()) texts << label->text();
    // QAbstractButton covers push buttons, radio buttons and check boxes in one search. The list
    // is then matched by whole strings, so the captions below must agree with the dialog letter
    // for letter.
    for (QAbstractButton* button : second.findChildren<QAbstractButton*>()) texts << button->text();
    for (QGroupBox* frame : second.findChildren<QGroupBox*>()) texts << frame->title();
    for (const char* text :
         {"Extract Archive to:", "Files", "Overwrite Functions", "Selected Files", "All Files",
          "Extract With Full Directorys", "EXTRACT", "CANCLE"})
        EXPECT_TRUE(texts.contains(text)) << text;
}

}  // namespace
}  // namespace quarrow

/*
 * Puts AskReplace through the real file-exists dialog instead of a canned answer. PromptUi
 * overrides the question hook: it queues a callback, opens the dialog modally, and the callback
 * records what the dialog shows before pressing a button. The answer then travels back through
 * AskReplace, which also leaves it in the state. The fixture supplies an incoming and an existing
 * file of different sizes, so swapped sides would show.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "batch/DoUnZip.h"
#include "batch/Session.h"
#include "support/FakeUi.h"
#include "support/ZipFixtures.h"
#include "ui/FileExistsDialog.h"

namespace quarrow {
namespace {

QString LabelText(QWidget& dialog, const char* name) {
    auto* label = dialog.findChild<QLabel*>(name);
    EXPECT_NE(label, nullptr) << name;
    // An empty string stands in for a missing label, so the list built in PromptUi keeps its
    // positions and the test goes on to report the rest.
    return label ? label->text() : QString();
}

// The label beside which a value label sits, in the prompt's grid.
QString GroupOf(QWidget& dialog, const char* name) {
    auto* grid = dialog.findChild<QGridLayout*>();
    auto* label = dialog.findChild<QLabel*>(name);
    if (!grid || !label) return {};
    int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
    grid->getItemPosition(grid->indexOf(label), &row, &column, &rowSpan, &columnSpan);
    // Only the first row of a group carries the caption in column 0, so the search climbs from the
    // value's own row until it meets a label there. A value two rows below "With:" still yields
    // "With:" if column 0 is empty in between.
    for (int r = row; r >= 0; --r) {
        QLayoutItem* item = grid->itemAtPosition(r, 0);
        if (auto* caption = item ? qobject_cast<QLabel*>(item->widget()) : nullptr)
            return caption->text();
    }
    return {};
}

// Answers the real prompt, clicking the button `answer` names (or the frame for null).
class PromptUi : public test::FakeUi {
public:
    const char* button = "Command3";
    QStringList seen;  // old size, new size, and the groups they sit in
    int askFileExists(const FileFacts& existing, const FileFacts& incoming) override {
        // Queued before ask(), which blocks; the callback runs once the dialog's event loop is
        // turning.
        QTimer::singleShot(0, [this] {
            auto* dialog = qobject_cast<FileExistsDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            // The order is fixed by the indexes the first test reads: 0 title, 1 to 3 old name,
            // size and group, 4 to 6 the same for the new file, 7 and 8 the dates. Each prompt
            // replaces the whole list.
            seen = {dialog->windowTitle(),
                    LabelText(*dialog, "TxtOldFileName"),
                    LabelText(*dialog, "TxtOldSize"),
                    GroupOf(*dialog, "TxtOldSize"),
                    LabelText(*dialog, "TxtNewFileName"),
                    LabelText(*dialog, "TxtNewSize"),
                    GroupOf(*dialog, "TxtNewSize"),
                    LabelText(*dialog, "TxtOldDate"),
                    LabelText(*dialog, "TxtNewDate")};
            if (button)
                dialog->findChild<QPushButton*>(button)->click();
            else
                dialog->close();
            // Reached with the dialog still open only if the button did not close it; rejecting
            // lets ask() return instead of hanging the test.
            if (dialog->isVisible()) dialog->reject();
        });
        return FileExistsDialog::ask(existing, incoming, nullptr);
    }
};

class FileExistsDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(temp.isValid());
        source = temp.filePath("in/report.txt");
        target = temp.filePath("out/report.txt");
        ASSERT_TRUE(QDir().mkpath(temp.filePath("in")));
        ASSERT_TRUE(QDir().mkpath(temp.filePath("out")));
        ASSERT_TRUE(test::WriteAll(source, QByteArray(1000, 'n')));
        ASSERT_TRUE(test::WriteAll(target, QByteArray(2000, 'o')));
        // Entry 0 of the list is the incoming file, which the tests select by passing index 0 to
        // AskReplace.
        state.Dolist = QStringList{source};
    }

    QTemporaryDir temp;
    AppState state;
    PromptUi ui;
    std::unique_ptr<ZipEngine> engine = createZipEngine();
    QString source, target;
};

TEST_F(FileExistsDialogTest, ShowsTheExistingFileBesideReplaceAndTheIncomingBesideWith) {
    Session session(state, ui, *engine);
    AskReplace(session, 0, target);
    // Stops here if the prompt never ran, since the indexes below would then be out of range.
    ASSERT_EQ(ui.seen.size(), 9);
    EXPECT_EQ(ui.seen[0], "File Already Exists");
    EXPECT_EQ(ui.seen[1], target);
    // Grouped as the file table shows sizes.
    EXPECT_EQ(ui.seen[2], "2,000");
    EXPECT_EQ(ui.seen[3], "Replace file:");
    EXPECT_EQ(ui.seen[4], source);
    EXPECT_EQ(ui.seen[5], "1,000");
    EXPECT_EQ(ui.seen[6], "With:");
    // The dates depend on when the files were written, so only their presence is checked.
    EXPECT_FALSE(ui.seen[7].isEmpty());
    EXPECT_FALSE(ui.seen[8].isEmpty());
}

TEST_F(FileExistsDialogTest, EachButtonGivesItsAnswerAndTheFrameCountsAsNo) {
    const struct {
        const char* button;
        const char* caption;
        int answer;
    } cases[] = {{"Command1", "YES", 1},
                 {"Command2", "YES to ALL", 2},
                 {"Command3", "NO", 0},
                 // Extraction keeps its own question; here it is a "NO".
                 {"Command4", "NO to ALL", 0},
                 {nullptr, nullptr, 0}};
    // One session serves all cases, so the "NO" case after "YES to ALL" also shows that AskReplace
    // asks again rather than reusing the earlier 2.
    Session session(state, ui, *engine);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption ? c.caption : "window frame");
        // No case expects 7, so a match afterwards proves that AskReplace stored the answer;
        // starting from 0 would let the "NO" cases pass without it.
        state.ReplaceAnswer = 7;
        ui.button = c.button;
        EXPECT_EQ(AskReplace(session, 0, target), c.answer);
        EXPECT_EQ(state.ReplaceAnswer, c.answer);
        if (c.caption) {
            // The prompt that was answered is already closed, so the caption is read from a
            // separate dialog, for which empty file facts are enough.
            FileExistsDialog dialog({}, {});
            EXPECT_EQ(dialog.findChild<QPushButton*>(c.button)->text(), c.caption);
        }
    }
}

}  // namespace
}  // namespace quarrow

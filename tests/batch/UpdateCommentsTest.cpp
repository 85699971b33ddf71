/*
 * Runs UpdateComments on real ZIP archives in a temporary directory, with a fake user interface
 * that records what it is shown. The fixture makes three archives commented "old comment", lists
 * their paths in state.Dolist and joins state, ui and engine in one Session. A test therefore sets
 * up state and ui first, calls UpdateComments once, and then reads the result from the archives on
 * disk, from state and from what ui recorded.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <memory>

#include "batch/UpdateComments.h"
#include "support/FakeUi.h"
#include "support/ZipFixtures.h"

namespace quarrow {
namespace {

using test::FakeUi;
using test::MakeZip;
using test::ReadAll;
using test::WriteAll;
using test::ZipComment;
using test::ZipEntryData;
using test::ZipEntryNames;

class UpdateCommentsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        for (int i = 0; i < 3; ++i) {
            const QString path = tmp.filePath(QStringLiteral("r%1.zip").arg(i));
            ASSERT_TRUE(MakeZip(path,
                                {{QStringLiteral("prog.exe"), QByteArray(5000, 'x')},
                                 {QStringLiteral("file_id.diz"), "desc\r\n"}},
                                "old comment"));
            archives << path;
        }
        state.Dolist = archives;
        commentFile = tmp.filePath(QStringLiteral("comment.txt"));
        engine = createZipEngine();
        ASSERT_TRUE(engine);
        session = std::make_unique<Session>(state, ui, *engine);
    }

    // The order of these members matters. session is built from state, ui and the engine, and
    // members are destroyed in reverse order, so session goes first and tmp removes the archives
    // last.
    QTemporaryDir tmp;
    QStringList archives;
    QString commentFile;
    AppState state;
    FakeUi ui;
    std::unique_ptr<ZipEngine> engine;
    std::unique_ptr<Session> session;
};

TEST_F(UpdateCommentsTest, EveryArchiveGetsTheCommentFilesBytes) {
    // DOS art, the last line without an end: every line comes back followed by CR LF.
    ASSERT_TRUE(WriteAll(commentFile, "\xC9\xCD\xCD\xBB\r\n\xBA Hi \xBA\r\n\xC8\xCD\xCD\xBC"));
    state.settings.CommentFile = commentFile;
    state.AbortFlag = 0;
    // SafeMode and countersVisible start as true so that the checks for false below prove the run
    // itself resets them.
    engine->SafeMode = true;
    ui.onProcessEvents = [&] { state.AbortFlag = 1; };  // not read: all three are changed
    ui.countersVisible = true;
    UpdateComments(*session);

    const QByteArray expected = "\xC9\xCD\xCD\xBB\r\n\xBA Hi \xBA\r\n\xC8\xCD\xCD\xBC\r\n";
    for (const QString& zip : archives) {
        SCOPED_TRACE(zip.toStdString());
        EXPECT_EQ(ZipComment(zip), expected);
        EXPECT_EQ(ZipEntryData(zip, QStringLiteral("prog.exe")), QByteArray(5000, 'x'));
        EXPECT_EQ(ZipEntryNames(zip).size(), 2);
    }
    EXPECT_EQ(ui.statuses.filter(QStringLiteral("Updating comment to:")).size(), 3);
    EXPECT_EQ(ui.statuses.last(), QStringLiteral("Updating comment to:") + archives[2]);
    EXPECT_EQ(ui.filesLeftText, QStringLiteral("0"));
    EXPECT_EQ(ui.overallMax, 3);
    EXPECT_EQ(ui.overallValue, 3);
    EXPECT_FALSE(ui.countersVisible);
    EXPECT_FALSE(engine->SafeMode);
    EXPECT_TRUE(state.Dolist.isEmpty());
    EXPECT_FALSE(ui.statusFrameVisible);
    EXPECT_TRUE(ui.openDialogTitles.isEmpty());  // the configured file exists: no dialog
    EXPECT_TRUE(state.statusOfFiles.messages.isEmpty());
}

TEST_F(UpdateCommentsTest, EmptyCommentFileClearsEveryComment) {
    // This file exists but has no line, so there is nothing to follow with CR LF: the comments
    // must end up with zero bytes, not with two.
    ASSERT_TRUE(WriteAll(commentFile, ""));
    state.settings.CommentFile = commentFile;
    UpdateComments(*session);
    for (const QString& zip : archives) EXPECT_TRUE(ZipComment(zip).isEmpty()) << zip.toStdString();
    EXPECT_TRUE(state.Dolist.isEmpty());
}

TEST_F(UpdateCommentsTest, CancelledCommentDialogChangesNoComment) {
    state.settings.CommentFile = tmp.filePath(QStringLiteral("missing.txt"));
    // One queued answer holding an empty list of files plays the user cancelling the dialog.
    ui.openFiles = {QStringList{}};
    UpdateComments(*session);
    EXPECT_EQ(ui.openDialogTitles, QStringList{QStringLiteral("Select Zip-Comment File")});
    for (const QString& zip : archives) EXPECT_EQ(ZipComment(zip), QByteArray("old comment"));
    EXPECT_TRUE(ui.controlsHistory.isEmpty());
    // A cancelled run keeps the batch list, while a run that went through leaves it empty.
    EXPECT_EQ(state.Dolist, archives);
    EXPECT_FALSE(ui.statuses.isEmpty());
}

TEST_F(UpdateCommentsTest, ArchiveThatCannotBeChangedIsReportedAndTheRestAreChanged) {
    ASSERT_TRUE(WriteAll(commentFile, "new\r\n"));
    state.settings.CommentFile = commentFile;
    const QString broken = tmp.filePath(QStringLiteral("broken.zip"));
    ASSERT_TRUE(WriteAll(broken, "this is no zip archive"));
    // The broken file stands in the middle, so the change to archives[2] proves that the loop goes
    // on after a failure.
    state.Dolist = {archives[0], broken, archives[2]};
    UpdateComments(*session);
    EXPECT_EQ(ZipComment(archives[0]), QByteArray("new\r\n"));
    EXPECT_EQ(ZipComment(archives[2]), QByteArray("new\r\n"));
    EXPECT_EQ(ReadAll(broken), QByteArray("this is no zip archive"));
    ASSERT_EQ(state.statusOfFiles.messages.size(), 1);
    // A message starts with the archive's full path and two spaces, then the reason.
    EXPECT_TRUE(state.statusOfFiles.messages[0].startsWith(broken + QStringLiteral("  ")));
    EXPECT_EQ(ui.statusOfFilesShown, 1);
}

TEST_F(UpdateCommentsTest, EmptyBatchWarnsBeforeAnyDialog) {
    state.Dolist.clear();
    UpdateComments(*session);
    // This is an ASSERT because the next line reads boxes[0], which must exist.
    ASSERT_EQ(ui.boxes.size(), 1);
    EXPECT_EQ(ui.boxes[0].title, QStringLiteral("Hello?!?! U Forgot Something!"));
    EXPECT_TRUE(ui.openDialogTitles.isEmpty());
}

}  // namespace
}  // namespace quarrow

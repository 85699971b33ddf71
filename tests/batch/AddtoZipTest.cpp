/*
 * Runs the add-files operation on real archives in a temporary directory, with a fake window
 * giving the file dialog's answer. The fixture prepares three text files and two archives of one
 * entry, then joins state, window and engine in a session. A batch test sets ui.openFiles, and
 * state.Dolist where it wants archives, before it calls AddtoZip; afterwards it checks what the
 * window and state recorded and, where it has archives, reads them back from disk. The spec test
 * uses no fixture and checks only how a dialog result becomes engine specs.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <memory>

#include "batch/AddtoZip.h"
#include "core/DialogResult.h"
#include "support/FakeUi.h"
#include "support/ZipFixtures.h"

namespace quarrow {
namespace {

using test::FakeUi;
using test::MakeZip;
using test::ReadAll;
using test::WriteAll;
using test::ZipEntryData;
using test::ZipEntryNames;

class AddtoZipTest : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running, so no test goes on with missing files
    // or a null engine.
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        in = tmp.filePath(QStringLiteral("in"));
        QDir().mkpath(in);
        for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
            const QString path = QDir(in).filePath(QString::fromLatin1(name));
            ASSERT_TRUE(WriteAll(path, "text of " + QByteArray(name)));
            picked << path;
        }
        for (int i = 0; i < 2; ++i) {
            const QString path = tmp.filePath(QStringLiteral("r%1.zip").arg(i));
            ASSERT_TRUE(MakeZip(path, {{QStringLiteral("prog.exe"), "MZ"}}));
            archives << path;
        }
        engine = createZipEngine();
        ASSERT_TRUE(engine);
        session = std::make_unique<Session>(state, ui, *engine);
    }

    QTemporaryDir tmp;
    QString in;
    QStringList picked, archives;
    AppState state;
    FakeUi ui;
    std::unique_ptr<ZipEngine> engine;
    // Built from state, ui and *engine, so it is declared after them and destroyed before them.
    std::unique_ptr<Session> session;
};

TEST(AddFilesSpec, EveryPickedPathFollowedByCr) {
    const QString result = MakeDialogResult(
        {QStringLiteral("/in/a.txt"), QStringLiteral("/in/b.txt"), QStringLiteral("/in/c.txt")});
    EXPECT_EQ(AddFilesSpec(result), QStringLiteral("/in/a.txt\r/in/b.txt\r/in/c.txt\r"));
    EXPECT_EQ(AddedNamesSpec(result), QStringLiteral("a.txt\rb.txt\rc.txt\r"));
    // A single pick is a bare path rather than a list, and it still gets the closing CR.
    EXPECT_EQ(AddFilesSpec(QStringLiteral("/in/one.txt")), QStringLiteral("/in/one.txt\r"));
}

TEST_F(AddtoZipTest, EveryArchiveGetsThePickedFilesThenTheTableIsRescanned) {
    state.Dolist = archives;
    state.AbortFlag = 1;  // neither cleared nor read: every archive still gets the files
    engine->FileSpec = QStringLiteral("left-over.txt\r");
    ui.openFiles = {picked};
    // Sets the flag again whenever events are processed, so clearing it once at the start would
    // not be enough to hide it from the batch.
    ui.onProcessEvents = [&] { state.AbortFlag = 1; };
    AddtoZip(*session);

    ASSERT_EQ(ui.openDialogTitles, QStringList{QStringLiteral("Add files")});
    EXPECT_EQ(ui.openDialogMultiSelect, QVector<bool>{true});
    for (const QString& zip : archives) {
        SCOPED_TRACE(zip.toStdString());
        const QStringList names = ZipEntryNames(zip);
        // prog.exe from SetUp plus the three picked files: 1 + 3 = 4.
        EXPECT_EQ(names.size(), 4) << names.join(u' ').toStdString();
        for (const char* name : {"a.txt", "b.txt", "c.txt"})
            EXPECT_EQ(ZipEntryData(zip, QString::fromLatin1(name)), "text of " + QByteArray(name));
        EXPECT_TRUE(names.contains(QStringLiteral("prog.exe")));
    }
    EXPECT_EQ(ui.statuses.mid(0, 3), (QStringList{QStringLiteral("Adding ") + picked[0],
                                                  QStringLiteral("Adding ") + picked[1],
                                                  QStringLiteral("Adding ") + picked[2]}));
    EXPECT_EQ(ui.statuses.last(), QStringLiteral("Finished adding files to:") + archives[1]);
    // The per-file lines read "Adding " and then a path, so this filter leaves one line per
    // archive, in batch order.
    EXPECT_EQ(ui.statuses.filter(QStringLiteral("Adding File:")),
              (QStringList{QStringLiteral("Adding File:") + archives[0],
                           QStringLiteral("Adding File:") + archives[1]}));
    EXPECT_EQ(ui.rescans, 1);
    // The last archive's added entries join the contents table.
    QStringList listed;
    for (const ContentsRow& row : ui.contents) listed << row.name;
    listed.sort();
    // Sorted above, so the order of the rows is free. Each name is expected once although both
    // archives received it, and prog.exe, which was there before, is not listed.
    EXPECT_EQ(listed, (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt"),
                                   QStringLiteral("c.txt")}));
    EXPECT_FALSE(engine->KeepPaths);
    EXPECT_TRUE(state.Dolist.isEmpty());
    EXPECT_FALSE(ui.statusFrameVisible);
    EXPECT_EQ(ui.controlsHistory, (QVector<bool>{false, true}));
    EXPECT_EQ(ui.filesLeftText, QStringLiteral("0"));
    EXPECT_TRUE(state.statusOfFiles.messages.isEmpty());
    EXPECT_EQ(ui.statusOfFilesShown, 0);
}

TEST_F(AddtoZipTest, CancelledDialogChangesNothing) {
    state.Dolist = archives;
    const QByteArray before = ReadAll(archives[0]);
    // One dialog answer holding no files stands for Cancel. The controls history must stay empty,
    // so the cancel has to take effect before the window is switched to busy.
    ui.openFiles = {QStringList{}};
    AddtoZip(*session);
    EXPECT_EQ(ReadAll(archives[0]), before);
    EXPECT_EQ(state.Dolist, archives);
    EXPECT_TRUE(ui.controlsHistory.isEmpty());
    EXPECT_EQ(ui.rescans, 0);
}

TEST_F(AddtoZipTest, EmptyBatchStillAsksThenRefreshesTheTable) {
    ui.openFiles = {picked};
    AddtoZip(*session);
    EXPECT_TRUE(ui.boxes.isEmpty());  // no empty-batch warning
    EXPECT_EQ(ui.rescans, 1);
    EXPECT_TRUE(ui.contents.isEmpty());
    EXPECT_EQ(ui.controlsHistory, (QVector<bool>{false, true}));
}

TEST_F(AddtoZipTest, ArchiveThatCannotTakeTheFilesIsReportedAndTheOtherGetsThem) {
    const QString broken = tmp.filePath(QStringLiteral("broken.zip"));
    ASSERT_TRUE(WriteAll(broken, "this is no zip archive"));
    // The unusable archive comes first, so the second one gets its files only if the batch carries
    // on after a failure.
    state.Dolist = {broken, archives[1]};
    ui.openFiles = {picked};
    AddtoZip(*session);
    EXPECT_EQ(ReadAll(broken), QByteArray("this is no zip archive"));
    EXPECT_EQ(ZipEntryNames(archives[1]).size(), 4);
    ASSERT_FALSE(state.statusOfFiles.messages.isEmpty());
    EXPECT_TRUE(state.statusOfFiles.messages[0].startsWith(broken + QStringLiteral("  ")));
    EXPECT_EQ(ui.statusOfFilesShown, 1);
}

}  // namespace
}  // namespace quarrow

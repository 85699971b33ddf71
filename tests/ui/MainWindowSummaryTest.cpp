// The line a batch leaves in the status bar names every outcome, and its counts add up to the
// batch: archives the command cannot change, an archive with problems that is neither good
// nor bad, files kept by a "NO" to the replace question.

#include <QDir>
#include <QFile>
#include <QTableView>
#include <QTest>

#include "MainWindowFixture.h"
#include "support/FormatFixtures.h"
#include "support/ZipFixtures.h"

namespace quarrow::test {
namespace {

// Runs toolbar and menu commands over small batches of RAR and ZIP archives and compares the
// status bar text with the exact count of outcomes. SetUp provides a work directory, a comment
// file and an NFO file, so that a test can take one of them away and see what changes. The usual
// path is area() to fill and highlight the directory, a command, waitForBatch(), and then the
// checks, because status text and files are final once the batch has ended. files() takes a
// snapshot of names and bytes that shows whether a refused or declined batch left the archives
// alone.
class SummaryTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        ASSERT_TRUE(target.isValid());
        state.settings.WorkPath = home.filePath(QStringLiteral("work"));
        ASSERT_TRUE(QDir().mkpath(state.settings.WorkPath));
        state.settings.CommentFile = home.filePath(QStringLiteral("comment.txt"));
        ASSERT_TRUE(WriteAll(state.settings.CommentFile, "Our comment\r\n"));
        state.settings.NfoFile = home.filePath(QStringLiteral("group.nfo"));
        ASSERT_TRUE(WriteAll(state.settings.NfoFile, "Group NFO\r\n"));
        state.settings.RandomNfo = 0;
        window->resize(1000, 700);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    // RAR archives (which Quarrow reads but cannot change) r1.rar ... and ZIP archives z1.zip
    // ...; every row highlighted.
    void area(int rars, int zips) {
        for (int i = 1; i <= rars; ++i)
            ASSERT_TRUE(QFile::copy(RarFixture(QStringLiteral("test_read_format_rar.rar")),
                                    inDir(QStringLiteral("r%1.rar").arg(i))));
        for (int i = 1; i <= zips; ++i) makeArchive(QStringLiteral("z%1.zip").arg(i));
        goTo(dir.path());
        window->selectAllFiles();
        // Stops a test whose highlighted batch has the wrong size, since the expected counts below
        // are worked out from rars + zips.
        ASSERT_EQ(state.Dolist.size(), rars + zips);
    }
    QMap<QString, QByteArray> files() const {
        QMap<QString, QByteArray> all;
        for (const QString& name : QDir(dir.path()).entryList(QDir::Files))
            all.insert(name, ReadAll(inDir(name)));
        return all;
    }
    QTemporaryDir target;
};

TEST_F(SummaryTest, ABatchOfNothingChangeableIsRefusedBeforeAnyQuestion) {
    area(4, 0);
    const auto before = files();
    // No comment file set: PROCESS would ask for one first.
    state.settings.CommentFile.clear();
    for (const char* key : {"clean", "diz", "comments"}) {
        SCOPED_TRACE(key);
        // Boxes and titles gather across commands, so they are emptied to tie the single expected
        // box to this key.
        boxes.clear();
        window->openTitles.clear();
        window->setDescriptionText(QStringLiteral("A description\r\n"));
        window->toolbarButtonClicked(QString::fromLatin1(key));
        waitForBatch();
        EXPECT_EQ(boxTexts(), QStringList{QStringLiteral(
                                  "None of the 4 archives is a ZIP archive: only ZIP archives "
                                  "can be changed. No archive was changed.")});
        // No dialog was opened, although the comment file is unset and "comments" would need one:
        // the refusal comes first.
        EXPECT_TRUE(window->openTitles.isEmpty()) << window->openTitles.join(u',').toStdString();
        EXPECT_FALSE(window->isBusy());
        EXPECT_EQ(files(), before);
    }
}

TEST_F(SummaryTest, CountsOfAMixedBatchAddUpToTheBatch) {
    area(2, 1);
    struct Case {
        const char* key;
        QString summary;
    };
    // One ZIP and two RARs: 1 + 2 skipped = 3 archives, and the two skipped ones account for the 2
    // messages.
    const QVector<Case> cases{
        {"diz", "Description for 3 archives: 1 added, 2 skipped: only ZIP archives can be "
                "changed (2 messages in Status of Files)"},
        {"comments", "Comments of 3 archives: 1 changed, 2 skipped: only ZIP archives can be "
                     "changed (2 messages in Status of Files)"},
        {"clean", "Processed 3 archives: 1 good, 0 bad, 2 skipped: only ZIP archives can be "
                  "changed (2 messages in Status of Files)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        window->selectAllFiles();
        window->setDescriptionText(QStringLiteral("A description\r\n"));
        window->toolbarButtonClicked(QString::fromLatin1(c.key));
        waitForBatch();
        EXPECT_EQ(statusText(), c.summary);
    }
    EXPECT_EQ(ZipComment(inDir("z1.zip")), "Our comment\r\n");
}

TEST_F(SummaryTest, AProcessedArchiveThatMissesOnlyItsNfoHasProblems) {
    area(0, 1);
    // The path names a file that was not created, so the NFO is the one thing the archive lacks.
    // It then counts under neither good nor bad: 0 + 0 + 1 = 1.
    state.settings.NfoFile = home.filePath(QStringLiteral("missing.nfo"));
    window->toolbarButtonClicked(QStringLiteral("clean"));
    waitForBatch();
    EXPECT_TRUE(statusText().startsWith(
        QStringLiteral("Processed 1 archive: 0 good, 0 bad, 1 with problems (")))
        << statusText().toStdString();
    // Made good, the same archive counts as good.
    state.settings.NfoFile = home.filePath(QStringLiteral("group.nfo"));
    window->selectAllFiles();
    window->toolbarButtonClicked(QStringLiteral("clean"));
    waitForBatch();
    EXPECT_EQ(statusText(), QStringLiteral("Processed 1 archive: 1 good, 0 bad"));
}

TEST_F(SummaryTest, FilesKeptByNoAreCountedAsKept) {
    struct Case {
        const char* what;
        const char* action;
        // Replies to the replace question in the order asked: 0 is NO, 1 YES, 2 YES to ALL, 3 NO
        // to ALL. With {1, 3} the first file is replaced, the second question settles the other
        // two, and so 2 questions give 1 copied and 2 kept.
        std::deque<int> answers;
        int asked;
        QString summary;
        int replaced;  // targets now holding the source's bytes
    };
    const QVector<Case> cases{
        {"copy, NO", "MnuCopyFiles", {0, 0, 0}, 3, "Copy of 3 files: 0 copied, 3 kept", 0},
        {"copy, YES then NO to ALL", "MnuCopyFiles", {1, 3}, 2,
         "Copy of 3 files: 1 copied, 2 kept", 1},
        {"copy, YES to ALL", "MnuCopyFiles", {2}, 1, "Copied 3 files", 3},
        {"move, NO to ALL", "MnuMoveFile", {3}, 1, "Move of 3 files: 0 moved, 3 kept", 0},
    };
    area(0, 3);
    const auto sources = files();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Puts a differing file under each source name again, because an earlier case may have
        // replaced some. Without it there would be no telling a kept target from a copied one.
        for (const QString& name : sources.keys())
            ASSERT_TRUE(WriteAll(target.filePath(name), "kept " + name.toLatin1()));
        window->selectAllFiles();
        window->directoryAnswer = target.path();
        window->fileExistsAnswers = c.answers;
        window->fileExistsAsked.clear();
        window->action(QString::fromLatin1(c.action))->trigger();
        waitForBatch();
        EXPECT_EQ(window->fileExistsAsked.size(), c.asked);
        EXPECT_EQ(statusText(), c.summary);
        int replaced = 0;
        // The comparison counts as 0 or 1, so the sum is the number of targets that now equal
        // their source.
        for (const QString& name : sources.keys())
            replaced += ReadAll(target.filePath(name)) == sources[name];
        EXPECT_EQ(replaced, c.replaced);
        // Nothing kept is moved away.
        EXPECT_EQ(files(), sources);
    }
}

}  // namespace
}  // namespace quarrow::test

/*
 * Runs DoTest over batches of real and made-up archives and checks what each run leaves behind. A
 * case fills state.Dolist, calls DoTest, then reads the counters and histories in ui, the rows,
 * caption and lines in state.statusOfFiles, and the calls recorded by the engine. A good archive
 * passes through TestArchive and then VerifyArchive, and a failure in either step counts it as
 * bad. Rows belong to the latest run while message lines pile up across runs, so a case that
 * compares the whole message list has to begin with an empty one.
 */
#include <gtest/gtest.h>

#include <QFileInfo>

#include "BatchOpsFixture.h"
#include "batch/DoTest.h"
#include "batch/StatusLog.h"
#include "core/DirectoryScan.h"

namespace quarrow {
namespace {

using namespace test;

// The two leading spaces belong to the text, because a line is the archive's path with this joined
// straight onto it.
const QString kSkippedLine = QStringLiteral("  All files tested OK. (Some files were skipped)");

// Adds nothing to the fixture but gives these cases their own suite name. GoogleTest builds a new
// fixture object for each case, so rows and lines left by one case do not reach the next.
class DoTestTest : public BatchOpsFixture {};

TEST_F(DoTestTest, TwoGoodArchivesCountTwoAndListTheSecond) {
    const QString a = goodArchive(QStringLiteral("ONE.ZIP"));
    // The entries are spelled out because the contents table must end up with exactly these two
    // names, in this order.
    const QString b = makeArchive(QStringLiteral("TWO.ZIP"),
                                  {{QStringLiteral("readme.txt"), "read me"},
                                   {QStringLiteral("docs/setup.txt"), QByteArray(3000, 's')}});
    state.Dolist = {a, b};
    // A stale row and count show that the listing replaces the table. Were it appended to,
    // contentsNames() would return three names instead of two.
    ui.contents << ContentsRow{QStringLiteral("old row")};
    ui.listedFiles = 4;

    DoTest(*session);

    EXPECT_EQ(ui.goodText, QStringLiteral("2"));
    EXPECT_EQ(ui.badText, QStringLiteral("0"));
    EXPECT_TRUE(ui.countersVisible);
    EXPECT_TRUE(state.statusOfFiles.badZips.isEmpty());
    EXPECT_EQ(state.statusOfFiles.caption, StatusOfFiles::kDefaultCaption);
    EXPECT_TRUE(state.statusOfFiles.messages.isEmpty());
    EXPECT_EQ(ui.statusOfFilesShown, 1);
    EXPECT_EQ(contentsNames(),
              (QStringList{QStringLiteral("readme.txt"), QStringLiteral("docs/setup.txt")}));
    EXPECT_TRUE(ui.statuses.contains(QStringLiteral("Testing:") + a));
    EXPECT_TRUE(ui.statuses.contains(QStringLiteral("Testing:") + b));
    EXPECT_EQ(ui.totalText, QStringLiteral(" 2"));
    // The starting total carries a leading space and the later values do not, so two archives give
    // " 2", "1", "0" while the overall bar climbs 0, 1, 2.
    EXPECT_EQ(ui.filesLeftHistory,
              (QStringList{QStringLiteral(" 2"), QStringLiteral("1"), QStringLiteral("0")}));
    EXPECT_EQ(ui.overallHistory, (QVector<int>{0, 1, 2}));
    EXPECT_EQ(ui.overallMax, 2);
    EXPECT_EQ(ui.scrolledToRow, 1);
    // Both steps finish for one archive before the next begins, and ListContents comes once, after
    // the last archive, not once per archive.
    EXPECT_EQ(engine->methods(),
              (QStringList{QStringLiteral("TestArchive"), QStringLiteral("VerifyArchive"),
                           QStringLiteral("TestArchive"), QStringLiteral("VerifyArchive"),
                           QStringLiteral("ListContents")}));
    expectIdle();
}

// The session keeps how its last batch ended, with what the status of files gathered, as
// the one value the console's exit status comes from.
TEST_F(DoTestTest, SessionKeepsTheOutcomeOfTheLastBatch) {
    // An empty optional tells "no batch has run yet" apart from a batch whose counts are all zero.
    EXPECT_FALSE(session->outcome().lastBatch.has_value());
    const QString good = goodArchive(QStringLiteral("GOOD.ZIP"));
    const QString bad =
        copyCorpus(QStringLiteral("libzip-regress/broken.zip"), QStringLiteral("BROKEN.ZIP"));
    state.Dolist = {good, bad};

    DoTest(*session);

    const SessionOutcome first = session->outcome();
    ASSERT_TRUE(first.lastBatch.has_value());
    EXPECT_EQ(first.lastBatch->size, 2);
    EXPECT_EQ(first.lastBatch->good, 1);
    EXPECT_EQ(first.lastBatch->bad, 1);
    EXPECT_FALSE(first.lastBatch->lastContents.has_value());
    EXPECT_EQ(first.badRows, 1);
    // Compared with the live status instead of a fixed number, since a broken archive gives lines
    // for its entries as well as a closing one. The check after it rules out a match of 0 with 0.
    EXPECT_EQ(first.failureLines, state.statusOfFiles.failureLines());
    EXPECT_GT(first.failureLines, 0);

    // A second batch's sums replace the first's.
    state.Dolist = {good};
    DoTest(*session);
    ASSERT_TRUE(session->outcome().lastBatch.has_value());
    // If the sums were added up across batches, size would be 3 and good would be 2 here.
    EXPECT_EQ(session->outcome().lastBatch->size, 1);
    EXPECT_EQ(session->outcome().lastBatch->good, 1);
    EXPECT_EQ(session->outcome().lastBatch->bad, 0);
}

TEST_F(DoTestTest, FailedTestGivesARowALineAndTheBadCaption) {
    const QString good = goodArchive(QStringLiteral("GOOD.ZIP"));
    const QString bad =
        copyCorpus(QStringLiteral("libzip-regress/broken.zip"), QStringLiteral("BROKEN.ZIP"));
    state.Dolist = {good, bad};
    // Seeded so that the checks below can prove lines are appended: it has to be still the first
    // line after the run.
    state.statusOfFiles.messages << QStringLiteral("line of an earlier run");

    DoTest(*session);

    EXPECT_EQ(ui.goodText, QStringLiteral("1"));
    EXPECT_EQ(ui.badText, QStringLiteral("1"));
    EXPECT_EQ(state.statusOfFiles.caption, QStringLiteral("list of bad Zip Files"));
    // ASSERT stops the case when the count is wrong, because the next line indexes row 0 and would
    // read past the end of an empty list.
    ASSERT_EQ(state.statusOfFiles.badZips.size(), 1);
    const BadZipRow& row = state.statusOfFiles.badZips[0];
    EXPECT_EQ(row.fileName, QStringLiteral("BROKEN.ZIP"));
    EXPECT_EQ(row.size, QStringLiteral("75,091"));
    // Worked out from the copy on disk at run time, so the check does not depend on when the copy
    // was made.
    EXPECT_EQ(row.date, ShortDateTimeText(QFileInfo(bad).lastModified()));
    EXPECT_EQ(row.status, QStringLiteral("Had an Error!"));
    const QStringList& lines = state.statusOfFiles.messages;
    EXPECT_EQ(lines.first(), QStringLiteral("line of an earlier run"));
    // The archive's closing line comes after the lines for its entries, hence last() here and
    // contains() for the entry.
    EXPECT_EQ(lines.last(), bad + QStringLiteral("  Test failed - Errors in the archive."));
    // The skipped entries are reported on their own lines, under the archive's path.
    EXPECT_TRUE(lines.contains(bad + QStringLiteral("  Can't process 'storedcrcerror', CRC does "
                                                    "not check out.")))
        << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(ui.statusOfFilesShown, 1);
    expectIdle();
}

TEST_F(DoTestTest, SkippedFilesGiveOneLineAndNoCount) {
    const QString enc =
        copyCorpus(QStringLiteral("libzip-regress/encrypt.zip"), QStringLiteral("CRYPT.ZIP"));
    state.Dolist = {enc};

    DoTest(*session);

    // An archive with skipped entries is neither good nor bad, so the two counters can add up to
    // less than the batch size: here 0 + 0 for one archive.
    EXPECT_EQ(ui.goodText, QStringLiteral("0"));
    EXPECT_EQ(ui.badText, QStringLiteral("0"));
    EXPECT_TRUE(state.statusOfFiles.badZips.isEmpty());
    EXPECT_EQ(state.statusOfFiles.caption, StatusOfFiles::kDefaultCaption);
    EXPECT_EQ(state.statusOfFiles.messages.last(), enc + kSkippedLine);
    EXPECT_TRUE(ui.boxes.isEmpty());
    EXPECT_EQ(ui.statusOfFilesShown, 1);
}

// Each archive's verdict and counter: an unreadable method and encrypted files are counted
// apart from good and bad, with a line each; a file that is no archive stays bad.
TEST_F(DoTestTest, UnsupportedAndEncryptedArchivesAreCountedApartFromGoodAndBad) {
    const QString good = goodArchive(QStringLiteral("GOOD.ZIP"));
    const QString crypt =
        copyCorpus(QStringLiteral("libzip-regress/encrypt.zip"), QStringLiteral("CRYPT.ZIP"));
    const QString method = dir.path() + QStringLiteral("/METHOD.ZIP");
    ASSERT_TRUE(MakeZipWithMethod(method, QStringLiteral("song.wv"), "RIFF....wvpk", 97));
    const QString text = dir.path() + QStringLiteral("/NOTES.ZIP");
    ASSERT_TRUE(WriteAll(text, "these are notes, not an archive\r\n"));
    state.Dolist = {good, crypt, method, text};
    // Keyed by path, so the comparison does not depend on the order of the records. A later
    // verdict for the same archive would replace an earlier one.
    QMap<QString, Verdict> verdicts;
    // The listener holds a reference to the local map, so it is valid only while this test body
    // runs. Records may come without a verdict, and the optional is read only when it is set.
    session->recordListener = [&](int, const QString& archive, const ArchiveRecord& record) {
        if (record.verdict) verdicts.insert(archive, *record.verdict);
    };

    DoTest(*session);

    const QMap<QString, Verdict> expected{{good, Verdict::Good},
                                          {crypt, Verdict::Encrypted},
                                          {method, Verdict::Unsupported},
                                          {text, Verdict::Bad}};
    EXPECT_EQ(verdicts, expected);
    EXPECT_EQ(ui.goodText, QStringLiteral("1"));
    EXPECT_EQ(ui.badText, QStringLiteral("1"));
    ASSERT_TRUE(ui.batchEnd.has_value());
    // The four counters split the batch without overlap: 1 + 1 + 1 + 1 for four archives.
    EXPECT_EQ(ui.batchEnd->good, 1);
    EXPECT_EQ(ui.batchEnd->bad, 1);
    EXPECT_EQ(ui.batchEnd->unsupported, 1);
    EXPECT_EQ(ui.batchEnd->encrypted, 1);
    const QStringList& lines = state.statusOfFiles.messages;
    EXPECT_TRUE(lines.contains(method + QStringLiteral(
                                            "  Unsupported: 1 file(s) use a compression method "
                                            "Quarrow cannot read: WavPack (method 97).")))
        << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains(crypt + QStringLiteral("  Encrypted: 1 file(s) not tested without "
                                                      "the password; the others tested OK.")))
        << lines.join('\n').toStdString();
    // Only the file that is no archive has a bad row.
    ASSERT_EQ(state.statusOfFiles.badZips.size(), 1);
    EXPECT_EQ(state.statusOfFiles.badZips[0].fullPath, text);
}

TEST_F(DoTestTest, FailedStructuralCheckGivesARowWithoutALine) {
    // Every entry reads back with a good CRC, but one entry's data holds the other's header.
    const QString bomb =
        copyCorpus(QStringLiteral("cpython-zipfile/inline/test_quoted_overlap.zip"),
                   QStringLiteral("BOMB.ZIP"));
    state.Dolist = {bomb};

    DoTest(*session);

    EXPECT_EQ(ui.badText, QStringLiteral("1"));
    EXPECT_EQ(ui.goodText, QStringLiteral("0"));
    ASSERT_EQ(state.statusOfFiles.badZips.size(), 1);
    EXPECT_EQ(state.statusOfFiles.badZips[0].fileName, QStringLiteral("BOMB.ZIP"));
    EXPECT_EQ(state.statusOfFiles.caption, QStringLiteral("list of bad Zip Files"));
    // Other lines are allowed; only the closing line of a failed TestArchive must be absent, since
    // that step passed and the fault came from VerifyArchive.
    for (const QString& line : state.statusOfFiles.messages)
        EXPECT_FALSE(line.contains(QStringLiteral("Test failed"))) << line.toStdString();
    // Only the first two calls are compared, so what the engine is asked afterwards does not
    // matter to this case.
    EXPECT_EQ(engine->methods().mid(0, 2),
              (QStringList{QStringLiteral("TestArchive"), QStringLiteral("VerifyArchive")}));
}

TEST_F(DoTestTest, CodesNoArchiveGivesAreReportedLikeAnyFailure) {
    struct Case {
        const char* name;
        qint16 code;
        const char* message;
    };
    const Case cases[] = {
        {"another program busy", 180,
         "Another application is currently performing a similar task. Wait until the other "
         "application has completed its operation."},
        {"disk full", 150, "Disk full while testing."},
        {"unknown code", 777, "An error occured while testing the specified files."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Lines would otherwise pile up from round to round, and the check below compares the
        // whole list with a single line.
        state.statusOfFiles.reset();
        // Cleared so that a "1" left by the previous round cannot satisfy this round's check.
        ui.goodText = ui.badText = QString();
        const QString a = goodArchive(QStringLiteral("A.ZIP"));
        state.Dolist = {a};
        // The archive itself is good, so the failure can come only from the code forced on
        // TestArchive.
        engine->codes[QStringLiteral("TestArchive")] = {c.code};
        DoTest(*session);
        EXPECT_EQ(ui.badText, QStringLiteral("1"));
        EXPECT_EQ(state.statusOfFiles.badZips.size(), 1);
        EXPECT_EQ(state.statusOfFiles.messages,
                  QStringList{a + QStringLiteral("  ") + QString::fromLatin1(c.message)});
    }
}

TEST_F(DoTestTest, VanishedArchiveIsBadWithASensibleRow) {
    // Only the path is made; no file is written there, so the engine and the row both have to cope
    // with a missing file.
    const QString gone = path(QStringLiteral("GONE.ZIP"));
    state.Dolist = {gone};

    DoTest(*session);

    ASSERT_EQ(state.statusOfFiles.badZips.size(), 1);
    const BadZipRow& row = state.statusOfFiles.badZips[0];
    EXPECT_EQ(row.fileName, QStringLiteral("GONE.ZIP"));
    // Qt treats null and empty strings as equal, so this accepts either form of a blank size.
    EXPECT_EQ(row.size, QString());
    EXPECT_EQ(row.date, kVanishedDate);
    EXPECT_EQ(state.statusOfFiles.messages,
              QStringList{gone + QStringLiteral("  Could not find the archive file.")});
}

TEST_F(DoTestTest, AbortDuringTheSecondOfFiveStopsBeforeTheThird) {
    QStringList batch;
    for (int i = 1; i <= 5; ++i) batch << goodArchive(QStringLiteral("R%1.ZIP").arg(i));
    state.Dolist = batch;
    ui.contents << ContentsRow{QStringLiteral("shown before")};
    // "Abort" is clicked while the engine reports progress on the second archive.
    ui.onProcessEvents = [&] {
        if (state.ZipName == batch[1] && engine->methods().contains(QStringLiteral("TestArchive")))
            state.AbortFlag = 1;
    };

    DoTest(*session);

    QStringList tested;
    for (const QString& call : engine->calls)
        if (call.startsWith(QStringLiteral("TestArchive "))) tested << call.mid(12);
    // The prefix "TestArchive " is 12 characters long with its space, so mid(12) above leaves just
    // the path. The second archive is still finished and counted after the abort, which gives 2
    // good and 5 - 2 = 3 left.
    EXPECT_EQ(tested, batch.mid(0, 2));
    EXPECT_EQ(ui.goodText, QStringLiteral("2"));
    // An aborted batch lists nothing, so the row shown beforehand stays in the table, yet the
    // status of files is still shown once.
    EXPECT_FALSE(engine->methods().contains(QStringLiteral("ListContents")));
    EXPECT_EQ(contentsNames(), QStringList{QStringLiteral("shown before")});
    EXPECT_EQ(ui.filesLeftText, QStringLiteral("3"));
    EXPECT_EQ(ui.statusOfFilesShown, 1);
    expectIdle();
}

TEST_F(DoTestTest, SecondRunKeepsOnlyItsRowsButEveryLine) {
    const QString bad1 =
        copyCorpus(QStringLiteral("libzip-regress/broken.zip"), QStringLiteral("B1.ZIP"));
    const QString bad2 =
        copyCorpus(QStringLiteral("libzip-regress/broken.zip"), QStringLiteral("B2.ZIP"));
    state.Dolist = {bad1};
    DoTest(*session);
    state.Dolist = {bad2};
    DoTest(*session);

    // Rows are replaced by each run, so two runs with one bad archive each leave 1 row and not 2,
    // while the lines of both remain.
    ASSERT_EQ(state.statusOfFiles.badZips.size(), 1);
    EXPECT_EQ(state.statusOfFiles.badZips[0].fileName, QStringLiteral("B2.ZIP"));
    const QStringList& lines = state.statusOfFiles.messages;
    EXPECT_TRUE(lines.contains(bad1 + QStringLiteral("  Test failed - Errors in the archive.")));
    EXPECT_TRUE(lines.contains(bad2 + QStringLiteral("  Test failed - Errors in the archive.")));
    EXPECT_EQ(ui.statusOfFilesShown, 2);
}

TEST_F(DoTestTest, EmptyBatchWarnsAndStillEmptiesTheTable) {
    state.statusOfFiles.badZips << BadZipRow{QStringLiteral("OLD.ZIP")};
    state.Dolist.clear();

    DoTest(*session);

    EXPECT_EQ(ui.boxTexts(),
              QStringList{QStringLiteral("You Need to Select Some Files Befor Picking This!")});
    // The old rows go even though the batch is refused, so the emptying must not be moved behind
    // the check for an empty list.
    EXPECT_TRUE(state.statusOfFiles.badZips.isEmpty());
    EXPECT_EQ(ui.statusOfFilesShown, 0);
    // The refusal comes before the controls are touched or the engine is called, so there is no
    // busy state to undo.
    EXPECT_TRUE(ui.controlsHistory.isEmpty());
    EXPECT_FALSE(ui.statusFrameVisible);
    EXPECT_TRUE(engine->calls.isEmpty());
}

}  // namespace
}  // namespace quarrow

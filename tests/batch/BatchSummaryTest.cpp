/*
 * Checks the one-line text that BatchSummaryText builds from a finished or aborted BatchOutcome.
 * Both tests fill outcomes by hand, without running a batch or opening an archive, and compare the
 * whole string, so wording, order of counts, plurals and punctuation are all fixed here. The first
 * test covers the wording for each kind of operation, the second the counts of items that were not
 * done as asked.
 */
#include <gtest/gtest.h>

#include "batch/BatchSummary.h"

namespace quarrow {
namespace {

TEST(BatchSummaryText, SaysWhatWasDoneToHowManyAndHowItWent) {
    // Sets just the three fields that each case needs; the others keep the defaults of
    // BatchOutcome, so a case shows by its assignments which counts it is about.
    auto outcome = [](const char* operation, int archives, int done) {
        BatchOutcome o;
        o.operation = QString::fromLatin1(operation);
        o.archives = archives;
        o.done = done;
        return o;
    };
    BatchOutcome tested = outcome("test", 300, 300);
    tested.good = 296;
    tested.bad = 4;
    BatchOutcome apart = outcome("test", 5, 5);
    apart.good = 2;
    // The four results add up to the batch: 2 + 1 + 1 + 1 = 5.
    apart.bad = 1;
    apart.unsupported = 1;
    apart.encrypted = 1;
    BatchOutcome noneGood = outcome("test", 2, 2);
    // A count set to 0 is still printed for good and bad, while the encrypted count, not set here,
    // is left out of the text.
    noneGood.good = 0;
    noneGood.bad = 0;
    noneGood.unsupported = 2;
    BatchOutcome extracted = outcome("unzip", 4, 4);
    extracted.filesWritten = 16;
    extracted.skipped = 9;
    // With 3 of 10 done, the text gives both numbers, and the results cover the 3 alone: 2 good +
    // 1 bad.
    BatchOutcome aborted = outcome("clean", 10, 3);
    aborted.aborted = true;
    aborted.good = 2;
    aborted.bad = 1;
    BatchOutcome withMessages = outcome("copy", 2, 2);
    withMessages.problems = 1;
    BatchOutcome oneWritten = outcome("unzip", 1, 1);
    oneWritten.filesWritten = 1;
    oneWritten.skipped = 0;
    BatchOutcome damaged = outcome("unzip", 5, 5);
    damaged.filesWritten = 3;
    damaged.skipped = 10;
    damaged.failed = 2;
    // Messages are counted apart from files: 3 written, 10 skipped and 2 failed make 15, yet 16
    // messages are reported.
    damaged.problems = 16;
    // Entries of the viewed archive: one kept, one written, one failed its check.
    BatchOutcome entries = outcome("entries", 3, 3);
    // The source names the archive whose entries were extracted; here archives and done count
    // entries instead.
    entries.source = QStringLiteral("r1.zip");
    entries.filesWritten = 1;
    entries.skipped = 1;
    entries.failed = 1;
    entries.problems = 3;
    BatchOutcome cancelled = outcome("entries", 2, 1);
    cancelled.source = QStringLiteral("r1.zip");
    cancelled.aborted = true;
    cancelled.filesWritten = 1;
    cancelled.skipped = 0;

    // The table holds copies, so an outcome must be complete before this point.
    const std::pair<BatchOutcome, const char*> cases[] = {
        {tested, "Tested 300 archives: 296 good, 4 bad"},
        {apart, "Tested 5 archives: 2 good, 1 bad, 1 unsupported, 1 encrypted"},
        {noneGood, "Tested 2 archives: 0 good, 0 bad, 2 unsupported"},
        {extracted, "Extracted 4 archives: 16 files written, 9 skipped"},
        {oneWritten, "Extracted 1 archive: 1 file written, 0 skipped"},
        {damaged, "Extracted 5 archives: 3 files written, 10 skipped, 2 failed "
                  "(16 messages in Status of Files)"},
        {entries, "Extracted 3 entries of r1.zip: 1 file written, 1 skipped, 1 failed "
                  "(3 messages in Status of Files)"},
        {cancelled, "Aborted: extracted 1 of 2 entries of r1.zip: 1 file written, 0 skipped"},
        {aborted, "Aborted: processed 3 of 10 archives: 2 good, 1 bad"},
        {withMessages, "Copied 2 files (1 message in Status of Files)"},
        {outcome("trash", 1, 1), "Moved 1 file to the trash"},
        {outcome("diz", 3, 3), "Added the description to 3 archives"},
        {outcome("list", 0, 0), "Listed 0 archives"},
    };
    for (const auto& [o, text] : cases) EXPECT_EQ(BatchSummaryText(o), QString::fromUtf8(text));
}

TEST(BatchSummaryText, CountsThatAddUpNameEveryOutcome) {
    struct Case {
        const char* operation;
        // The numbers are positional. A -1 in good and bad marks an operation that reports no such
        // results, whereas 0 is printed as a count.
        int archives, good, bad, notChangeable, failedEntries, kept;
        const char* text;
    };
    // What is left after the exceptions is the success count: for comments, 5 archives - 1 failed
    // - 1 not changeable = 3 changed. For clean, 2 good + 1 bad + 1 with problems + 2 skipped = 6.
    const Case cases[] = {
        {"diz", 4, -1, -1, 4, 0, 0,
         "Description for 4 archives: 0 added, 4 skipped: only ZIP archives can be changed"},
        {"comments", 5, -1, -1, 1, 1, 0,
         "Comments of 5 archives: 3 changed, 1 failed, 1 skipped: only ZIP archives can be "
         "changed"},
        {"add", 2, -1, -1, 0, 2, 0, "Files added to 2 archives: 0 changed, 2 failed"},
        {"clean", 1, 0, 0, 0, 1, 0, "Processed 1 archive: 0 good, 0 bad, 1 with problems"},
        {"clean", 6, 2, 1, 2, 1, 0,
         "Processed 6 archives: 2 good, 1 bad, 1 with problems, 2 skipped: only ZIP archives "
         "can be changed"},
        {"copy", 1, -1, -1, 0, 0, 1, "Copy of 1 file: 0 copied, 1 kept"},
        {"move", 3, -1, -1, 0, 1, 1, "Move of 3 files: 1 moved, 1 kept, 1 failed"},
        {"delete", 2, -1, -1, 0, 1, 0, "Delete of 2 files: 1 deleted, 1 failed"},
        // Everything done as asked: the line of old.
        {"diz", 4, -1, -1, 0, 0, 0, "Added the description to 4 archives"},
        {"copy", 2, -1, -1, 0, 0, 0, "Copied 2 files"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        BatchOutcome o;
        o.operation = QString::fromLatin1(c.operation);
        // Done equals the total, so these rows describe batches that ran to their end.
        o.archives = o.done = c.archives;
        o.good = c.good;
        o.bad = c.bad;
        o.notChangeable = c.notChangeable;
        o.failedEntries = c.failedEntries;
        o.kept = c.kept;
        EXPECT_EQ(BatchSummaryText(o), QString::fromLatin1(c.text));
    }
}

}  // namespace
}  // namespace quarrow

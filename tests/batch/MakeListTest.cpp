/*
 * Tests the text listing of a batch from its smallest pieces up to the whole command. ListingHead
 * builds the name and size columns, DescriptionReader splits a description into lines,
 * DescriptionLine trims or cuts one line, and WriteListingEntry produces the lines for one
 * archive. The MakeListTest cases run MakeList on real archives through a session: state.Dolist
 * goes in, and the file named by the fake save dialog comes out. MakeList appends to an existing
 * listing and empties the batch, so a repeated run needs a fresh listing and a refilled batch.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <memory>

#include "batch/MakeList.h"
#include "support/FakeUi.h"
#include "support/ZipFixtures.h"

namespace quarrow {
namespace {

using test::FakeUi;
using test::FixtureEntry;
using test::MakeZip;
using test::ReadAll;
using test::WriteAll;

// Reads content to its end through DescriptionReader. The buffer is opened before the reader uses
// it and, being declared first, outlives it.
QList<QByteArray> linesOf(const QByteArray& content) {
    QBuffer buffer;
    buffer.setData(content);
    buffer.open(QIODevice::ReadOnly);
    DescriptionReader reader(buffer);
    QList<QByteArray> lines;
    QByteArray line;
    while (reader.next(&line)) lines << line;
    return lines;
}

// Collects the lines WriteListingEntry emits. A null description passes a null device, which means
// the archive has none; empty bytes pass an open device that yields no line. The two give
// different listings: a "No File ID!" line for the first, nothing for the second.
QList<QByteArray> entryOf(const QString& name, qint64 size, const QByteArray* description,
                          bool extDesc) {
    QBuffer buffer;
    if (description) {
        buffer.setData(*description);
        buffer.open(QIODevice::ReadOnly);
    }
    QList<QByteArray> lines;
    WriteListingEntry(name, size, description ? &buffer : nullptr, extDesc,
                      [&lines](const QByteArray& line) {
                          lines << line;
                          return true;
                      });
    return lines;
}

TEST(ListingHead, NameFieldOfThirteenColumnsOneSpaceAndTheGroupedSize) {
    struct Case {
        const char* name;
        qint64 size;
        const char* head;
    };
    // The expected heads follow one rule: the name plus five spaces, cut at 13 characters, then
    // one more space and the size. TOOL.ZIP has 8 characters, so 8 + 5 fills the 13 exactly;
    // BIG.ZIP reaches only 12, and its size starts a column earlier. LONGARCHIVENAME.ZIP loses
    // everything after the 13th character.
    const Case cases[] = {
        {"TOOL.ZIP", 123456, "TOOL.ZIP      123,456"},
        {"A.ZIP", 99, "A.ZIP      99"},  // five characters and five spaces
        {"LONGARCHIVENAME.ZIP", 1000, "LONGARCHIVENA 1,000"},
        {"EXACTLY13.ZIP", 5, "EXACTLY13.ZIP 5"},
        {"EMPTY.ZIP", 0, "EMPTY.ZIP     "},  // a size of 0 gives an empty field
        {"BIG.ZIP", 12345678901LL, "BIG.ZIP      12,345,678,901"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ListingHead(QString::fromLatin1(c.name), c.size), QByteArray(c.head));
    }
}

TEST(DescriptionLine, TrimsSpacesKeepsNulAndCrRuleAndCutsAtFortyFive) {
    // Three spaces and 47 letters. At 50 bytes the line is over the limit, so it is cut without
    // trimming and shows the three spaces and 42 letters.
    const QByteArray fifty = "   " + QByteArray(47, 'x');
    struct Case {
        const char* name;
        QByteArray line;
        QByteArray shown;
    };
    // Lines of up to 45 characters are trimmed. The check for a final NUL looks at the trimmed
    // line, but the byte dropped is the last of the untrimmed one: in the row with a NUL before a
    // trailing space, that space goes while the leading space and the NUL stay. Those rows pass a
    // length because a plain literal would stop at the NUL.
    const Case cases[] = {
        {"leading and trailing spaces go", "  Super tool  ", "Super tool"},
        {"only spaces are trimmed", "\tTab\t", "\tTab\t"},
        {"a line of blanks is empty", "     ", ""},
        {"fifty characters: the first 45, leading spaces kept", fifty, fifty.left(45)},
        {"exactly 45 characters are trimmed", "  " + QByteArray(43, 'y'), QByteArray(43, 'y')},
        {"ending in NUL: the untrimmed line less its last byte", QByteArray("  abc\0", 6), "  abc"},
        {"NUL before trailing spaces", QByteArray(" abc\0 ", 6), QByteArray(" abc\0", 5)},
        {"CP437 bytes pass unchanged", "\xC9\xCD\xBB Art \xB0\xB1", "\xC9\xCD\xBB Art \xB0\xB1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DescriptionLine(c.line), c.shown);
    }
}

TEST(DescriptionReader, LinesEndAtCrLfOrALoneCrAndALoneLfStays) {
    struct Case {
        const char* name;
        QByteArray content;
        QList<QByteArray> lines;
    };
    // With its CR this makes 65,536 bytes, which leaves the LF for the next read of 64 KiB. Only
    // 46 bytes of the line are kept: one more than the 45 shown, so DescriptionLine can still tell
    // that it was too long.
    const QByteArray longLine(65535, 'z');
    // A CR LF ends a line rather than starting another, so content of just that pair is one empty
    // line, and empty content is no line.
    const Case cases[] = {
        {"empty file", "", {}},
        {"one empty line", "\r\n", {""}},
        {"CR LF, lone CR, lone LF", "a\r\nb\rc\nd", {"a", "b", "c\nd"}},
        {"trailing empty line", "a\r\n\r\n", {"a", ""}},
        {"last line without an end", "a\r\nlast", {"a", "last"}},
        // CR the last byte of one read, LF the first of the next.
        {"CR LF split between reads", longLine + "\r\nx", {longLine.left(46), "x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(linesOf(c.content), c.lines);
    }
}

TEST(WriteListingEntry, HeadLineContinuationLinesAndTheArchiveWithoutDescription) {
    QByteArray ten;
    // The fifth line is empty; its continuation line must still be there and carry the indent of
    // 23 spaces.
    for (int i = 1; i <= 10; ++i)
        ten += i == 5 ? QByteArray("\r\n") : "line " + QByteArray::number(i) + "\r\n";
    const QByteArray head = "A.ZIP      2,048  ";
    const QByteArray indent(23, ' ');

    // Without extDesc the entry ends after the first of the ten lines.
    EXPECT_EQ(entryOf(QStringLiteral("A.ZIP"), 2048, &ten, false),
              QList<QByteArray>{head + "line 1"});
    QList<QByteArray> expected{head + "line 1"};
    for (int i = 2; i <= 10; ++i)
        expected << indent + (i == 5 ? QByteArray() : "line " + QByteArray::number(i));
    EXPECT_EQ(entryOf(QStringLiteral("A.ZIP"), 2048, &ten, true), expected);

    EXPECT_EQ(entryOf(QStringLiteral("A.ZIP"), 2048, nullptr, true),
              QList<QByteArray>{head + "No File ID!"});
    // A description without a line gives no line at all.
    const QByteArray empty;
    EXPECT_EQ(entryOf(QStringLiteral("A.ZIP"), 2048, &empty, true), QList<QByteArray>{});
    EXPECT_EQ(entryOf(QStringLiteral("A.ZIP"), 2048, &empty, false), QList<QByteArray>{});
}

// Archives in a directory, a work directory and a session on the real engine.
class MakeListTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        zips = tmp.filePath(QStringLiteral("zips"));
        work = tmp.filePath(QStringLiteral("work"));
        QDir().mkpath(zips);
        QDir().mkpath(work);
        state.settings.WorkPath = work;
        listing = tmp.filePath(QStringLiteral("files.txt"));
        engine = createZipEngine();
        ASSERT_TRUE(engine);
        session = std::make_unique<Session>(state, ui, *engine);
    }

    QString zip(const QString& name, const QVector<FixtureEntry>& entries) {
        const QString path = QDir(zips).filePath(name);
        EXPECT_TRUE(MakeZip(path, entries));
        return path;
    }

    // An archive of exactly size bytes: a stored padding entry takes up the rest.
    QString zipOfSize(const QString& name, const QByteArray& diz, qint64 size) {
        QByteArray pad(1000, 'p');
        QString path;
        // The first round measures: with a stored pad, each added byte makes the archive one byte
        // longer. If it comes out at 1,300 bytes and 123,456 are wanted, the pad grows from 1,000
        // to 123,156 bytes. The second round then hits the size, and its own correction is 0.
        for (int round = 0; round < 2; ++round) {
            path = zip(name, {{QStringLiteral("file_id.diz"), diz},
                              {QStringLiteral("pad.bin"), pad, true}});
            pad.resize(pad.size() + (size - QFileInfo(path).size()), 'p');
        }
        EXPECT_EQ(QFileInfo(path).size(), size);
        return path;
    }

    QList<QByteArray> listingLines() const {
        QByteArray bytes = ReadAll(listing);
        EXPECT_TRUE(bytes.isEmpty() || bytes.endsWith("\r\n"));
        // Taking off the last CR LF avoids an empty last piece from split. The lines before the
        // last still end in CR, which withoutCr removes.
        if (bytes.endsWith("\r\n")) bytes.chop(2);
        return bytes.isEmpty() ? QList<QByteArray>{} : bytes.split('\n');
    }

    static QList<QByteArray> withoutCr(QList<QByteArray> lines) {
        for (QByteArray& l : lines)
            if (l.endsWith('\r')) l.chop(1);
        return lines;
    }

    // Finds a file_id.diz left behind under any letter case, hidden files included; the tests
    // expect none after a run.
    QStringList workDescriptions() const {
        QStringList found;
        for (const QString& n : QDir(work).entryList(QDir::Files | QDir::Hidden))
            if (n.compare(QStringLiteral("file_id.diz"), Qt::CaseInsensitive) == 0) found << n;
        return found;
    }

    QTemporaryDir tmp;
    QString zips, work, listing;
    AppState state;
    FakeUi ui;
    std::unique_ptr<ZipEngine> engine;
    // Declared last so that it is destroyed before the engine, window and state it works on.
    std::unique_ptr<Session> session;
};

TEST_F(MakeListTest, ListsEveryArchiveWithItsSizeAndDescription) {
    QByteArray ten;
    for (int i = 1; i <= 10; ++i) ten += "line " + QByteArray::number(i) + "\r\n";
    const QString fifty = QStringLiteral("   ") + QString(47, QLatin1Char('f'));
    const QString tool = zipOfSize(QStringLiteral("TOOL.ZIP"),
                                   "  Super tool\r\n" + fifty.toLatin1() + "\r\n", 123456);
    const QString a = zip(QStringLiteral("A.ZIP"), {{QStringLiteral("FILE_ID.DIZ"), ten}});
    const QString longName = zip(QStringLiteral("LONGARCHIVENAME.ZIP"),
                                 {{QStringLiteral("readme.txt"), "no description"}});
    const QString empty = zip(QStringLiteral("EMPTY.ZIP"), {{QStringLiteral("file_id.diz"), ""}});
    const QString aSize = QLocale().toString(QFileInfo(a).size());
    const QString longSize = QLocale().toString(QFileInfo(longName).size());

    struct Case {
        const char* name;
        qint16 extDesc;
        bool trailingSeparator;
    };
    // The second round changes two things at once: continuation lines are on and WorkPath ends in
    // a separator.
    for (const Case& c : {Case{"ExtDesc 0", 0, false}, Case{"ExtDesc 1", 1, true}}) {
        SCOPED_TRACE(c.name);
        QFile::remove(listing);
        ui.statuses.clear();
        state.settings.ExtDesc = c.extDesc;
        state.settings.WorkPath = c.trailingSeparator ? work + QLatin1Char('/') : work;
        state.Dolist = {tool, a, longName, empty};
        ui.saveFiles = {listing};
        MakeList(*session);

        QList<QByteArray> expected{"TOOL.ZIP      123,456  Super tool"};
        // The 50-character line is over 45, so its three leading spaces stay behind the 23 of the
        // indent, while the first line lost its two to trimming.
        if (c.extDesc == 1) expected << QByteArray(23, ' ') + fifty.toLatin1().left(45);
        expected << "A.ZIP      " + aSize.toLatin1() + "  line 1";
        if (c.extDesc == 1)
            for (int i = 2; i <= 10; ++i)
                expected << QByteArray(23, ' ') + "line " + QByteArray::number(i);
        expected << "LONGARCHIVENA " + longSize.toLatin1() + "  No File ID!";
        // EMPTY.ZIP's file_id.diz holds no line: no line for it.
        EXPECT_EQ(withoutCr(listingLines()), expected);
        EXPECT_EQ(listingLines().size(), expected.size());  // every line ended by CR LF

        EXPECT_EQ(ui.saveDialogTitles.last(), QStringLiteral("Save Text Listing As?"));
        EXPECT_EQ(ui.statuses.filter(QStringLiteral("Adding to list:")),
                  (QStringList{QStringLiteral("Adding to list:") + tool,
                               QStringLiteral("Adding to list:") + a,
                               QStringLiteral("Adding to list:") + longName,
                               QStringLiteral("Adding to list:") + empty}));
        // The history also holds earlier rounds, so only its last four values are compared: the
        // archives still to come, down to 0.
        EXPECT_EQ(ui.filesLeftHistory.mid(ui.filesLeftHistory.size() - 4),
                  (QStringList{QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("1"),
                               QStringLiteral("0")}));
        EXPECT_TRUE(workDescriptions().isEmpty());
        EXPECT_TRUE(state.Dolist.isEmpty());
        EXPECT_FALSE(ui.statusFrameVisible);
        EXPECT_TRUE(ui.controlsEnabled);
    }
}

TEST_F(MakeListTest, AppendsToAnExistingListingAndNeverTakesAStaleDescription) {
    const QString none = zip(QStringLiteral("NONE.ZIP"), {{QStringLiteral("a.txt"), "a"}});
    ASSERT_TRUE(WriteAll(listing, "OLD LISTING\r\n"));
    // NONE.ZIP has no description of its own, so text from either of these files in the listing
    // would be wrong. Both must be gone afterwards, whatever their spelling.
    ASSERT_TRUE(
        WriteAll(QDir(work).filePath(QStringLiteral("file_id.diz")), "left by the preview\r\n"));
    ASSERT_TRUE(
        WriteAll(QDir(work).filePath(QStringLiteral("FILE_ID.DIZ")), "another spelling\r\n"));
    state.Dolist = {none};
    ui.saveFiles = {listing};
    MakeList(*session);

    const QByteArray size = QLocale().toString(QFileInfo(none).size()).toLatin1();
    EXPECT_EQ(ReadAll(listing), "OLD LISTING\r\nNONE.ZIP      " + size + "  No File ID!\r\n");
    EXPECT_TRUE(workDescriptions().isEmpty());
}

TEST_F(MakeListTest, AbortStopsBeforeTheNextArchive) {
    const QString first =
        zip(QStringLiteral("ONE.ZIP"), {{QStringLiteral("file_id.diz"), "one\r\n"}});
    const QString second =
        zip(QStringLiteral("TWO.ZIP"), {{QStringLiteral("file_id.diz"), "two\r\n"}});
    state.AbortFlag = 1;  // left from an earlier dialog: the listing clears it
    state.Dolist = {first, second};
    ui.saveFiles = {listing};
    ui.onProcessEvents = [&] {
        // The flag goes up while ONE.ZIP is being added. That archive is still finished, TWO.ZIP
        // is not begun, and the batch is emptied all the same.
        if (ui.statuses.contains(QStringLiteral("Adding to list:") + first)) state.AbortFlag = 1;
    };
    MakeList(*session);

    const QList<QByteArray> lines = withoutCr(listingLines());
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith("ONE.ZIP")) << lines[0].toStdString();
    EXPECT_TRUE(state.Dolist.isEmpty());
    EXPECT_FALSE(ui.statusFrameVisible);
}

TEST_F(MakeListTest, CancelledDialogWritesNothingButEmptiesTheBatch) {
    state.Dolist = {zip(QStringLiteral("ONE.ZIP"), {{QStringLiteral("file_id.diz"), "one"}})};
    ui.saveFiles = {QString()};
    MakeList(*session);
    EXPECT_FALSE(QFileInfo::exists(listing));
    EXPECT_TRUE(state.Dolist.isEmpty());
    // The controls were disabled once and enabled again, although nothing was listed.
    EXPECT_EQ(ui.controlsHistory, (QVector<bool>{false, true}));
    EXPECT_TRUE(ui.boxes.isEmpty());
}

TEST_F(MakeListTest, AListingThatCannotBeOpenedOrWrittenIsReported) {
    struct Case {
        const char* name;
        QString path;
    };
    const QString dir = tmp.filePath(QStringLiteral("a-directory"));
    QDir().mkpath(dir);
    QList<Case> cases{{"a directory", dir},
                      {"a missing directory", tmp.filePath(QStringLiteral("no/such/list.txt"))}};
    // Opening /dev/full works but writing to it fails as on a disk without space, so this row
    // covers the write error, while the two above fail on opening. The device is not found on
    // every platform, hence the check.
    if (QFileInfo(QStringLiteral("/dev/full")).isWritable())
        cases.append({"a full disk", QStringLiteral("/dev/full")});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui.boxes.clear();
        state.Dolist = {zip(QStringLiteral("ONE.ZIP"), {{QStringLiteral("file_id.diz"), "one"}})};
        ui.saveFiles = {c.path};
        MakeList(*session);
        ASSERT_EQ(ui.boxes.size(), 1);
        EXPECT_TRUE(ui.boxes[0].text.contains(c.path)) << ui.boxes[0].text.toStdString();
        EXPECT_TRUE(state.Dolist.isEmpty());
        EXPECT_FALSE(ui.statusFrameVisible);
        EXPECT_TRUE(ui.controlsEnabled);
        EXPECT_TRUE(workDescriptions().isEmpty());
    }
}

TEST_F(MakeListTest, EmptyBatchOrMissingWorkDirectoryStopsBeforeTheDialog) {
    MakeList(*session);
    ASSERT_EQ(ui.boxes.size(), 1);
    EXPECT_EQ(ui.boxes[0].title, QStringLiteral("Hello?!?! U Forgot Something!"));

    state.Dolist = {zip(QStringLiteral("ONE.ZIP"), {{QStringLiteral("file_id.diz"), "one"}})};
    state.settings.WorkPath = tmp.filePath(QStringLiteral("gone"));
    MakeList(*session);
    ASSERT_EQ(ui.boxes.size(), 2);
    EXPECT_TRUE(ui.boxes[1].text.contains(state.settings.WorkPath));
    EXPECT_TRUE(ui.saveDialogTitles.isEmpty());
    // The controls were never disabled, so neither stop has anything to restore.
    EXPECT_TRUE(ui.controlsHistory.isEmpty());
}

}  // namespace
}  // namespace quarrow

namespace quarrow {
namespace {

// A file_id.diz of 64 MiB in an archive of about 64 KB: the listing reads no more than a
// preview shows and says so with continuation lines on.
TEST_F(MakeListTest, AHugeDescriptionIsReadOnlyInPart) {
    // 40 bytes with its CR LF, which the line count below relies on.
    const QByteArray line = "A description line that goes on and on\r\n";
    const QString big = QDir(zips).filePath(QStringLiteral("BIG.ZIP"));
    ASSERT_TRUE(test::MakeZipWithLargeEntry(big, QStringLiteral("file_id.diz"), line, 64 << 20));
    const QByteArray head = "BIG.ZIP      " + QLocale().toString(QFileInfo(big).size()).toLatin1();
    for (const qint16 extDesc : {0, 1}) {
        SCOPED_TRACE(extDesc);
        QFile::remove(listing);
        state.settings.ExtDesc = extDesc;
        state.Dolist = {big};
        ui.saveFiles = {listing};
        MakeList(*session);
        const QList<QByteArray> lines = withoutCr(listingLines());
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines.first(), head + "  A description line that goes on and on");
        if (extDesc == 0) {
            EXPECT_EQ(lines.size(), 1);
        } else {
            // 1 MiB of 40-byte lines, the last of them cut short, and the note.
            EXPECT_EQ(lines.size(), (1 << 20) / 40 + 2);
            EXPECT_EQ(lines.last(), QByteArray(23, ' ') + "(rest of file_id.diz cut at 1024 KiB)");
        }
        EXPECT_TRUE(workDescriptions().isEmpty());
        // The engine lives on after the listing, so no extraction limit may stay set in it.
        EXPECT_EQ(engine->ExtractLimit, 0);
    }
}

}  // namespace
}  // namespace quarrow

#include <atomic>

#include "core/FileHelpers.h"
#include "archive/FormatEngine.h"
#include "archive/LibzipEngine.h"

namespace quarrow {
namespace {

// The program's engine, counting what it unpacks to disk.
class CountingEngine : public FormatEngine {
public:
    // The counter belongs to the caller and must outlive the engine, which holds only a reference.
    // One counter can thus serve several engines.
    explicit CountingEngine(std::atomic<int>& extracts)
        : FormatEngine(std::make_unique<LibzipEngine>()), extracts_(extracts) {}
    qint16 Extract(qint16 option) override {
        // Counted before the call, so a failed extraction counts as well.
        ++extracts_;
        return FormatEngine::Extract(option);
    }

private:
    // Atomic because engines made for parallel jobs may count at the same time.
    std::atomic<int>& extracts_;
};

// Where an archive keeps its description, and what the listing takes.
TEST_F(MakeListTest, DescriptionsAreReadFromTheArchivesWithoutUnpackingAFile) {
    struct Case {
        const char* name;
        QVector<FixtureEntry> entries;
        QByteArray line;  // the head line's text after the size
        bool missReported;
    };
    // The texts differ, so the line shows which entry was taken. In the fourth row the folder's
    // file has the exact spelling and comes first in the archive, yet the top-level one wins.
    const QList<Case> cases{
        {"the exact name at the top", {{QStringLiteral("file_id.diz"), "exact\r\n"}}, "exact", false},
        {"another spelling", {{QStringLiteral("File_Id.Diz"), "mixed\r\n"}}, "mixed", false},
        {"only in a folder", {{QStringLiteral("docs/FILE_ID.DIZ"), "folder\r\n"}}, "folder", false},
        {"a top-level one wins over a folder's",
         {{QStringLiteral("docs/file_id.diz"), "folder\r\n"}, {QStringLiteral("FILE_ID.DIZ"), "top\r\n"}},
         "top",
         false},
        {"none at all", {{QStringLiteral("readme.txt"), "x"}}, "No File ID!", true},
    };
    std::atomic<int> extracts{0};
    // The lambda holds a reference to extracts, a local of this test, so the session may call it
    // only while the test runs.
    session->makeEngine = [&extracts] { return std::make_unique<CountingEngine>(extracts); };
    QStringList archives;
    for (int i = 0; i < cases.size(); ++i)
        archives << zip(QStringLiteral("CASE%1.ZIP").arg(i), cases[i].entries);
    // One job and four must both list the archives in the order of the batch, since line i is
    // checked against case i.
    for (const int jobs : {1, 4}) {
        SCOPED_TRACE(jobs);
        QFile::remove(listing);
        // Messages pile up across runs; clearing them keeps the count below to this round.
        state.statusOfFiles.messages.clear();
        state.BatchJobs = jobs;
        state.Dolist = archives;
        ui.saveFiles = {listing};
        MakeList(*session);
        const QList<QByteArray> lines = withoutCr(listingLines());
        ASSERT_EQ(lines.size(), cases.size());
        for (int i = 0; i < cases.size(); ++i) {
            SCOPED_TRACE(cases[i].name);
            EXPECT_TRUE(lines[i].endsWith("  " + cases[i].line)) << lines[i].toStdString();
            // Only the archive with no description anywhere is reported, and once; one found in a
            // folder or under another spelling is no miss.
            EXPECT_EQ(state.statusOfFiles.messages.filter(FileNameOf(archives[i])).size(),
                      cases[i].missReported ? 1 : 0)
                << state.statusOfFiles.messages.join(QLatin1Char('\n')).toStdString();
        }
        EXPECT_EQ(extracts.load(), 0);
        EXPECT_TRUE(workDescriptions().isEmpty());
    }
}

}  // namespace
}  // namespace quarrow

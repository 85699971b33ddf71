// The ARJ engine's use of the arj program: names that look like switches, archives without
// the .arj extension, a missing program, one that hangs; and the strict reading of arj's
// output, which no entry name or comment can bend.

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <thread>

#include "EngineFixtures.h"
#include "support/FormatFixtures.h"
#include "support/ZipFixtures.h"
#include "archive/ArjEngine.h"
#include "archive/ArjOutput.h"

namespace quarrow::test {
namespace {

// Checks the ARJ support at two levels. The ArjOutput tests feed fixed text to the parsers,
// reading this listing first because reports are matched against its entries. The ArjProgram and
// ArjMove tests build real archives in a temporary folder and run an engine over them, comparing
// result codes, extracted bytes and leftovers. Several of them point TMPDIR at a folder of their
// own before the engine runs, so its private files can be watched or found missing afterwards, and
// put the old value back at the end.
const QByteArray kListing =
    "ARJ32 v 3.10, Copyright (c) 1998-2004, ARJ Software Russia.\n\n"
    "Processing archive: a.arj\n"
    "Archive created: 2026-12-22 06:40:00, modified: 2026-12-22 06:40:00\n"
    "Sequence/Pathname/Comment/Chapters\n"
    "Rev/Host OS    Original Compressed Ratio DateTime modified Attributes/GUA BPMGS\n"
    "------------ ---------- ---------- ----- ----------------- -------------- -----\n"
    "001) a.txt\n"
    " 11 UNIX             13         13 1.000 26-12-22 06:40:00 -rw-r--r-- ---   0  \n"
    "                                   DTA   26-12-22 06:40:00\n"
    "002) sub/b OK\n"
    " 11 UNIX           5000       4000 0.800 97-08-15 02:18:00 -rw-r--r-- ---  +11 \n"
    "------------ ---------- ---------- -----\n"
    "     2 files       5013       4013 0.800 \n";

// The listing agrees with itself: entries numbered 1 and 2, sizes 13 + 5000 = 5013 and packed
// sizes 13 + 4000 = 4013, as its last line says. A change to one entry has to be carried into
// those totals.
TEST(ArjOutput, AListingIsReadWithSizesDatesAndGarbling) {
    std::vector<ArjEntry> entries;
    ASSERT_TRUE(ParseArjListing(kListing, entries));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "a.txt");
    EXPECT_EQ(entries[0].size, 13);
    EXPECT_FALSE(entries[0].garbled);
    // The name holds a blank and ends in OK, so a reader that split the line at blanks, or took a
    // trailing OK for a verdict, would fail here or in the report test below.
    EXPECT_EQ(entries[1].name, "sub/b OK");
    EXPECT_EQ(entries[1].number, 2);
    EXPECT_EQ(entries[1].packedSize, 4000);
    // The listing gives two-digit years: 97 has to become 1997, although the first entry's 26
    // stands beside an archive date of 2026.
    EXPECT_EQ(entries[1].modified, QDateTime(QDate(1997, 8, 15), QTime(2, 18)));
    // Garbling is read by column. Under the heading BPMGS this entry has a blank, +, 1, 1 and a
    // blank, which puts a 1 under G; the first entry has only a 0 under M, and its G is blank.
    EXPECT_TRUE(entries[1].garbled);
}

TEST(ArjOutput, AListingThatDoesNotAddUpIsRefused) {
    struct Row {
        const char* sentence;
        QByteArray from, to;
    };
    // Each row spoils one thing in an otherwise good listing, so a refusal can only come from that
    // change. The header row takes in the following 001) because the closing rule starts with the
    // same dashes; the longer text matches just once.
    const Row rows[] = {
        {"the count of the closing line differs", "     2 files", "     3 files"},
        {"a number is missing", "002) sub/b OK", "003) sub/b OK"},
        {"the closing line is missing", "     2 files       5013       4013 0.800 \n", ""},
        {"the column header is missing",
         "------------ ---------- ---------- ----- ----------------- -------------- -----\n001)",
         "001)"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.sentence);
        QByteArray text = kListing;
        // Without this check, a row whose text no longer occurs in the listing would leave it
        // unchanged and test nothing.
        ASSERT_TRUE(text.contains(r.from));
        text.replace(r.from, r.to);
        std::vector<ArjEntry> entries;
        EXPECT_FALSE(ParseArjListing(text, entries));
    }
}

TEST(ArjOutput, ReportLinesCountOnlyWhenTheyNameTheEntryInOrder) {
    std::vector<ArjEntry> entries;
    ASSERT_TRUE(ParseArjListing(kListing, entries));
    struct Row {
        const char* sentence;
        QByteArray report;
        ArjVerdict first, second;
    };
    // The verdict is what follows the entry's name. In the second row the text after "sub/b OK" is
    // blank, so the entry was started but has no result: Failed, not Ok. NotReported is for an
    // entry that no accepted line names, such as the second one in the last two rows. In the last
    // row a.txt is merely the beginning of a.txtx, which must not be enough.
    const Row rows[] = {
        {"both good", "Testing a.txt    OK        \nTesting sub/b OK     OK\n", ArjVerdict::Ok,
         ArjVerdict::Ok},
        {"a name ending in OK is not a verdict when arj stops after it",
         "Testing a.txt    CRC error!\nTesting sub/b OK   \n", ArjVerdict::BadCrc,
         ArjVerdict::Failed},
        {"an encrypted entry", "File is password encrypted, Skipped a.txt\n",
         ArjVerdict::Encrypted, ArjVerdict::NotReported},
        {"a line naming another file counts for nothing", "Testing a.txtx   OK\n",
         ArjVerdict::NotReported, ArjVerdict::NotReported},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.sentence);
        const auto v = ParseArjReport(r.report, entries);
        EXPECT_EQ(v[0], r.first);
        EXPECT_EQ(v[1], r.second);
    }
    // With a third argument the destination counts as well. The first line goes to out/a.txt, the
    // folder given plus the entry's name, and is accepted; the second names the right entry and
    // ends in OK but goes to elsewhere/, so it is ignored.
    const auto x = ParseArjReport(
        "Extracting a.txt    to out/a.txt   OK\nExtracting sub/b OK  to elsewhere/b OK  OK\n",
        entries, "out/");
    EXPECT_EQ(x[0], ArjVerdict::Ok);
    EXPECT_EQ(x[1], ArjVerdict::NotReported);
}

// Gives each test a fresh folder and a source tree of three small files, ready for MakeArj. The
// tree is shared by name only: a test that wants other contents writes its own files into src and
// removes these three first, or they end up in its archive.
class ArjProgram : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        src = dir.filePath("src");
        // An entry named like a switch, and one like arj's list-file character.
        ASSERT_TRUE(WriteTree(src, {{"-r", "dash"}, {"!list", "bang"}, {"file_id.diz", "diz"}}));
    }
    QTemporaryDir dir;
    QString src;
};

TEST_F(ArjProgram, ArchiveAndEntryNamesNeverBecomeSwitches) {
    const QString made = dir.filePath("made.arj");
    ASSERT_TRUE(MakeArj(made, src));
    // Archive names arj would take for a switch, or give an .arj extension to.
    for (const QString& name : {QStringLiteral("-x.arj"), QStringLiteral("noextension"),
                                QStringLiteral("-r"), QStringLiteral("with space.lzh")}) {
        SCOPED_TRACE(name.toStdString());
        const QString archive = dir.filePath(name);
        QFile::remove(archive);
        ASSERT_TRUE(QFile::copy(made, archive));
        // The arrow reaches the engine itself, for settings and calls; the dot reaches what was
        // recorded from it, such as rows, skips and reasons.
        RecordedEngine e;
        e->ArchivePath = archive;
        EXPECT_EQ(e->TestArchive(0), ZipResult::Success);
        e->FileSpec = "*.*";
        ASSERT_EQ(e->ListContents(), ZipResult::Success);
        QStringList names = e.rowNames();
        names.sort();
        // The pattern *.* has to select names without a dot too. The expected order is that of the
        // sorted characters: ! before -, and - before letters.
        EXPECT_EQ(names, (QStringList{"!list", "-r", "file_id.diz"}));
        QTemporaryDir target;
        e->TargetDir = target.path();
        // A FileSpec can hold several names, each ended by a carriage return. Here both must be
        // taken as entry names, and file_id.diz, which is not asked for, must stay out of the
        // target.
        e->FileSpec = "-r\r!list\r";
        e->OverwriteMode = Overwrite::Always;
        EXPECT_EQ(e->Extract(0), ZipResult::Success);
        EXPECT_EQ(ReadAll(QDir(target.path()).filePath("-r")), "dash");
        EXPECT_EQ(ReadAll(QDir(target.path()).filePath("!list")), "bang");
        EXPECT_EQ(EntriesIn(target.path()), (QStringList{"!list", "-r"}));
        // Printed entry by entry under a bound, as the preview reads them.
        QTemporaryDir bounded;
        e->TargetDir = bounded.path();
        e->ExtractLimit = 1000;
        EXPECT_EQ(e->Extract(0), ZipResult::Success);
        e->ExtractLimit = 0;
        EXPECT_EQ(ReadAll(QDir(bounded.path()).filePath("-r")), "dash");
        EXPECT_EQ(ReadAll(QDir(bounded.path()).filePath("!list")), "bang");
        EXPECT_EQ(EntriesIn(bounded.path()), (QStringList{"!list", "-r"}));
        // The archive is as it was.
        EXPECT_EQ(ReadAll(archive), ReadAll(made));
    }
}

// Watches a folder from its own thread and keeps the size of the largest regular file that
// appeared anywhere under it.
class LargestFileWatch {
public:
    // The folder name is captured by value, so the thread does not depend on the caller's string.
    // Only this thread writes largest_, which is why comparing first and storing afterwards needs
    // no lock.
    explicit LargestFileWatch(const QString& dir)
        : thread_([this, dir] {
              while (!stop_) {
                  QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System,
                                  QDirIterator::Subdirectories);
                  while (it.hasNext()) {
                      const QFileInfo info(it.next());
                      if (!info.isSymLink() && info.size() > largest_) largest_ = info.size();
                  }
              }
          }) {}
    ~LargestFileWatch() { stopNow(); }
    // Can be called more than once: the first call joins the thread, later ones, including the
    // destructor's, find nothing to join and return the same figure. The flag is looked at between
    // scans, so a scan under way is finished before the result is read.
    qint64 stopNow() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        return largest_;
    }

private:
    std::atomic<bool> stop_{false};
    std::atomic<qint64> largest_{0};
    // Declared last on purpose: members are initialised in this order, and the thread reads stop_
    // and largest_ as soon as it starts.
    std::thread thread_;
};

TEST_F(ArjProgram, ABoundedExtractionReadsEachEntryOnlyToTheBound) {
    // An entry of 64 MiB that packs to a few kilobytes, beside small ones.
    QByteArray pattern;
    // The pattern is 4096 bytes long, so 64 MiB takes 16384 writes. As 4096 is not a multiple of
    // 23, the letters start afresh at each 4096-byte boundary, and the comparison further down has
    // to step by the pattern's length.
    for (int i = 0; i < 4096; ++i) pattern += char('a' + i % 23);
    constexpr qint64 kBig = qint64(64) << 20;
    const QString bigSrc = dir.filePath("big");
    {
        QFile f(bigSrc + "/big.bin");
        ASSERT_TRUE(QDir().mkpath(bigSrc));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        for (qint64 n = 0; n < kBig; n += pattern.size()) ASSERT_EQ(f.write(pattern), pattern.size());
    }
    ASSERT_TRUE(WriteTree(bigSrc, {{"file_id.diz", "a small description\r\n"},
                                   {"docs/readme.txt", "docs readme"},
                                   {QString::fromUtf8("café.txt"), "not ASCII"},
                                   {"empty.txt", ""}}));
    const QString archive = dir.filePath("big.arj");
    ASSERT_TRUE(MakeArj(archive, bigSrc));
    QFile::remove(bigSrc + "/big.bin");

    // The engine's private folder is made under TMPDIR: watched there.
    const QString tmp = dir.filePath("tmp");
    ASSERT_TRUE(QDir().mkpath(tmp));
    const QByteArray oldTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(tmp));
    // A destructor does the restoring because a failing ASSERT returns from the test at once. A
    // null value means the variable was not set before, which differs from set but empty, so it is
    // unset again rather than given an empty value.
    struct Restore {
        QByteArray value;
        ~Restore() {
            if (value.isNull()) qunsetenv("TMPDIR");
            else qputenv("TMPDIR", value);
        }
    } restore{oldTmp};

    constexpr qint64 kLimit = 1 << 20;
    // Outside the watched folder.
    QDir target(dir.filePath("target"));
    ASSERT_TRUE(target.mkpath("."));
    ArjEngine e;
    e.ArchivePath = archive;
    e.TargetDir = target.path();
    e.KeepPaths = true;
    e.OverwriteMode = Overwrite::Always;
    // readme.txt is given without its folder and still selects docs/readme.txt; KeepPaths then
    // puts it under docs/ in the target.
    e.FileSpec = QString::fromUtf8("big.bin\rfile_id.diz\rreadme.txt\rempty.txt\rcafé.txt\r");
    e.ExtractLimit = kLimit;
    // Whole, the entry would pass this bound; read to ExtractLimit it does not.
    e.MaxUnpackedBytes = qint64(8) << 20;
    LargestFileWatch watch(tmp);
    EXPECT_EQ(e.Extract(0), ZipResult::Success);
    EXPECT_LT(watch.stopNow(), kLimit) << "arj wrote an entry into its private folder";

    const QByteArray big = ReadAll(target.filePath("big.bin"));
    ASSERT_EQ(big.size(), kLimit);
    // 1 MiB is 256 whole patterns, so left() shortens nothing with these numbers; it matters only
    // if kLimit stops being a multiple of 4096.
    for (qint64 at = 0; at < kLimit; at += pattern.size())
        ASSERT_EQ(big.mid(at, pattern.size()), pattern.left(int(std::min<qint64>(pattern.size(), kLimit - at))));
    EXPECT_EQ(ReadAll(target.filePath("file_id.diz")), "a small description\r\n");
    EXPECT_EQ(ReadAll(target.filePath("docs/readme.txt")), "docs readme");
    EXPECT_EQ(ReadAll(target.filePath(QString::fromUtf8("café.txt"))), "not ASCII");
    EXPECT_TRUE(QFileInfo(target.filePath("empty.txt")).isFile());
    EXPECT_EQ(QFileInfo(target.filePath("empty.txt")).size(), 0);
    // Only the entry that was shortened is named. The empty file and the small ones were read to
    // their end and must not appear.
    EXPECT_EQ(e.CutFiles, QStringList{"big.bin"});

    // Unbounded, the same extraction is refused by the bound before arj writes anything.
    QDir whole(dir.filePath("whole"));
    ASSERT_TRUE(whole.mkpath("."));
    e.TargetDir = whole.path();
    e.ExtractLimit = 0;
    EXPECT_EQ(e.Extract(0), ZipResult::OverLimits);
    EXPECT_EQ(EntriesIn(whole.path()), QStringList());
}

TEST_F(ArjProgram, ABoundedExtractionStillChecksWhatItReadsWhole) {
    // The noise is generated again when the result is compared, so NoiseBytes has to give the same
    // bytes for the same length. The fixture's files are removed below to leave note.txt as the
    // sole entry.
    ASSERT_TRUE(WriteTree(src, {{"note.txt", NoiseBytes(6000)}}));
    QFile::remove(src + "/-r");
    QFile::remove(src + "/!list");
    QFile::remove(src + "/file_id.diz");
    const QString good = dir.filePath("good.arj");
    ASSERT_TRUE(MakeArj(good, src));
    const QString flipped = dir.filePath("flipped.arj");
    ASSERT_TRUE(WriteFlipped(good, flipped));
    struct Row {
        const char* name;
        QString archive;
        qint64 limit;
        qint16 code;
        qint64 written;  // -1: no file
    };
    // A limit of 0 means no bound. Cut at 100 of 6000 bytes, the entry still counts as Success,
    // since a checksum over the whole entry cannot be compared with a part of it. Under 1 MiB all
    // 6000 bytes are read, so the damage must be noticed and no file may remain.
    const std::vector<Row> rows = {
        {"a whole entry under the bound", good, 1 << 20, ZipResult::Success, 6000},
        {"an entry cut at the bound", good, 100, ZipResult::Success, 100},
        {"a damaged entry under the bound fails", flipped, 1 << 20, ZipResult::TestFailed, -1},
        {"a damaged entry fails unbounded too", flipped, 0, ZipResult::TestFailed, -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        QTemporaryDir target;
        RecordedEngine e;
        e->ArchivePath = r.archive;
        e->TargetDir = target.path();
        e->OverwriteMode = Overwrite::Always;
        e->FileSpec = "note.txt\r";
        e->ExtractLimit = r.limit;
        EXPECT_EQ(e->Extract(0), r.code);
        const QString out = target.filePath("note.txt");
        if (r.written < 0) {
            EXPECT_EQ(EntriesIn(target.path()), QStringList());
            const qint16 reason = e.reasonFor("note.txt");
            // Either reason will do: an inverted byte may make the packed data undecodable, or
            // decode to wrong bytes that only the checksum catches.
            EXPECT_TRUE(reason == SkipReason::BadCrc || reason == SkipReason::CorruptData)
                << reason;
        } else {
            EXPECT_EQ(ReadAll(out), NoiseBytes(6000).left(int(r.written)));
        }
    }
}

TEST_F(ArjProgram, AMissingOrHangingProgramIsReported) {
    const QString archive = dir.filePath("a.arj");
    ASSERT_TRUE(MakeArj(archive, src));
    ArjEngine e;
    e.ArchivePath = archive;
    e.ArjProgram = "no-such-arj-program";
    EXPECT_EQ(e.TestArchive(0), ZipResult::ToolMissing);
    EXPECT_EQ(e.ListContents(), ZipResult::ToolMissing);
    const QString hang = dir.filePath("hang.sh");
    // exec replaces the shell with sleep, so stopping the started process stops the sleeper as
    // well and leaves no child behind. The 30 seconds are far beyond the limit of 300 ms.
    ASSERT_TRUE(WriteAll(hang, "#!/bin/sh\nexec sleep 30\n"));
    QFile::setPermissions(hang, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    e.ArjProgram = hang;
    e.TimeLimitMs = 300;
    EXPECT_EQ(e.TestArchive(0), ZipResult::ToolTimedOut);
    // One that stalls while it prints an entry is stopped at the limit too, and leaves nothing.
    const QString stalls = dir.filePath("stalls.sh");
    // Every command except p is handed to the real arj, so the listing works and the stall comes
    // while the entry is printed. By then the script has sent the report line and "di", two of the
    // three bytes of "diz"; that fragment must not reach the target.
    ASSERT_TRUE(WriteAll(stalls, "#!/bin/sh\n[ \"$1\" = p ] || exec arj \"$@\"\n"
                                 "printf 'Extracting file_id.diz  to STDOUT  di'\nexec sleep 30\n"));
    QFile::setPermissions(stalls, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    e.ArjProgram = stalls;
    e.TimeLimitMs = 500;
    QTemporaryDir target;
    e.TargetDir = target.path();
    e.FileSpec = "file_id.diz\r";
    e.ExtractLimit = 1000;
    EXPECT_EQ(e.Extract(0), ZipResult::ToolTimedOut);
    EXPECT_EQ(EntriesIn(target.path()), QStringList());
    e.ExtractLimit = 0;
    // Output that is not a listing is not taken for one.
    const QString chatty = dir.filePath("chatty.sh");
    // The line looks like an entry and the exit code is 0, yet the header and closing line are
    // absent, so neither sign may be enough for a listing.
    ASSERT_TRUE(WriteAll(chatty, "#!/bin/sh\necho '001) evil'\nexit 0\n"));
    QFile::setPermissions(chatty, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    e.ArjProgram = chatty;
    EXPECT_EQ(e.ListContents(), ZipResult::Corrupted);
}

}  // namespace
}  // namespace quarrow::test

namespace quarrow::test {
namespace {

// Names a DOS arj stored in CP437: arj writes their bytes as they are into its private
// folder, where the engine finds each by those bytes; and the folder goes whatever it held.
TEST_F(ArjProgram, NamesInCp437AreExtractedAndThePrivateFolderLeavesNothingBehind) {
    ASSERT_TRUE(WriteTree(src, {{"CAFE.TXT", "caf\x82 au lait"}, {"DOCS/NOTE.TXT", "a note"},
                                {"plain.txt", "plain"}}));
    QFile::remove(src + "/-r");
    QFile::remove(src + "/!list");
    QFile::remove(src + "/file_id.diz");
    const QString archive = dir.filePath("dos.arj");
    ASSERT_TRUE(MakeArj(archive, src));
    {
        RecordedEngine probe;
        probe->ArchivePath = archive;
        probe->FileSpec = "*.*";
        ASSERT_EQ(probe->ListContents(), ZipResult::Success);
        const QStringList names = probe.rowNames();
        // In CP437 the byte 0x90 is É and 0x99 is Ö. Each new name is as long as the one it
        // replaces. The second literal is split after \x99 because the C that follows is a
        // hexadecimal digit and would be read as part of the escape. The indexes come from a
        // listing made before either patch.
        ASSERT_TRUE(PatchArjName(archive, int(names.indexOf("CAFE.TXT")), "CAF\x90.TXT"));
        ASSERT_TRUE(PatchArjName(archive, int(names.indexOf("DOCS/NOTE.TXT")), "D\x99" "CS/N\x99" "TE.TXT"));
    }
    const QString tmp = dir.filePath("tmp");
    ASSERT_TRUE(QDir().mkpath(tmp));
    const QByteArray oldTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(tmp));
    struct Restore {
        QByteArray value;
        ~Restore() {
            if (value.isNull()) qunsetenv("TMPDIR");
            else qputenv("TMPDIR", value);
        }
    } restore{oldTmp};

    // Both ways of extracting have to find the files by their stored bytes: whole, and read up to
    // 1 MiB, which is more than any entry here holds.
    for (const qint64 limit : {qint64(0), qint64(1) << 20}) {
        SCOPED_TRACE(limit ? "bounded, as the preview reads" : "whole");
        // Outside the watched folder.
        QTemporaryDir target(dir.filePath("target-XXXXXX"));
        RecordedEngine e;
        e->ArchivePath = archive;
        e->TargetDir = target.path();
        e->KeepPaths = true;
        e->OverwriteMode = Overwrite::Always;
        e->FileSpec = "*.*";
        e->ExtractLimit = limit;
        EXPECT_EQ(e->Extract(0), ZipResult::Success);
        // The message is evaluated only when the check fails, so front() is not called on an empty
        // list.
        EXPECT_TRUE(e.skips.empty()) << e.skips.front().first.toStdString();
        // Names are converted to Unicode, contents are not: the byte 0x82 in the text has to come
        // out as it went in.
        EXPECT_EQ(ReadAll(target.filePath(QString::fromUtf8("CAFÉ.TXT"))), "caf\x82 au lait");
        EXPECT_EQ(ReadAll(target.filePath(QString::fromUtf8("DÖCS/NÖTE.TXT"))), "a note");
        EXPECT_EQ(ReadAll(target.filePath("plain.txt")), "plain");
        // Test agrees.
        EXPECT_EQ(e->TestArchive(0), ZipResult::Success);
        EXPECT_EQ(EntriesIn(tmp), QStringList()) << "the private folder stayed";
    }
}

// Adds an archive with a 3 MiB entry between two small ones, so that a failure in the middle has
// something before and after it. TMPDIR is redirected for the whole test, after the archive is
// made, and TearDown puts it back.
class ArjMove : public ArjProgram {
protected:
    void SetUp() override {
        ArjProgram::SetUp();
        for (const char* name : {"-r", "!list", "file_id.diz"}) QFile::remove(src + "/" + name);
        big = NoiseBytes(3 << 20);
        ASSERT_TRUE(WriteTree(src, {{"A.TXT", "first"}, {"BIG.BIN", big}, {"DOCS/Z.TXT", "last"}}));
        archive = dir.filePath("move.arj");
        ASSERT_TRUE(MakeArj(archive, src));
        tmp = dir.filePath("tmp");
        ASSERT_TRUE(QDir().mkpath(tmp));
        oldTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(tmp));
    }
    void TearDown() override {
        if (oldTmp.isNull()) qunsetenv("TMPDIR");
        else qputenv("TMPDIR", oldTmp);
    }
    // Not the hook that GoogleTest calls, which is SetUp with a capital S: this one gives an
    // engine the settings the tests share.
    void setUp(RecordedEngine& e, const QString& from, const QString& target) {
        e->ArchivePath = from;
        e->TargetDir = target;
        e->KeepPaths = true;
        e->OverwriteMode = Overwrite::Always;
        e->FileSpec = "*.*";
    }
    QByteArray big;
    QString archive, tmp;
    QByteArray oldTmp;
};

TEST_F(ArjMove, FilesAreMovedIntoPlaceNotCopiedAndTheWorkspaceGoes) {
    // The template places the target under dir. A plain QTemporaryDir would follow TMPDIR into
    // tmp, and the later check that tmp is empty would find the target there.
    QTemporaryDir target(dir.filePath("target-XXXXXX"));
    // What a file made here by the program gets, whatever arj would give its own.
    const QString probe = target.filePath("probe");
    ASSERT_TRUE(WriteAll(probe, "p"));
    const QFileDevice::Permissions usual = QFile::permissions(probe);
    // Removed before extracting, or it would turn up in the list of the target's contents.
    ASSERT_TRUE(QFile::remove(probe));

    RecordedEngine e;
    setUp(e, archive, target.path());
    // Counts this thread's writes alone. arj unpacks in a process of its own, so what shows up
    // here is what the engine writes while putting files in place.
    const qint64 before = BytesWrittenByThisThread();
    ASSERT_EQ(e->Extract(0), ZipResult::Success);
    const qint64 after = BytesWrittenByThisThread();
    EXPECT_TRUE(e.skips.empty());
    EXPECT_EQ(ReadAll(target.filePath("A.TXT")), "first");
    EXPECT_EQ(ReadAll(target.filePath("BIG.BIN")), big);
    EXPECT_EQ(ReadAll(target.filePath("DOCS/Z.TXT")), "last");
    EXPECT_EQ(QFile::permissions(target.filePath("BIG.BIN")), usual);
    // The folder DOCS is created too but is not counted as a file.
    EXPECT_EQ(e->FilesWritten, 3);
    // Only what was asked for is left: no private folder, no temporary file.
    EXPECT_EQ(TreeOf(target.path()), (QStringList{"A.TXT", "BIG.BIN", "DOCS/", "DOCS/Z.TXT"}));
    EXPECT_EQ(EntriesIn(tmp), QStringList()) << "the listing's private folder stayed";
    // Comes after the other checks so that a system without these counters still runs them and
    // skips just the last one.
    if (before < 0 || after < 0) GTEST_SKIP() << "/proc/thread-self/io is not readable here";
    // A quarter of 3 MiB is 786432 bytes: room for small writes, but well short of a copy of
    // BIG.BIN.
    EXPECT_LT(after - before, qint64(big.size()) / 4) << "the data was copied, not moved";
}

TEST_F(ArjMove, AFailureHalfwayLeavesNoPartialFileAndNoWorkspace) {
    struct Case {
        const char* what;
        bool damaged;  // a byte of BIG.BIN's packed data inverted
        bool abortInBig;
        qint16 code;
    };
    const Case cases[] = {
        {"a damaged entry", true, false, ZipResult::TestFailed},
        {"Abort while the large file is put in place", false, true, ZipResult::Aborted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString from = archive;
        if (c.damaged) {
            from = dir.filePath("damaged.arj");
            QFile::remove(from);
            ASSERT_TRUE(WriteFlipped(archive, from));
        }
        QTemporaryDir target(dir.filePath("target-XXXXXX"));
        RecordedEngine e;
        setUp(e, from, target.path());
        // Cancels from inside the engine's own status call, once it names BIG.BIN, so the abort
        // arrives while Extract is running.
        e.onStatus = [&](const StatusInfo& s) {
            if (c.abortInBig && s.FileName.endsWith("BIG.BIN")) e->CancelOperation = true;
        };
        EXPECT_EQ(e->Extract(0), c.code);
        // -1 stands for no recorded reason, so the damaged entry must have been reported as
        // skipped.
        if (c.damaged) EXPECT_NE(e.reasonFor("BIG.BIN"), -1);
        // Whatever is there is whole; the rest is not there at all.
        const QStringList tree = TreeOf(target.path());
        // Checks only the files that are there, because an abort may leave out others besides
        // BIG.BIN.
        for (const QString& name : tree) {
            SCOPED_TRACE(name.toStdString());
            if (name == "A.TXT") EXPECT_EQ(ReadAll(target.filePath(name)), "first");
            else if (name == "DOCS/Z.TXT") EXPECT_EQ(ReadAll(target.filePath(name)), "last");
            else if (name == "BIG.BIN") ADD_FAILURE() << "the file that failed is there";
            else EXPECT_EQ(name, "DOCS/") << "a partial file or the private folder stayed";
        }
        // One damaged entry must not cost the others: both the file before it and the one after it
        // are still extracted, though the result is TestFailed.
        if (c.damaged) EXPECT_TRUE(tree.contains("A.TXT") && tree.contains("DOCS/Z.TXT"));
        EXPECT_EQ(EntriesIn(tmp), QStringList());
    }
}

}  // namespace
}  // namespace quarrow::test

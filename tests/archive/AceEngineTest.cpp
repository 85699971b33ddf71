// ACE archives through Debian's unace, built here byte by byte: verdicts of whole, damaged,
// encrypted and ACE 2.0 archives (the entries after one unace stops at are still tested),
// extraction byte for byte and by index (each file moved into place from a private folder in
// the target, not copied), names that would leave the target, a reader that crashes, is
// missing or hangs; and the strict reading of unace's output.

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <set>

#include "EngineFixtures.h"
#include "support/DosFixtures.h"
#include "support/FormatFixtures.h"
#include "support/ZipFixtures.h"
#include "archive/AceEngine.h"
#include "archive/AceOutput.h"
#include "archive/ArchiveKind.h"
#include "archive/FormatEngine.h"
#include "archive/ResultCodes.h"
#include "core/NameEncoding.h"

namespace quarrow::test {
namespace {

// The closing line agrees with the rows: 17 + 3000 = 3017 packed, 17 + 6000 = 6017 unpacked, 2
// files. The second name has a star in front, the mark of a password, and holds a bar itself, so a
// reader that splits the row at every bar would cut it short.
const QByteArray kListing =
    "UNACE v1.2    public version\n\n"
    "Processing archive: a.ace\n\n"
    "Date    |Time |Packed     |Size     |Ratio|File\n"
    "15.03.91|12:00|         17|       17| 100%| HELLO.TXT\n"
    "01.02.03|04:05|       3000|     6000|  50%|*DOCS/NOTES|1.DOC\n"
    "\n"
    "                      3017|     6017|  50%| 2 files\n";

// Dates are day, month, two-digit year: 91 must become 1991 and 03 must become 2003. The star must
// end up in encrypted and not in the name, while the bar inside the name stays.
TEST(AceOutput, AListingIsReadWithSizesDatesAndPasswords) {
    std::vector<AceEntry> entries;
    ASSERT_TRUE(ParseAceListing(kListing, entries));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "HELLO.TXT");
    EXPECT_EQ(entries[0].modified, QDateTime(QDate(1991, 3, 15), QTime(12, 0)));
    EXPECT_FALSE(entries[0].encrypted);
    EXPECT_EQ(entries[1].name, "DOCS/NOTES|1.DOC");
    EXPECT_EQ(entries[1].index, 1);
    EXPECT_EQ(entries[1].packedSize, 3000);
    EXPECT_EQ(entries[1].size, 6000);
    EXPECT_EQ(entries[1].modified, QDateTime(QDate(2003, 2, 1), QTime(4, 5)));
    EXPECT_TRUE(entries[1].encrypted);
}

// Each row makes one change to the good listing, which must then be refused as a whole. The forged
// row carries zero sizes, so both sums still hold and only the count gives it away: three rows
// against "2 files".
TEST(AceOutput, AListingThatDoesNotAddUpIsRefused) {
    struct Row {
        const char* sentence;
        QByteArray from, to;
    };
    const Row rows[] = {
        {"the count of the closing line differs", " 2 files", " 3 files"},
        {"the sizes do not add up", "     6017|", "     6018|"},
        {"a name forges a row", "HELLO.TXT\n",
         "HELLO.TXT\n15.03.91|12:00|          0|        0| 100%| FORGED\n"},
        {"a name holds a line break", "HELLO.TXT", "HEL\rLO.TXT"},
        {"unace found a header broken", "\n\n      ", "\n\nError: archive is broken\n\n      "},
        {"the closing line is missing", "                      3017|     6017|  50%| 2 files\n", ""},
        {"the column header is missing", "Date    |Time |Packed     |Size     |Ratio|File\n", ""},
        {"more follows", " 2 files\n", " 2 files\nmore\n"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.sentence);
        QByteArray text = kListing;
        // Makes sure the change really happens. If kListing were reworded and the text to replace
        // no longer occurred, the row would otherwise try the unchanged listing.
        ASSERT_TRUE(text.contains(r.from));
        text.replace(r.from, r.to);
        std::vector<AceEntry> entries;
        EXPECT_FALSE(ParseAceListing(text, entries));
    }
}

// The report is matched against the entries by raw name and in archive order, and gives one
// verdict per entry. An entry that the report does not reach is NotReported, which is kept apart
// from a failure.
TEST(AceOutput, ReportLinesCountOnlyWhenTheyNameTheEntryInOrder) {
    std::vector<AceEntry> entries(3);
    entries[0].rawName = "A.TXT";
    entries[1].rawName = "B.TXT";
    entries[2].rawName = "C.TXT";
    const QByteArray head = "UNACE v1.2    public version\n\nProcessing archive: a.ace\n\n\n";
    using V = AceVerdict;
    struct Row {
        const char* sentence;
        QByteArray report;
        std::vector<V> verdicts;
    };
    // In the out-of-order row B.TXT comes where A.TXT is due, and from there nothing counts, not
    // even the A.TXT line that follows. In the last row the text merely begins with "CRC OK"; it
    // must match in full, so the entry is Failed and the ones after it stay NotReported.
    const Row rows[] = {
        {"all pass",
         "A.TXT\n Analyzing          CRC OK\nB.TXT\n Analyzing          CRC OK\nC.TXT\n Analyzing          CRC OK\n",
         {V::Ok, V::Ok, V::Ok}},
        {"a bad CRC, and unace goes on",
         "A.TXT\n Analyzing          CRC-check error\nB.TXT\n Extracting          CRC OK\nC.TXT\n Analyzing          CRC OK\n",
         {V::BadCrc, V::Ok, V::Ok}},
        {"a password stops it",
         "A.TXT\n Analyzing          CRC OK\nB.TXT\nFound passworded file. Decryption not supported.\n\nError occurred\n",
         {V::Ok, V::Encrypted, V::NotReported}},
        {"an ACE 2.0 method stops it",
         "A.TXT\n Analyzing\nFile compressed with unknown method. Decompression not possible.\n\nError occurred\n",
         {V::Unsupported, V::NotReported, V::NotReported}},
        {"a line of a name out of order",
         "B.TXT\n Analyzing          CRC OK\nA.TXT\n Analyzing          CRC OK\n",
         {V::NotReported, V::NotReported, V::NotReported}},
        {"a verdict unace never gives",
         "A.TXT\n Analyzing          CRC OK, honestly\n", {V::Failed, V::NotReported, V::NotReported}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.sentence);
        EXPECT_EQ(ParseAceReport(head + r.report, entries), r.verdicts);
    }
}

enum class Judged { Good, Bad, Unsupported, Encrypted, Skipped };

// Gives the verdict as text, so that a failed comparison prints words instead of enum numbers.
const char* Name(Judged j) {
    switch (j) {
        case Judged::Good: return "good";
        case Judged::Bad: return "bad";
        case Judged::Unsupported: return "unsupported";
        case Judged::Encrypted: return "encrypted";
        case Judged::Skipped: return "skipped";
    }
    return "?";
}

// The verdict the test command gives (DoTest) from the engine's code and skip reports; the
// names skipped as damaged or with a bad CRC in bad.
Judged Judge(ZipEngine& engine, const QString& path, std::set<QString>* bad = nullptr) {
    // Reasons from the whole run are gathered first and weighed only after it, since the order in
    // which entries are skipped must not decide the verdict.
    std::set<qint16> reasons;
    engine.SkippingFile = [&](const QString& name, qint16 reason) {
        reasons.insert(reason);
        if (bad && (reason == SkipReason::BadCrc || reason == SkipReason::CorruptData))
            bad->insert(name);
    };
    engine.ArchivePath = path;
    engine.FileSpec = QStringLiteral("*.*");
    const qint16 code = engine.TestArchive(0);
    // The callback holds references to reasons and to the caller's set, so it must not outlive
    // this call; the engine may be used again afterwards.
    engine.SkippingFile = nullptr;
    if (code == ZipResult::FilesSkipped) {
        // With both kinds of skip in one archive, an unknown method outranks a password. A damaged
        // entry outranks both, as the run then ends with a code other than FilesSkipped and falls
        // through to Bad.
        if (reasons.count(SkipReason::UnknownCompression)) return Judged::Unsupported;
        if (reasons.count(SkipReason::Password)) return Judged::Encrypted;
        return Judged::Skipped;
    }
    // These codes say that the archive could not be judged, not that it is damaged, so they must
    // be caught before the line that turns other codes into Bad.
    if (code == ZipResult::Unsupported || code == ZipResult::ToolMissing ||
        code == ZipResult::ToolTimedOut)
        return Judged::Unsupported;
    if (code != ZipResult::Success) return Judged::Bad;
    // Entries that pass are not enough: the structure check must agree too. A result below 1
    // counts as good.
    return engine.VerifyArchive() < 1 ? Judged::Good : Judged::Bad;
}

// Maps each file's path below dir to its contents. Hidden files are included so that leftovers
// show up; folders are not, so an empty folder goes unnoticed here.
QMap<QString, QByteArray> FilesIn(const QString& dir) {
    QMap<QString, QByteArray> files;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(dir).relativeFilePath(path), ReadAll(path));
    }
    return files;
}

// Overwrite::Never fits because the callers extract into folders they have just made. With
// KeepPaths on, the results can be compared by relative path.
qint16 ExtractAll(ZipEngine& engine, const QString& path, const QString& dir,
                  const QString& spec = QStringLiteral("*.*")) {
    engine.ArchivePath = path;
    engine.FileSpec = spec;
    engine.TargetDir = dir;
    engine.OverwriteMode = Overwrite::Never;
    engine.KeepPaths = true;
    engine.IncludeFolders = true;
    return engine.Extract(0);
}

class AceArchives : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Without unace nothing here can be judged, so the test is skipped instead of failing.
        // GTEST_SKIP leaves only this function, which a derived SetUp has to allow for.
        if (QStandardPaths::findExecutable(QStringLiteral("unace")).isEmpty())
            GTEST_SKIP() << "unace missing (Debian unace)";
    }
    // Uses EXPECT because the ASSERT macros work only in functions that return void; a failed
    // write is recorded and the test goes on.
    QString write(const QString& name, const QByteArray& bytes) {
        const QString p = dir.filePath(name);
        EXPECT_TRUE(WriteAll(p, bytes));
        return p;
    }
    QTemporaryDir dir;
};

const QByteArray kText = "A release of 1996, packed with ACE.\r\n";
// Long enough for the damage done below, at 100 bytes from a header's start or a cut at 1000, to
// fall inside the data.
const QByteArray kNotes = NoiseBytes(5000);

TEST_F(AceArchives, EachArchiveGetsItsVerdictAndTheEntriesAfterAStopAreStillTested) {
    QVector<qint64> at;
    // MakeAce fills at with an offset for each entry, in order: at[1] belongs to NOTES.DOC and
    // at[2] to the umlaut file. The damage and the cuts below are placed relative to these.
    const QByteArray whole = MakeAce({{"FILE_ID.DIZ", kText}, {"DOCS\\NOTES.DOC", kNotes},
                                      {"T\x84ST.TXT", "umlaut\r\n"}},
                                     &at);
    QByteArray flipped = whole;
    // Inverting all eight bits guarantees a different byte, whatever value was there.
    flipped[at[1] + 60] = char(~flipped[at[1] + 60]);  // inside NOTES.DOC's data
    QByteArray headerFlipped = whole;
    headerFlipped[at[1] + 8] = char(~headerFlipped[at[1] + 8]);  // NOTES.DOC's packed size
    struct Case {
        const char* what;
        QByteArray bytes;
        Judged verdict;
        std::set<QString> bad;  // the entries reported damaged
    };
    // Besides single faults, the cases pair an entry that unace stops at with a damaged one behind
    // it. Those must come out Bad and name the later file, which shows that testing went on past
    // the stop; without that, SECRET.TXT would give Encrypted and hide the damage in AFTER.TXT.
    const Case cases[] = {
        {"stored files", whole, Judged::Good, {}},
        {"with an XMODEM transfer's padding", whole + QByteArray(100, '\x1a'), Judged::Good, {}},
        {"a flipped byte in a file's data", flipped, Judged::Bad, {"DOCS/NOTES.DOC"}},
        {"a flipped byte in a header", headerFlipped, Judged::Bad, {}},
        {"cut inside a file's data", whole.left(at[1] + 1000), Judged::Bad, {"DOCS/NOTES.DOC"}},
        {"cut inside a header", whole.left(at[2] + 10), Judged::Bad, {}},
        {"an encrypted file, the ones after it tested",
         MakeAce({{"OPEN.TXT", kText}, {"SECRET.TXT", "xxxx", 0, 0x4000}, {"AFTER.TXT", "after"}}),
         Judged::Encrypted, {}},
        {"an encrypted file and a damaged one after it",
         [] {
             QVector<qint64> h;
             QByteArray a = MakeAce({{"OPEN.TXT", kText}, {"SECRET.TXT", "xxxx", 0, 0x4000},
                                     {"AFTER.TXT", kNotes}}, &h);
             // h[2] is where the third entry, AFTER.TXT, starts; its 5000 bytes of data reach well
             // beyond offset 100.
             a[h[2] + 100] = char(~a[h[2] + 100]);
             return a;
         }(),
         Judged::Bad, {"AFTER.TXT"}},
        {"ACE 2.0's method", MakeAce({{"NEW.TXT", "abcdefgh", 2}, {"OLD.TXT", kText}}),
         Judged::Unsupported, {}},
        {"ACE 2.0's method and a damaged file after it",
         [] {
             QVector<qint64> h;
             QByteArray a = MakeAce({{"NEW.TXT", "abcdefgh", 2}, {"OLD.TXT", kNotes}}, &h);
             // Here the damaged file is the second entry, so its offset is h[1].
             a[h[1] + 100] = char(~a[h[1] + 100]);
             return a;
         }(),
         Judged::Bad, {"OLD.TXT"}},
        {"a file LZ77 cannot unpack", MakeAce({{"PACKED.TXT", kNotes.left(40), 1}}), Judged::Bad,
         {"PACKED.TXT"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = write(QStringLiteral("case%1.ace").arg(n++), c.bytes);
        // The kind must be recognised for the damaged and cut archives too, or the verdict below
        // would not come from the ACE reader.
        EXPECT_EQ(DetectArchiveKind(path), ArchiveKind::Ace);
        const auto engine = createZipEngine();
        std::set<QString> bad;
        EXPECT_STREQ(Name(Judge(*engine, path, &bad)), Name(c.verdict));
        // Names are compared only where the case lists some. The header cases list none: they ask
        // for a Bad verdict, not for a particular file.
        if (!c.bad.empty()) {
            EXPECT_EQ(bad, c.bad);
        }
    }
}

// Covers a folder entry, a file inside it, a name outside ASCII and an empty file, each of which
// must survive both listing and extraction.
TEST_F(AceArchives, ExtractionWritesEachFileByteForByteAndOnlyTheChosenOnes) {
    const QString ace = write(QStringLiteral("release.ace"),
                              MakeAce({{"FILE_ID.DIZ", kText}, {"DOCS", {}, 0, 0, true},
                                       {"DOCS\\NOTES.DOC", kNotes}, {"T\x84ST.TXT", "umlaut\r\n"},
                                       {"EMPTY.TXT", {}}}));
    const auto engine = createZipEngine();
    QStringList listed;
    engine->Listing = [&](const ListingEntry& e) { listed << e.EntryName; };
    engine->ArchivePath = ace;
    engine->FileSpec = QStringLiteral("*.*");
    ASSERT_EQ(engine->ListContents(), ZipResult::Success);
    // Backslashes come out as slashes, the folder gets a slash at its end, and byte 0x84 becomes
    // ä, as in the DOS code pages 437 and 850. Archive order is kept.
    EXPECT_EQ(listed, (QStringList{"FILE_ID.DIZ", "DOCS/", "DOCS/NOTES.DOC",
                                   QString::fromUtf8("T\u00e4ST.TXT"), "EMPTY.TXT"}));

    const QString all = dir.filePath(QStringLiteral("all"));
    ASSERT_TRUE(QDir().mkpath(all));
    EXPECT_EQ(ExtractAll(*engine, ace, all), ZipResult::Success);
    const QMap<QString, QByteArray> expected{{"FILE_ID.DIZ", kText},
                                             {"DOCS/NOTES.DOC", kNotes},
                                             {QString::fromUtf8("T\u00e4ST.TXT"), "umlaut\r\n"},
                                             {"EMPTY.TXT", {}}};
    // DOCS has no line of its own because FilesIn returns files only; EMPTY.TXT must exist
    // although it has no data.
    EXPECT_EQ(FilesIn(all), expected);

    // One entry by its spec: only it is written.
    const QString one = dir.filePath(QStringLiteral("one"));
    ASSERT_TRUE(QDir().mkpath(one));
    // The spec has no folder part, yet it finds the entry inside DOCS, and the folder is still
    // created because paths are kept.
    EXPECT_EQ(ExtractAll(*engine, ace, one, QStringLiteral("NOTES.DOC")), ZipResult::Success);
    EXPECT_EQ(FilesIn(one), (QMap<QString, QByteArray>{{"DOCS/NOTES.DOC", kNotes}}));

    // The preview's bounded read.
    QByteArray diz;
    engine->ArchivePath = ace;
    // The limit of 10 cuts the text to "A release ", and stopping short of the entry's end still
    // counts as Success.
    EXPECT_EQ(engine->ReadEntry(QStringLiteral("FILE_ID.DIZ"), 10, diz), ZipResult::Success);
    EXPECT_EQ(diz, kText.left(10));
}

TEST_F(AceArchives, NamesThatWouldLeaveTheTargetAreSkippedAndTheRestExtracted) {
    const QString ace = write(QStringLiteral("hostile.ace"),
                              MakeAce({{"..\\..\\evil1.txt", "e1"}, {"OK.TXT", kText},
                                       {"/tmp/evil2.txt", "e2"}, {"AFTER.TXT", "after"}}));
    // The target lies three levels down so that a climbing name would be caught: from
    // deep/down/out, "../../evil1.txt" would land in deep, still inside the temporary directory
    // that is searched below.
    const QString out = dir.filePath(QStringLiteral("deep/down/out"));
    ASSERT_TRUE(QDir().mkpath(out));
    const auto engine = createZipEngine();
    std::set<QString> skipped;
    engine->SkippingFile = [&](const QString& name, qint16) { skipped.insert(name); };
    // The return code is left open; what counts is which files are written and which names are
    // reported as skipped.
    ExtractAll(*engine, ace, out);
    // A name from the root is kept inside the target, as for ZIP; one that climbs is not written.
    EXPECT_EQ(FilesIn(out), (QMap<QString, QByteArray>{{"OK.TXT", kText},
                                                       {"tmp/evil2.txt", "e2"},
                                                       {"AFTER.TXT", "after"}}));
    EXPECT_EQ(skipped, (std::set<QString>{"../../evil1.txt"}));
    // Searches the whole temporary directory, not just the target, for files that got out.
    QDirIterator it(dir.path(), {QStringLiteral("evil*")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString found = it.next();
        EXPECT_TRUE(found.startsWith(out + QLatin1Char('/'))) << found.toStdString();
    }
    // The search above does not look at this path, so it is checked by itself. The test needs a
    // machine where no such file exists beforehand.
    EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/evil2.txt")));
}

TEST_F(AceArchives, AReaderThatFailsIsUnsupportedNeverBad) {
    const QString ace = write(QStringLiteral("good.ace"), MakeAce({{"FILE_ID.DIZ", kText}}));
    // The shell sends the signal to itself, so the engine sees a process killed by a signal and
    // not one that exits with an error code.
    const QString crasher = write(QStringLiteral("crash.sh"), "#!/bin/sh\nkill -SEGV $$\n");
    // exec replaces the shell with sleep, so ending the started process ends the sleep too and
    // leaves no child behind. Its 30 seconds are far above the limit of 1000 ms set below.
    const QString sleeper = write(QStringLiteral("sleep.sh"), "#!/bin/sh\nexec sleep 30\n");
    for (const QString& script : {crasher, sleeper})
        ASSERT_TRUE(QFile::setPermissions(script, QFile::ReadOwner | QFile::ExeOwner));
    struct Tool {
        const char* name;
        QString program;
        const char* reason;
    };
    const Tool tools[] = {
        {"crashes", crasher, "crashed"},
        {"is missing", dir.filePath(QStringLiteral("none/unace")), "could not be started"},
        {"never ends", sleeper, "did not finish in time"},
    };
    for (const Tool& t : tools) {
        SCOPED_TRACE(t.name);
        AceEngine engine;
        engine.UnaceProgram = t.program;
        engine.TimeLimitMs = 1000;
        // Clears a reason left by an earlier run, so that the one read after Judge belongs to this
        // tool.
        TakeFailureReason();
        EXPECT_STREQ(Name(Judge(engine, ace)), "unsupported");
        const QString reason = TakeFailureReason();
        EXPECT_TRUE(reason.contains(QLatin1String(t.reason))) << reason.toStdString();
    }
    // The counter-check: with its default program the engine finds the same archive good, so the
    // verdicts above came from the tool and not from the file.
    AceEngine engine;
    EXPECT_STREQ(Name(Judge(engine, ace)), "good");
}

// Extraction into a target beside a temporary directory of its own, so that what is left
// in either shows.
class AceMove : public AceArchives {
protected:
    void SetUp() override {
        AceArchives::SetUp();
        // The skip in the base SetUp returns only from there, so without this line the setup would
        // go on regardless.
        if (IsSkipped()) return;
        // 3 MiB, large enough that copying it stands out clearly from other writes in the byte
        // count.
        big = NoiseBytes(3 << 20);
        whole = MakeAce({{"A.TXT", "first"}, {"BIG.BIN", big}, {"DOCS\\Z.TXT", "last"}}, &at);
        tmp = dir.filePath(QStringLiteral("tmp"));
        ASSERT_TRUE(QDir().mkpath(tmp));
        // Read before the change so that TearDown can put it back. An unset variable gives a null
        // array, which TearDown tells from one that is set but empty.
        oldTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(tmp));
    }
    void TearDown() override {
        if (oldTmp.isNull()) qunsetenv("TMPDIR");
        else qputenv("TMPDIR", oldTmp);
    }
    // A helper that the tests call themselves; only the case of its first letter sets it apart
    // from the SetUp that gtest runs. It overwrites existing files, unlike ExtractAll.
    void setUp(RecordedEngine& e, const QString& from, const QString& target) {
        e->ArchivePath = from;
        e->TargetDir = target;
        e->KeepPaths = true;
        e->OverwriteMode = Overwrite::Always;
        e->FileSpec = QStringLiteral("*.*");
    }
    QByteArray big, whole;
    QVector<qint64> at;
    QString tmp;
    QByteArray oldTmp;
};

TEST_F(AceMove, FilesAreMovedIntoPlaceNotCopiedAndTheWorkspaceGoes) {
    const QString ace = write(QStringLiteral("move.ace"), whole);
    QTemporaryDir target(dir.filePath(QStringLiteral("target-XXXXXX")));
    // What a file made here by the program gets, whatever unace would give its own.
    const QString probe = target.filePath(QStringLiteral("probe"));
    ASSERT_TRUE(WriteAll(probe, "p"));
    const QFileDevice::Permissions usual = QFile::permissions(probe);
    // The probe has to go before extraction, or it would show up in the comparison of the target's
    // tree at the end.
    ASSERT_TRUE(QFile::remove(probe));

    RecordedEngine e;
    setUp(e, ace, target.path());
    // unace's folder lies in the target while the files are put in place.
    QStringList duringBig;
    // Takes the tree at the first status for BIG.BIN and keeps it, as later reports find the list
    // already filled. By then the private folder must be in the target: moving without copying
    // works only within one file system.
    e.onStatus = [&](const StatusInfo& s) {
        if (s.FileName.endsWith(QLatin1String("BIG.BIN")) && duringBig.isEmpty())
            duringBig = TreeOf(target.path());
    };
    // Counts this thread's writes only, so what unace writes as a process of its own stays out of
    // the figure.
    const qint64 before = BytesWrittenByThisThread();
    ASSERT_EQ(e->Extract(0), ZipResult::Success);
    const qint64 after = BytesWrittenByThisThread();
    EXPECT_TRUE(e.skips.empty());
    EXPECT_EQ(ReadAll(target.filePath(QStringLiteral("A.TXT"))), "first");
    EXPECT_EQ(ReadAll(target.filePath(QStringLiteral("BIG.BIN"))), big);
    EXPECT_EQ(ReadAll(target.filePath(QStringLiteral("DOCS/Z.TXT"))), "last");
    EXPECT_EQ(QFile::permissions(target.filePath(QStringLiteral("BIG.BIN"))), usual);
    // Three files; the DOCS folder made on the way is not counted.
    EXPECT_EQ(e->FilesWritten, 3);
    ASSERT_FALSE(duringBig.isEmpty());
    // Looks at the first entry only, so it relies on TreeOf putting the dotted folder ahead of
    // A.TXT.
    EXPECT_TRUE(duringBig.first().startsWith(QLatin1String(".quarrow-work-")))
        << duringBig.join(' ').toStdString();
    // Only what was asked for is left: no private folder, no temporary file.
    EXPECT_EQ(TreeOf(target.path()), (QStringList{"A.TXT", "BIG.BIN", "DOCS/", "DOCS/Z.TXT"}));
    EXPECT_EQ(EntriesIn(tmp), QStringList()) << "the listing's private folder stayed";
    // A negative count means that the figure is not available. This comes last so that the other
    // checks have run before the skip.
    if (before < 0 || after < 0) GTEST_SKIP() << "/proc/thread-self/io is not readable here";
    // The limit is 3145728 / 4 = 786432 bytes. A copy made in this thread would write at least the
    // full 3 MiB, while a rename writes none of the file's data.
    EXPECT_LT(after - before, qint64(big.size()) / 4) << "the data was copied, not moved";
}

// Two ways to fail at the middle entry: bad data, after which the others are still extracted, and
// a cancel, which ends the run. Neither may leave a part of BIG.BIN or a private folder.
TEST_F(AceMove, AFailureHalfwayLeavesNoPartialFileAndNoWorkspace) {
    QByteArray damaged = whole;
    damaged[at[1] + 1000] = char(~damaged[at[1] + 1000]);  // inside BIG.BIN's data
    struct Case {
        const char* what;
        QByteArray bytes;
        bool abortInBig;
        qint16 code;
    };
    const Case cases[] = {
        {"a damaged entry", damaged, false, ZipResult::TestFailed},
        {"Abort while the large file is put in place", whole, true, ZipResult::Aborted},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString ace = write(QStringLiteral("case%1.ace").arg(n++), c.bytes);
        QTemporaryDir target(dir.filePath(QStringLiteral("target-XXXXXX")));
        RecordedEngine e;
        setUp(e, ace, target.path());
        // Cancels from inside the status callback, so the stop comes while BIG.BIN is being
        // handled and not before the run, where it would prove nothing about cleaning up.
        e.onStatus = [&](const StatusInfo& s) {
            if (c.abortInBig && s.FileName.endsWith(QLatin1String("BIG.BIN")))
                e->CancelOperation = true;
        };
        EXPECT_EQ(e->Extract(0), c.code);
        // Only the damaged entry is reported as skipped with a reason; the cancel shows in the
        // return code instead.
        if (!c.abortInBig) {
            EXPECT_EQ(e.reasonFor(QStringLiteral("BIG.BIN")), SkipReason::BadCrc);
        }
        // Whatever is there is whole; the rest is not there at all.
        const QStringList tree = TreeOf(target.path());
        // Goes through whatever was left instead of expecting a fixed list, since a cancel may
        // leave fewer files than a damaged entry does. A name not known here falls to the last
        // branch, which accepts DOCS/ alone.
        for (const QString& name : tree) {
            SCOPED_TRACE(name.toStdString());
            if (name == "A.TXT") EXPECT_EQ(ReadAll(target.filePath(name)), "first");
            else if (name == "DOCS/Z.TXT") EXPECT_EQ(ReadAll(target.filePath(name)), "last");
            else if (name == "BIG.BIN") ADD_FAILURE() << "the file that failed is there";
            else EXPECT_EQ(name, "DOCS/") << "a partial file or the private folder stayed";
        }
        // Damage to one entry must not cost the others: A.TXT lies before BIG.BIN in the archive
        // and Z.TXT after it, and both have to be there.
        if (!c.abortInBig) {
            EXPECT_TRUE(tree.contains("A.TXT") && tree.contains("DOCS/Z.TXT"));
        }
        // TMPDIR points to this folder, so private files left behind by either kind of failure
        // would show here.
        EXPECT_EQ(EntriesIn(tmp), QStringList());
    }
}

}  // namespace
}  // namespace quarrow::test

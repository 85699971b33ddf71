/*
 * Drives TestArchive over archives that are whole, damaged, encrypted, packed with many methods,
 * split, or not archives at all. A test builds an archive in the fixture's temporary folder or
 * takes one from the corpus, gives its path to a fresh RecordedEngine, and compares the returned
 * code with the skips and status events that the engine recorded on the way. One table holds the
 * plain verdicts. The tests after it look at progress, cancelling, file permissions, and declared
 * sizes and offsets near the limits of 64-bit numbers, where the figures must not wrap.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>

#include "EngineFixtures.h"
#include "support/MethodFixtures.h"
#include "support/ZipFixtures.h"
#include "archive/LibzipEngine.h"

using namespace quarrow;
using namespace quarrow::test;

namespace {

using Skips = std::vector<std::pair<QString, qint16>>;

QByteArray Zeros(int n) {
    return QByteArray(n, '\0');
}

// Each test gets its own object and so its own temporary folder, which lets file names such as
// big.zip repeat between tests. The rows of the verdict table share one folder, so their archives
// need different names unless overwriting is intended.
class TestArchive : public ::testing::Test {
public:
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }
    // Holds a short text, a folder entry, a larger file and one entry stored without compression,
    // so a clean result covers all of these. It is rebuilt on each call. The check is an EXPECT
    // because an ASSERT cannot be used in a function that returns a value.
    QString good() {
        const QString p = path("good.zip");
        EXPECT_TRUE(MakeZip(p, {{"file_id.diz", "A release\r\n"},
                                {"docs/", {}},
                                {"docs/readme.txt", LetterNoise(50000)},
                                {"stored.bin", LetterNoise(1000), true}}));
        return p;
    }
    // The bytes are complete in memory before the write starts, so a caller may read an archive,
    // patch it and write it back under the same name.
    QString withBytes(const QString& name, const QByteArray& bytes) {
        EXPECT_TRUE(WriteAll(path(name), bytes));
        return path(name);
    }
};

// The archive is a function, not a path, so that it is built only when its row runs, inside that
// row's trace and with the fixture at hand.
struct Verdict {
    const char* why;
    std::function<QString(TestArchive&)> archive;
    // In the table 40 goes with rows whose skips are all Password or UnknownCompression. One
    // CorruptData or BadCrc makes it 200, even beside a Password skip as in broken.zip. The other
    // nonzero codes concern the archive as a whole and come with no skips.
    qint16 code;
    Skips skips;
};

TEST_F(TestArchive, VerdictsByTheTable) {
    // Two rows capture this name by reference, so it has to outlive the table; both are locals of
    // the test that also runs the loop.
    const QString bombName = QStringLiteral("zeros.bin");
    const std::vector<Verdict> cases = {
        {"a good archive tests OK whatever the file spec",
         [](TestArchive& t) { return t.good(); },
         0,
         {}},
        {"an entry that inflates beyond its declared size is corrupt data",
         [&](TestArchive& t) {
             MakeZip(t.path("bomb.zip"), {{bombName, Zeros(1 << 20)}});
             QByteArray b = ReadAll(t.path("bomb.zip"));
             // The stream still yields 1048576 bytes while the entry now declares 1000, so the
             // test must fail on the surplus and not stop contentedly at byte 1000.
             SetFirstEntrySize(b, 1000);
             return t.withBytes("bomb.zip", b);
         },
         200,
         {{bombName, SkipReason::CorruptData}}},
        {"an entry shorter than its declared size is corrupt data",
         [&](TestArchive& t) {
             MakeZip(t.path("short.zip"), {{bombName, Zeros(1 << 20)}});
             QByteArray b = ReadAll(t.path("short.zip"));
             // The opposite case: 2097152 bytes are declared and the stream ends after 1048576.
             SetFirstEntrySize(b, 2 << 20);
             return t.withBytes("short.zip", b);
         },
         200,
         {{bombName, SkipReason::CorruptData}}},
        {"a stored entry with a changed byte fails its CRC",
         [](TestArchive& t) {
             MakeZip(t.path("crc.zip"), {{"a.txt", LetterNoise(100), true}});
             QByteArray b = ReadAll(t.path("crc.zip"));
             // Flips the lowest bit of the eleventh data byte. The entry is stored, so there is no
             // decoder that could object and the length stays right; only the checksum can tell.
             b[FirstEntryData(b) + 10] = char(b[FirstEntryData(b) + 10] ^ 1);
             return t.withBytes("crc.zip", b);
         },
         200,
         {{"a.txt", SkipReason::BadCrc}}},
        {"bad CRCs, a broken deflate stream and an encrypted entry are each reported",
         [](TestArchive&) { return Corpus("libzip-regress/broken.zip"); },
         200,
         {{"storedcrcerror", SkipReason::BadCrc},
          {"deflatecrcerror", SkipReason::BadCrc},
          {"deflatezliberror", SkipReason::CorruptData},
          {"cryptok", SkipReason::Password}}},
        {"a corrupt bzip2 stream is corrupt data",
         [](TestArchive&) { return Corpus("libzip-regress/testbzip2broken.zip"); },
         200,
         {{"abac-repeat.txt", SkipReason::CorruptData}}},
        {"bzip2 entries are tested",
         [](TestArchive&) { return Corpus("libzip-regress/testbzip2.zip"); },
         0,
         {}},
        {"an encrypted entry is skipped, the plain one tested",
         [](TestArchive&) { return Corpus("libzip-regress/encrypt.zip"); },
         40,
         {{"encrypted", SkipReason::Password}}},
        {"an AES entry is skipped as encrypted",
         [](TestArchive&) { return Corpus("libzip-regress/encrypt-aes256.zip"); },
         40,
         {{"encrypted", SkipReason::Password}}},
        {"LZMA entries are tested",
         [](TestArchive&) { return Corpus("libzip-regress/testfile-lzma.zip"); },
         0,
         {}},
        {"an LZMA entry without an end mark is read to its declared size",
         [](TestArchive&) { return Corpus("libzip-regress/lzma-no-eos.zip"); },
         0,
         {}},
        {"an LZMA entry with a wrong CRC fails it",
         [](TestArchive&) { return Corpus("cpython-zipfile/inline/LzmaBadCrcTests.zip_with_bad_crc.zip"); },
         200,
         {{"afile", SkipReason::BadCrc}}},
        {"XZ entries are tested",
         [](TestArchive&) { return Corpus("libzip-regress/testfile-xz.zip"); },
         0,
         {}},
        {"Zstandard entries are tested",
         [](TestArchive&) { return Corpus("libzip-regress/testfile-zstd.zip"); },
         0,
         {}},
        {"a method no decoder here reads is skipped",
         [](TestArchive& t) {
             const QByteArray data = "WavPack audio";
             // Checksum and size of a.wav are correct, which leaves method 97 as the only reason
             // to skip it. The stored b.txt beside it must pass without a record of its own.
             WritePackedZip(t.path("wavpack.zip"),
                            {{"a.wav", 97, 0, data, CrcOf(data), quint32(data.size())},
                             {"b.txt", 0, 0, "plain", CrcOf("plain"), 5}});
             return t.path("wavpack.zip");
         },
         40,
         {{"a.wav", SkipReason::UnknownCompression}}},
        {"Zip64 records are read",
         [](TestArchive&) { return Corpus("libzip-regress/zip64.zip"); },
         0,
         {}},
        {"a streamed Zip64 entry is read",
         [](TestArchive&) { return Corpus("libzip-regress/streamed-zip64.zip"); },
         0,
         {}},
        {"an archive without entries is empty",
         [](TestArchive& t) {
             // No entries is a result of its own, 50, distinct from both success and damage.
             MakeZip(t.path("empty.zip"), {});
             return t.path("empty.zip");
         },
         50,
         {}},
        {"the first half of an archive is damaged",
         [](TestArchive& t) {
             const QByteArray b = ReadAll(t.good());
             // The end record of a ZIP sits at the end of the file, so the first half has lost it
             // together with the central directory.
             return t.withBytes("half.zip", b.left(b.size() / 2));
         },
         110,
         {}},
        {"junk before an archive whose offsets do not count it",
         [](TestArchive& t) { return t.withBytes("junk1.zip", "JUNK" + ReadAll(t.good())); },
         110,
         {}},
        {"junk after the end record",
         [](TestArchive& t) { return t.withBytes("junk2.zip", ReadAll(t.good()) + "JUNK"); },
         110,
         {}},
        {"a text file is no archive",
         [](TestArchive& t) { return t.withBytes("notes.zip", "just some text\n"); },
         110,
         {}},
        {"two entries sharing one local header",
         [](TestArchive&) { return Corpus("cpython-zipfile/inline/test_full_overlap.zip"); },
         110,
         {}},
        {"a missing archive", [](TestArchive& t) { return t.path("missing.zip"); }, 100, {}},
        {"a folder given as the archive",
         [](TestArchive& t) {
             QDir(t.dir.path()).mkdir("folder.zip");
             return t.path("folder.zip");
         },
         400,
         {}},
        {"a pipe is refused instead of blocking the read",
         [](TestArchive& t) {
             ::mkfifo(QFile::encodeName(t.path("pipe.zip")).constData(), 0600);
             // Nothing opens the pipe for writing, so a plain blocking open for reading would hang
             // the test here instead of failing it.
             return t.path("pipe.zip");
         },
         400,
         {}},
        {"a split archive",
         [](TestArchive&) { return Corpus("libzip-regress/multidisk.zip"); },
         410,
         {}},
    };
    for (const Verdict& v : cases) {
        SCOPED_TRACE(v.why);
        // A new engine for each row keeps skips recorded for one archive out of the next
        // comparison.
        RecordedEngine e;
        e->ArchivePath = v.archive(*this);
        e->FileSpec = QStringLiteral("nothing-matches-this");  // the test covers every entry
        EXPECT_EQ(e->TestArchive(0), v.code);
        // Compares the order as well as the content: the skips must come in the order in which the
        // row lists them.
        EXPECT_EQ(e.skips, v.skips);
    }
}

TEST_F(TestArchive, ALargeEntryRaisesStatusAsItGoes) {
    const QString p = path("big.zip");
    // The large entry comes last, so the final status of the run belongs to it and must show both
    // files as processed.
    ASSERT_TRUE(MakeZip(p, {{"small.txt", "x"}, {"big.bin", LetterNoise(12 << 20)}}));
    RecordedEngine e;
    e->ArchivePath = p;
    ASSERT_EQ(e->TestArchive(0), 0);
    std::vector<qint16> percents;
    for (const StatusInfo& s : e.statuses) {
        EXPECT_EQ(s.FilesTotal, 2);
        if (s.FileName == QLatin1String("big.bin")) percents.push_back(s.PercentDone);
    }
    // At the start, every 2 MB or so, and at the end: the bar moves and events get through.
    ASSERT_GE(percents.size(), 6u);
    // The size check above is an ASSERT also because front() and back() are undefined on an empty
    // vector.
    EXPECT_EQ(percents.front(), 0);
    EXPECT_EQ(percents.back(), 100);
    // Equal neighbours are allowed: two chunks may round to the same percentage, but the figure
    // may not fall.
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_EQ(e.statuses.back().FilesProcessed, 2);
    EXPECT_EQ(e.statuses.back().TotalPercentDone, 100);
}

TEST_F(TestArchive, CancelOperationStopsBetweenChunks) {
    const QString p = path("big.zip");
    ASSERT_TRUE(MakeZip(p, {{"big.bin", LetterNoise(12 << 20)}, {"after.txt", "x"}}));
    RecordedEngine e;
    e->ArchivePath = p;
    e.onStatus = [&](const StatusInfo& s) {
        // Waiting for a figure above 0 makes the cancel arrive in the middle of big.bin, after
        // some of it has been read, and not before the entry starts.
        if (s.PercentDone > 0) e->CancelOperation = true;  // the "Abort" click
    };
    EXPECT_EQ(e->TestArchive(0), ZipResult::Aborted);
    // No status for the second entry shows that the whole run ended, not just the entry in
    // progress.
    for (const StatusInfo& s : e.statuses) EXPECT_NE(s.FileName, QStringLiteral("after.txt"));
    EXPECT_LT(e.statuses.back().PercentDone, 100);
    // The next call starts afresh.
    e.onStatus = nullptr;
    // Nothing here sets CancelOperation back to false, so a 0 shows that the engine does so
    // itself. The handler had to be removed first, or it would cancel this run too.
    EXPECT_EQ(e->TestArchive(0), 0);
}

TEST_F(TestArchive, AnUnreadableArchiveIsAnAccessError) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    const QString p = good();
    // The file exists and its owner may write but not read it, which separates this result from
    // that of a missing archive. Root passes over permission bits, hence the skip above.
    QFile::setPermissions(p, QFileDevice::WriteOwner);
    RecordedEngine e;
    e->ArchivePath = p;
    EXPECT_EQ(e->TestArchive(0), ZipResult::AccessDenied);
}

}  // namespace

// Two entries whose Zip64 records declare 2^64 - 1 bytes each, made from the corpus archive
// that declares it once: its local header (51 bytes), central record (67) and end record.
QByteArray TwoEntriesOfEndlessSize() {
    const QByteArray one = ReadAll(Corpus("libzip-regress/incons-zip64-checkcons-overflow.zip"));
    QByteArray localA = one.left(51), centralA = one.mid(51, 67);
    QByteArray localB = localA, centralB = centralA;
    // The name starts after the 30 fixed bytes of a local header and the 46 of a central record.
    // Both copies must change alike, or the entry would disagree with itself.
    localB[30] = 'B';
    centralB[46] = 'B';
    PutLe32(centralB, 42, 51);  // its local header follows the first
    // The end record follows the single header and record, at 51 + 67 = 118, and is 22 bytes long
    // without a comment.
    QByteArray end = one.mid(118, 22);
    // Both entry counts, the one for this disk and the total, go to 2.
    PutLe16(end, 8, 2);
    PutLe16(end, 10, 2);
    // The directory is now 2 * 67 = 134 bytes long and starts after both local headers, at 2 * 51
    // = 102. The order of the parts in the return statement has to match these figures.
    PutLe32(end, 12, 2 * 67);
    PutLe32(end, 16, 2 * 51);
    return localA + localB + centralA + centralB + end;
}

// As a signed 64-bit number 2^64 - 1 is -1, and two such sizes added as unsigned wrap to 2^64 - 2.
// One entry tries the conversion, two try the sum as well.
TEST_F(TestArchive, DeclaredSizesOfSixteenExabytesKeepTheProgressFiguresInRange) {
    for (const auto& [what, bytes, names] :
         {std::tuple{"one entry", ReadAll(Corpus("libzip-regress/incons-zip64-checkcons-overflow.zip")),
                     QStringList{"A"}},
          std::tuple{"two entries", TwoEntriesOfEndlessSize(), QStringList{"A", "B"}}}) {
        SCOPED_TRACE(what);
        RecordedEngine e;
        e->ArchivePath = withBytes("endless.zip", bytes);
        EXPECT_EQ(e->TestArchive(0), ZipResult::TestFailed);
        Skips expected;
        for (const QString& name : names) expected.emplace_back(name, SkipReason::CorruptData);
        EXPECT_EQ(e.skips, expected);
        ASSERT_FALSE(e.statuses.empty());
        qint64 processed = 0;
        for (const StatusInfo& s : e.statuses) {
            EXPECT_GE(s.PercentDone, 0);
            EXPECT_LE(s.PercentDone, 100);
            EXPECT_GE(s.TotalPercentDone, 0);
            EXPECT_LE(s.TotalPercentDone, 100);
            EXPECT_GE(s.BytesTotalProcessed, processed);  // never goes back, never wraps
            processed = s.BytesTotalProcessed;
        }
        // Entries that failed still count as processed, so the total reaches 100 although nothing
        // could be read in full.
        EXPECT_EQ(e.statuses.back().FilesProcessed, names.size());
        EXPECT_EQ(e.statuses.back().TotalPercentDone, 100);
    }
}

TEST_F(TestArchive, Zip64DirectoryOffsetsNearTwoToTheSixtyThirdAreDamageNotAFullDisk) {
    // The saved inputs of the fuzz targets that found the reader's overflow: each names a
    // central directory at 2^63 or just past it.
    const QDir saved(QStringLiteral(QUARROW_TEST_DATA "/../fuzz/corpus/zip_engine"));
    const QStringList files = saved.entryList({"zip64-central-offset-2-63*.zip"}, QDir::Files);
    // Without this count a missing or renamed corpus folder would give an empty list, and the loop
    // would pass without testing anything.
    ASSERT_EQ(files.size(), 3);
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        RecordedEngine e;
        e->ArchivePath = withBytes("zip64.zip", ReadAll(saved.filePath(file)));
        e->FileSpec = "*.*";
        // 2^63 is one more than a signed 64-bit offset can hold. Testing, verifying, listing and
        // extracting must each call this damage; none may carry on with a wrapped offset.
        EXPECT_EQ(e->TestArchive(0), ZipResult::Corrupted);
        EXPECT_EQ(e->VerifyArchive(), ZipResult::Corrupted);
        EXPECT_EQ(e->ListContents(), ZipResult::Corrupted);
        EXPECT_TRUE(e.rows.empty());
        ASSERT_TRUE(QDir(dir.path()).mkpath("out"));
        e->TargetDir = path("out");
        e->KeepPaths = true;
        EXPECT_EQ(e->Extract(0), ZipResult::Corrupted);
        EXPECT_TRUE(QDir(path("out")).isEmpty());
    }
}

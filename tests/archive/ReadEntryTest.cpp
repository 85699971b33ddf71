// Reading one entry into memory, bounded: right after the archive's test (from where the test
// found the entry) and on its own (through libzip) the same bytes and codes, for whole and
// cut entries, entries in folders, missing names, damaged data and a file replaced after its
// test; the other formats through the program's engine, their properties given back.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "EngineFixtures.h"
#include "support/FormatFixtures.h"
#include "support/ZipFixtures.h"

using namespace quarrow;
using namespace quarrow::test;

namespace {

// The CR LF pairs are part of the data: a read that translated line ends would give fewer than
// these 28 bytes and fail.
const QByteArray kDiz = "Super Game by Foo\r\n[01/15]\r\n";

// One row: the archive to build, the name to ask for and what must come back. A true third field
// in an entry asks for it stored instead of deflated. A limit of 0 means no limit.
struct ReadCase {
    const char* name;
    QVector<FixtureEntry> entries;
    QString wanted;
    qint64 limit;
    qint16 code;
    QByteArray bytes;  // null: the wanted entry's whole data
    std::vector<std::pair<QString, qint16>> skips;
};

std::vector<ReadCase> Cases() {
    // 16 bytes times 200000 is 3,200,000, well past the limit of 1 << 20 (1,048,576). The repeated
    // pattern deflates to far less than that limit, so the cut has to count unpacked bytes.
    const QByteArray big = QByteArray("0123456789abcdef").repeated(200000);  // 3.2 MB
    return {
        {"a deflated entry is read whole", {{"file_id.diz", kDiz}, {"GAME.EXE", "MZ"}}, "file_id.diz", 1 << 20, 0, {}, {}},
        {"a stored entry is read whole", {{"GAME.EXE", "MZ"}, {"file_id.diz", kDiz, true}}, "file_id.diz", 1 << 20, 0, {}, {}},
        {"no limit reads every byte", {{"big.bin", big}}, "big.bin", 0, 0, {}, {}},
        {"a large entry is cut at the limit", {{"big.bin", big}}, "big.bin", 1 << 20, 0, big.left(1 << 20), {}},
        {"a large stored entry is cut at the limit", {{"big.bin", big, true}}, "big.bin", 1000, 0, big.left(1000), {}},
        {"the entry in a folder is not the top-level one",
         {{"file_id.diz", "top\r\n"}, {"docs/file_id.diz", "inner\r\n"}}, "docs/file_id.diz", 1 << 20, 0, "inner\r\n", {}},
        {"the top-level entry is not the one in a folder",
         {{"docs/file_id.diz", "inner\r\n"}, {"file_id.diz", "top\r\n"}}, "file_id.diz", 1 << 20, 0, "top\r\n", {}},
        {"an empty entry reads as no bytes", {{"empty.txt", ""}, {"GAME.EXE", "MZ"}}, "empty.txt", 1 << 20, 0, "", {}},
        {"a name the archive does not hold is skipped", {{"GAME.EXE", "MZ"}}, "file_id.diz", 1 << 20, 40, "",
         {{"file_id.diz", SkipReason::FileNotFound}}},
        {"names differ in letter case: not the entry", {{"FILE_ID.DIZ", kDiz}}, "file_id.diz", 1 << 20, 40, "",
         {{"file_id.diz", SkipReason::FileNotFound}}},
    };
}

// Names are compared exactly, folder and letter case included. Rows asking for a name their
// archive lacks carry non-null bytes, so they do not get here.
QByteArray WholeData(const ReadCase& c) {
    for (const FixtureEntry& e : c.entries)
        if (e.name == c.wanted) return e.data;
    return {};
}

// The parameter runs every TEST_P of this fixture twice, and each run has a fixture object and
// temporary folder of its own.
class ReadEntryTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    bool afterTest() const { return GetParam(); }
    // ReadEntry on a fresh engine, after TestArchive (and the check and listing that follow
    // it in a release check) when the parameter says so.
    qint16 read(RecordedEngine& e, const QString& path, const QString& name, qint64 limit, QByteArray& bytes) {
        e->ArchivePath = path;
        if (afterTest()) {
            // The results of these calls are dropped on purpose: damaged and missing archives come
            // through here too, and the code that counts is the one ReadEntry returns.
            e->TestArchive(0);
            e->VerifyArchive();
            e->FileSpec = QStringLiteral("*.*");
            e->ListContents();
            // Without this, skips recorded by the calls above would be mixed with those of the
            // read, and the exact comparison in the table test could fail or pass for the wrong
            // reason.
            e.skips.clear();
        }
        return e->ReadEntry(name, limit, bytes);
    }
    QTemporaryDir dir;
};

TEST_P(ReadEntryTest, TableOfEntries) {
    for (const ReadCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("case.zip"));
        ASSERT_TRUE(MakeZip(path, c.entries));
        RecordedEngine e;
        // Filled beforehand so that a read which leaves the buffer untouched fails, above all in
        // the rows that expect no bytes.
        QByteArray bytes("left over");
        EXPECT_EQ(read(e, path, c.wanted, c.limit, bytes), c.code);
        // Null and empty differ here: {} in a row is null and stands for the entry's own data,
        // while "" is empty but not null and expects zero bytes.
        const QByteArray expected = c.bytes.isNull() ? WholeData(c) : c.bytes;
        EXPECT_EQ(bytes.size(), expected.size());
        // A bare true or false keeps megabytes of data out of the failure message; the size check
        // before it still shows how far off a cut was.
        EXPECT_TRUE(bytes == expected);
        EXPECT_EQ(e.skips, c.skips);
        // Nothing was written beside the archive.
        EXPECT_EQ(EntriesIn(dir.path()), QStringList{"case.zip"});
    }
}

TEST_P(ReadEntryTest, DamagedDataIsReportedAsTheTestReportsIt) {
    // A stored entry with one byte of its data changed: its CRC no longer agrees.
    const QString good = dir.filePath(QStringLiteral("good.zip"));
    ASSERT_TRUE(MakeZip(good, {{"file_id.diz", kDiz, true}, {"GAME.EXE", "MZ"}}));
    QByteArray zip = ReadAll(good);
    // The entry is stored, so its data lies unpacked in the file and offset 3 is the "e" of
    // "Super". The length stays the same, which leaves the checksum as the only sign of damage.
    zip[FirstEntryData(zip) + 3] = 'X';
    const QString bad = dir.filePath(QStringLiteral("bad.zip"));
    ASSERT_TRUE(WriteAll(bad, zip));

    RecordedEngine e;
    QByteArray bytes;
    EXPECT_EQ(read(e, bad, QStringLiteral("file_id.diz"), 1 << 20, bytes), ZipResult::TestFailed);
    EXPECT_EQ(e.reasonFor(QStringLiteral("file_id.diz")), SkipReason::BadCrc);
    // The entry after it is still read.
    RecordedEngine other;
    EXPECT_EQ(read(other, bad, QStringLiteral("GAME.EXE"), 1 << 20, bytes), ZipResult::Success);
    EXPECT_EQ(bytes, QByteArray("MZ"));
}

TEST_P(ReadEntryTest, AnArchiveReplacedAfterItsTestIsReadAsItNowIs) {
    const QString path = dir.filePath(QStringLiteral("rel.zip"));
    ASSERT_TRUE(MakeZip(path, {{"GAME.EXE", QByteArray(5000, 'g')}, {"file_id.diz", "first\r\n"}}));
    RecordedEngine e;
    e->ArchivePath = path;
    // The archive is tested in both runs here, so the helper read() is not used. What the
    // parameter changes is whether ArchivePath is assigned again before the read.
    ASSERT_EQ(e->TestArchive(0), ZipResult::Success);
    // The same name, the entry now elsewhere in the file and of other bytes.
    ASSERT_TRUE(MakeZip(path, {{"README", QByteArray(9000, 'r')}, {"file_id.diz", "second, longer\r\n"}}));
    QByteArray bytes;
    if (!afterTest()) e->ArchivePath = path;
    // Sizes and positions remembered from the first archive must not be used: "first" and its line
    // end are 7 bytes, the new entry has 16.
    EXPECT_EQ(e->ReadEntry(QStringLiteral("file_id.diz"), 1 << 20, bytes), ZipResult::Success);
    EXPECT_EQ(bytes, QByteArray("second, longer\r\n"));
}

TEST_P(ReadEntryTest, AMissingOrDamagedArchiveGivesItsCode) {
    struct Row {
        const char* name;
        QByteArray bytes;  // null: no file
        qint16 code;
    } rows[] = {
        {"no archive", QByteArray(), ZipResult::ArchiveNotFound},
        {"not a zip", QByteArray("just text, no archive"), ZipResult::Corrupted},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = dir.filePath(QStringLiteral("x.zip"));
        // The rows share one path, so an earlier row's file has to go; otherwise a row without
        // bytes would find an archive there, whatever the order of the rows.
        QFile::remove(path);
        if (!row.bytes.isNull()) ASSERT_TRUE(WriteAll(path, row.bytes));
        RecordedEngine e;
        QByteArray bytes("left over");
        EXPECT_EQ(read(e, path, QStringLiteral("file_id.diz"), 1 << 20, bytes), row.code);
        EXPECT_TRUE(bytes.isEmpty());
    }
}

// Bool() yields false and true, and the lambda turns them into readable suffixes, as in
// AfterTheTestAndAlone/ReadEntryTest.TableOfEntries/Alone.
INSTANTIATE_TEST_SUITE_P(AfterTheTestAndAlone, ReadEntryTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("AfterItsTest") : std::string("Alone");
                         });

TEST(ReadEntryOtherFormats, SevenZipAndArjEntriesAreReadAndThePropertiesGivenBack) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString src = dir.filePath(QStringLiteral("src"));
    const QByteArray big = NoiseBytes(300000);
    // Both folders hold a FILE_ID.DIZ, so a match on the bare file name alone could return the
    // wrong one. The tree must exist before the rows below, since building them already packs it.
    ASSERT_TRUE(WriteTree(src, {{"FILE_ID.DIZ", kDiz}, {"GAME.EXE", big}, {"docs/FILE_ID.DIZ", "inner\r\n"}}));
    struct Row {
        const char* name;
        QString archive;
        bool made;
    } rows[] = {
        {"7z", dir.filePath(QStringLiteral("rel.7z")), Make7z(dir.filePath(QStringLiteral("rel.7z")), src)},
        {"ARJ", dir.filePath(QStringLiteral("rel.arj")), MakeArj(dir.filePath(QStringLiteral("rel.arj")), src)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(row.made);
        RecordedEngine e;
        e->ArchivePath = row.archive;
        // These three values differ from what the reads ask for, so a read that set them for its
        // own use and did not put them back is noticed below.
        e->FileSpec = QStringLiteral("*.*\r");
        e->TargetDir = dir.filePath(QStringLiteral("target"));
        e->ExtractLimit = 0;
        QByteArray bytes;
        // One engine and one buffer serve all four reads, so a name, limit or bytes left over from
        // one read would show in the next.
        EXPECT_EQ(e->ReadEntry(QStringLiteral("FILE_ID.DIZ"), 1 << 20, bytes), ZipResult::Success);
        EXPECT_EQ(bytes, kDiz);
        EXPECT_EQ(e->ReadEntry(QStringLiteral("docs/FILE_ID.DIZ"), 1 << 20, bytes), ZipResult::Success);
        EXPECT_EQ(bytes, QByteArray("inner\r\n"));
        EXPECT_EQ(e->ReadEntry(QStringLiteral("GAME.EXE"), 1000, bytes), ZipResult::Success);
        EXPECT_EQ(bytes, big.left(1000));
        EXPECT_EQ(e->ReadEntry(QStringLiteral("MISSING.TXT"), 1000, bytes), ZipResult::FilesSkipped);
        EXPECT_TRUE(bytes.isEmpty());
        // Checked after the read of the missing name, so the properties must be given back when a
        // read finds nothing as well.
        EXPECT_EQ(e->FileSpec, QStringLiteral("*.*\r"));
        EXPECT_EQ(e->TargetDir, dir.filePath(QStringLiteral("target")));
        EXPECT_EQ(e->ExtractLimit, 0);
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("target"))));
    }
}

}  // namespace

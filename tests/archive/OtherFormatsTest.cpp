// The read-only engines for the other formats, through the program's engine (which picks by
// signature): archives made by the Debian tools and by libarchive's writer, each good, cut
// and with one byte flipped; contents; extraction and its confinement; encryption; bounds.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "support/FormatFixtures.h"
#include "support/ZipFixtures.h"
#include "archive/ArchiveKind.h"
#include "archive/ArjEngine.h"
#include "archive/FormatEngine.h"
#include "archive/LibarchiveEngine.h"
#include "EngineFixtures.h"

namespace quarrow::test {
namespace {

// At 31 bytes this text is far below the 1000-byte limit of the bounded extraction test, so it
// must come out whole there while readme.txt is cut.
const QByteArray kDiz = "Super tool v1.0\r\n(c) the crew\r\n";
// The bytes above 0x7f make this content that is not valid UTF-8. A hex escape runs on for as long
// as hex digits follow, so a letter from a to f placed straight after one of them would be
// swallowed into it.
const QByteArray kNfo = "\xc9\xcd\xcd\xbb release \xb0\xb1\xb2\r\n";

// Bad asks the test for a code that IsBad() accepts; Undetected asks for exactly Success. A reader
// that began to notice damage in an Undetected row would therefore fail the verdict test, and the
// row would have to change with it.
enum class Flip { Bad, Undetected };

// One row drives several tests, which build its archive with make() and compare what the engine
// says with the remaining members.
struct Format {
    const char* name;  // the row's sentence
    // Serves both as the name of the archive written into the test's folder and as the key by
    // which make() picks the writer. A new value needs its own branch there, or the fixture is
    // reported as not made.
    const char* file;
    ArchiveKind kind;
    Flip flipped;  // what one inverted byte in the middle of the data does
    // True where the listing can give a packed size for a single entry. Where it is false the
    // listing must say -1, not zero or a guess.
    bool packedKnown;
};

// Tests that need just a 7z archive take kFormats[0], so a 7z row has to stay first; the other
// rows may be reordered freely.
const Format kFormats[] = {
    {"7z made by 7zz", "a.7z", ArchiveKind::SevenZip, Flip::Bad, false},
    {"7z made by libarchive", "lib.7z", ArchiveKind::SevenZip, Flip::Bad, false},
    {"tar (stored: no checksum over the data)", "a.tar", ArchiveKind::Tar, Flip::Undetected, true},
    {"tar.gz", "a.tgz", ArchiveKind::CompressedTar, Flip::Bad, false},
    {"tar.bz2", "a.tar.bz2", ArchiveKind::CompressedTar, Flip::Bad, false},
    {"tar.xz", "a.tar.xz", ArchiveKind::CompressedTar, Flip::Bad, false},
    // libarchive's writer puts no content checksum in the zstd frame.
    {"tar.zst (no checksum in the frame)", "a.tar.zst", ArchiveKind::CompressedTar,
     Flip::Undetected, false},
    {"cpio (stored)", "a.cpio", ArchiveKind::Cpio, Flip::Undetected, true},
    {"ISO 9660 (stored)", "a.iso", ArchiveKind::Iso9660, Flip::Undetected, true},
    {"ARJ made by arj", "a.arj", ArchiveKind::Arj, Flip::Bad, true},
    {"LHA made by lha", "a.lzh", ArchiveKind::Lha, Flip::Bad, false},
};

// GoogleTest builds a new fixture object for each test, so every test starts with its own empty
// temporary folder and a newly written source tree. Nothing that one test cuts, flips or renames
// can reach another.
class OtherFormats : public ::testing::Test {
protected:
    // A failed ASSERT in SetUp keeps the test body from running, so no test works on a folder or a
    // tree that could not be made.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        src = dir.filePath(QStringLiteral("src"));
        // The sizes 3000 and 200000 are repeated as plain numbers in the tests below and have to
        // change together with them. noise.bin outweighs the other files by far, and its noise
        // does not shrink when packed, which the cut, ratio and byte-limit checks count on.
        ASSERT_TRUE(WriteTree(src, {{"file_id.diz", kDiz},
                                    {"release.nfo", kNfo},
                                    {"sub/readme.txt", QByteArray(3000, 'r')},
                                    {"noise.bin", NoiseBytes(200000)}}));
    }
    QString path(const QString& name) const { return dir.filePath(name); }

    // The same contents as the tree on disk, for libarchive's writer, which is handed entries
    // instead of a folder. The two must stay equal, because the tests expect the same bytes
    // whichever way a row was made. The folder has an entry of its own, placed before the file
    // inside it.
    QVector<RawEntry> rawTree() const {
        return {{"file_id.diz", kDiz},
                {"release.nfo", kNfo},
                {"sub/", {}, RawEntry::Folder},
                {"sub/readme.txt", QByteArray(3000, 'r')},
                {"noise.bin", NoiseBytes(200000)}};
    }

    // The fixture of a row of kFormats, made afresh.
    QString make(const Format& f) {
        const QString out = path(QString::fromLatin1(f.file));
        const QString file = QString::fromLatin1(f.file);
        bool ok = false;
        // A file name that matches no branch leaves ok false, so a row without a writer shows up
        // as a failure and not as a missing archive later on.
        if (file == "a.7z") ok = Make7z(out, src);
        else if (file == "lib.7z") ok = WriteWithLibarchive(out, "7z", "", rawTree());
        else if (file == "a.tar") ok = WriteWithLibarchive(out, "tar", "", rawTree());
        else if (file == "a.tgz") ok = WriteWithLibarchive(out, "tar", "gzip", rawTree());
        else if (file == "a.tar.bz2") ok = WriteWithLibarchive(out, "tar", "bzip2", rawTree());
        else if (file == "a.tar.xz") ok = WriteWithLibarchive(out, "tar", "xz", rawTree());
        else if (file == "a.tar.zst") ok = WriteWithLibarchive(out, "tar", "zstd", rawTree());
        else if (file == "a.cpio") ok = WriteWithLibarchive(out, "cpio", "", rawTree());
        else if (file == "a.iso") ok = WriteWithLibarchive(out, "iso9660", "", rawTree());
        else if (file == "a.arj") ok = MakeArj(out, src);
        else if (file == "a.lzh")
            ok = MakeLha(out, src, {"file_id.diz", "release.nfo", "sub/readme.txt", "noise.bin"});
        // EXPECT and not ASSERT, since a fatal assertion can only stand in a function returning
        // void. The path is returned even after a failure, so the caller goes on and its own
        // checks may fail as well.
        EXPECT_TRUE(ok) << "could not make " << f.file;
        return out;
    }

    // Removes the folder with everything in it when the fixture is destroyed. Archives are written
    // beside src, not inside it, so a packer run over src never picks up an archive made earlier.
    QTemporaryDir dir;
    QString src;
};

// FilesSkipped does not count as bad: a damaged archive must be reported as damaged, and an engine
// that merely skipped the entry would not pass for having found the fault.
bool IsBad(qint16 code) {
    return code != ZipResult::Success && code != ZipResult::FilesSkipped;
}

// Works in both directions: other formats under a .zip name must reach their own reader, and a ZIP
// named .rar must still be taken for a ZIP. Running TestArchive on the renamed copy shows that the
// engine follows the detection, not just that the detection is right.
TEST_F(OtherFormats, TheSignatureNotTheExtensionChoosesTheReader) {
    for (const Format& f : kFormats) {
        SCOPED_TRACE(f.name);
        const QString made = make(f);
        EXPECT_EQ(DetectArchiveKind(made), f.kind);
        // Renamed to .zip it is still read as what it is.
        const QString renamed = path(QStringLiteral("renamed.zip"));
        // QFile::copy does not overwrite, so from the second row on the copy would fail if the
        // previous row's file were still there. On the first pass there is nothing to remove and
        // the result is ignored.
        QFile::remove(renamed);
        ASSERT_TRUE(QFile::copy(made, renamed));
        EXPECT_EQ(DetectArchiveKind(renamed), f.kind);
        RecordedEngine e;
        e->ArchivePath = renamed;
        EXPECT_EQ(e->TestArchive(0), ZipResult::Success);
    }
    const QString zip = path(QStringLiteral("really-a-zip.rar"));
    ASSERT_TRUE(MakeZip(zip, {{"a.txt", "a"}}));
    EXPECT_EQ(DetectArchiveKind(zip), ArchiveKind::Zip);
    EXPECT_EQ(DetectArchiveKind(RarFixture("test_read_format_rar.rar")), ArchiveKind::Rar);
    EXPECT_EQ(DetectArchiveKind(RarFixture("test_read_format_rar5_stored.rar")), ArchiveKind::Rar5);
    // The length 8 is given explicitly because the signature is followed by zero bytes, at which a
    // plain C string would end. Here the bytes themselves are passed, whereas a QString argument
    // is taken as the path of a file.
    EXPECT_EQ(DetectArchiveKind(QByteArray("MSCF\0\0\0\0", 8) + QByteArray(100, 'x')),
              ArchiveKind::Cab);
    // Text, an empty file and a missing one go to the ZIP engine, which says what is wrong.
    EXPECT_EQ(DetectArchiveKind(QByteArray("just some text")), ArchiveKind::Zip);
    // An empty array has no signature to compare, so detection has to cope with input shorter than
    // any signature it looks for.
    EXPECT_EQ(DetectArchiveKind(QByteArray()), ArchiveKind::Zip);
    EXPECT_EQ(DetectArchiveKind(path(QStringLiteral("missing.7z"))), ArchiveKind::Zip);
}

// Each format is made once and then read in three states, each with a new engine, so no verdict
// can come from what an earlier read left behind. The good archive must also pass with no skips at
// all, since a skipped entry would mean that part of it went unread.
TEST_F(OtherFormats, GoodCutAndFlippedArchivesGetTheirVerdicts) {
    for (const Format& f : kFormats) {
        SCOPED_TRACE(f.name);
        const QString good = make(f);
        {
            RecordedEngine e;
            e->ArchivePath = good;
            EXPECT_EQ(e->TestArchive(0), ZipResult::Success);
            EXPECT_TRUE(e.skips.empty());
            EXPECT_EQ(e->VerifyArchive(), ZipResult::Success);
        }
        const QString cut = path(QStringLiteral("cut-") + QString::fromLatin1(f.file));
        // Cut inside noise.bin where it is stored as is, else at the middle.
        const QByteArray bytes = ReadAll(good);
        // The first 64 bytes of the noise tell whether it lies unpacked in the archive. If it is
        // found at offset N, the file is kept up to N + 100000, which is halfway through the
        // 200000 bytes of the entry. If it is packed, indexOf gives -1 and half of the whole file
        // is kept.
        const qsizetype noise = bytes.indexOf(NoiseBytes(200000).left(64));
        ASSERT_TRUE(WriteAll(cut, bytes.left(noise >= 0 ? noise + 100000 : bytes.size() / 2)));
        {
            RecordedEngine e;
            e->ArchivePath = cut;
            const qint16 code = e->TestArchive(0);
            EXPECT_TRUE(IsBad(code)) << "code " << code;
        }
        const QString flipped = path(QStringLiteral("flipped-") + QString::fromLatin1(f.file));
        ASSERT_TRUE(WriteFlipped(good, flipped));
        {
            RecordedEngine e;
            e->ArchivePath = flipped;
            const qint16 code = e->TestArchive(0);
            // For the Undetected formats the wrong verdict is pinned down on purpose: nothing in
            // those archives covers the data with a checksum, so Success is the answer a reader
            // can give.
            if (f.flipped == Flip::Bad) {
                EXPECT_TRUE(IsBad(code)) << "code " << code;
            } else {
                EXPECT_EQ(code, ZipResult::Success);
            }
        }
    }
}

// One gzip member around data, as gzip writes it.
QByteArray GzipMember(const QByteArray& data) {
    // Value initialisation leaves the allocator pointers null, which makes zlib use its own
    // allocation functions. They must be set before deflateInit2 is called.
    z_stream z{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own
    // wrapper. The trailer is what the test below damages.
    EXPECT_EQ(deflateInit2(&z, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound gives the largest size the packed data can reach, so a single deflate call with
    // Z_FINISH can end the stream. With a smaller buffer it would return Z_OK and the check for
    // Z_STREAM_END would fail.
    QByteArray out(int(deflateBound(&z, uLong(data.size()))) + 64, '\0');
    // zlib declares its input pointer as non-const but does not write through it, so the caller's
    // data stays as it was.
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    // Without this trim the unused end of the buffer would follow the trailer as zeros, and the
    // offsets that the test counts back from the end would no longer hit the CRC and the length.
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

// The gzip trailer (CRC-32 and length of each member) lies past the tar's end blocks, where
// the tar reader never looks: the test must still read and check it.
TEST_F(OtherFormats, TheGzipTrailerOfACompressedTarIsChecked) {
    const QString plain = path(QStringLiteral("plain.tar"));
    ASSERT_TRUE(WriteWithLibarchive(plain, "tar", "", rawTree()));
    const QByteArray tar = ReadAll(plain);
    const QByteArray whole = GzipMember(tar);
    // Counts from the end starting at 1, so fromEnd 1 is the last byte. The trailer's eight bytes
    // are the CRC-32 at 8 to 5 and the length at 4 to 1, both little-endian: flippedAt(8) changes
    // the lowest byte of the CRC, flippedAt(1) the highest byte of the length.
    auto flippedAt = [&](qsizetype fromEnd) {
        QByteArray b = whole;
        b[b.size() - fromEnd] = char(b[b.size() - fromEnd] ^ 0x01);
        return b;
    };
    struct Row {
        const char* name;
        QByteArray bytes;
        bool good;
    };
    // The packed data is intact in all the bad rows, so their verdict rests on the trailer alone.
    // Cutting 3 bytes leaves the CRC whole and one byte of the length. In the last row the first
    // member ends after 100 bytes, inside the tar's first 512-byte header, and the byte changed at
    // 6 from the end belongs to the second member's CRC.
    const Row rows[] = {
        {"a whole stream is good", whole, true},
        {"two members, split inside an entry, are one good stream",
         GzipMember(tar.left(tar.size() / 3)) + GzipMember(tar.mid(tar.size() / 3)), true},
        {"zeros after the stream are ignored, as gzip ignores them", whole + QByteArray(700, '\0'),
         true},
        {"a wrong CRC-32 in the trailer is bad", flippedAt(8), false},
        {"a wrong length in the trailer is bad", flippedAt(1), false},
        {"a stream cut inside its trailer is bad", whole.left(whole.size() - 3), false},
        {"a second member with a wrong CRC-32 is bad",
         GzipMember(tar.left(100)) + [&] {
             QByteArray b = GzipMember(tar.mid(100));
             // Position 6 from the end is the third of the four CRC bytes, so the length of this
             // member stays right and the CRC has to give the fault away.
             b[b.size() - 6] = char(b[b.size() - 6] ^ 0x40);
             return b;
         }(),
         false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const QString file = path(QStringLiteral("t.tar.gz"));
        ASSERT_TRUE(WriteAll(file, r.bytes));
        ASSERT_EQ(DetectArchiveKind(file), ArchiveKind::CompressedTar);
        // A new engine for each row, because the rows share one file name and the engine may keep
        // what it read of an archive between calls, as the next test shows.
        RecordedEngine e;
        e->ArchivePath = file;
        const qint16 code = e->TestArchive(0);
        if (r.good) {
            EXPECT_EQ(code, ZipResult::Success);
            EXPECT_TRUE(e.skips.empty());
        } else {
            // The exact code is required here, not merely a bad one. The reason is looked for in
            // the last skip, as the fault comes to light after entries have already been read.
            EXPECT_EQ(code, ZipResult::TestFailed);
            ASSERT_FALSE(e.skips.empty());
            EXPECT_EQ(e.skips.back().second, SkipReason::CorruptData);
        }
    }
}

// A verify right after a good test takes the test's reading of every header; once the file
// has changed in between, it reads the headers again.
TEST_F(OtherFormats, AVerifyReadsAgainWhatChangedSinceTheTest) {
    for (const char* file : {"a.tgz", "a.7z"}) {
        SCOPED_TRACE(file);
        // make() looks only at the file member, so the kind and the other values given here have
        // no effect, even in the round for the 7z.
        Format f{file, file, ArchiveKind::CompressedTar, Flip::Bad, false};
        const QString good = make(f);
        const QByteArray bytes = ReadAll(good);
        RecordedEngine e;
        e->ArchivePath = good;
        // The first test and verify show that the pair succeeds on an untouched file. The test is
        // then run again so that a fresh reading is at hand when the file changes; a verify that
        // relied on it blindly would still answer Success.
        ASSERT_EQ(e->TestArchive(0), ZipResult::Success);
        EXPECT_EQ(e->VerifyArchive(), ZipResult::Success);
        ASSERT_EQ(e->TestArchive(0), ZipResult::Success);
        // Cut to its first third after the test: no longer the file the test read.
        ASSERT_TRUE(WriteAll(good, bytes.left(bytes.size() / 3)));
        EXPECT_NE(e->VerifyArchive(), ZipResult::Success);
    }
}

TEST_F(OtherFormats, RarFixturesGetTheirVerdicts) {
    struct Row {
        const char* file;
        qint16 code;
    };
    // An encrypted archive is a skip with the reason Password, not a failure, while an invalid
    // archive and the first part of a multi-volume set must fail. Archives holding links count as
    // good: testing them creates nothing.
    const Row rows[] = {
        {"test_read_format_rar.rar", ZipResult::Success},
        {"test_read_format_rar_compress_normal.rar", ZipResult::Success},
        {"test_read_format_rar_unicode.rar", ZipResult::Success},
        {"test_read_format_rar_subblock.rar", ZipResult::Success},
        {"test_read_format_rar_noeof.rar", ZipResult::Success},
        {"test_read_format_rar5_stored.rar", ZipResult::Success},
        {"test_read_format_rar5_compressed.rar", ZipResult::Success},
        {"test_read_format_rar5_unicode.rar", ZipResult::Success},
        {"test_read_format_rar5_symlink.rar", ZipResult::Success},
        {"test_read_format_rar5_hardlink.rar", ZipResult::Success},
        {"test_read_format_rar_encryption_data.rar", ZipResult::FilesSkipped},
        {"test_read_format_rar_invalid1.rar", ZipResult::TestFailed},
        {"test_read_format_rar_multivolume.part0001.rar", ZipResult::TestFailed},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.file);
        RecordedEngine e;
        e->ArchivePath = RarFixture(QString::fromLatin1(r.file));
        EXPECT_EQ(e->TestArchive(0), r.code);
        if (r.code == ZipResult::FilesSkipped) {
            ASSERT_FALSE(e.skips.empty());
            EXPECT_EQ(e.skips.front().second, SkipReason::Password);
        }
        if (r.code == ZipResult::TestFailed) {
            ASSERT_FALSE(e.skips.empty());
            EXPECT_EQ(e.skips.front().second, SkipReason::CorruptData);
        }
    }
    // The damaged Huffman table is found (the entry cannot be read).
    RecordedEngine e;
    e->ArchivePath = RarFixture(QStringLiteral("test_read_format_rar5_truncated_huff.rar"));
    // Only a bad code is asked for, without saying which, unlike the rows above, where the exact
    // code is compared.
    EXPECT_TRUE(IsBad(e->TestArchive(0)));

    // A good RAR cut short or with one byte flipped is bad.
    const QString good = RarFixture(QStringLiteral("test_read_format_rar_compress_normal.rar"));
    ASSERT_TRUE(WriteCut(good, path("cut.rar")));
    ASSERT_TRUE(WriteFlipped(good, path("flipped.rar")));
    for (const char* name : {"cut.rar", "flipped.rar"}) {
        SCOPED_TRACE(name);
        RecordedEngine d;
        d->ArchivePath = path(QString::fromLatin1(name));
        EXPECT_TRUE(IsBad(d->TestArchive(0)));
    }
}

TEST_F(OtherFormats, ContentsListEveryEntryWithItsSizesAndDate) {
    for (const Format& f : kFormats) {
        SCOPED_TRACE(f.name);
        RecordedEngine e;
        e->ArchivePath = make(f);
        e->FileSpec = QStringLiteral("*.*");
        ASSERT_EQ(e->ListContents(), ZipResult::Success);
        // Keyed by name because the formats may list their entries in different orders. Two rows
        // of the same name would collapse into one here, so this lookup would not notice a
        // duplicate.
        QMap<QString, ListingEntry> byName;
        for (const ListingEntry& row : e.rows) byName.insert(row.EntryName, row);
        ASSERT_TRUE(byName.contains("file_id.diz")) << e.rowNames().join(',').toStdString();
        ASSERT_TRUE(byName.contains("sub/readme.txt")) << e.rowNames().join(',').toStdString();
        EXPECT_EQ(byName["file_id.diz"].EntrySize, kDiz.size());
        EXPECT_EQ(byName["sub/readme.txt"].EntrySize, 3000);
        EXPECT_EQ(byName["noise.bin"].EntrySize, 200000);
        // Just the length of the date text is compared, so a wrong date of 14 characters would
        // pass.
        EXPECT_EQ(byName["file_id.diz"].EntryDateTime.size(), 14);
        if (f.packedKnown) {
            // Noise cannot be made smaller, so the packed size is at least the 200000 bytes of the
            // file and the ratio, which tells how much was saved, is zero or below.
            EXPECT_GE(byName["noise.bin"].PackedSize, 200000);
            EXPECT_LE(byName["noise.bin"].EntryRatio, 0);
        } else {
            EXPECT_EQ(byName["noise.bin"].PackedSize, -1);
        }
        // A spec chooses entries as for ZIP.
        e.rows.clear();
        // A carriage return ends each item of a spec, and it may also follow the last one. The
        // rows recorded so far are cleared first because the same recorder is used again;
        // otherwise the first listing's names would still be among them.
        e->FileSpec = QStringLiteral("*.nfo\r");
        ASSERT_EQ(e->ListContents(), ZipResult::Success);
        EXPECT_EQ(e.rowNames(), QStringList{"release.nfo"});
    }
    // A RAR's folder entries end with a separator, as ZIP's do.
    RecordedEngine e;
    e->ArchivePath = RarFixture(QStringLiteral("test_read_format_rar.rar"));
    e->FileSpec = QStringLiteral("*.*");
    ASSERT_EQ(e->ListContents(), ZipResult::Success);
    EXPECT_TRUE(e.rowNames().contains("testdir/")) << e.rowNames().join(',').toStdString();
    EXPECT_TRUE(e.rowNames().contains("testdir/test.txt"));
}

TEST_F(OtherFormats, ExtractionWritesTheChosenEntriesWithOrWithoutFolders) {
    for (const Format& f : kFormats) {
        SCOPED_TRACE(f.name);
        const QString archive = make(f);
        for (const bool keep : {true, false}) {
            // A new target for each value of keep, so the exact list of names checked below cannot
            // contain what the previous round wrote.
            QTemporaryDir target;
            RecordedEngine e;
            e->ArchivePath = archive;
            e->TargetDir = target.path();
            // "readme.txt" has to find sub/readme.txt, which shows that a spec without a folder
            // matches an entry in any folder. missing.nfo matches nothing, and that alone turns
            // the result into FilesSkipped although both other files are written.
            e->FileSpec = QStringLiteral("file_id.diz\rreadme.txt\rmissing.nfo\r");
            e->KeepPaths = keep;
            e->OverwriteMode = Overwrite::Never;
            EXPECT_EQ(e->Extract(0), ZipResult::FilesSkipped);
            EXPECT_EQ(e.reasonFor("missing.nfo"), SkipReason::FileNotFound);
            EXPECT_EQ(ReadAll(target.filePath("file_id.diz")), kDiz);
            const QString readme = keep ? "sub/readme.txt" : "readme.txt";
            EXPECT_EQ(ReadAll(target.filePath(readme)), QByteArray(3000, 'r'));
            EXPECT_FALSE(QFileInfo::exists(target.filePath("noise.bin")));
            QStringList expected = {"file_id.diz", keep ? "sub" : "readme.txt"};
            // List comparison depends on order. The names are those at the top of the target:
            // file_id.diz and sub when folders are kept, file_id.diz and readme.txt when they are
            // dropped.
            expected.sort();
            EXPECT_EQ(EntriesIn(target.path()), expected);
        }
        // Existing files: kept (reason 3), replaced, or asked about.
        QTemporaryDir target;
        ASSERT_TRUE(WriteAll(target.filePath("file_id.diz"), "old"));
        // The three modes share one target, so each must leave "old" in the file for the next one.
        // Never keeps it by itself; after Always it has to be written back, or the Ask round would
        // find the new content and prove nothing.
        for (const Overwrite mode : {Overwrite::Never, Overwrite::Always, Overwrite::Ask}) {
            RecordedEngine e;
            e->ArchivePath = archive;
            e->TargetDir = target.path();
            e->FileSpec = QStringLiteral("file_id.diz\r");
            e->OverwriteMode = mode;
            e.answerReplace = [](const QString&) { return ReplaceReply::Skip; };
            e->Extract(0);
            if (mode == Overwrite::Never) {
                EXPECT_EQ(e.reasonFor("file_id.diz"), SkipReason::UpToDate);
                EXPECT_EQ(ReadAll(target.filePath("file_id.diz")), "old");
            } else if (mode == Overwrite::Always) {
                EXPECT_EQ(ReadAll(target.filePath("file_id.diz")), kDiz);
                ASSERT_TRUE(WriteAll(target.filePath("file_id.diz"), "old"));
            } else {
                // The question must be put exactly once and name the full path of the existing
                // file, not the entry's name in the archive.
                EXPECT_EQ(e.replaceAsked, QStringList{target.filePath("file_id.diz")});
                EXPECT_EQ(ReadAll(target.filePath("file_id.diz")), "old");
            }
        }
    }
}

// Hostile names for the libarchive formats, written by libarchive itself.
TEST_F(OtherFormats, HostileNamesAndLinksWriteNothingOutsideTheTarget) {
    QTemporaryDir outside;
    const QByteArray absolute = QFile::encodeName(outside.filePath("absolute.txt"));
    // Order matters: "link" points at the outside folder and comes before "link/through.txt", so
    // an engine that created the link would write the next entry through it. The names with ".."
    // would land one level above the target, the second one only after its path is resolved.
    const QVector<RawEntry> hostile = {
        {"../escape.txt", "x"},
        {"sub/../../escape2.txt", "x"},
        {absolute, "x"},
        {"link", {}, RawEntry::Symlink, QFile::encodeName(outside.path())},
        {"link/through.txt", "x"},
        {"hard", {}, RawEntry::Hardlink, "/etc/passwd"},
        {"fine.txt", "fine"},
    };
    for (const QString& format : {QStringLiteral("tar"), QStringLiteral("cpio"), QStringLiteral("7z")}) {
        SCOPED_TRACE(format.toStdString());
        const QString archive = path("hostile." + format);
        ASSERT_TRUE(WriteWithLibarchive(archive, format, "", hostile));
        QTemporaryDir parent;
        // The target is a subfolder of a folder that is otherwise empty, so a file written one
        // level too high shows up as a second name beside "target".
        const QString target = parent.filePath("target");
        ASSERT_TRUE(QDir().mkpath(target));
        RecordedEngine e;
        e->ArchivePath = archive;
        e->TargetDir = target;
        e->FileSpec = QStringLiteral("*.*");
        e->KeepPaths = true;
        e->OverwriteMode = Overwrite::Always;
        EXPECT_EQ(e->Extract(0), ZipResult::FilesSkipped);
        EXPECT_EQ(EntriesIn(outside.path()), QStringList());
        EXPECT_EQ(EntriesIn(parent.path()), QStringList{"target"});
        // The refused link leaves "link/through.txt" to a real folder inside the target.
        const QStringList written = EntriesIn(target);
        const QStringList expected = format == "tar" ? QStringList{"fine.txt", "link"}
                                                     : QStringList{"fine.txt", "hard", "link"};
        EXPECT_EQ(written, expected);
        if (format != "tar") {
            EXPECT_FALSE(QFileInfo(QDir(target).filePath("hard")).isSymLink());
        }
        EXPECT_FALSE(QFileInfo(QDir(target).filePath("link")).isSymLink());
        EXPECT_EQ(ReadAll(QDir(target).filePath("link/through.txt")), "x");
        EXPECT_EQ(e.reasonFor("../escape.txt"), SkipReason::CannotOpen);
        EXPECT_EQ(e.reasonFor("sub/../../escape2.txt"), SkipReason::CannotOpen);
        // Skips are reported under the decoded name, so the raw bytes handed to the writer are
        // turned back into a QString before the lookup.
        EXPECT_EQ(e.reasonFor(QFile::decodeName(absolute)), SkipReason::CannotOpen);
        EXPECT_EQ(e.reasonFor("link"), SkipReason::SymbolicLink);
        // cpio and 7z keep no hard links: there "hard" is a plain empty file. In the tar it
        // links to a file outside the archive, which this extraction never wrote.
        if (format == "tar") {
            EXPECT_EQ(e.reasonFor("hard"), SkipReason::HardLinkNotWritten);
        }
    }
}

TEST_F(OtherFormats, RarLinksAreNeverCreated) {
    // The hard link's entry is written as a file of its content (RarLinksAndFoldersAsBsdtar
    // below): only the archives with symbolic links still skip something.
    for (const char* name : {"test_read_format_rar.rar", "test_read_format_rar5_symlink.rar"}) {
        SCOPED_TRACE(name);
        QTemporaryDir target;
        RecordedEngine e;
        e->ArchivePath = RarFixture(QString::fromLatin1(name));
        e->TargetDir = target.path();
        e->FileSpec = QStringLiteral("*.*");
        e->KeepPaths = true;
        e->OverwriteMode = Overwrite::Always;
        EXPECT_EQ(e->Extract(0), ZipResult::FilesSkipped);
        bool anyLink = false;
        // Qt leaves out links whose target does not exist unless QDir::System is set, and dot
        // files unless QDir::Hidden is. Without both flags a dangling link could be created and
        // this loop would never see it.
        QDirIterator it(target.path(), QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        int files = 0;
        while (it.hasNext()) {
            const QFileInfo info(it.next());
            anyLink = anyLink || info.isSymLink();
            files += info.isFile() ? 1 : 0;
        }
        EXPECT_FALSE(anyLink);
        // Guards against an empty pass: an extraction that wrote nothing at all would contain no
        // link either.
        EXPECT_GT(files, 0);
        EXPECT_FALSE(e.skips.empty());
    }
}

TEST_F(OtherFormats, HostileArjAndLhaNamesWriteNothingOutsideTheTarget) {
    QTemporaryDir outside;
    // Same lengths as the names they replace.
    const QByteArray up = "../escape.txt";
    // The file name is kept short because a plain file name as long as this entire path is created
    // below, and file systems limit the length of a single name.
    QByteArray absolute = QFile::encodeName(outside.filePath("a.txt"));
    for (const bool arj : {true, false}) {
        SCOPED_TRACE(arj ? "ARJ" : "LHA");
        QTemporaryDir work;
        const QString tree = work.filePath("tree");
        ASSERT_TRUE(WriteTree(tree, {{"aaaaaaaaaaaaa", "x"}, {"fine.txt", "fine"}}));
        // As long as the absolute path that will replace it, so the length stored for the name
        // still holds after the swap.
        const QByteArray longName(absolute.size(), 'b');
        ASSERT_TRUE(WriteAll(QDir(tree).filePath(QString::fromLatin1(longName)), "y"));
        const QString archive = work.filePath(arj ? "hostile.arj" : "hostile.lzh");
        if (arj) ASSERT_TRUE(MakeArj(archive, tree));
        else ASSERT_TRUE(MakeLha(archive, tree, {"aaaaaaaaaaaaa", "fine.txt", QString::fromLatin1(longName)}));
        // Find which entry is which from a listing, then rename.
        RecordedEngine list;
        list->ArchivePath = archive;
        list->FileSpec = "*.*";
        ASSERT_EQ(list->ListContents(), ZipResult::Success);
        // Packers may store files in another order than they were given. With "*.*" every entry
        // gets a row, so a name's position in this list is the entry number that the patch
        // functions take. Both positions are looked up before either name is changed.
        const QStringList names = list.rowNames();
        const int upAt = int(names.indexOf("aaaaaaaaaaaaa"));
        const int absAt = int(names.indexOf(QString::fromLatin1(longName)));
        ASSERT_GE(upAt, 0);
        ASSERT_GE(absAt, 0);
        if (arj) {
            ASSERT_TRUE(PatchArjName(archive, upAt, up));
            ASSERT_TRUE(PatchArjName(archive, absAt, absolute));
        } else {
            ASSERT_TRUE(PatchLhaName(archive, upAt, up));
            ASSERT_TRUE(PatchLhaName(archive, absAt, absolute));
        }
        QTemporaryDir parent;
        const QString target = parent.filePath("target");
        ASSERT_TRUE(QDir().mkpath(target));
        RecordedEngine e;
        e->ArchivePath = archive;
        e->TargetDir = target;
        e->FileSpec = QStringLiteral("*.*");
        e->KeepPaths = true;
        e->OverwriteMode = Overwrite::Always;
        // The result code is left unchecked, since what counts is the state of the disk: the
        // harmless file is there, nothing else is, and at least one skip was reported.
        e->Extract(0);
        EXPECT_EQ(EntriesIn(outside.path()), QStringList());
        EXPECT_EQ(EntriesIn(parent.path()), QStringList{"target"});
        EXPECT_EQ(EntriesIn(target), QStringList{"fine.txt"});
        EXPECT_FALSE(e.skips.empty());
    }
}

TEST_F(OtherFormats, EncryptedEntriesAreSkippedAsNeedingAPassword) {
    const QString data = path("enc-data.7z");
    ASSERT_TRUE(Make7z(data, src, {"-psecret"}));
    const QString headers = path("enc-headers.7z");
    // This switch encrypts the headers too, so not even the names can be read without the
    // password. The engine still has to report at least one skip with the reason Password instead
    // of calling the archive damaged.
    ASSERT_TRUE(Make7z(headers, src, {"-psecret", "-mhe=on"}));
    const QString garbled = path("garbled.arj");
    ASSERT_TRUE(MakeArj(garbled, src, {"-gsecret"}));
    for (const QString& archive : {data, headers, garbled}) {
        SCOPED_TRACE(archive.toStdString());
        RecordedEngine e;
        e->ArchivePath = archive;
        EXPECT_EQ(e->TestArchive(0), ZipResult::FilesSkipped);
        ASSERT_FALSE(e.skips.empty());
        for (const auto& s : e.skips) EXPECT_EQ(s.second, SkipReason::Password);
        // Nothing is extracted from them, and nothing half-written stays.
        QTemporaryDir target;
        RecordedEngine x;
        x->ArchivePath = archive;
        x->TargetDir = target.path();
        x->FileSpec = "*.*";
        x->OverwriteMode = Overwrite::Always;
        EXPECT_EQ(x->Extract(0), ZipResult::FilesSkipped);
        // The target must be completely empty, so an output file opened before the engine noticed
        // the encryption has to be gone as well.
        EXPECT_EQ(EntriesIn(target.path()), QStringList());
    }
}

TEST_F(OtherFormats, BoundsOnEntriesAndUnpackedBytesStopABomb) {
    const QString sevenZip = path("a.7z");
    ASSERT_TRUE(Make7z(sevenZip, src));
    const QString arj = path("a.arj");
    ASSERT_TRUE(MakeArj(arj, src));
    {
        // The format engines are used directly here because the limits are set as members on them.
        LibarchiveEngine e;
        e.ArchivePath = sevenZip;
        e.MaxUnpackedBytes = 100000;  // noise.bin alone is 200000
        EXPECT_EQ(e.TestArchive(0), ZipResult::OverLimits);
        QTemporaryDir target;
        e.TargetDir = target.path();
        e.FileSpec = "*.*";
        EXPECT_EQ(e.Extract(0), ZipResult::OverLimits);
        // The limit is passed in the middle of noise.bin, so the part already unpacked must not
        // stay behind under its name.
        EXPECT_FALSE(QFileInfo::exists(target.filePath("noise.bin")));
        // 2^40 bytes puts the byte limit out of reach, so the next results depend on the number of
        // entries alone.
        e.MaxUnpackedBytes = qint64(1) << 40;
        e.MaxEntries = 4;  // there are five with the folder
        EXPECT_EQ(e.TestArchive(0), ZipResult::OverLimits);
        // The bound is inclusive: four files and the folder sub make five entries, which pass with
        // a limit of 5 and are refused with 4.
        e.MaxEntries = 5;
        EXPECT_EQ(e.TestArchive(0), ZipResult::Success);
    }
    {
        ArjEngine e;
        e.ArchivePath = arj;
        e.MaxUnpackedBytes = 100000;
        EXPECT_EQ(e.TestArchive(0), ZipResult::OverLimits);
        QTemporaryDir target;
        e.TargetDir = target.path();
        // Choosing this one entry means that nothing may be left in the target: its 200000 bytes
        // exceed the limit, and there is no smaller file that could have been written before it.
        e.FileSpec = "noise.bin\r";
        EXPECT_EQ(e.Extract(0), ZipResult::OverLimits);
        EXPECT_EQ(EntriesIn(target.path()), QStringList());
        e.MaxUnpackedBytes = qint64(1) << 40;
        // Four files are enough to exceed this, whether or not the archive has an entry for the
        // folder as well.
        e.MaxEntries = 3;
        EXPECT_EQ(e.TestArchive(0), ZipResult::OverLimits);
    }
}

TEST_F(OtherFormats, ABoundedExtractionCutsTheEntryAndNamesIt) {
    // As the preview reads a description: no more than ExtractLimit bytes of any entry.
    for (const Format& f : kFormats) {
        SCOPED_TRACE(f.name);
        const QString archive = make(f);
        QTemporaryDir target;
        RecordedEngine e;
        e->ArchivePath = archive;
        e->TargetDir = target.path();
        e->FileSpec = QStringLiteral("file_id.diz\rreadme.txt\r");
        e->OverwriteMode = Overwrite::Always;
        // readme.txt has 3000 bytes and is cut to its first 1000; file_id.diz fits and stays
        // whole. A cut is not an error, so the result is Success, and CutFiles is where a caller
        // learns that a file is incomplete.
        e->ExtractLimit = 1000;
        EXPECT_EQ(e->Extract(0), ZipResult::Success);
        EXPECT_EQ(ReadAll(target.filePath("file_id.diz")), kDiz);
        EXPECT_EQ(ReadAll(target.filePath("readme.txt")), QByteArray(1000, 'r'));
        EXPECT_EQ(e->CutFiles, QStringList{"readme.txt"});
    }
}

TEST_F(OtherFormats, ArchivesOfOtherFormatsAreNeverChanged) {
    Format sevenZip = kFormats[0];
    const QString archive = make(sevenZip);
    const QByteArray before = ReadAll(archive);
    RecordedEngine e;
    e->ArchivePath = archive;
    EXPECT_EQ(e->setCommentText("new comment"), ZipResult::NotChangeable);
    e->FileSpec = "*.*";
    EXPECT_EQ(e->RemoveFiles(), ZipResult::NotChangeable);
    // A file that exists, so the refusal can only come from the archive's format and not from a
    // missing source.
    e->FileSpec = src + "/file_id.diz\r";
    EXPECT_EQ(e->AddFiles(0), ZipResult::NotChangeable);
    // Compared byte for byte after all three attempts, so a call that reported the refusal but had
    // already rewritten the file would be caught.
    EXPECT_EQ(ReadAll(archive), before);
    EXPECT_EQ(NotChangeableText(ArchiveKind::Rar), "is a RAR archive: only ZIP archives can be changed");
    EXPECT_EQ(NotChangeableText(ArchiveKind::Arj), "is an ARJ archive: only ZIP archives can be changed");
}

TEST_F(OtherFormats, MissingAndUnreadableArchivesAndTargets) {
    RecordedEngine e;
    e->ArchivePath = path("missing.7z");
    // A missing archive goes to the ZIP engine, which says it is not there.
    EXPECT_EQ(e->TestArchive(0), ZipResult::ArchiveNotFound);
    // Used directly to see its own answer for a missing file, which the program's engine would
    // never ask it for, as detection sends such a path to the ZIP engine.
    LibarchiveEngine l;
    l.ArchivePath = path("missing.7z");
    EXPECT_EQ(l.TestArchive(0), ZipResult::ArchiveNotFound);
    // A folder exists but cannot be read as an archive, so it has to be told apart from a missing
    // file.
    l.ArchivePath = dir.path();
    EXPECT_EQ(l.TestArchive(0), ZipResult::AccessDenied);
    const QString archive = make(kFormats[0]);
    l.ArchivePath = archive;
    // Extraction must not create the target folder itself; a path that does not exist is reported
    // as an error even though the archive is good.
    l.TargetDir = path("no-such-folder");
    l.FileSpec = "*.*";
    EXPECT_EQ(l.Extract(0), ZipResult::AccessDenied);
    // Not a 7z after all: a 7z signature on junk.
    ASSERT_TRUE(WriteAll(path("junk.7z"), QByteArray("7z\xbc\xaf\x27\x1c", 6) + QByteArray(200, 'j')));
    // The signature alone is valid, so the archive is recognised and then fails at its headers.
    // That gives Corrupted for the whole archive, not TestFailed, which the tests above expect for
    // damaged content.
    l.ArchivePath = path("junk.7z");
    EXPECT_EQ(l.TestArchive(0), ZipResult::Corrupted);
}

}  // namespace
}  // namespace quarrow::test

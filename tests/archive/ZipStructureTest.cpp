/*
 * Checks how a ZIP file's end record and central directory are read into a ZipLayout, and how that
 * layout is then held against the local headers in the file. Control mostly runs in that order:
 * ReadLayout fills the layout, and after a Success the layout goes to CheckStructure or is
 * compared with what libzip reads from the same archive. Expected values come from libzip, from
 * tables of corpus archives, and from archives built here byte by byte for shapes that tools do
 * not write. A StructureProblem carries the reason for a refusal, so a test can tell the right
 * refusal from an accidental one.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <cerrno>
#include <functional>
#include <memory>

#include "archive/StructureFixtures.h"
#include "archive/ZipEngine.h"
#include "archive/ZipStructure.h"

namespace quarrow {
namespace {

using namespace quarrow::test;

// Walks the extra field as a chain of blocks, each with a 2-byte id, a 2-byte length and then that
// many bytes. A block announcing 5 bytes moves the position on by 9. The walk stops when fewer
// than 4 bytes are left, so a stray tail is not read as a header, and a length that runs past the
// end simply ends the loop.
bool HasExtraBlock(const ZipCentralEntry& e, quint16 id) {
    const QByteArray extra = e.extra();
    for (qsizetype at = 0; at + 4 <= extra.size(); at += 4 + Read16(extra, at + 2))
        if (Read16(extra, at) == id) return true;
    return false;
}

// Compares the layout with libzip's reading of the same archive, entry by entry.
void ExpectSameAsLibzip(const ZipLayout& layout, const LibzipView& view) {
    // The entries are matched by position below, so equal counts are a precondition for the
    // indexing. A failed ASSERT leaves this helper only; the calling test goes on with its next
    // statement.
    ASSERT_EQ(layout.entries.size(), size_t(view.names.size()));
    EXPECT_EQ(layout.comment, view.comment);
    for (size_t i = 0; i < layout.entries.size(); ++i) {
        SCOPED_TRACE(i);
        const ZipCentralEntry& e = layout.entries[i];
        const zip_stat_t& st = view.stats[qsizetype(i)];
        // libzip prefers a Unicode path extra field to the stored name even when asked for
        // raw names, and shows a NUL in a name as a blank.
        if (!HasExtraBlock(e, 0x7075) && !e.name.contains('\0')) {
            EXPECT_EQ(e.name, view.names[qsizetype(i)]);
        }
        EXPECT_EQ(e.uncompressedSize, st.size);
        EXPECT_EQ(e.compressedSize, st.comp_size);
        EXPECT_EQ(e.crc, st.crc);
        // For WinZip AES (method 99) libzip gives the method inside the AES extra field.
        if (e.method != 99) {
            EXPECT_EQ(e.method, st.comp_method);
        }
        // The layout gives a plain yes or no here while libzip names an encryption method, so only
        // the fact of encryption is compared, not its kind.
        EXPECT_EQ(e.encrypted(), st.encryption_method != ZIP_EM_NONE);
    }
}

// The bytes at each entry's local offset, read straight from the file: a local header
// signature followed by the entry's name.
void ExpectLocalHeadersAtOffsets(const QString& path, const ZipLayout& layout) {
    // The offset is used as a position in the file with nothing added, so this also proves that
    // localOffset already includes the layout's bias. With 4 junk bytes in front, an entry stored
    // at offset 0 has to be found at 4.
    const QByteArray bytes = ReadAll(path);
    for (const ZipCentralEntry& e : layout.entries) {
        SCOPED_TRACE(e.name.toStdString());
        const qsizetype at = qsizetype(e.localOffset);
        // A local header has 30 fixed bytes and the name follows them directly. Without this bound
        // a short file would give shortened slices, and the failure would look like a wrong name
        // rather than an offset too near the end.
        ASSERT_LE(at + 30 + e.name.size(), bytes.size());
        EXPECT_EQ(bytes.mid(at, 4), QByteArray("PK\x03\x04", 4));
        EXPECT_EQ(bytes.mid(at + 30, e.name.size()), e.name);
    }
}

TEST(ZipStructure, ReadsEveryCorpusArchiveLibzipReadsTheSameWay) {
    // Counts the archives that really reached the comparison, since the loop passes over those
    // that either reader refuses.
    int compared = 0;
    for (const QString& relative : CorpusArchives()) {
        SCOPED_TRACE(relative.toStdString());
        const QString path = Corpus(relative);
        ZipLayout layout;
        // An archive refused here is no failure of this test: CorpusVerdicts states which archives
        // must be refused and for what reason.
        if (ReadLayout(path, layout) != ZipResult::Success) continue;
        // libzip 1.7.3 does not look for data before the archive: open it where it starts.
        const LibzipView view = ReadWithLibzip(path, quint64(layout.bias));
        if (!view.opened) continue;
        ExpectSameAsLibzip(layout, view);
        // Reading alone does not look for disagreeing local headers. An archive whose local name
        // differs from the central one reads with Success and fails only this check, so the names
        // at the offsets are compared just for archives that pass it.
        if (CheckStructure(path, layout) == ZipResult::Success)
            ExpectLocalHeadersAtOffsets(path, layout);
        ++compared;
    }
    // Most of the corpus is readable by both; a loop that compared nothing proves nothing.
    EXPECT_GT(compared, 150);
}

TEST(ZipStructure, Zip64RecordsAndExtraFields) {
    struct Case {
        const char* file;
        // Tells whether the archive has the Zip64 end record and its locator. This is separate
        // from the zip64 flag of an entry, which concerns that entry's own sizes: the streamed
        // archive has no such end records, and its layout must say so.
        bool zip64EndRecords;
    };
    const Case cases[] = {
        {"libzip-regress/zip64.zip", true},           {"go-archive-zip/zip64.zip", true},
        {"go-archive-zip/zip64-2.zip", true},         {"libzip-regress/zip64-3mf.zip", true},
        {"libzip-regress/streamed-zip64.zip", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ZipLayout layout;
        ASSERT_EQ(ReadLayout(Corpus(c.file), layout), ZipResult::Success);
        EXPECT_EQ(layout.zip64, c.zip64EndRecords);
        if (c.zip64EndRecords) {
            EXPECT_GE(layout.zip64EocdOffset, 0);
            // The Zip64 locator is 20 bytes long and sits directly before the ordinary end record,
            // which is how a reader finds it without searching.
            EXPECT_EQ(layout.zip64LocatorOffset, layout.eocdOffset - 20);
        }
        ExpectSameAsLibzip(layout, ReadWithLibzip(Corpus(c.file)));
        EXPECT_EQ(CheckStructure(Corpus(c.file), layout), ZipResult::Success);
    }

    // 4 GiB of zeros: the size exists only in the Zip64 extra field.
    ZipLayout big;
    ASSERT_EQ(ReadLayout(Corpus("libzip-regress/unpacked/bigzero.zip"), big), ZipResult::Success);
    ASSERT_EQ(big.entries.size(), 1u);
    EXPECT_TRUE(big.entries[0].zip64);
    // 2^32 is 4294967296, one more than the largest value a 32-bit size field can hold. A reader
    // that kept the field's own value, or cut the sum to 32 bits, would give 4294967295 or 0 here.
    EXPECT_EQ(big.entries[0].uncompressedSize, quint64(1) << 32);
}

TEST(ZipStructure, DataBeforeAndAfterTheArchive) {
    struct Case {
        const char* file;
        // How far the offsets stored in the archive fall short of the real positions in the file.
        // It is 0 when nothing precedes the archive or when the offsets already count what does.
        qint64 bias;
        bool trailing;
    };
    const Case cases[] = {
        {"go-archive-zip/test-prefix.zip", 43, true},
        {"libzip-regress/junk-at-start.zip", 4, false},
        {"libzip-regress/junk-at-end.zip", 0, true},
        {"go-archive-zip/test-trailing-junk.zip", 0, true},
        {"go-archive-zip/test.zip", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ZipLayout layout;
        ASSERT_EQ(ReadLayout(Corpus(c.file), layout), ZipResult::Success);
        EXPECT_EQ(layout.bias, c.bias);
        EXPECT_EQ(layout.trailingBytes() > 0, c.trailing);
        // The first entry of these archives has the stored offset 0, so its position in the file
        // equals the bias. The self-extractor below shows that the two are not the same thing.
        EXPECT_EQ(layout.firstDataOffset(), c.bias);
        ExpectLocalHeadersAtOffsets(Corpus(c.file), layout);
        EXPECT_EQ(CheckStructure(Corpus(c.file), layout), ZipResult::Success);
    }

    // A self-extractor stub: first with the archive's offsets left as they were, then
    // adjusted by Info-ZIP's zip -A so that they count the stub.
    QTemporaryDir dir;
    const QString plain = dir.filePath("plain.zip");
    ASSERT_TRUE(MakeZip(plain, {{"file_id.diz", "A release\r\n"}, {"docs/readme.txt", "text"}}));
    // A run of one repeated byte cannot hold a ZIP signature, so the stub adds length and nothing
    // that a search could mistake for part of the archive.
    const QByteArray stub(1000, '\x90');
    const QString sfx = dir.filePath("sfx.zip");
    ASSERT_TRUE(WriteAll(sfx, stub + ReadAll(plain)));
    ZipLayout layout;
    ASSERT_EQ(ReadLayout(sfx, layout), ZipResult::Success);
    // The plain archive's offsets start at 0 while its first header is now at 1000, so the
    // difference has to appear as bias.
    EXPECT_EQ(layout.bias, 1000);
    EXPECT_EQ(layout.firstDataOffset(), 1000);
    ExpectLocalHeadersAtOffsets(sfx, layout);

    // This rewrites the stored offsets in place. Afterwards the first entry says 1000 itself, so
    // the bias drops to 0 while the first data stays at 1000. Code that needs to know how many
    // bytes precede the archive therefore has to ask firstDataOffset, not bias.
    ASSERT_EQ(RunTool("zip", {"-qA", sfx}).exitCode, 0);
    // The same layout object is filled a second time, so a bias of 1000 kept from the first read
    // would show up in the next line.
    ASSERT_EQ(ReadLayout(sfx, layout), ZipResult::Success);
    EXPECT_EQ(layout.bias, 0);
    EXPECT_EQ(layout.firstDataOffset(), 1000);
    ExpectSameAsLibzip(layout, ReadWithLibzip(sfx));
    EXPECT_EQ(CheckStructure(sfx, layout), ZipResult::Success);
}

// One stored entry behind `prefix` bytes that its offsets do not count, with Zip64 end
// records whose central directory offset is `offset` whatever the directory's real place.
QByteArray Zip64WithOffset(quint64 offset, qsizetype prefix) {
    // Writes the low half first, because ZIP numbers are little-endian: 2^63 becomes a 32-bit 0
    // followed by 0x80000000.
    auto append64 = [](QByteArray& out, quint64 v) {
        Append32(out, quint32(v & 0xffffffffu));
        Append32(out, quint32(v >> 32));
    };
    const QByteArray name("file_id.diz"), data("A release\r\n");
    QByteArray bytes(prefix, '\x90');
    bytes += RawLocal(name, data) + data;
    // The entry's local offset is 0 even when a prefix stands before it. The reader has to add the
    // bias to reach the header.
    const QByteArray central = RawCentral(name, data, 0);
    // The real position of the Zip64 end record, prefix included. The locator below stores this
    // value, so the record is found in every case and only the directory offset inside it is put
    // in question.
    const qsizetype zip64At = bytes.size() + central.size();
    bytes += central;
    // The Zip64 end record: signature, length of the rest, two versions, two disk numbers, entries
    // on this disk and in total, then size and offset of the central directory. The length leaves
    // out the signature and itself: 2 + 2 + 4 + 4 and four times 8 make 44.
    Append32(bytes, 0x06064b50);
    append64(bytes, 44);
    Append16(bytes, 45);
    Append16(bytes, 45);
    Append32(bytes, 0);
    Append32(bytes, 0);
    append64(bytes, 1);
    append64(bytes, 1);
    append64(bytes, quint64(central.size()));
    append64(bytes, offset);
    // The locator, 20 bytes long: signature, the disk of the Zip64 end record, its position, and
    // the number of disks. It has to come directly before the ordinary end record.
    Append32(bytes, 0x07064b50);
    Append32(bytes, 0);
    append64(bytes, quint64(zip64At));
    Append32(bytes, 1);
    // All bits set in the 32-bit size and offset mean that the Zip64 record holds the real values.
    // Without these markers the offset under test would not be the one that counts.
    return bytes + RawEnd(1, 0xffffffffu, 0xffffffffu);
}

TEST(ZipStructure, Zip64DirectoryOffsetsOfAnySizeAreJudgedWithoutOverflow) {
    // The offsets near 2^63 overflowed the sum that found data before the archive (the
    // sanitizer build stopped on them); they are damage like any offset outside the file.
    constexpr quint64 k2to63 = quint64(1) << 63;
    const qsizetype directoryAt = 30 + 11 + 11;  // local header, name, data
    struct Case {
        const char* what;
        quint64 offset;
        qsizetype prefix;
        qint16 read;
        qint64 bias;
    };
    // The expected bias is the directory's real place less the stored offset. With a prefix of 100
    // the directory is at 152 and the record says 52, which gives 100. An offset of 53 with no
    // prefix would need a bias of -1, and since no archive starts before its file, that is damage.
    // The bias in the refused rows is not looked at.
    const Case cases[] = {
        {"the directory's own place", quint64(directoryAt), 0, ZipResult::Success, 0},
        {"its place without a stub before the archive", quint64(directoryAt), 100,
         ZipResult::Success, 100},
        {"2^63", k2to63, 0, ZipResult::Corrupted, 0},
        {"2^63 plus its place", k2to63 + directoryAt, 0, ZipResult::Corrupted, 0},
        {"2^63 plus its place after a stub", k2to63 + directoryAt + 100, 100,
         ZipResult::Corrupted, 0},
        {"2^63 - 1", k2to63 - 1, 0, ZipResult::Corrupted, 0},
        {"2^64 - 1", ~quint64(0), 0, ZipResult::Corrupted, 0},
        {"one past its place", quint64(directoryAt) + 1, 0, ZipResult::Corrupted, 0},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath("zip64.zip");
        ASSERT_TRUE(WriteAll(path, Zip64WithOffset(c.offset, c.prefix)));
        ZipLayout layout;
        StructureProblem problem;
        ASSERT_EQ(ReadLayout(path, layout, &problem), c.read) << problem.what.toStdString();
        if (c.read != ZipResult::Success) {
            // Asking for this very message makes sure that the directory's position was judged. A
            // mistake in the hand-made records would also give Corrupted, but for another reason.
            EXPECT_TRUE(problem.what.contains("not where the end record says"))
                << problem.what.toStdString();
            continue;
        }
        EXPECT_TRUE(layout.zip64);
        EXPECT_EQ(layout.bias, c.bias);
        ExpectLocalHeadersAtOffsets(path, layout);
        EXPECT_EQ(CheckStructure(path, layout), ZipResult::Success);
    }
}

TEST(ZipStructure, CommentBytesAsStored) {
    QTemporaryDir dir;
    const QString base = dir.filePath("base.zip");
    ASSERT_TRUE(MakeZip(base, {{"a.txt", "alpha"}}));
    QByteArray cp437;
    // All 128 byte values above ASCII, in order. Any conversion through a text encoding on the way
    // would change some of them or the length.
    for (int b = 0x80; b <= 0xff; ++b) cp437.append(char(b));
    // A decoy inside the comment: a search from the end of the file meets its signature before the
    // real one. Its own empty comment would end 9 bytes before the end of the file, while the real
    // record's comment reaches the end exactly, and its numbers describe no directory in this
    // file.
    QByteArray fakeEnd = "art " + RawEnd(7, 1234, 99) + " more art";
    struct Case {
        const char* what;
        QByteArray comment;
        bool infoZipReadsIt;  // unzip takes the last end record signature it finds
    };
    // 65535 is the most that the 16-bit comment length can state, so that row puts the end record
    // as far from the end of the file as the format allows.
    const Case cases[] = {
        {"CP437 art bytes", cp437, true},
        {"the longest comment", QByteArray(65535, '\xdb'), true},
        {"a comment holding bytes that look like an end record", fakeEnd, false},
        {"no comment", QByteArray(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath("commented.zip");
        // Each case starts again from the untouched base archive, so a comment never lands on top
        // of the one before it.
        ASSERT_TRUE(WriteAll(path, WithRawComment(ReadAll(base), c.comment)));
        ZipLayout layout;
        ASSERT_EQ(ReadLayout(path, layout), ZipResult::Success);
        EXPECT_EQ(layout.comment, c.comment);
        // If the decoy were taken for the end record, or the comment were cut short, bytes would
        // be left over here.
        EXPECT_EQ(layout.trailingBytes(), 0);
        ASSERT_EQ(layout.entries.size(), 1u);
        EXPECT_EQ(layout.entries[0].name, "a.txt");
        EXPECT_EQ(CheckStructure(path, layout), ZipResult::Success);
        EXPECT_EQ(ZipComment(path), c.comment);
        if (c.infoZipReadsIt) {
            EXPECT_EQ(UnzipComment(path), c.comment);
        }
    }
}

TEST(ZipStructure, ReadsTheFieldsOfACentralRecord) {
    QTemporaryDir dir;
    const QString path = dir.filePath("fields.zip");
    // Three entries that differ in one respect each: one stored without compression, one with a
    // name outside ASCII and data that shrinks well, and a folder, whose name ends in a slash.
    ASSERT_TRUE(MakeZip(path,
                        {{"stored.txt", "stored data", true},
                         {"d\xc3\xa9j\xc3\xa0/vu.txt", QByteArray(5000, 'x')},
                         {"folder/", {}}},
                        "comment"));
    ZipLayout layout;
    ASSERT_EQ(ReadLayout(path, layout), ZipResult::Success);
    ASSERT_EQ(layout.entries.size(), 3u);
    const ZipCentralEntry& stored = layout.entries[0];
    EXPECT_EQ(stored.method, 0);
    EXPECT_EQ(stored.uncompressedSize, 11u);
    EXPECT_EQ(stored.crc, Crc("stored data"));
    EXPECT_EQ(stored.localOffset, 0u);
    // The record is kept whole: 46 fixed bytes, then name, extra field and comment. Its size is
    // therefore also the distance to the next record, which the folder entry below relies on.
    EXPECT_EQ(stored.record.size(),
              46 + stored.name.size() + stored.extraLength + stored.commentLength);
    EXPECT_EQ(stored.recordOffset, layout.centralOffset);
    const ZipCentralEntry& utf8 = layout.entries[1];
    EXPECT_TRUE(utf8.utf8);
    EXPECT_EQ(utf8.method, 8);
    EXPECT_EQ(utf8.uncompressedSize, 5000u);
    EXPECT_LT(utf8.compressedSize, 5000u);
    EXPECT_TRUE(layout.entries[2].isDirectory());
    EXPECT_EQ(layout.entries[2].recordOffset,
              layout.entries[1].recordOffset + layout.entries[1].record.size());
    // This sum holds because nothing lies between directory and end record here. In a Zip64
    // archive the Zip64 end record and its locator come in between.
    EXPECT_EQ(layout.centralOffset + layout.centralSize, layout.eocdOffset);
    EXPECT_EQ(layout.eocdEnd, layout.fileSize);
    EXPECT_EQ(layout.entryCount, 3u);
    EXPECT_FALSE(layout.zip64);
}

// What the structure check says of every corpus archive. Archives not listed read and
// check clean; among them the damage only a full read finds (bad CRCs, corrupt deflate
// data) and oddities that harm nobody.
TEST(ZipStructure, CorpusVerdicts) {
    // The codes expected from ReadLayout and from CheckStructure, and a piece of the message that
    // has to come with a refusal. A check of -1 stands for a step that is not reached, because an
    // archive that does not read has no layout to check.
    struct Verdict {
        qint16 read;
        qint16 check;
        const char* why;
    };
    const QMap<QString, Verdict> expected = {
        // Overlapping entries ("zip bombs"); in the first the second name also points at
        // the first entry's header, which names the other file.
        {"cpython-zipfile/inline/test_full_overlap.zip", {0, 160, "local name differs"}},
        {"cpython-zipfile/inline/test_quoted_overlap.zip", {0, 160, "overlap"}},
        // Not archives, or cut short.
        {"go-archive-zip/go-no-datadesc-sig.zip.base64", {110, -1, "no end of central"}},
        {"go-archive-zip/readme.notzip", {110, -1, "no end of central"}},
        {"libzip-regress/bogus.zip", {110, -1, "too short"}},
        {"libzip-regress/testfile-truncated.zip", {110, -1, "no end of central"}},
        {"libzip-regress/incons-eocd-magic-bad.zip", {110, -1, "no end of central"}},
        {"go-archive-zip/inline/TestIssue10956.zip", {110, -1, "disagree"}},
        {"go-archive-zip/inline/TestIssue11146.zip", {110, -1, "damaged"}},
        // End records that do not describe the central directory.
        {"go-archive-zip/inline/TestCVE202133196.zip", {110, -1, "count of entries"}},
        {"go-archive-zip/test-baddirsz.zip", {110, -1, "runs past the central directory"}},
        {"libzip-regress/incons-archive-comment-longer.zip", {110, -1, "comment runs past"}},
        {"libzip-regress/incons-cdoffset.zip", {110, -1, "not where the end record says"}},
        {"libzip-regress/incons-cdsize-large.zip", {110, -1, "not where the end record says"}},
        {"libzip-regress/incons-cdsize-small.zip", {110, -1, "runs past the central directory"}},
        {"libzip-regress/incons-central-file-comment-longer.zip",
         {110, -1, "runs past the central directory"}},
        {"libzip-regress/incons-central-file-comment-shorter.zip", {110, -1, "damaged"}},
        {"libzip-regress/incons-central-magic-bad.zip", {110, -1, "not where the end record says"}},
        {"libzip-regress/incons-central-magic-bad2.zip",
         {110, -1, "not where the end record says"}},
        {"libzip-regress/incons-eocd64.zip", {110, -1, "disagree"}},
        {"libzip-regress/incons-file-count-high.zip", {110, -1, "count of entries"}},
        {"libzip-regress/incons-file-count-low.zip", {110, -1, "count of entries"}},
        {"libzip-regress/incons-file-count-overflow.zip", {110, -1, "disagree"}},
        // Split archives, refused.
        {"go-archive-zip/inline/TestCVE202139293.zip", {410, -1, "split"}},
        {"go-archive-zip/inline/TestIssue10957.zip", {410, -1, "split"}},
        {"libzip-regress/multidisk.zip", {410, -1, "split"}},
        // Local headers that disagree with the central directory.
        {"libzip-regress/incons-central-compression-method.zip", {0, 160, "method"}},
        {"libzip-regress/incons-local-compression-method.zip", {0, 160, "method"}},
        {"libzip-regress/incons-central-compsize-larger-toolarge.zip", {0, 160, "sizes"}},
        {"libzip-regress/incons-central-compsize-larger.zip", {0, 160, "sizes"}},
        {"libzip-regress/incons-central-compsize-smaller.zip", {0, 160, "sizes"}},
        {"libzip-regress/incons-central-size-larger.zip", {0, 160, "sizes"}},
        {"libzip-regress/incons-local-compsize-larger.zip", {0, 160, "sizes"}},
        {"libzip-regress/incons-local-compsize-smaller.zip", {0, 160, "sizes"}},
        {"libzip-regress/incons-local-size-larger.zip", {0, 160, "sizes"}},
        {"libzip-regress/incons-ef-local-dupe-zip64-v1.zip", {0, 160, "sizes"}},
        {"libzip-regress/incons-central-crc.zip", {0, 160, "CRC"}},
        {"libzip-regress/incons-local-crc.zip", {0, 160, "CRC"}},
        {"libzip-regress/incons-local-filename-missing.zip", {0, 160, "local name differs"}},
        {"libzip-regress/incons-local-filename-short.zip", {0, 160, "local name differs"}},
        {"libzip-regress/incons-local-filename.zip", {0, 160, "local name differs"}},
        {"libzip-regress/incons-local-filename-long.zip", {0, 160, "past the end of the file"}},
        {"libzip-regress/incons-local-magic-bad.zip", {0, 160, "signature"}},
        {"libzip-regress/incons-stored-size.zip", {0, 160, "stored entry"}},
        {"libzip-regress/incons-streamed.zip", {0, 160, "data descriptor"}},
        {"libzip-regress/incons-streamed-2.zip", {0, 160, "data descriptor"}},
        {"libzip-regress/incons-zip64-checkcons-overflow.zip",
         {0, 160, "past the end of the file"}},
        {"libzip-regress/incons-ef-central-size-wrong.zip", {0, 160, "central extra field"}},
        {"libzip-regress/incons-ef-local-id-size.zip", {0, 160, "local extra field"}},
        {"libzip-regress/incons-ef-local-size.zip", {0, 160, "local extra field"}},
        // Passing on purpose: incons-data (a bad CRC, found when testing), incons-central-date
        // (dates may differ), incons-gap-before-{cd,eocd,local} and gap*.zip (unused bytes
        // between parts lose nothing), incons-archive-comment-shorter, junk-at-end and
        // test-trailing-junk (bytes after the end record), incons-ef-local-id and the
        // duplicate or ASCII UTF-8 extra fields (names and comments agree), incons-eocd64-gap
        // (a gap, no overlap), incons-trailing-garbage (a data descriptor the local header
        // does not announce), incons-filename-nul-byte (a name question, not a structure one).
    };
    for (const QString& relative : CorpusArchives()) {
        SCOPED_TRACE(relative.toStdString());
        // The loop runs over the corpus and not over the table, so an archive added to the corpus
        // has to read and check with 0 unless it gets a row of its own.
        const Verdict want = expected.value(relative, Verdict{0, 0, ""});
        ZipLayout layout;
        StructureProblem problem;
        const qint16 read = ReadLayout(Corpus(relative), layout, &problem);
        EXPECT_EQ(read, want.read) << problem.what.toStdString();
        if (read != 0) {
            // The code alone says little, as many kinds of damage share 110. The text shows that
            // the archive was refused for the damage it was made to have.
            EXPECT_TRUE(problem.what.contains(want.why)) << problem.what.toStdString();
            continue;
        }
        const qint16 check = CheckStructure(Corpus(relative), layout, &problem);
        EXPECT_EQ(check, want.check) << problem.what.toStdString();
        if (check != 0) {
            EXPECT_TRUE(problem.what.contains(want.why)) << problem.what.toStdString();
        }
    }
}

TEST(ZipStructure, DamageGivesTheDamageCodeWhateverFailedBefore) {
    // A damaged central directory is damage, not the leftover of some earlier failing call:
    // reading it, verifying it and changing it give 110 every time.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString missing = dir.filePath("missing.zip");
    const QByteArray folder = QFile::encodeName(dir.path());
    // One engine serves all the damages and all the earlier failures, so whatever a failed call
    // leaves behind in it is still there when the next call is judged.
    std::unique_ptr<ZipEngine> engine = createZipEngine();
    struct Before {
        const char* name;
        std::function<void()> fail;
    };
    // Each row leaves a different trace before the call under test. The first clears errno, the
    // failing stat and open set it through the system, and the last fails inside the engine.
    // Opening a folder for writing fails, so there is no descriptor to close.
    const Before befores[] = {
        {"nothing failed before", [] { errno = 0; }},
        {"a missing file was looked up",
         [&] {
             struct stat st {};
             EXPECT_NE(::stat(QFile::encodeName(missing).constData(), &st), 0);
         }},
        {"a folder was opened for writing",
         [&] { EXPECT_LT(::open(folder.constData(), O_WRONLY), 0); }},
        {"the engine did not find another archive",
         [&] {
             engine->ArchivePath = missing;
             EXPECT_EQ(engine->VerifyArchive(), ZipResult::ArchiveNotFound);
         }},
    };
    struct Damage {
        const char* archive;
        const char* why;
    };
    const Damage damages[] = {
        {"libzip-regress/incons-central-file-comment-shorter.zip", "damaged"},
        {"go-archive-zip/inline/TestIssue11146.zip", "damaged"},
        {"libzip-regress/incons-cdsize-small.zip", "runs past the central directory"},
    };
    for (const Damage& d : damages) {
        const QString path = dir.filePath(QFileInfo(d.archive).fileName());
        // Works on a copy, because the engine calls below are ones that write to the archive when
        // they succeed.
        ASSERT_TRUE(QFile::copy(Corpus(d.archive), path));
        const QByteArray bytes = ReadAll(path);
        for (const Before& before : befores) {
            SCOPED_TRACE(std::string(d.archive) + ", " + before.name);
            ZipLayout layout;
            StructureProblem problem;
            // Repeated before every call and not once per round, since the call in between may
            // itself change errno or the engine's state.
            before.fail();
            EXPECT_EQ(ReadLayout(path, layout, &problem), ZipResult::Corrupted);
            EXPECT_TRUE(problem.what.contains(d.why)) << problem.what.toStdString();

            before.fail();
            // Needed each time, because the last kind of earlier failure leaves ArchivePath on the
            // missing file. Without it the result would be ArchiveNotFound and say nothing about
            // the damage.
            engine->ArchivePath = path;
            EXPECT_EQ(engine->VerifyArchive(), ZipResult::Corrupted);
            before.fail();
            engine->ArchivePath = path;
            EXPECT_EQ(engine->setCommentText("new comment"), ZipResult::Corrupted);
            before.fail();
            engine->ArchivePath = path;
            engine->FileSpec = "*.*";
            EXPECT_EQ(engine->RemoveFiles(), ZipResult::Corrupted);
            // A refused change must leave the archive as it was, to the byte, even after both the
            // comment and the removal were tried.
            EXPECT_EQ(ReadAll(path), bytes);
        }
    }
}

TEST(ZipStructure, OverlapsAndHiddenRegions) {
    QTemporaryDir dir;
    const QByteArray data = "payload bytes";
    struct Case {
        const char* what;
        QByteArray archive;
        qint16 check;
        const char* why;
    };
    std::vector<Case> cases;
    {
        // Two central records of the same name share one local header.
        const QByteArray local = RawLocal("a", data) + data;
        // Both records carry the local offset 0, so the two entries claim the same bytes from 0 to
        // the end of the data.
        const QByteArray central = RawCentral("a", data, 0) + RawCentral("a", data, 0);
        cases.push_back(
            {"two entries on one local header",
             local + central + RawEnd(2, quint32(central.size()), quint32(local.size())), 160,
             "overlap"});
    }
    {
        // The local header claims an extra field that spans the central directory: read as
        // an extra block, the central record's signature announces 0x0201 bytes of data.
        const QByteArray central = RawCentral("a", {}, 0);
        // The 4 bytes are a block's id and length. Read that way, the signature PK 01 02 gives the
        // id PK and, low byte first, the length 0x0201, which is 513. The whole extra field is
        // thus 517 bytes.
        const int extraLength = 4 + 0x0201;
        const QByteArray local = RawLocal("a", {}, quint16(extraLength));
        // Pads the 47 bytes of the central record to 517, so the claimed extra field is one
        // well-formed block ending exactly where the end record begins. The entry can then be
        // refused only for covering the directory, not for a broken extra field.
        const QByteArray filler(extraLength - central.size(), 'f');
        cases.push_back(
            {"an entry hiding the central directory",
             local + central + filler + RawEnd(1, quint32(central.size()), quint32(local.size())),
             160, "central directory"});
    }
    {
        // Unused bytes between two entries and before the central directory lose nothing.
        const QByteArray first = RawLocal("a", data) + data;
        const QByteArray gap(17, 'g');
        const QByteArray second = RawLocal("b", data) + data;
        // Header, name and data of the first entry take 30 + 1 + 13 = 44 bytes and the gap takes
        // 17, so the second entry is at 61 and the directory at 122.
        const QByteArray central =
            RawCentral("a", data, 0) + RawCentral("b", data, quint32(first.size() + gap.size()));
        const QByteArray body = first + gap + second + gap;
        cases.push_back({"gaps between entries",
                         body + central + RawEnd(2, quint32(central.size()), quint32(body.size())),
                         0, ""});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath("case.zip");
        ASSERT_TRUE(WriteAll(path, c.archive));
        ZipLayout layout;
        // All three archives must read, because their central directories are sound in themselves.
        // What is wrong in the first two shows only when the entries' ranges in the file are
        // worked out.
        ASSERT_EQ(ReadLayout(path, layout), ZipResult::Success);
        StructureProblem problem;
        EXPECT_EQ(CheckStructure(path, layout, &problem), c.check);
        EXPECT_TRUE(problem.what.contains(c.why)) << problem.what.toStdString();
    }
}

TEST(ZipStructure, EntryRangesIncludeDataDescriptors) {
    QTemporaryDir dir;
    const QString infoZip = dir.filePath("descriptors.zip");
    ASSERT_TRUE(WriteAll(dir.filePath("one.txt"), QByteArray(3000, 'o')));
    ASSERT_TRUE(WriteAll(dir.filePath("two.txt"), "two"));
    // Info-ZIP writes data descriptors when asked to.
    ASSERT_EQ(RunTool("zip", {"-q", "-fd", infoZip, "one.txt", "two.txt"}, dir.path()).exitCode, 0);
    // A data descriptor may or may not begin with a signature, which makes it 16 or 12 bytes long
    // for ordinary sizes. Both corpus variants are here because a wrong guess would move an
    // entry's end by 4 bytes.
    for (const QString& path : {Corpus("go-archive-zip/go-with-datadesc-sig.zip"),
                                Corpus("go-archive-zip/go-no-datadesc-sig.zip"), infoZip}) {
        SCOPED_TRACE(path.toStdString());
        ZipLayout layout;
        ASSERT_EQ(ReadLayout(path, layout), ZipResult::Success);
        ASSERT_EQ(layout.entries.size(), 2u);
        EXPECT_TRUE(layout.entries[0].hasDataDescriptor());
        std::vector<EntryRange> ranges;
        ASSERT_EQ(CheckStructure(path, layout, ranges), ZipResult::Success);
        ASSERT_EQ(ranges.size(), 2u);
        // Each entry ends exactly where the next part begins.
        EXPECT_EQ(ranges[0].start, qint64(layout.entries[0].localOffset));
        // The end is the position after the entry's last byte, so neighbours without a gap share
        // the number. If the descriptor were left out, the first range would stop short of the
        // second entry.
        EXPECT_EQ(ranges[0].end, qint64(layout.entries[1].localOffset));
        EXPECT_EQ(ranges[1].end, layout.centralOffset);
    }
}

TEST(ZipStructure, ArchivesOfManyEntries) {
    // 65536 and more entries: end-record counts modulo 65536, Zip64 counts, and counts that
    // are wrong.
    QTemporaryDir dir;
    const QString container = Corpus("libzip-regress/manyfiles-zip.zip");
    struct Case {
        const char* member;
        qint16 read;
        size_t entries;
    };
    // The ordinary end record counts in 16 bits, so 70000 entries appear there as 4464, 65536 as 0
    // and 133000 as 1928 when the count is taken modulo 65536. A reader has to count the records
    // themselves and compare the remainders. The 0 entries in the refused rows are not compared.
    const Case cases[] = {
        {"manyfiles.zip", 0, 70000},
        {"manyfiles-65536.zip", 0, 65536},
        {"manyfiles-133000.zip", 0, 133000},
        {"manyfiles-zip64.zip", 0, 70000},
        {"manyfiles-fewer.zip", 110, 0},
        {"manyfiles-more.zip", 110, 0},
        {"manyfiles-zip64-modulo.zip", 110, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        const QByteArray bytes = ZipEntryData(container, c.member);
        // An empty file would read as Corrupted, which is just what the last three rows expect, so
        // a member that could not be extracted has to stop the test here.
        ASSERT_FALSE(bytes.isEmpty());
        const QString path = dir.filePath(c.member);
        ASSERT_TRUE(WriteAll(path, bytes));
        ZipLayout layout;
        ASSERT_EQ(ReadLayout(path, layout), c.read);
        if (c.read != 0) continue;
        EXPECT_EQ(layout.entries.size(), c.entries);
        const LibzipView view = ReadWithLibzip(path);
        // Unlike in the corpus loop, libzip has to open each archive that gets this far; otherwise
        // there would be nothing to compare the many entries with.
        ASSERT_TRUE(view.opened);
        ExpectSameAsLibzip(layout, view);
        EXPECT_EQ(CheckStructure(path, layout), ZipResult::Success);
    }
}

TEST(ZipStructure, FilesThatAreNoArchive) {
    QTemporaryDir dir;
    ASSERT_TRUE(WriteAll(dir.filePath("empty.zip"), {}));
    ASSERT_TRUE(WriteAll(dir.filePath("short.zip"), "PK\x05\x06"));
    // Longer than the 22 bytes of an end record plus the longest comment, 65557 together, so the
    // search has to give up before it reaches the start of the file.
    ASSERT_TRUE(WriteAll(dir.filePath("text.zip"), QByteArray(100000, 't')));
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.zip"));
    // Opening a pipe for reading normally waits until somebody writes to it. The reader must turn
    // it away without that wait, or this test would hang instead of failing.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("pipe.zip")).constData(), 0600), 0);
    struct Case {
        const char* name;
        qint16 code;
    };
    const Case cases[] = {
        {"missing.zip", ZipResult::ArchiveNotFound}, {"empty.zip", ZipResult::Corrupted},
        {"short.zip", ZipResult::Corrupted},         {"text.zip", ZipResult::Corrupted},
        {"folder.zip", ZipResult::AccessDenied},     {"pipe.zip", ZipResult::AccessDenied},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZipLayout layout;
        EXPECT_EQ(ReadLayout(dir.filePath(c.name), layout), c.code);
        // A refused file leaves no entries in the layout, so a caller that looks at them finds
        // nothing half read.
        EXPECT_TRUE(layout.entries.empty());
    }
    // An archive read, then changed underneath, is not checked against its old layout.
    const QString path = dir.filePath("changed.zip");
    ASSERT_TRUE(MakeZip(path, {{"a.txt", "alpha"}}));
    ZipLayout layout;
    ASSERT_EQ(ReadLayout(path, layout), ZipResult::Success);
    ASSERT_TRUE(MakeZip(path, {{"a.txt", "alpha"}, {"b.txt", "beta"}}));
    // The code differs from the Corrupted of a damaged directory: the file is a good archive
    // again, but the layout in hand no longer describes it.
    EXPECT_EQ(CheckStructure(path, layout), ZipResult::CorruptedOther);
    QFile::remove(path);
    EXPECT_EQ(CheckStructure(path, layout), ZipResult::ArchiveNotFound);
}

TEST(ZipStructure, EmptyArchives) {
    QTemporaryDir dir;
    const QString path = dir.filePath("empty.zip");
    // An end record by itself is a complete archive: no entries, and a directory of size 0 at
    // offset 0. Having no central record must not be taken for damage.
    ASSERT_TRUE(WriteAll(path, RawEnd(0, 0, 0, "just a comment")));
    ZipLayout layout;
    ASSERT_EQ(ReadLayout(path, layout), ZipResult::Success);
    EXPECT_TRUE(layout.entries.empty());
    EXPECT_EQ(layout.comment, "just a comment");
    EXPECT_EQ(CheckStructure(path, layout), ZipResult::Success);
    // Reads into the layout that the first archive filled, this time with an empty archive from
    // the corpus instead of one made here.
    ASSERT_EQ(ReadLayout(Corpus("libzip-regress/testempty.zip"), layout), ZipResult::Success);
    EXPECT_TRUE(layout.entries.empty());
}

}  // namespace
}  // namespace quarrow

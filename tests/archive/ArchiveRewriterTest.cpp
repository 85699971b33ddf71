/*
 * Exercises the rewriting of ZIP archives: entries kept, dropped or reordered, files added,
 * comments replaced, and new archives created. A typical test reads a layout from the archive,
 * fills a request with indices into that layout, runs the rewrite and reads the result back
 * through the project's reader, libzip and Info-ZIP. The layout has to come from the archive's
 * present bytes, since an outdated one is refused. Two rules run through the tests: kept entries
 * stay the same byte for byte, and a rewrite that fails leaves the original as it was with no
 * temporary file beside it.
 */
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstring>

#include "archive/ArchiveRewriter.h"
#include "archive/StructureFixtures.h"
#include "archive/ZipEngine.h"

namespace quarrow {
namespace {

using namespace quarrow::test;

// Fills whole 32-bit words, so a size that is not a multiple of 4 ends in zero bytes: 2039 bytes
// take 509 words, or 2036 bytes, and the last 3 stay zero. Rounding down keeps the fill inside the
// buffer.
QByteArray Noise(int size, quint32 seed) {
    QRandomGenerator random(seed);
    QByteArray bytes(size, '\0');
    random.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

// Varied text that deflates well, but better at higher levels.
QByteArray Prose(int size) {
    // The bound 14 used below is the length of this list and has to change with it.
    static const char* words[] = {"release",   "archive", "the", "nfo",  "ascii",   "art", "of",
                                  "greetings", "to",      "all", "crew", "members", "and", "diz"};
    QRandomGenerator random(7);
    QByteArray text;
    // The last word may overshoot the size, so the text is cut afterwards. The fixed seed makes a
    // shorter text the beginning of a longer one.
    while (text.size() < size) {
        text += words[random.bounded(14)];
        text += random.bounded(9) == 0 ? "\r\n" : " ";
    }
    return text.left(size);
}

// Hidden files are included because the rewriter's temporary files, which the tests look for by
// .qtmp-, would otherwise go unseen if their names begin with a dot.
QStringList FilesIn(const QString& dir) {
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

ZipLayout Layout(const QString& path) {
    ZipLayout layout;
    // A fatal ASSERT can only be used in a function returning void, so a failed read is recorded
    // here and the layout is returned as it stands.
    EXPECT_EQ(ReadLayout(path, layout), ZipResult::Success);
    return layout;
}

// The raw bytes of each entry (local header through data descriptor).
QList<QByteArray> RawEntries(const QString& path) {
    ZipLayout layout;
    std::vector<EntryRange> ranges;
    QList<QByteArray> raw;
    // A failure gives an empty list, and two empty lists compare equal, so callers also need some
    // check that the archive could be read. The end of a range is exclusive.
    if (ReadLayout(path, layout) != 0 || CheckStructure(path, layout, ranges) != 0) return raw;
    const QByteArray bytes = ReadAll(path);
    for (const EntryRange& r : ranges) raw << bytes.mid(r.start, r.end - r.start);
    return raw;
}

// The new archive as three readers see it: this reader with its check, libzip with its
// consistency check, and Info-ZIP's test.
void ExpectValidArchive(const QString& path, const char* password = nullptr,
                        bool libzipConsistent = true) {
    ZipLayout layout;
    // A fatal failure leaves this helper only; the calling test goes on.
    ASSERT_EQ(ReadLayout(path, layout), ZipResult::Success);
    EXPECT_EQ(CheckStructure(path, layout), ZipResult::Success);
    EXPECT_EQ(layout.trailingBytes(), 0);
    // With ZIP_CHECKCONS libzip refuses to open an archive whose headers disagree. The entries are
    // therefore counted through a second, plain open, which also works where the strict one is
    // expected to fail.
    const LibzipView checked = ReadWithLibzip(path, 0, ZIP_RDONLY | ZIP_CHECKCONS);
    EXPECT_EQ(checked.opened, libzipConsistent);
    EXPECT_EQ(ReadWithLibzip(path).names.size(), qsizetype(layout.entries.size()));
    QStringList args = {"-tqq"};
    // The password option must stand before the archive's path, which is appended last.
    if (password) args << "-P" << password;
    const int expected = layout.entries.empty() ? 1 : 0;  // 1: "zipfile is empty"
    EXPECT_EQ(RunTool("unzip", args << path).exitCode, expected);
}

// Returns the indices in archive order. An index outside the layout removes nothing.
std::vector<int> AllBut(const ZipLayout& layout, int removed) {
    std::vector<int> keep;
    for (int i = 0; i < int(layout.entries.size()); ++i)
        if (i != removed) keep.push_back(i);
    return keep;
}

class ArchiveRewriter : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    QString path(const QString& name) const { return dir_.filePath(name); }
    // An earlier file of that name is deleted first, so each copy is a new file and nothing
    // carries over from the case before. The result of the removal is ignored, as there may be no
    // such file.
    QString copyOf(const QString& source, const QString& name) {
        const QString target = path(name);
        QFile::remove(target);
        EXPECT_TRUE(WriteAll(target, ReadAll(source)));
        return target;
    }
    // Five entries that differ in kind: short text, CP437 bytes, noise, a folder listed after a
    // file inside it, and a long text under a name that is not ASCII.
    QString releaseArchive() {
        const QString zip = path("release.zip");
        EXPECT_TRUE(MakeZip(zip,
                            {{"FILE_ID.DIZ", "Quarrow test release\r\n"},
                             {"release.nfo", QByteArray("\xdb\xdb\xb0\xb1\xb2 art\r\n")},
                             {"data/noise.bin", Noise(300000, 1), true},
                             {"data/", {}},
                             {"d\xc3\xa9j\xc3\xa0.txt", Prose(20000)}},
                            "release comment"));
        return zip;
    }
    QTemporaryDir dir_;
};

TEST_F(ArchiveRewriter, RemovingAnEntryKeepsTheOthersByteForByte) {
    ASSERT_TRUE(WriteAll(path("one.txt"), Prose(5000)));
    ASSERT_TRUE(WriteAll(path("two.txt"), "two"));
    ASSERT_TRUE(WriteAll(path("three.bin"), Noise(4000, 3)));
    const QStringList files = {"one.txt", "two.txt", "three.bin"};
    // The option -fd makes zip write data descriptors and -fz makes it write Zip64 fields even for
    // small files. It runs in the temporary directory so that the entries get bare file names.
    ASSERT_EQ(RunTool("zip", QStringList{"-q", "-fd", path("descriptors.zip")} + files, dir_.path())
                  .exitCode,
              0);
    ASSERT_EQ(
        RunTool("zip", QStringList{"-q", "-fz", path("zip64.zip")} + files, dir_.path()).exitCode,
        0);
    struct Case {
        const char* what;
        QString source;
        const char* password;
        // libzip 1.7.3's consistency check refuses Info-ZIP's data-descriptor entries, whose
        // local header gives the size but not the CRC, before and after alike.
        bool libzipConsistent;
    };
    const Case cases[] = {
        {"written by libzip", releaseArchive(), nullptr, true},
        {"Info-ZIP data descriptors", path("descriptors.zip"), nullptr, false},
        {"Info-ZIP Zip64 extra fields", path("zip64.zip"), nullptr, true},
        {"descriptors with signatures", Corpus("go-archive-zip/go-with-datadesc-sig.zip"), nullptr,
         true},
        {"descriptors without signatures", Corpus("go-archive-zip/go-no-datadesc-sig.zip"), nullptr,
         true},
        {"an encrypted entry kept", Corpus("libzip-regress/encrypt.zip"), "foo", true},
        {"data before and after the archive", Corpus("go-archive-zip/test-prefix.zip"), nullptr,
         true},
        {"entries out of order", Corpus("libzip-regress/fileorder.zip"), nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString zip = copyOf(c.source, "work.zip");
        const ZipLayout before = Layout(zip);
        const QList<QByteArray> rawBefore = RawEntries(zip);
        // With more than two entries the second one goes, so there are kept entries on both sides
        // of the gap. The release archive has five, which leaves 0, 2, 3 and 4.
        const int removed = before.entries.size() > 2 ? 1 : 0;
        RewriteRequest request;
        request.keep = AllBut(before, removed);
        ASSERT_EQ(RewriteArchive(zip, before, request), ZipResult::Success);

        const ZipLayout after = Layout(zip);
        ASSERT_EQ(after.entries.size(), before.entries.size() - 1);
        QList<QByteArray> expectedRaw = rawBefore;
        expectedRaw.removeAt(removed);
        EXPECT_EQ(RawEntries(zip), expectedRaw);
        QStringList names;
        // The kept indices refer to the layout read before the rewrite, not to the new archive.
        for (int i : request.keep) names << QString::fromUtf8(before.entries[size_t(i)].name);
        EXPECT_EQ(ZipEntryNames(zip), names);
        EXPECT_EQ(UnzipNames(zip), names);
        EXPECT_EQ(after.comment, before.comment);
        // The prefix is kept and counted by the new offsets.
        EXPECT_EQ(after.bias, 0);
        // Holds even when entry 0 is the one removed: the next kept entry then moves up to where
        // the data began.
        EXPECT_EQ(after.firstDataOffset(), before.firstDataOffset());
        ExpectValidArchive(zip, c.password, c.libzipConsistent);
        EXPECT_EQ(FilesIn(dir_.path()).filter(".qtmp-"), QStringList());
    }
}

TEST_F(ArchiveRewriter, AnyChoiceAndOrderOfKeptEntriesKeepsEachByteForByte) {
    // Forty entries one after the other: the kept ones that stay neighbours are copied
    // together, the others each on their own, and either way every entry keeps its bytes.
    QVector<FixtureEntry> entries;
    // Size and kind change with the index, so a copy with a wrong offset or length cannot pass by
    // chance. Entry 1 is 3097 bytes of text, entry 3 is 2039 bytes of noise.
    for (int i = 0; i < 40; ++i)
        entries.push_back({QString("part%1.bin").arg(i, 2, 10, QLatin1Char('0')),
                           i % 3 ? Prose(3000 + 97 * i) : Noise(2000 + 13 * i, quint32(i)),
                           i % 5 == 0});
    const QString source = path("many.zip");
    ASSERT_TRUE(MakeZip(source, entries, "many"));
    // The end is exclusive in both directions: range(0, 17) stops at 16, and range(39, -1, -1)
    // runs down to 0.
    const auto range = [](int from, int to, int step = 1) {
        std::vector<int> v;
        for (int i = from; step > 0 ? i < to : i > to; i += step) v.push_back(i);
        return v;
    };
    const auto join = [](std::vector<int> a, const std::vector<int>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    struct Case {
        const char* what;
        std::vector<int> keep;
    };
    // The lists hold what stays. In the third case the runs 0 to 16 and 18 to 39 leave out entry
    // 17 alone.
    const Case cases[] = {
        {"all but the first", range(1, 40)},
        {"all but the last", range(0, 39)},
        {"two runs around a removed middle entry", join(range(0, 17), range(18, 40))},
        {"every other entry", range(0, 40, 2)},
        {"all in reverse order", range(39, -1, -1)},
        {"the second half before the first", join(range(20, 40), range(0, 20))},
        {"a single entry", {25}},
    };
    const QList<QByteArray> rawBefore = RawEntries(source);
    // Reading the raw entries gives an empty list on failure, and the loop below would then index
    // past its end.
    ASSERT_EQ(rawBefore.size(), 40);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString zip = copyOf(source, "work.zip");
        const ZipLayout before = Layout(zip);
        RewriteRequest request;
        request.keep = c.keep;
        ASSERT_EQ(RewriteArchive(zip, before, request), ZipResult::Success);
        QList<QByteArray> expected;
        QStringList names;
        for (int i : c.keep) {
            expected << rawBefore[i];
            names << entries[i].name;
        }
        EXPECT_EQ(RawEntries(zip), expected);
        EXPECT_EQ(UnzipNames(zip), names);
        // Only the first and last kept entries are unpacked here; the raw comparison above already
        // covers those between.
        for (int i : {c.keep.front(), c.keep.back()})
            EXPECT_EQ(ZipEntryData(zip, entries[i].name), entries[i].data);
        EXPECT_EQ(Layout(zip).comment, QByteArray("many"));
        ExpectValidArchive(zip);
    }
}

TEST_F(ArchiveRewriter, RemovingEveryEntryLeavesAValidEmptyArchive) {
    struct Case {
        const char* what;
        QString source;
        qint64 prefix;
    };
    // The prefix is the number of bytes standing before the archive proper, which must survive
    // even when no entry does.
    const Case cases[] = {
        {"a plain archive", releaseArchive(), 0},
        {"an archive after a stub", Corpus("go-archive-zip/test-prefix.zip"), 43},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString zip = copyOf(c.source, "work.zip");
        const ZipLayout before = Layout(zip);
        RewriteRequest request;  // nothing kept
        ASSERT_EQ(RewriteArchive(zip, before, request), ZipResult::Success);
        ASSERT_TRUE(QFileInfo::exists(zip));
        // What remains is the prefix, an end record of 22 bytes and the comment. For the release
        // archive that is 0 + 22 + 15 = 37 bytes, and anything that followed the old end record is
        // gone.
        EXPECT_EQ(QFileInfo(zip).size(), c.prefix + 22 + before.comment.size());
        const ZipLayout after = Layout(zip);
        EXPECT_TRUE(after.entries.empty());
        EXPECT_EQ(after.comment, before.comment);
        const LibzipView view = ReadWithLibzip(zip);
        EXPECT_TRUE(view.opened);
        EXPECT_TRUE(view.names.isEmpty());
        EXPECT_EQ(UnzipComment(zip), before.comment);
        ExpectValidArchive(zip);
    }
}

TEST_F(ArchiveRewriter, AddedFilesAtEachLevel) {
    const QByteArray prose = Prose(200000);
    ASSERT_TRUE(WriteAll(path("prose.txt"), prose));
    ASSERT_TRUE(WriteAll(path("noise.bin"), Noise(100000, 9)));
    ASSERT_TRUE(WriteAll(path("empty.txt"), {}));
    ASSERT_TRUE(QDir(dir_.path()).mkdir("folder"));
    // An explicit mode gives the check of the stored attributes a known value to find: a regular
    // file with 0640 has the mode 0x81A0.
    ASSERT_EQ(::chmod(QFile::encodeName(path("prose.txt")).constData(), 0640), 0);
    struct Case {
        const char* what;
        QString source;
        QString name;
        int level;
        quint16 method;
    };
    // Method 8 is deflate and 0 is stored. The noise and the empty file ask for level 9 yet are
    // expected stored, so the method depends on the data as well as on the level.
    const Case cases[] = {
        {"text at the best level", path("prose.txt"), "best.txt", 9, 8},
        {"text at the normal level", path("prose.txt"), "normal.txt", 2, 8},
        {"text at the fastest level", path("prose.txt"), "fastest.txt", 1, 8},
        {"text stored", path("prose.txt"), "stored.txt", 0, 0},
        {"incompressible data is stored", path("noise.bin"), "noise.bin", 9, 0},
        {"an empty file is stored", path("empty.txt"), "empty.txt", 9, 0},
        {"a name that is not ASCII", path("prose.txt"), "r\xc3\xa9sum\xc3\xa9/\xe2\x96\x88.txt", 9,
         8},
        {"a folder", path("folder"), "folder/", 9, 0},
    };
    // Holds the packed size of the same text at each level, for the comparison after the loop.
    // Level 9 is entered twice, from two names with the same content.
    std::map<int, quint64> packedByLevel;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString zip = copyOf(releaseArchive(), "work.zip");
        const ZipLayout before = Layout(zip);
        const QList<QByteArray> rawBefore = RawEntries(zip);
        const QString name = c.name;
        RewriteRequest request;
        // An empty list keeps nothing, so a test that only adds must name every old entry.
        request.keep = KeepAll(before);
        request.add.push_back({name, c.source});
        request.level = c.level;
        ASSERT_EQ(RewriteArchive(zip, before, request), ZipResult::Success);

        const ZipLayout after = Layout(zip);
        ASSERT_EQ(after.entries.size(), before.entries.size() + 1);
        // Added files follow the kept entries, so the new one is last.
        const ZipCentralEntry& added = after.entries.back();
        EXPECT_EQ(added.name, name.toUtf8());
        EXPECT_EQ(added.method, c.method);
        const QByteArray bytes = name.toUtf8();
        // The UTF-8 flag is expected exactly when a byte of the name has its high bit set: not for
        // best.txt, but for the accented name.
        EXPECT_EQ(added.utf8,
                  std::any_of(bytes.begin(), bytes.end(), [](char b) { return b & 0x80; }));
        EXPECT_FALSE(added.hasDataDescriptor());
        const QFileInfo source(c.source);
        if (!source.isDir()) {
            EXPECT_EQ(ZipEntryData(zip, name), ReadAll(c.source));
            // Stored entries are left out, as their size says nothing about the level.
            if (c.method == 8) packedByLevel[c.level] = added.compressedSize;
        }
        // Unix mode in the external attributes, DOS time from the file's time.
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(c.source).constData(), &st), 0);
        // The upper byte names the system that made the entry, and 3 stands for Unix. Readers need
        // it to take the upper half of the external attributes as a Unix mode.
        EXPECT_EQ(added.versionMadeBy >> 8, 3);
        EXPECT_EQ(added.externalAttributes >> 16, quint32(st.st_mode & 0xffff));
        // Bit 0x10 is the DOS directory attribute, set beside the Unix mode for readers that know
        // only the DOS bits.
        EXPECT_EQ(bool(added.externalAttributes & 0x10), source.isDir());
        const LibzipView view = ReadWithLibzip(zip);
        ASSERT_TRUE(view.opened);
        const qint64 mtime = source.lastModified().toSecsSinceEpoch();
        // DOS times count in steps of two seconds, so an odd second is rounded down: a time ending
        // in 37 comes back ending in 36.
        EXPECT_EQ(qint64(view.stats.last().mtime), mtime - mtime % 2);
        ExpectValidArchive(zip);
        EXPECT_EQ(UnzipNames(zip).last(), name);
        // The kept entries come first, untouched.
        EXPECT_EQ(RawEntries(zip).mid(0, rawBefore.size()), rawBefore);
    }
    // The best level must beat the fastest outright; against the normal level a tie is allowed.
    EXPECT_LT(packedByLevel[9], packedByLevel[1]);
    EXPECT_LE(packedByLevel[9], packedByLevel[2]);
}

TEST_F(ArchiveRewriter, ReplacingTheComment) {
    QByteArray cp437;
    // The counter is an int because a char could not go past 0xff to end the loop. The result is
    // all 128 byte values above ASCII, many of which are not valid UTF-8 in this order.
    for (int b = 0x80; b <= 0xff; ++b) cp437.append(char(b));
    struct Case {
        const char* what;
        QString source;
        QByteArray comment;
    };
    // The comment's length is stored in 16 bits, so 65535 bytes is the longest possible.
    const Case cases[] = {
        {"CP437 art", releaseArchive(), cp437},
        {"the longest comment", releaseArchive(), QByteArray(65535, '\xb1')},
        {"no comment", releaseArchive(), QByteArray()},
        {"on a Zip64 archive", Corpus("libzip-regress/zip64.zip"), "zip64"},
        {"after a stub, before junk", Corpus("go-archive-zip/test-prefix.zip"), cp437},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString zip = copyOf(c.source, "work.zip");
        const QByteArray original = ReadAll(zip);
        const ZipLayout before = Layout(zip);
        RewriteRequest request;
        request.keep = KeepAll(before);
        request.comment = c.comment;
        ASSERT_EQ(RewriteArchive(zip, before, request), ZipResult::Success);

        const QByteArray rewritten = ReadAll(zip);
        // Only the end record changed; everything before it is the same bytes.
        EXPECT_EQ(rewritten.left(before.eocdOffset), original.left(before.eocdOffset));
        // The new end record starts where the old one did, and nothing follows its comment. The
        // longest comment gives eocdOffset + 65557, and junk after the old record is dropped.
        EXPECT_EQ(rewritten.size(), before.eocdOffset + 22 + c.comment.size());
        const ZipLayout after = Layout(zip);
        EXPECT_EQ(after.comment, c.comment);
        EXPECT_EQ(after.zip64, before.zip64);
        // Unlike a removal, which writes new offsets and brings the bias to 0, this leaves the
        // central directory alone, so its offsets are still off by the length of the stub.
        EXPECT_EQ(after.bias, before.bias);
        // libzip 1.7.3 reads an archive after a stub only when told where it starts.
        EXPECT_EQ(ReadWithLibzip(zip, quint64(after.bias)).comment, c.comment);
        if (!c.comment.isEmpty()) {
            EXPECT_EQ(UnzipComment(zip), c.comment);
        }
        EXPECT_EQ(CheckStructure(zip, after), ZipResult::Success);
        EXPECT_LE(UnzipTest(zip), before.bias > 0 ? 1 : 0);  // 1: Info-ZIP notes the stub
    }
}

TEST_F(ArchiveRewriter, RefusedRequestsLeaveTheArchiveAsItWas) {
    const QString good = releaseArchive();
    const ZipLayout layout = Layout(good);
    struct Case {
        const char* what;
        QString source;
        std::function<void(RewriteRequest&)> change;
        qint16 code;
    };
    // The first four requests are wrong in themselves on a good archive; the last two are harmless
    // but meet an archive whose structure does not hold together.
    const Case cases[] = {
        {"a comment of 65536 bytes", good,
         [&](RewriteRequest& r) {
             // All entries are kept, so the comment, one byte over the 16-bit limit, is the only
             // thing to refuse.
             r.keep = KeepAll(layout);
             r.comment = QByteArray(65536, 'c');
         },
         RewriteResult::InvalidRequest},
        {"an entry kept twice", good,
         [](RewriteRequest& r) {
             r.keep = {0, 1, 1};
         },
         RewriteResult::InvalidRequest},
        {"an index out of range", good,
         [](RewriteRequest& r) {
             r.keep = {0, 99};
         },
         RewriteResult::InvalidRequest},
        {"a file to add that is missing", good,
         [&](RewriteRequest& r) {
             r.keep = KeepAll(layout);
             r.add.push_back({"gone.txt", path("gone.txt")});
         },
         ZipResult::AccessDenied},
        {"overlapping entries", Corpus("cpython-zipfile/inline/test_quoted_overlap.zip"),
         [](RewriteRequest& r) { r.keep = {0}; }, ZipResult::CorruptedOther},
        {"a local header that disagrees", Corpus("libzip-regress/incons-local-crc.zip"),
         [](RewriteRequest& r) { r.comment = "new"; }, ZipResult::CorruptedOther},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString zip = copyOf(c.source, "work.zip");
        const QByteArray original = ReadAll(zip);
        RewriteRequest request;
        c.change(request);
        // The layout is read from the fresh copy, so a refusal cannot come from an outdated one.
        EXPECT_EQ(RewriteArchive(zip, Layout(zip), request), c.code);
        EXPECT_EQ(ReadAll(zip), original);
        EXPECT_EQ(FilesIn(dir_.path()).filter(".qtmp-"), QStringList());
    }

    // A split archive is refused before anything is read of it.
    ZipLayout split;
    const QString zip = copyOf(Corpus("libzip-regress/multidisk.zip"), "split.zip");
    // The reader reports the split archive as an error but the layout is still handed on, and the
    // rewrite must give the same code for it.
    ASSERT_EQ(ReadLayout(zip, split), ZipResult::SplitArchive);
    EXPECT_EQ(RewriteArchive(zip, split, RewriteRequest()), ZipResult::SplitArchive);
    // A layout read before the archive changed is not used on it.
    const QString changed = copyOf(good, "changed.zip");
    // The path stays the same while the file behind it is replaced. Offsets from this layout would
    // point at unrelated bytes in the new archive.
    const ZipLayout stale = Layout(changed);
    ASSERT_TRUE(MakeZip(changed, {{"other.txt", "other"}}));
    const QByteArray now = ReadAll(changed);
    EXPECT_EQ(RewriteArchive(changed, stale, RewriteRequest()), RewriteResult::InvalidRequest);
    EXPECT_EQ(ReadAll(changed), now);
}

TEST_F(ArchiveRewriter, CancelAndVanishedOriginal) {
    ASSERT_TRUE(WriteAll(path("big.bin"), Noise(6 << 20, 4)));
    const QString source = path("source.zip");
    ASSERT_TRUE(MakeZip(source, {{"a.bin", Noise(3 << 20, 5), true},
                                 {"b.bin", Noise(3 << 20, 6), true},
                                 {"c.txt", "small"}}));
    // One layout serves every copy below because copyOf reproduces the source byte for byte.
    const ZipLayout layout = Layout(source);
    struct Case {
        const char* what;
        std::function<void(RewriteRequest&)> operation;
    };
    // The adding case keeps no entry, so the 6 MiB file is the only data written and the
    // interruption falls in the reading of it.
    const Case cases[] = {
        {"removing",
         [&](RewriteRequest& r) {
             r.keep = {1, 2};
         }},
        {"replacing the comment",
         [&](RewriteRequest& r) {
             r.keep = KeepAll(layout);
             r.comment = "new";
         }},
        {"adding",
         [&](RewriteRequest& r) {
             r.add.push_back({"big.bin", path("big.bin")});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            SCOPED_TRACE("cancelled after the first block");
            const QString zip = copyOf(source, "work.zip");
            const QByteArray original = ReadAll(zip);
            RewriteRequest request;
            c.operation(request);
            qint64 done = 0;
            // The two callbacks work through a shared counter: the first report above zero makes
            // the next question about cancelling answer yes.
            request.progress = [&](const RewriteProgress& p) { done = p.bytesDone; };
            request.cancelled = [&] { return done > 0; };
            EXPECT_EQ(RewriteArchive(zip, layout, request), ZipResult::Aborted);
            // Proves that the rewrite stopped early. The archive is about 6 MiB, nearly all of it
            // in the two noise entries.
            EXPECT_LT(done, QFileInfo(zip).size());
            EXPECT_EQ(ReadAll(zip), original);
            EXPECT_EQ(FilesIn(dir_.path()).filter(".qtmp-"), QStringList());
        }
        {
            SCOPED_TRACE("the original deleted while the copy is written");
            const QString zip = copyOf(source, "work.zip");
            RewriteRequest request;
            c.operation(request);
            request.progress = [&](const RewriteProgress& p) {
                // Later reports try to remove the file again, which fails without effect. The
                // finished copy must not be put at a path its owner has emptied.
                if (p.bytesDone > 0) QFile::remove(zip);
            };
            EXPECT_EQ(RewriteArchive(zip, layout, request), ZipResult::ArchiveNotFound);
            EXPECT_FALSE(QFileInfo::exists(zip));
            EXPECT_EQ(FilesIn(dir_.path()).filter(".qtmp-"), QStringList());
        }
    }
}

TEST_F(ArchiveRewriter, ProgressCountsEveryByte) {
    const QString zip = releaseArchive();
    ASSERT_TRUE(WriteAll(path("noise.bin"), Noise(2 << 20, 21)));
    ASSERT_TRUE(WriteAll(path("add.txt"), Prose(3 << 20)));
    const ZipLayout layout = Layout(zip);
    RewriteRequest request;
    // Leaves four of the five entries, so copied and added data both count towards the total.
    request.keep = AllBut(layout, 0);
    // Incompressible data is read twice (deflated, then stored) but counted once.
    request.add.push_back({"noise.bin", path("noise.bin")});
    // A folder between two files checks that an entry without data does not upset the running
    // count.
    ASSERT_TRUE(QDir(dir_.path()).mkdir("folder"));
    request.add.push_back({"folder/", path("folder")});
    request.add.push_back({"add.txt", path("add.txt")});
    std::vector<RewriteProgress> seen;
    // Each report is kept by value, so the whole sequence can be checked once the rewrite is over.
    request.progress = [&](const RewriteProgress& p) { seen.push_back(p); };
    ASSERT_EQ(RewriteArchive(zip, layout, request), ZipResult::Success);
    ASSERT_FALSE(seen.empty());
    // The total may stand still between two reports but never go back.
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i].bytesDone, seen[i - 1].bytesDone);
    EXPECT_EQ(seen.back().bytesDone, seen.back().bytesTotal);
    EXPECT_EQ(seen.back().fileName, "add.txt");
    EXPECT_EQ(seen.back().fileDone, seen.back().fileTotal);
    EXPECT_EQ(seen.back().fileTotal, 3 << 20);
    // Several reports while the 3 MiB file is read: the window can take an abort click.
    EXPECT_GE(std::count_if(seen.begin(), seen.end(),
                            [](const RewriteProgress& p) { return p.fileName == "add.txt"; }),
              3);
}

TEST_F(ArchiveRewriter, PermissionsAndLinksOfTheArchive) {
    const QString zip = releaseArchive();
    ASSERT_EQ(::chmod(QFile::encodeName(zip).constData(), 0640), 0);
    // The link gets a directory of its own, so a temporary file made beside the link and not
    // beside the real archive would show up there.
    ASSERT_TRUE(QDir(dir_.path()).mkdir("links"));
    const QString link = path("links/link.zip");
    ASSERT_TRUE(QFile::link(zip, link));

    // Layout and rewrite both go through the link. Renaming a copy over that path would replace
    // the link and leave the real file unchanged.
    const ZipLayout layout = Layout(link);
    RewriteRequest request;
    request.keep = AllBut(layout, 0);
    request.safeMode = true;
    ASSERT_EQ(RewriteArchive(link, layout, request), ZipResult::Success);

    // The link is still a link to the same file, which now holds the change.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), zip);
    EXPECT_EQ(ZipEntryNames(zip).size(), qsizetype(layout.entries.size() - 1));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(zip).constData(), &st), 0);
    // The mask drops the file type and compares the permission bits, including set-user-ID,
    // set-group-ID and sticky.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(FilesIn(path("links")), QStringList{"link.zip"});
    EXPECT_EQ(FilesIn(dir_.path()).filter(".qtmp-"), QStringList());
    ExpectValidArchive(zip);
}

TEST_F(ArchiveRewriter, CreatingANewArchive) {
    ASSERT_TRUE(WriteAll(path("file_id.diz"), "Description\r\n"));
    ASSERT_TRUE(WriteAll(path("release.nfo"), QByteArray("\xc9\xcd\xbb\r\n")));
    const QString zip = path("new.zip");
    RewriteRequest request;
    request.add = {{"file_id.diz", path("file_id.diz")}, {"release.nfo", path("release.nfo")}};
    request.comment = QByteArray("\xb0\xb1\xb2");
    ASSERT_EQ(CreateArchive(zip, request), ZipResult::Success);
    EXPECT_EQ(ZipEntryNames(zip), QStringList({"file_id.diz", "release.nfo"}));
    EXPECT_EQ(ZipEntryData(zip, "release.nfo"), ReadAll(path("release.nfo")));
    EXPECT_EQ(ZipComment(zip), request.comment.value());
    // The umask can only be read by setting it, so it is cleared and put back at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(zip).constData(), &st), 0);
    // A new archive gets the permissions of any newly created file: with a mask of 022 that is
    // 0644, not the tighter mode usual for temporary files.
    EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask);
    ExpectValidArchive(zip);
}

TEST_F(ArchiveRewriter, CreatingNeverReplacesAFileThatIsAlreadyThere) {
    // Another change may have created the archive since the caller found the path empty.
    ASSERT_TRUE(WriteAll(path("new.txt"), "new"));
    const QString zip = path("made.zip");
    ASSERT_TRUE(MakeZip(zip, {{"other.txt", "added by the other change"}}));
    const QByteArray before = ReadAll(zip);
    RewriteRequest request;
    request.add = {{"new.txt", path("new.txt")}};
    // The existing file makes creation report Busy, where a plain rename would have overwritten
    // the other change's work.
    EXPECT_EQ(CreateArchive(zip, request), ZipResult::Busy);
    EXPECT_EQ(ReadAll(zip), before);
    EXPECT_EQ(FilesIn(dir_.path()).filter(".qtmp-"), QStringList());
}

TEST_F(ArchiveRewriter, Zip64RecordsWhereTheyAreNeeded) {
    // 70,000 entries: the end record cannot hold the count, so Zip64 end records follow.
    const QString zip = path("many.zip");
    // The archive wanted is itself an entry of the corpus file, so it is unpacked to the work path
    // first.
    ASSERT_TRUE(
        WriteAll(zip, ZipEntryData(Corpus("libzip-regress/manyfiles-zip.zip"), "manyfiles.zip")));
    const ZipLayout many = Layout(zip);
    ASSERT_EQ(many.entries.size(), 70000u);
    RewriteRequest remove;
    // One removal leaves 69999 entries, still above the 65535 that a 16-bit count can hold, so the
    // Zip64 records must be written again.
    remove.keep = AllBut(many, 12345);
    ASSERT_EQ(RewriteArchive(zip, many, remove), ZipResult::Success);
    const ZipLayout fewer = Layout(zip);
    EXPECT_TRUE(fewer.zip64);
    EXPECT_EQ(fewer.entryCount, 69999u);
    EXPECT_EQ(ReadWithLibzip(zip).names.size(), 69999);
    ExpectValidArchive(zip);

    // A kept entry whose sizes need its Zip64 extra field keeps it.
    const QString big = copyOf(Corpus("libzip-regress/unpacked/bigzero.zip"), "bigzero.zip");
    ASSERT_TRUE(WriteAll(path("note.txt"), "note"));
    const ZipLayout layout = Layout(big);
    RewriteRequest add;
    add.keep = KeepAll(layout);
    add.add.push_back({"note.txt", path("note.txt")});
    ASSERT_EQ(RewriteArchive(big, layout, add), ZipResult::Success);
    const ZipLayout after = Layout(big);
    ASSERT_EQ(after.entries.size(), 2u);
    EXPECT_TRUE(after.entries[0].zip64);
    // 4294967296 is one more than a 32-bit size field can hold, so the true size is found only in
    // the extra field.
    EXPECT_EQ(after.entries[0].uncompressedSize, quint64(1) << 32);
    // The checks are made one by one because ExpectValidArchive would have unzip unpack all 4 GiB
    // to test them.
    EXPECT_EQ(CheckStructure(big, after), ZipResult::Success);
    const LibzipView view = ReadWithLibzip(big, 0, ZIP_RDONLY | ZIP_CHECKCONS);
    ASSERT_TRUE(view.opened);
    EXPECT_EQ(view.stats[0].size, quint64(1) << 32);
    EXPECT_EQ(ZipEntryData(big, "note.txt"), "note");
    EXPECT_TRUE(RunTool("unzip", {"-l", big}).out.contains("4294967296"));
}

// A small tmpfs mounted for the test, for a full disk and a read-only directory; needs
// root and a kernel that lets this process mount.
class ScratchMount {
public:
    // A failed mount is not a test failure: the reason is kept for the skip message. It is taken
    // from errno straight away, before another call can change it.
    explicit ScratchMount(const QString& dir, const char* size) : dir_(QFile::encodeName(dir)) {
        const QByteArray options = QByteArray("size=") + size;
        if (::mount("tmpfs", dir_.constData(), "tmpfs", 0, options.constData()) == 0)
            mounted_ = true;
        else
            why_ = std::strerror(errno);
    }
    ~ScratchMount() {
        // A lazy unmount succeeds even while something still has a file open there. As a local of
        // the test this object goes before the fixture's directory, which can then be deleted.
        if (mounted_) ::umount2(dir_.constData(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    std::string why() const { return "cannot mount a tmpfs here: " + why_; }
    // Works on the mounted file system in place, so files put there beforehand stay and can be
    // read.
    bool makeReadOnly() {
        return ::mount("tmpfs", dir_.constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    QByteArray dir_;
    bool mounted_ = false;
    std::string why_;
};

// Fills the file system holding dir until at most leave bytes are free.
bool FillDisk(const QString& dir, qint64 leave) {
    // The file is left behind on purpose, as it is what holds the space; listings of the directory
    // have to expect it.
    QFile filler(dir + "/filler");
    if (!filler.open(QIODevice::WriteOnly)) return false;
    const QByteArray block(64 * 1024, 'f');
    for (;;) {
        struct statvfs fs {};
        if (::statvfs(QFile::encodeName(dir).constData(), &fs) != 0) return false;
        const qint64 available = qint64(fs.f_bavail) * qint64(fs.f_bsize);
        if (available <= leave) return true;
        // Writes at most one block and never more than is needed: with 230000 bytes free and
        // 200000 to leave, the last write is 30000 bytes.
        const qint64 n = std::min<qint64>(block.size(), available - leave);
        // Flushing hands the data to the file system, so that the next statvfs counts it. A write
        // that fails means the disk is already full, which is good enough here.
        if (filler.write(block.constData(), n) != n || !filler.flush()) return true;
    }
}

TEST_F(ArchiveRewriter, FullDiskLeavesTheOriginal) {
    const QString mountPoint = path("small");
    ASSERT_TRUE(QDir(dir_.path()).mkdir("small"));
    ScratchMount disk(mountPoint, "4m");
    // The test needs the right to mount, so without it the test is skipped and not failed.
    if (!disk.mounted()) GTEST_SKIP() << disk.why();
    const QString big = mountPoint + "/big.zip";
    ASSERT_TRUE(MakeZip(
        big,
        {{"a.bin", Noise(700000, 11), true}, {"b.bin", Noise(700000, 12), true}, {"c.txt", "c"}}));
    const QString small = mountPoint + "/small.zip";
    ASSERT_TRUE(MakeZip(small, {{"a.txt", "alpha"}, {"b.txt", "beta"}}));
    // Lies outside the small disk, so it takes none of its space. Its 900000 bytes of noise cannot
    // be packed into the 200000 or fewer left free.
    ASSERT_TRUE(WriteAll(path("add.bin"), Noise(900000, 13)));
    // Comes after both archives are written, as they would not fit afterwards.
    ASSERT_TRUE(FillDisk(mountPoint, 200000));
    struct Case {
        const char* what;
        QString zip;
        std::function<void(RewriteRequest&, const ZipLayout&)> operation;
    };
    // The big archive's copy does not fit: its space is refused before anything is copied.
    // The file added to the small one fills the disk while it is written.
    const Case cases[] = {
        {"removing", big,
         [&](RewriteRequest& r, const ZipLayout&) {
             r.keep = {1, 2};
         }},
        {"replacing the comment", big,
         [&](RewriteRequest& r, const ZipLayout& layout) {
             r.keep = KeepAll(layout);
             r.comment = "new";
         }},
        {"adding", big,
         [&](RewriteRequest& r, const ZipLayout& layout) {
             r.keep = KeepAll(layout);
             r.add.push_back({"add.bin", path("add.bin")});
         }},
        {"adding more than the free space", small,
         [&](RewriteRequest& r, const ZipLayout& layout) {
             r.keep = KeepAll(layout);
             r.add.push_back({"add.bin", path("add.bin")});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray original = ReadAll(c.zip);
        const ZipLayout layout = Layout(c.zip);
        RewriteRequest request;
        c.operation(request, layout);
        request.safeMode = true;
        qint64 written = 0;
        request.progress = [&](const RewriteProgress& p) { written = p.bytesDone; };
        EXPECT_EQ(RewriteArchive(c.zip, layout, request), ZipResult::DiskFull);
        if (c.zip == small) {
            // Progress above zero shows that the failure came while data was being written, not
            // from a check made beforehand.
            EXPECT_GT(written, 0);
        }
        EXPECT_EQ(ReadAll(c.zip), original);
        // The filler must still be there, and no partial copy may take up the little space left.
        EXPECT_EQ(FilesIn(mountPoint), QStringList({"big.zip", "filler", "small.zip"}));
    }
}

TEST_F(ArchiveRewriter, ReadOnlyDirectoryLeavesTheOriginal) {
    // As root, permission bits stop nothing: a read-only mount or an immutable directory
    // does; as another user, a directory without write permission.
    struct Setup {
        const char* what;
        std::function<std::string(const QString& dir)> prepare;  // empty: ready
        std::function<void(const QString& dir)> undo;
    };
    // Declared before the setups because their lambdas capture it by reference. If the test ends
    // early, its destructor still unmounts.
    std::unique_ptr<ScratchMount> mount;
    const Setup setups[] = {
        {"a read-only file system",
         [&](const QString& dir) -> std::string {
             mount = std::make_unique<ScratchMount>(dir, "4m");
             if (!mount->mounted()) return mount->why();
             // The archive has to be written before the remount, since nothing can be created
             // afterwards.
             if (!MakeZip(dir + "/ro.zip", {{"a.txt", "alpha"}, {"b.txt", "beta"}}))
                 return "no fixture";
             return mount->makeReadOnly() ? "" : "cannot remount read-only";
         },
         [&](const QString&) { mount.reset(); }},
        {"an immutable directory",
         [&](const QString& dir) -> std::string {
             if (!MakeZip(dir + "/ro.zip", {{"a.txt", "alpha"}, {"b.txt", "beta"}}))
                 return "no fixture";
             const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY);
             int flags = 0;
             // The flags are read first and one bit is added, so the directory's other flags
             // survive. The chain stops at the first step that fails.
             const bool set = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                              (flags |= FS_IMMUTABLE_FL, ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
             // The message is built before the descriptor is closed, because close may overwrite
             // errno.
             const std::string why =
                 set ? "" : std::string("cannot set the immutable flag: ") + std::strerror(errno);
             if (fd >= 0) ::close(fd);
             return why;
         },
         [](const QString& dir) {
             const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY);
             int flags = 0;
             if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
                 // The flag has to be cleared again, or the temporary directory could not be
                 // emptied, not even by root.
                 flags &= ~FS_IMMUTABLE_FL;
                 ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
             }
             if (fd >= 0) ::close(fd);
         }},
        {"a directory without write permission",
         [](const QString& dir) -> std::string {
             if (::geteuid() == 0) return "running as root, permission bits do not apply";
             if (!MakeZip(dir + "/ro.zip", {{"a.txt", "alpha"}, {"b.txt", "beta"}}))
                 return "no fixture";
             // Read and search permission remain, so the archive can still be opened while no new
             // file can be made beside it.
             return ::chmod(QFile::encodeName(dir).constData(), 0555) == 0 ? "" : "chmod failed";
         },
         [](const QString& dir) { ::chmod(QFile::encodeName(dir).constData(), 0755); }},
    };
    int ran = 0;
    std::string skipped;
    for (const Setup& s : setups) {
        SCOPED_TRACE(s.what);
        // The count alone would repeat after a skipped setup, as it only grows when one runs; the
        // hash of the label keeps the directories apart.
        const QString dir = path(QString::number(ran) + QString::number(qHash(QString(s.what))));
        ASSERT_TRUE(QDir().mkpath(dir));
        const std::string why = s.prepare(dir);
        if (!why.empty()) {
            skipped += std::string(s.what) + ": " + why + "; ";
            // Undone even when preparing failed, because it may have stopped halfway, for instance
            // mounted but not made read-only.
            s.undo(dir);
            continue;
        }
        const QString zip = dir + "/ro.zip";
        const QByteArray original = ReadAll(zip);
        const ZipLayout layout = Layout(zip);
        RewriteRequest request;
        // A valid request that would drop the first entry, so only the directory can be the reason
        // for the refusal.
        request.keep = {1};
        EXPECT_EQ(RewriteArchive(zip, layout, request), ZipResult::AccessDenied);
        EXPECT_EQ(ReadAll(zip), original);
        EXPECT_EQ(FilesIn(dir), QStringList{"ro.zip"});
        s.undo(dir);
        ++ran;
    }
    // One setup that ran is enough for a result. The test is skipped only when none could be
    // prepared, with all the reasons gathered.
    if (ran == 0) GTEST_SKIP() << skipped;
}

}  // namespace
}  // namespace quarrow

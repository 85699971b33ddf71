// The ZIP methods libzip lacks, through the real engine: archives of each method (made by
// 7zz, or in the test for those it does not write) test good, extract and read back byte
// for byte; damaged copies of them (data cut, bits flipped, sizes that lie, garbage) fail
// that entry and nothing else.

#include <gtest/gtest.h>
#include <zstd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "EngineFixtures.h"
#include "support/FormatFixtures.h"
#include "support/MethodFixtures.h"
#include "support/ZipFixtures.h"

using namespace quarrow;
using namespace quarrow::test;

namespace {

const QByteArray kDiz = "ACME Disk Tools v2.1\r\n(c) 1993 ACME BBS\r\n";

// Text that compresses well, with long repeats far apart (matches beyond 32K), then noise.
QByteArray Payload() {
    QByteArray text;
    for (int i = 0; i < 3000; ++i)
        text += "Line " + QByteArray::number(i * 7919 % 1000) + " of the release notes.\r\n";
    return text + LetterNoise(40000, 99) + text.left(70000) + NoiseBytes(20000, 5);
}

struct MethodCase {
    const char* name;
    quint16 method;
    const char* sevenZip;  // -mm= for 7zz; null: made in the test or in the corpus
    const char* corpus = nullptr;  // a DOS-era archive of the three TESTDATs
    const char* level = nullptr;   // -mx= for 7zz, when not its default
};

QString Dos(const QString& name) { return QStringLiteral(QUARROW_TEST_DATA "/defacto2/") + name; }

const MethodCase kMethods[] = {
    {"Shrink", 1, nullptr, "HWSHRINK.ZIP"},
    {"Reduce4", 5, nullptr, "HWREDUCE.ZIP"},
    {"Implode", 6, nullptr, "HWIMPODE.ZIP"},
    {"LZMA", 14, "LZMA"},
    {"XZ", 95, "XZ"},
    {"Deflate64", 9, "Deflate64"},
    {"Zstandard", 93, nullptr},
    // PPMd at 7-Zip's levels (order, heap and what happens when the heap is full follow
    // them), and with a 1 MB heap the entry overflows: the model starts afresh (levels below
    // 7) or is cut down (7 and up) many times over.
    {"PPMd", 98, "PPMd"},
    {"PPMdFastest", 98, "PPMd", nullptr, "1"},
    {"PPMdUltra", 98, "PPMd", nullptr, "9"},
    {"PPMdOrder2", 98, "PPMd:o=2"},
    {"PPMdOrder8Restarting", 98, "PPMd:o=8:mem=1m", nullptr, "3"},
    {"PPMdOrder16CutDown", 98, "PPMd:o=16:mem=1m", nullptr, "9"},
};

class ZipMethods : public ::testing::TestWithParam<MethodCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        if (GetParam().corpus) {
            for (const char* name : {"TESTDAT1.TXT", "TESTDAT2.TXT", "TESTDAT3.TXT"})
                files.append({QString::fromLatin1(name), ReadAll(Dos(QString::fromLatin1(name)))});
            small = files[0];
            large = files[2];
        } else {
            files = {{"FILE_ID.DIZ", kDiz}, {"NOTES.TXT", Payload()}, {"EMPTY.TXT", {}}};
            small = files[0];
            large = files[1];
        }
    }
    QString path(const QString& name) const { return dir.filePath(name); }

    // The archive of files in the row's method.
    QString make() {
        const MethodCase& m = GetParam();
        const QString out = path(QStringLiteral("m.zip"));
        if (m.corpus) {
            QFile::remove(out);
            EXPECT_TRUE(QFile::copy(Dos(QString::fromLatin1(m.corpus)), out));
        } else if (m.sevenZip) {
            const QString src = path(QStringLiteral("src"));
            EXPECT_TRUE(WriteTree(src, files));
            QStringList args{QStringLiteral("-tzip"),
                             QStringLiteral("-mm=") + QString::fromLatin1(m.sevenZip)};
            if (m.level) args << QStringLiteral("-mx=") + QString::fromLatin1(m.level);
            EXPECT_TRUE(Make7z(out, src, args)) << "7zz -tzip -mm=" << m.sevenZip;
        } else {
            QVector<PackedEntry> entries;
            for (const auto& f : files) {
                QByteArray packed(qsizetype(ZSTD_compressBound(size_t(f.second.size()))), '\0');
                const size_t n = ZSTD_compress(packed.data(), size_t(packed.size()),
                                               f.second.constData(), size_t(f.second.size()), 3);
                EXPECT_FALSE(ZSTD_isError(n));
                packed.resize(qsizetype(n));
                entries << PackedEntry{f.first.toLatin1(), m.method, 0, packed,
                                       CrcOf(f.second), quint32(f.second.size())};
            }
            EXPECT_TRUE(WritePackedZip(out, entries));
        }
        const QVector<PackedEntry> stored = ReadPackedZip(out);
        EXPECT_EQ(stored.size(), files.size());
        for (const PackedEntry& e : stored)
            if (e.name == large.first.toLatin1()) EXPECT_EQ(e.method, m.method);
        return out;
    }

    QTemporaryDir dir;
    QVector<QPair<QString, QByteArray>> files;
    QPair<QString, QByteArray> small, large;  // a description-sized entry, the one damaged
};

TEST_P(ZipMethods, TestsGoodExtractsAndReadsEveryByte) {
    const QString zip = make();
    {
        RecordedEngine engine;
        engine->ArchivePath = zip;
        EXPECT_EQ(engine->TestArchive(), ZipResult::Success);
        EXPECT_TRUE(engine.skips.empty());
        // Right after the test, from where the test found it.
        QByteArray bytes;
        EXPECT_EQ(engine->ReadEntry(large.first, 0, bytes), ZipResult::Success);
        EXPECT_EQ(bytes, large.second);
        EXPECT_EQ(engine->ReadEntry(small.first, 1 << 20, bytes), ZipResult::Success);
        EXPECT_EQ(bytes, small.second);
        EXPECT_EQ(engine->VerifyArchive(), ZipResult::Success);
    }
    {
        RecordedEngine engine;  // on its own, through libzip
        engine->ArchivePath = zip;
        QByteArray bytes;
        EXPECT_EQ(engine->ReadEntry(small.first, 1 << 20, bytes), ZipResult::Success);
        EXPECT_EQ(bytes, small.second);
        EXPECT_EQ(engine->ReadEntry(large.first, 1000, bytes), ZipResult::Success);
        EXPECT_EQ(bytes, large.second.left(1000));
    }
    RecordedEngine engine;
    engine->ArchivePath = zip;
    engine->TargetDir = path(QStringLiteral("out"));
    engine->FileSpec = QStringLiteral("*.*");
    ASSERT_TRUE(QDir().mkpath(engine->TargetDir));
    EXPECT_EQ(engine->Extract(), ZipResult::Success);
    EXPECT_TRUE(engine.skips.empty());
    for (const auto& f : files)
        EXPECT_EQ(ReadAll(QDir(engine->TargetDir).filePath(f.first)), f.second) << f.first.toStdString();
}

struct Damage {
    const char* name;
    std::function<void(PackedEntry&)> apply;
};

const Damage kDamages[] = {
    {"the data cut in half", [](PackedEntry& e) { e.packed.truncate(e.packed.size() / 2); }},
    {"the data cut by one byte", [](PackedEntry& e) { e.packed.chop(1); }},
    {"the last 4 bytes cut", [](PackedEntry& e) { e.packed.chop(4); }},
    {"only the first 12 bytes", [](PackedEntry& e) { e.packed.truncate(12); }},
    {"no data at all", [](PackedEntry& e) { e.packed.clear(); }},
    {"a byte inverted in the middle",
     [](PackedEntry& e) { e.packed[e.packed.size() / 2] = char(~e.packed[e.packed.size() / 2]); }},
    {"a bit flipped near the start", [](PackedEntry& e) { e.packed[20] = char(e.packed[20] ^ 0x10); }},
    {"the second half zeros",
     [](PackedEntry& e) { e.packed.replace(e.packed.size() / 2, e.packed.size() / 2, QByteArray(e.packed.size() / 2, '\0')); }},
    {"all garbage", [](PackedEntry& e) { e.packed = NoiseBytes(int(e.packed.size()), 3); }},
    {"a declared size one larger", [](PackedEntry& e) { e.size += 1; }},
    {"a declared size one smaller", [](PackedEntry& e) { e.size -= 1; }},
    {"a declared size of half", [](PackedEntry& e) { e.size /= 2; }},
    // (0xffffffff would say that a Zip64 field holds the size.)
    {"a declared size of 4 GB", [](PackedEntry& e) { e.size = 0xfffffff0u; }},
    {"a wrong CRC", [](PackedEntry& e) { e.crc ^= 1; }},
};

TEST_P(ZipMethods, DamagedDataFailsThatEntryOnly) {
    const QVector<PackedEntry> good = ReadPackedZip(make());
    ASSERT_EQ(good.size(), 3);
    const QByteArray target = large.first.toLatin1();
    for (const Damage& d : kDamages) {
        SCOPED_TRACE(d.name);
        QVector<PackedEntry> bad = good;
        for (PackedEntry& e : bad)
            if (e.name == target) d.apply(e);
        const QString zip = path(QStringLiteral("bad.zip"));
        ASSERT_TRUE(WritePackedZip(zip, bad));
        RecordedEngine engine;
        engine->ArchivePath = zip;
        EXPECT_EQ(engine->TestArchive(), ZipResult::TestFailed);
        ASSERT_EQ(engine.skips.size(), 1u);
        EXPECT_EQ(engine.skips[0].first, large.first);
        EXPECT_TRUE(engine.skips[0].second == SkipReason::BadCrc ||
                    engine.skips[0].second == SkipReason::CorruptData)
            << engine.skips[0].second;
        // The entries before and after it still read.
        QByteArray bytes;
        EXPECT_EQ(engine->ReadEntry(small.first, 0, bytes), ZipResult::Success);
        EXPECT_EQ(bytes, small.second);
        EXPECT_EQ(engine->ReadEntry(large.first, 0, bytes), ZipResult::TestFailed);

        RecordedEngine extract;
        extract->ArchivePath = zip;
        extract->TargetDir = path(QStringLiteral("bad-out"));
        extract->FileSpec = QStringLiteral("*.*");
        QDir(extract->TargetDir).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(extract->TargetDir));
        // (A size of 4 GB may be refused before anything is read: too large for the disk.)
        EXPECT_NE(extract->Extract(), ZipResult::Success);
        EXPECT_FALSE(QFile::exists(QDir(extract->TargetDir).filePath(large.first)));
        EXPECT_EQ(ReadAll(QDir(extract->TargetDir).filePath(small.first)), small.second);
    }
}

INSTANTIATE_TEST_SUITE_P(Methods, ZipMethods, ::testing::ValuesIn(kMethods),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// The dictionary an LZMA stream declares is only taken up to the entry's size: an entry of
// 2 KB declaring 4 GB decodes in a window of its size, and one whose size would need more
// than a decoder may take is skipped as unsupported, not allocated.
TEST(ZipMethodsMemory, AnLzmaDictionaryIsBoundedByTheEntrysSize) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString src = dir.filePath(QStringLiteral("src"));
    const QByteArray text = ReadAll(Dos(QStringLiteral("TESTDAT1.TXT")));
    ASSERT_TRUE(WriteTree(src, {{"A.TXT", text}}));
    const QString made = dir.filePath(QStringLiteral("lzma.zip"));
    ASSERT_TRUE(Make7z(made, src, {QStringLiteral("-tzip"), QStringLiteral("-mm=LZMA")}));
    QVector<PackedEntry> entries = ReadPackedZip(made);
    ASSERT_EQ(entries.size(), 1);
    ASSERT_EQ(entries[0].method, 14);
    // 2 bytes of version, 2 of the properties' length, then lc/lp/pb and the dictionary.
    PutLe32(entries[0].packed, 5, 0xffffffffu);
    const QString huge = dir.filePath(QStringLiteral("huge-dictionary.zip"));
    ASSERT_TRUE(WritePackedZip(huge, entries));
    {
        RecordedEngine engine;
        engine->ArchivePath = huge;
        EXPECT_EQ(engine->TestArchive(), ZipResult::Success);
        QByteArray bytes;
        EXPECT_EQ(engine->ReadEntry(QStringLiteral("A.TXT"), 0, bytes), ZipResult::Success);
        EXPECT_EQ(bytes, text);
    }
    entries[0].size = 0xfffffff0u;  // and a size that would let it need all of it
    ASSERT_TRUE(WritePackedZip(huge, entries));
    RecordedEngine engine;
    engine->ArchivePath = huge;
    EXPECT_EQ(engine->TestArchive(), ZipResult::FilesSkipped);
    EXPECT_EQ(engine.reasonFor(QStringLiteral("A.TXT")), SkipReason::UnknownCompression);
}

}  // namespace

namespace {

// Binary data of the kinds releases hold (tables of little-endian numbers, runs of zeros,
// repeated records, noise) at each way 7-Zip has of running PPMd out of memory.
QByteArray BinaryPayload() {
    QByteArray out;
    for (quint32 i = 0; i < 40000; ++i) {
        const quint32 v = i * 2654435761u;
        out.append(reinterpret_cast<const char*>(&i), 4);
        out.append(char(v >> 24));
    }
    out += QByteArray(30000, '\0');
    for (int i = 0; i < 2000; ++i) out += QByteArray("\x4d\x5a\x90\x00\x03\x00\x00\x00", 8) + char(i & 0x7f);
    return out + NoiseBytes(60000, 11) + out.left(90000);
}

TEST(ZipPpmd, BinaryDataDecodesToTheInputAtEveryOrderAndHeap) {
    const struct {
        const char* mm;
        const char* level;
    } cases[] = {
        {"PPMd", "5"}, {"PPMd:o=2:mem=1m", "1"}, {"PPMd:o=6:mem=1m", "3"},
        {"PPMd:o=16:mem=1m", "9"}, {"PPMd:o=12:mem=2m", "7"},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray data = BinaryPayload();
    const QString src = dir.filePath(QStringLiteral("src"));
    ASSERT_TRUE(WriteTree(src, {{"DATA.BIN", data}}));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mm) + " -mx=" + c.level);
        const QString zip = dir.filePath(QString::fromLatin1(c.mm).replace(':', '_') + c.level + ".zip");
        ASSERT_TRUE(Make7z(zip, src, {QStringLiteral("-tzip"), QStringLiteral("-mm=") + c.mm,
                                      QStringLiteral("-mx=") + c.level}));
        const QVector<PackedEntry> entries = ReadPackedZip(zip);
        ASSERT_EQ(entries.size(), 1);
        ASSERT_EQ(entries[0].method, 98);
        RecordedEngine engine;
        engine->ArchivePath = zip;
        EXPECT_EQ(engine->TestArchive(), ZipResult::Success);
        EXPECT_TRUE(engine.skips.empty());
        QByteArray bytes;
        EXPECT_EQ(engine->ReadEntry(QStringLiteral("DATA.BIN"), 0, bytes), ZipResult::Success);
        EXPECT_TRUE(bytes == data) << bytes.size() << " of " << data.size();
    }
}

// The two bytes before the data: order less one (4 bits), heap in MB less one (8 bits), what
// to do when it is full (4 bits). A stream that names no order PPMd has or an unknown way is
// bad; the largest heap (256 MB) is taken as given, and an entry only touches what it uses.
TEST(ZipPpmd, TheHeaderIsCheckedAndTheLargestHeapServesASmallEntry) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray text = ReadAll(Dos(QStringLiteral("TESTDAT1.TXT")));
    const QString src = dir.filePath(QStringLiteral("src"));
    ASSERT_TRUE(WriteTree(src, {{"A.TXT", text}}));
    const QString made = dir.filePath(QStringLiteral("ppmd.zip"));
    ASSERT_TRUE(Make7z(made, src, {QStringLiteral("-tzip"), QStringLiteral("-mm=PPMd:o=6:mem=1m")}));
    const QVector<PackedEntry> good = ReadPackedZip(made);
    ASSERT_EQ(good.size(), 1);
    ASSERT_EQ(good[0].method, 98);
    const quint16 header = quint16(quint8(good[0].packed[0]) | quint8(good[0].packed[1]) << 8);
    ASSERT_EQ(header & 0x0f, 5);
    ASSERT_EQ((header >> 4) & 0xff, 0);
    const struct {
        const char* name;
        quint16 header;
        bool good;
    } cases[] = {
        {"order 1", quint16(header & ~0x0f), false},
        {"restore method 3", quint16((header & 0x0fff) | 0x3000), false},
        {"restore method 15", quint16(header | 0xf000), false},
        {"a heap of 256 MB", quint16(header | 0x0ff0), true},
        {"a heap of 2 MB", quint16((header & ~0x0ff0) | 0x0010), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QVector<PackedEntry> entries = good;
        entries[0].packed[0] = char(c.header & 0xff);
        entries[0].packed[1] = char(c.header >> 8);
        const QString zip = dir.filePath(QStringLiteral("header.zip"));
        ASSERT_TRUE(WritePackedZip(zip, entries));
        RecordedEngine engine;
        engine->ArchivePath = zip;
        QByteArray bytes;
        if (c.good) {
            EXPECT_EQ(engine->TestArchive(), ZipResult::Success);
            EXPECT_EQ(engine->ReadEntry(QStringLiteral("A.TXT"), 0, bytes), ZipResult::Success);
            EXPECT_TRUE(bytes == text);
        } else {
            EXPECT_EQ(engine->TestArchive(), ZipResult::TestFailed);
            EXPECT_EQ(engine.reasonFor(QStringLiteral("A.TXT")), SkipReason::CorruptData);
        }
    }
}

}  // namespace

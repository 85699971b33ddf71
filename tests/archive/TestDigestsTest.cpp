// The archive file's SHA-256 and CRC-32 taken in the test's own read: for archives whose
// entries the test reads straight from the file, through libzip,
// and for a file read on its own, the digests equal those of the file's bytes read apart.

#include <gtest/gtest.h>
#include <zlib.h>

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include "support/FormatFixtures.h"
#include "support/ZipFixtures.h"
#include "archive/FileDigest.h"
#include "archive/ZipEngine.h"

using namespace quarrow;
using namespace quarrow::test;

namespace {

// A failed open is only an EXPECT, so the test is marked failed but runs on with an empty array.
QByteArray Bytes(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// toHex gives lower-case digits and the comparisons below are case-sensitive, so the digests under
// test must be lower case too.
QString Sha(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Empty input gives 0, a valid CRC, which is why the tests compare optionals rather than treat 0
// as "not taken".
quint32 Crc(const QByteArray& bytes) {
    return quint32(crc32(0, reinterpret_cast<const Bytef*>(bytes.constData()), uInt(bytes.size())));
}

struct Sample {
    const char* name;
    // Makes the archive at path; a corpus archive is copied.
    std::function<bool(const QString& path)> make;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Sample;
// without it a failure would show the parameter as raw bytes.
void PrintTo(const Sample& s, std::ostream* os) { *os << s.name; }

class TestDigests : public ::testing::TestWithParam<Sample> {};

TEST_P(TestDigests, TheTestsOwnReadGivesTheFilesDigests) {
    // A new folder for each sample: QFile::copy, used by the corpus samples, refuses to overwrite
    // an existing file.
    QTemporaryDir dir;
    const QString path = dir.filePath("a.zip");
    ASSERT_TRUE(GetParam().make(path));
    const QByteArray bytes = Bytes(path);
    // Both digests, then each alone, so that one left out is seen to stay empty while the other is
    // taken. Each round makes its own engine, so no result carries over from the round before.
    for (const auto& [sha, crc] : {std::pair{true, true}, std::pair{true, false}, std::pair{false, true}}) {
        auto engine = createZipEngine();
        engine->ArchivePath = path;
        engine->DigestSha256 = sha;
        engine->DigestCrc32 = crc;
        const qint16 code = engine->TestArchive(0);
        // Code 40 is accepted beside 0, and the digests must match the file in either case.
        EXPECT_TRUE(code == 0 || code == 40) << code;
        EXPECT_EQ(engine->TestDigests.sha256, sha ? Sha(bytes) : QString());
        // The explicit optional type gives both branches a common type; nullopt keeps "not asked"
        // apart from a CRC of 0.
        EXPECT_EQ(engine->TestDigests.crc32, crc ? std::optional<quint32>(Crc(bytes)) : std::nullopt);
    }
    // Not asked: none taken.
    auto engine = createZipEngine();
    // Neither flag is assigned, so this also checks that both are off by default.
    engine->ArchivePath = path;
    engine->TestArchive(0);
    EXPECT_TRUE(engine->TestDigests.sha256.isEmpty());
    EXPECT_FALSE(engine->TestDigests.crc32.has_value());
}

const Sample kSamples[] = {
    {"small deflated and stored entries",
     [](const QString& p) {
         return MakeZip(p, {{"file_id.diz", "Tool\r\n"}, {"a.bin", NoiseBytes(300000, 1)}, {"b.txt", "text"}},
                        "a comment");
     }},
    {"entries larger than a read block",
     [](const QString& p) { return MakeZip(p, {{"big1.bin", NoiseBytes(5 << 20, 2)}, {"big2.bin", NoiseBytes(3 << 20, 3)}}); }},
    {"many entries", [](const QString& p) {
         QVector<FixtureEntry> entries;
         // Lengths run from 0 to 49 and start again, so f0.txt, f50.txt and so on, 40 of the 2000,
         // are empty.
         for (int i = 0; i < 2000; ++i) entries << FixtureEntry{QStringLiteral("f%1.txt").arg(i), QByteArray(i % 50, 'x')};
         return MakeZip(p, entries);
     }},
    {"an empty entry only", [](const QString& p) { return MakeZip(p, {{"empty.txt", QByteArray()}}); }},
    {"an archive of another writer", [](const QString& p) { return QFile::copy(Corpus("go-archive-zip/test.zip"), p); }},
    {"a data descriptor after each entry", [](const QString& p) { return QFile::copy(Corpus("go-archive-zip/go-with-datadesc-sig.zip"), p); }},
};

// Test names may not hold spaces, as the sample names do, so the index is used; reordering
// kSamples renumbers the tests.
INSTANTIATE_TEST_SUITE_P(Archives, TestDigests, ::testing::ValuesIn(kSamples),
                         [](const auto& info) { return "archive" + std::to_string(info.index); });

TEST(FileDigest, AFileReadOnItsOwnOfAnySize) {
    QTemporaryDir dir;
    // 1 << 20 is tried exactly and with one byte more, then three times over, to catch errors at a
    // block's edge.
    for (const qsizetype size : {qsizetype(0), qsizetype(1), qsizetype(1 << 20), qsizetype((1 << 20) + 1), qsizetype(3 << 20)}) {
        // The size is part of the name because the stopped read below opens f3145728 again; 3 <<
        // 20 must stay in the list.
        const QString path = dir.filePath(QStringLiteral("f%1").arg(size));
        const QByteArray bytes = NoiseBytes(int(size), 7);
        ASSERT_TRUE(WriteAll(path, bytes));
        QString error;
        const auto digests = DigestFile(path, true, true, &error);
        ASSERT_TRUE(digests.has_value()) << error.toStdString();
        EXPECT_EQ(digests->sha256, Sha(bytes)) << size;
        EXPECT_EQ(digests->crc32, Crc(bytes)) << size;
    }
    QString error;
    EXPECT_FALSE(DigestFile(dir.filePath("none"), true, false, &error).has_value());
    EXPECT_FALSE(error.isEmpty());
    // Stopped after the first block: no digest, and no error either.
    const QString large = dir.filePath("f3145728");
    // The missing file left its message here, which would fail the check for no error below.
    error.clear();
    int asked = 0;
    // The first call makes asked 1, and 1 < 1 is false, so the callback refuses at once; a count
    // still at 1 shows it was not asked again.
    EXPECT_FALSE(DigestFile(large, true, false, &error, [&](qint64, qint64) { return ++asked < 1; }).has_value());
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(asked, 1);
}

// Both digests depend on byte order, so they match only if each byte of the file is counted once
// and in sequence, whatever order the blocks arrive in.
TEST(FileDigest, BlocksSeenOutOfOrderOrTwiceCountOnce) {
    QTemporaryDir dir;
    const QString path = dir.filePath("f");
    const QByteArray bytes = NoiseBytes(10000, 5);
    ASSERT_TRUE(WriteAll(path, bytes));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The digest works on this file's descriptor, so file must stay open until finish has
    // returned.
    SequentialDigest digest(file.handle(), true, true);
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    digest.seen(100, data + 100, 400);   // the gap before is read from the file
    // Bytes 200 to 499 were counted with the block before, so only 500 to 1199 may be added.
    digest.seen(200, data + 200, 1000);  // overlaps what was seen
    digest.seen(0, data, 50);            // behind: passed over
    // Counting stands at 1200, so 1200 to 4999 must come from the file before these 100 bytes,
    // which leaves 5100 to 9999 for finish.
    digest.seen(5000, data + 5000, 100);
    const auto digests = digest.finish();  // the rest from the file
    ASSERT_TRUE(digests.has_value());
    EXPECT_EQ(digests->sha256, Sha(bytes));
    EXPECT_EQ(digests->crc32, Crc(bytes));
}

}  // namespace

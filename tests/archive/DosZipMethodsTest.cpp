// The PKZIP 0.8-1.10 methods on real DOS-era archives and on Reduce streams of every factor
// made here: every entry tests good and extracts to the bytes another method (or another
// program's method) gives for the same file.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "EngineFixtures.h"
#include "support/FormatFixtures.h"
#include "support/MethodFixtures.h"
#include "support/ZipFixtures.h"
#include "archive/FormatEngine.h"
#include "archive/LibzipEngine.h"

using namespace quarrow;
using namespace quarrow::test;

namespace {

QString Dos(const QString& name) { return QStringLiteral(QUARROW_TEST_DATA "/defacto2/") + name; }

// Every entry of the archive, extracted by the engine: name -> bytes.
QMap<QString, QByteArray> ExtractAll(const QString& archive, const QString& target) {
    RecordedEngine engine;
    engine->ArchivePath = archive;
    engine->TargetDir = target;
    engine->FileSpec = QStringLiteral("*.*");
    QDir().mkpath(target);
    EXPECT_EQ(engine->Extract(), ZipResult::Success) << archive.toStdString();
    EXPECT_TRUE(engine.skips.empty());
    QMap<QString, QByteArray> files;
    for (const QString& name : QDir(target).entryList(QDir::Files)) files.insert(name, ReadAll(QDir(target).filePath(name)));
    return files;
}

TEST(DosZipMethods, ArchivesOfPkzip1TestGoodAndExtractAsTheirDeflatedOrShrunkTwins) {
    const struct {
        const char* archive;
        const char* twin;  // the same files by another method
        int files;
    } cases[] = {
        {"PKZ110EI.ZIP", "PKZ204EX.ZIP", 15},  // PKZIP 1.10 Implode against 2.04 Deflate
        {"example-i.zip", "example-s.zip", 1},  // Implode against Shrink
        {"example-r.zip", "example-s.zip", 1},  // Reduce against Shrink
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.archive);
        RecordedEngine engine;
        engine->ArchivePath = Dos(QString::fromLatin1(c.archive));
        EXPECT_EQ(engine->TestArchive(), ZipResult::Success);
        EXPECT_TRUE(engine.skips.empty());
        EXPECT_EQ(engine->VerifyArchive(), ZipResult::Success);
        const auto got = ExtractAll(engine->ArchivePath, dir.filePath(QString::fromLatin1(c.archive)));
        const auto want = ExtractAll(Dos(QString::fromLatin1(c.twin)), dir.filePath(QStringLiteral("twin-") + c.twin));
        EXPECT_EQ(got.size(), c.files);
        ASSERT_EQ(got.size(), want.size());
        // The single entries of the examples carry their own names (I.BIN, R.BIN, S.BIN).
        auto g = got.begin();
        for (auto w = want.begin(); w != want.end(); ++w, ++g) {
            if (c.files > 1) EXPECT_EQ(g.key(), w.key());
            EXPECT_GT(g.value().size(), 0);
            EXPECT_EQ(g.value(), w.value()) << g.key().toStdString();
        }
    }
}

// The way of archives of very many entries (the central directory walked, each entry read
// straight from the file) decodes them too: a preview-sized cut and whole files.
TEST(DosZipMethods, TheLargeArchiveWayExtractsThemAsWell) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* archive : {"HWSHRINK.ZIP", "HWREDUCE.ZIP", "HWIMPODE.ZIP"}) {
        SCOPED_TRACE(archive);
        for (const qint64 limit : {qint64(0), qint64(1000)}) {
            RecordedEngine engine;
            auto& inner = dynamic_cast<LibzipEngine&>(dynamic_cast<FormatEngine&>(*engine.engine).zipEngine());
            inner.LargeArchiveEntries = 1;
            engine->ArchivePath = Dos(QString::fromLatin1(archive));
            engine->FileSpec = QStringLiteral("*.*");
            engine->TargetDir = dir.filePath(QStringLiteral("%1-%2").arg(archive).arg(limit));
            engine->ExtractLimit = limit;
            ASSERT_TRUE(QDir().mkpath(engine->TargetDir));
            EXPECT_EQ(engine->Extract(), ZipResult::Success);
            EXPECT_TRUE(inner.walkedCentral());
            EXPECT_TRUE(engine.skips.empty());
            for (const char* name : {"TESTDAT1.TXT", "TESTDAT2.TXT", "TESTDAT3.TXT"}) {
                const QByteArray plain = ReadAll(Dos(QString::fromLatin1(name)));
                EXPECT_EQ(ReadAll(QDir(engine->TargetDir).filePath(QString::fromLatin1(name))),
                          limit ? plain.left(limit) : plain)
                    << name;
            }
        }
    }
}

// A Reduce stream as PKZIP 0.8 would write it: empty follower sets (every byte then comes
// as 8 plain bits) over DLE-escaped LZ77 with the matches a naive search finds.
QByteArray Reduce(const QByteArray& data, int factor) {
    QByteArray lz;
    const int lengthMask = 0x7f >> (factor - 1);
    const int maxDistance = ((0xff >> (8 - factor)) << 8) + 256;
    const int maxLength = lengthMask + 255 + 3;
    for (int i = 0; i < data.size();) {
        int best = 0, bestDistance = 0;
        for (int d = 1; d <= std::min(i, maxDistance); ++d) {
            int n = 0;
            while (n < maxLength && i + n < data.size() && data[i + n] == data[i + n - d]) ++n;
            if (n > best) best = n, bestDistance = d;
        }
        const int high = (bestDistance - 1) >> 8;
        const int code = std::min(best - 3, lengthMask);
        if (best >= 3 && (high << (8 - factor) | code) != 0) {
            lz.append(char(144));
            lz.append(char(high << (8 - factor) | code));
            if (code == lengthMask) lz.append(char(best - 3 - lengthMask));
            lz.append(char((bestDistance - 1) & 0xff));
            i += best;
        } else {
            lz.append(data[i]);
            if (quint8(data[i]) == 144) lz.append('\0');
            ++i;
        }
    }
    QByteArray out;
    quint32 bits = 0;
    int count = 0;
    const auto put = [&](quint32 v, int n) {
        bits |= v << count;
        count += n;
        while (count >= 8) {
            out.append(char(bits & 0xff));
            bits >>= 8;
            count -= 8;
        }
    };
    for (int j = 0; j < 256; ++j) put(0, 6);
    for (char c : lz) put(quint8(c), 8);
    if (count) put(0, 8 - count);
    return out;
}

TEST(DosZipMethods, ReduceOfEveryFactorReadsBackAndDamageFails) {
    QByteArray data = ReadAll(Dos(QStringLiteral("TESTDAT2.TXT")));
    data += QByteArray(600, '\x90') + data + QByteArray("\x90\x00\x90", 3) + data.left(100);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (int factor = 1; factor <= 4; ++factor) {
        SCOPED_TRACE(factor);
        const QByteArray packed = Reduce(data, factor);
        ASSERT_LT(packed.size(), data.size()) << "the fixture finds matches";
        const QString zip = dir.filePath(QStringLiteral("r%1.zip").arg(factor));
        const quint16 method = quint16(1 + factor);
        ASSERT_TRUE(WritePackedZip(zip, {{"R.TXT", method, 0, packed, CrcOf(data), quint32(data.size())}}));
        RecordedEngine engine;
        engine->ArchivePath = zip;
        EXPECT_EQ(engine->TestArchive(), ZipResult::Success);
        QByteArray bytes;
        EXPECT_EQ(engine->ReadEntry(QStringLiteral("R.TXT"), 0, bytes), ZipResult::Success);
        EXPECT_EQ(bytes, data);

        // Read as another factor, the same bytes are no longer the file.
        const quint16 other = quint16(factor == 4 ? 2 : method + 1);
        ASSERT_TRUE(WritePackedZip(zip, {{"R.TXT", other, 0, packed, CrcOf(data), quint32(data.size())}}));
        RecordedEngine wrong;
        wrong->ArchivePath = zip;
        EXPECT_EQ(wrong->TestArchive(), ZipResult::TestFailed);
    }
}

}  // namespace

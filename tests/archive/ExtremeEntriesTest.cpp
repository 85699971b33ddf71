// Entries of the other formats that unpack to an extreme size for the archive they come
// from: asked about before anything of them is written, as for ZIP; refused (or with nobody
// to ask) they are skipped and the rest of the archive is extracted.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <optional>
#include <vector>

#include "EngineFixtures.h"
#include "support/FormatFixtures.h"
#include "support/ZipFixtures.h"
#include "archive/FormatEngine.h"

namespace quarrow::test {
namespace {

constexpr qint64 kGiB = qint64(1) << 30;
constexpr qint64 kMiB = qint64(1) << 20;

struct Asked {
    QString name;
    qint64 size = 0;
    qint64 packed = 0;
};

class ExtremeEntries : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const QString& name) const { return dir.filePath(name); }

    // Extracts everything with the answer given (none: no handler) and what it was asked.
    qint16 extract(const QString& archive, const QString& target, std::optional<bool> answer,
                   qint64 limit, std::vector<Asked>& asked, RecordedEngine& e) {
        e->ArchivePath = archive;
        e->TargetDir = target;
        e->FileSpec = "*.*";
        e->OverwriteMode = Overwrite::Always;
        e->ExtractLimit = limit;
        if (answer) {
            e->ExtremeEntry = [&asked, yes = *answer](const QString& name, qint64 size,
                                                      qint64 packed) {
                asked.push_back({name, size, packed});
                return yes;
            };
        }
        return e->Extract(0);
    }

    QTemporaryDir dir;
};

TEST_F(ExtremeEntries, ABombOfAFewKilobytesIsAskedAboutBeforeAnythingOfItIsWritten) {
    struct Bomb {
        const char* name;
        QString file;
        std::function<bool(const QString&)> make;
        qint64 declared;
        bool extreme;  // under the size bound an entry is never asked about
    };
    const std::vector<Bomb> bombs = {
        {"a plain tar declaring 4 GiB", "plain.tar",
         [](const QString& p) { return WriteSparseBomb(p, "", "zeros.bin", 4 * kGiB); }, 4 * kGiB,
         true},
        {"an xz tar declaring 3 GiB", "packed.tar.xz",
         [](const QString& p) { return WriteSparseBomb(p, "xz", "zeros.bin", 3 * kGiB); },
         3 * kGiB, true},
        {"a gzip tar declaring 2 GiB", "packed.tgz",
         [](const QString& p) { return WriteSparseBomb(p, "gzip", "zeros.bin", 2 * kGiB); },
         2 * kGiB, true},
        {"a tar declaring 900 MiB is under the size bound", "under.tar",
         [](const QString& p) { return WriteSparseBomb(p, "", "zeros.bin", 900 * kMiB); },
         900 * kMiB, false},
    };
    for (const Bomb& b : bombs) {
        SCOPED_TRACE(b.name);
        const QString archive = path(b.file);
        ASSERT_TRUE(b.make(archive));
        const qint64 archiveBytes = QFileInfo(archive).size();
        ASSERT_LT(archiveBytes, 64 * 1024) << "the fixture stays small";

        // Nobody to ask, and the answer no: the bomb is passed over, the rest extracted.
        for (const std::optional<bool> answer : {std::optional<bool>(), std::optional<bool>(false)}) {
            if (!b.extreme) break;
            QTemporaryDir target;
            std::vector<Asked> asked;
            RecordedEngine e;
            EXPECT_EQ(extract(archive, target.path(), answer, 0, asked, e),
                      ZipResult::FilesSkipped);
            EXPECT_EQ(e.reasonFor("zeros.bin"), SkipReason::NotConfirmed);
            EXPECT_EQ(EntriesIn(target.path()), (QStringList{"after.txt", "file_id.diz"}));
            EXPECT_EQ(ReadAll(target.filePath("after.txt")), "a bomb beside\r\n");
            if (answer) {
                ASSERT_EQ(asked.size(), 1u);
                EXPECT_EQ(asked[0].name, "zeros.bin");
                EXPECT_EQ(asked[0].size, b.declared);
                // What it can have come from: the whole archive.
                EXPECT_EQ(asked[0].packed, archiveBytes);
            }
        }

        // Taken, it is written: here under a bound, as a preview reads it.
        QTemporaryDir target;
        std::vector<Asked> asked;
        RecordedEngine e;
        EXPECT_EQ(extract(archive, target.path(), true, kMiB, asked, e), ZipResult::Success);
        EXPECT_EQ(asked.size(), b.extreme ? 1u : 0u);
        const QByteArray data = ReadAll(target.filePath("zeros.bin"));
        ASSERT_EQ(data.size(), kMiB);
        EXPECT_EQ(data.left(512), QByteArray(512, 'x'));
        EXPECT_EQ(data.mid(512), QByteArray(int(kMiB - 512), '\0'));
        EXPECT_TRUE(e->CutFiles.contains("zeros.bin"));
    }
}

TEST_F(ExtremeEntries, AnArjEntryIsJudgedByThePackedSizeArjTells) {
    // 64 MiB of zeros pack to about a kilobyte; the engine's size bound is lowered to judge it.
    const QString src = path("src");
    ASSERT_TRUE(QDir().mkpath(src));
    {
        QFile f(src + "/zeros.bin");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(64 * kMiB));
    }
    ASSERT_TRUE(WriteAll(src + "/file_id.diz", "arj beside\r\n"));
    const QString archive = path("zeros.arj");
    ASSERT_TRUE(MakeArj(archive, src));
    QFile::remove(src + "/zeros.bin");

    struct Row {
        const char* name;
        qint64 extremeSize;
        std::optional<bool> answer;
        qint16 code;
        QStringList written;
        size_t asked;
    };
    const std::vector<Row> rows = {
        {"nobody to ask: skipped", 32 * kMiB, std::nullopt, ZipResult::FilesSkipped,
         {"file_id.diz"}, 0},
        {"refused: skipped", 32 * kMiB, false, ZipResult::FilesSkipped, {"file_id.diz"}, 1},
        {"taken: written", 32 * kMiB, true, ZipResult::Success, {"file_id.diz", "zeros.bin"}, 1},
        {"under the size bound: not asked", 128 * kMiB, false, ZipResult::Success,
         {"file_id.diz", "zeros.bin"}, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        QTemporaryDir target;
        std::vector<Asked> asked;
        RecordedEngine e;
        e.engine->ExtremeSize = r.extremeSize;
        EXPECT_EQ(extract(archive, target.path(), r.answer, 0, asked, e), r.code);
        EXPECT_EQ(EntriesIn(target.path()), r.written);
        ASSERT_EQ(asked.size(), r.asked);
        if (r.asked) {
            EXPECT_EQ(asked[0].name, "zeros.bin");
            EXPECT_EQ(asked[0].size, 64 * kMiB);
            EXPECT_GT(asked[0].packed, 0);
            EXPECT_LT(asked[0].packed, 64 * kMiB / 1000);
        }
        if (r.code == ZipResult::FilesSkipped) {
            EXPECT_EQ(e.reasonFor("zeros.bin"), SkipReason::NotConfirmed);
        }
        if (r.written.contains("zeros.bin")) {
            EXPECT_EQ(QFileInfo(target.filePath("zeros.bin")).size(), 64 * kMiB);
        }
    }
}

}  // namespace
}  // namespace quarrow::test

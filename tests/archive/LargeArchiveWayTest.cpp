// An archive of very many entries is listed and extracted without libzip's open; what the
// user sees must be what libzip's way gives. Every archive of the corpus and a few made by
// Info-ZIP go both ways here (the large-archive way forced by a limit of 0 entries).

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include "EngineFixtures.h"
#include "support/ZipFixtures.h"
#include "archive/FormatEngine.h"
#include "archive/LibzipEngine.h"
#include "archive/StructureFixtures.h"

using namespace quarrow;
using namespace quarrow::test;

namespace {

// Sends an archive through two fresh engines that differ in their LargeArchiveEntries and target
// folder, and compares what comes out. OneWay sets the threshold, lists, then extracts with the
// same engine and gathers the results in an Outcome, which the test compares field by field. The
// threshold belongs to the ZIP engine inside the FormatEngine, reached by reference casts that
// throw std::bad_cast when the engine is of another type.
LibzipEngine& Inner(RecordedEngine& e) {
    return dynamic_cast<LibzipEngine&>(dynamic_cast<FormatEngine&>(*e.engine).zipEngine());
}

// Rows are compared as this text alone, so a field of ListingEntry has to be listed here to count
// in the comparison.
QString Shown(const ListingEntry& r) {
    return QStringList{r.EntryName,
                       QString::number(r.EntrySize),
                       QString::number(r.PackedSize),
                       QString::number(r.Attributes, 16),
                       QString::number(r.Crc, 16),
                       r.EntryDateTime,
                       QString::number(r.Method),
                       QString::number(r.EntryRatio),
                       QString::number(r.Encrypted),
                       QString::number(r.Index),
                       r.Comment,
                       r.LastModified.toString(Qt::ISODate),
                       QString::number(r.IsDirectory)}
        .join(QLatin1Char('|'));
}

// Every file under dir with its bytes, by relative path.
QMap<QString, QByteArray> FilesUnder(const QString& dir) {
    // Keyed and sorted by relative path, so neither the target folder's name nor the order of the
    // directory walk matters. Folders show through the files in them.
    QMap<QString, QByteArray> files;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(dir).relativeFilePath(path), ReadAll(path));
    }
    return files;
}

struct Outcome {
    qint16 listCode = 0;
    QStringList rows;
    QByteArray comment;
    qint16 extractCode = 0;
    std::vector<std::pair<QString, qint16>> skips;
    QMap<QString, QByteArray> files;
    QStringList cut;
    // True when the central directory was walked for the listing and again for the extraction; one
    // of the two is not enough.
    bool walked = false;
};

Outcome OneWay(const QString& archive, qint64 largeAbove, const QString& target, qint64 limit) {
    RecordedEngine e;
    // Set before ListContents, since the listing already picks its way by it.
    Inner(e).LargeArchiveEntries = largeAbove;
    Outcome o;
    e->ArchivePath = archive;
    e->FileSpec = QStringLiteral("*.*");
    o.listCode = e->ListContents();
    o.walked = Inner(e).walkedCentral();
    for (const ListingEntry& r : e.rows) o.rows << Shown(r);
    o.comment = e->commentText();
    e->TargetDir = target;
    e->KeepPaths = true;
    e->OverwriteMode = Overwrite::Always;
    e->ExtractLimit = limit;
    o.extractCode = e->Extract(0);
    o.walked = o.walked && Inner(e).walkedCentral();
    o.skips = e.skips;
    o.files = FilesUnder(target);
    o.cut = e->CutFiles;
    return o;
}

TEST(LargeArchiveWay, ListsAndExtractsAsLibzipDoes) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Info-ZIP's own archives: extended timestamps, Unix modes, a symbolic link, folders,
    // data descriptors from a pipe, a CP437 name.
    const QString src = dir.filePath("src");
    ASSERT_TRUE(QDir().mkpath(src + "/docs/deep"));
    ASSERT_TRUE(WriteAll(src + "/readme.txt", QByteArray(5000, 'r')));
    ASSERT_TRUE(WriteAll(src + "/docs/deep/a.nfo", "\xdb\xdb\xb1 art\r\n"));
    ASSERT_TRUE(WriteAll(src + "/caf\xc3\xa9.txt", "utf-8 name"));
    ASSERT_TRUE(QFile::link("readme.txt", src + "/link"));
    const QString infozip = dir.filePath("infozip.zip");
    ASSERT_EQ(RunTool("zip", {"-q", "-r", "-y", infozip, "."}, src).exitCode, 0);
    const QString streamed = dir.filePath("streamed.zip");
    ASSERT_EQ(RunTool("sh", {"-c", "printf 'piped data\\n' | zip -q -fd '" + streamed + "' -"})
                  .exitCode,
              0);
    QStringList archives = {infozip, streamed};
    QDirIterator it(Corpus(QString()), {"*.zip"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) archives << it.next();
    archives.sort();
    // Two of these were made above, so at least 99 must come from the corpus; without this check a
    // corpus folder not found would leave a test that passes on next to nothing.
    ASSERT_GT(archives.size(), 100);

    int walked = 0;
    for (const QString& archive : archives) {
        for (const qint64 limit : {qint64(0), qint64(7)}) {
            SCOPED_TRACE(QString("%1, extraction limit %2").arg(archive).arg(limit).toStdString());
            const QString a = dir.filePath("a"), b = dir.filePath("b");
            // Both targets are reused for every archive and limit; files left by the round before
            // would show up in FilesUnder.
            QDir(a).removeRecursively();
            QDir(b).removeRecursively();
            ASSERT_TRUE(QDir().mkpath(a) && QDir().mkpath(b));
            // 2^40 entries is more than any archive here holds, so this side stays with libzip.
            // The cast comes before the shift because a 32-bit int cannot be shifted by 40.
            const Outcome viaLibzip = OneWay(archive, qint64(1) << 40, a, limit);
            const Outcome walkedWay = OneWay(archive, 0, b, limit);
            // Were the reference walked too, the comparisons below would set the walk against
            // itself.
            EXPECT_FALSE(viaLibzip.walked);
            walked += walkedWay.walked;
            EXPECT_EQ(walkedWay.listCode, viaLibzip.listCode);
            EXPECT_EQ(walkedWay.rows, viaLibzip.rows);
            EXPECT_EQ(walkedWay.comment, viaLibzip.comment);
            EXPECT_EQ(walkedWay.extractCode, viaLibzip.extractCode);
            EXPECT_EQ(walkedWay.skips, viaLibzip.skips);
            EXPECT_EQ(walkedWay.files, viaLibzip.files);
            EXPECT_EQ(walkedWay.cut, viaLibzip.cut);
        }
    }
    // Most archives are plain enough to go the large-archive way at all.
    EXPECT_GT(walked, archives.size());
}

}  // namespace

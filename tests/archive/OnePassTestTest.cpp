// The one-pass test (one open of the archive for TestArchive, VerifyArchive and ListContents,
// entries inflated straight from the file) against the reference path, where every entry
// goes through libzip's decompressor and the check and the listing open the archive anew:
// the same codes, skip reports, rows and comment for every archive of the corpus and for
// damaged archives made here.

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <tuple>

#include "EngineFixtures.h"
#include "support/ZipFixtures.h"
#include "archive/FormatEngine.h"
#include "archive/LibzipEngine.h"

using namespace quarrow;
using namespace quarrow::test;

namespace {

// Everything a caller can observe of test, check and listing.
struct Observed {
    qint16 tested = 0;
    qint16 verified = 0;
    qint16 listed = 0;
    std::vector<std::pair<QString, qint16>> skips;
    QStringList rows;
    QByteArray comment;
};

QString RowText(const ListingEntry& r) {
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9|%10|%11|%12|%13")
        .arg(r.EntryName)
        .arg(r.EntrySize)
        .arg(r.PackedSize)
        .arg(r.Attributes)
        .arg(r.Crc)
        .arg(r.EntryDateTime)
        .arg(r.Method)
        .arg(r.EntryRatio)
        .arg(r.Encrypted)
        .arg(r.Index)
        .arg(r.Comment)
        .arg(r.LastModified.toSecsSinceEpoch())
        .arg(r.IsDirectory);
}

// The program's engine hands ZIP archives to libzip's; this is that one.
LibzipEngine& Lib(RecordedEngine& e) {
    return dynamic_cast<LibzipEngine&>(dynamic_cast<FormatEngine&>(*e.engine).zipEngine());
}

// As the test and process operations call the engine: test, check, list every entry.
Observed OnePass(const QString& archive) {
    RecordedEngine e;
    Observed o;
    e->ArchivePath = archive;
    e->FileSpec = QStringLiteral("*.*");
    o.tested = e->TestArchive(0);
    o.verified = e->VerifyArchive();
    o.listed = e->ListContents();
    o.skips = e.skips;
    for (const ListingEntry& r : e.rows) o.rows << RowText(r);
    o.comment = e->commentText();
    return o;
}

// The same through libzip's decompressor, the check and the listing each on a fresh engine.
Observed Reference(const QString& archive) {
    Observed o;
    {
        RecordedEngine e;
        e->ArchivePath = archive;
        o.tested = Lib(e).TestArchiveThroughLibzip();
        o.skips = e.skips;
    }
    {
        RecordedEngine e;
        e->ArchivePath = archive;
        e->FileSpec = QStringLiteral("*.*");
        o.verified = e->VerifyArchive();
    }
    RecordedEngine e;
    e->ArchivePath = archive;
    e->FileSpec = QStringLiteral("*.*");
    o.listed = e->ListContents();
    for (const ListingEntry& r : e.rows) o.rows << RowText(r);
    o.comment = e->commentText();
    return o;
}

void ExpectSame(const QString& archive) {
    SCOPED_TRACE(archive.toStdString());
    const Observed a = OnePass(archive);
    const Observed b = Reference(archive);
    EXPECT_EQ(a.tested, b.tested);
    EXPECT_EQ(a.verified, b.verified);
    EXPECT_EQ(a.listed, b.listed);
    EXPECT_EQ(a.skips, b.skips);
    EXPECT_EQ(a.rows, b.rows);
    EXPECT_EQ(a.comment, b.comment);
}

// Sets the compressed size of the first entry in its local header and the central directory.
void SetFirstPackedSize(QByteArray& zip, quint32 size) {
    const qsizetype local = zip.indexOf(QByteArray("PK\x03\x04", 4));
    const qsizetype central = zip.indexOf(QByteArray("PK\x01\x02", 4));
    PutLe32(zip, local + 18, size);
    PutLe32(zip, central + 20, size);
}

TEST(OnePassTest, EveryCorpusArchiveGivesWhatTheReferencePathGives) {
    const QDir corpus(Corpus(QString()));
    QDirIterator it(corpus.path(), QDir::Files, QDirIterator::Subdirectories);
    int seen = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(QLatin1String(".md"))) continue;
        ++seen;
        ExpectSame(path);
    }
    EXPECT_GT(seen, 200);
}

TEST(OnePassTest, DamagedArchivesMadeHereGiveWhatTheReferencePathGives) {
    QTemporaryDir dir;
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        EXPECT_TRUE(WriteAll(dir.filePath(name), bytes));
        return dir.filePath(name);
    };
    const auto made = [&](const QString& name, const QVector<FixtureEntry>& entries,
                          const QByteArray& comment = {}) {
        EXPECT_TRUE(MakeZip(dir.filePath(name), entries, comment));
        return ReadAll(dir.filePath(name));
    };
    const QByteArray good = made("good.zip",
                                 {{"file_id.diz", "A release\r\n"},
                                  {"docs/", {}},
                                  {"docs/readme.txt", LetterNoise(300000)},
                                  {"stored.bin", LetterNoise(5000), true},
                                  {"empty.txt", {}}},
                                 "comment \xB0\xB1\xB2");
    QVector<FixtureEntry> many;
    for (int i = 0; i < 500; ++i)
        many.push_back({QStringLiteral("dir%1/file%2.txt").arg(i % 7).arg(i), LetterNoise(100 + i, i)});

    QStringList archives{dir.filePath("good.zip"), write("many.zip", made("m.zip", many))};

    // A deflate stream cut short, with sizes that agree everywhere.
    QByteArray cut = made("cut.zip", {{"a.txt", LetterNoise(200000)}});
    SetFirstPackedSize(cut, 1000);
    archives << write("cut-stream.zip", cut);
    // The compressed size ends long after the stream does (trailing bytes inside the entry).
    QByteArray padded = made("pad.zip", {{"a.txt", LetterNoise(2000)}, {"b.txt", LetterNoise(3000)}});
    SetFirstPackedSize(padded, quint32(FirstEntryData(padded) + 10));
    archives << write("packed-size-too-large.zip", padded);
    // A changed byte in deflated data, in stored data, in the middle of many entries.
    for (const auto& [name, stored] : {std::pair{"deflated", false}, std::pair{"stored", true}}) {
        QByteArray b = made("x.zip", {{"first.txt", LetterNoise(40000), stored},
                                      {"second.txt", LetterNoise(40000, 7), stored}});
        b[FirstEntryData(b) + 5000] = char(b[FirstEntryData(b) + 5000] ^ 0x10);
        archives << write(QStringLiteral("flipped-%1.zip").arg(name), b);
    }
    // Declared sizes larger and smaller than the data.
    for (const quint32 size : {1000u, 400000u}) {
        QByteArray b = made("s.zip", {{"zeros.bin", QByteArray(200000, '\0')}});
        SetFirstEntrySize(b, size);
        archives << write(QStringLiteral("size-%1.zip").arg(size), b);
    }
    // Structure faults that libzip's open lets through and the check finds.
    QByteArray gap = good;
    gap.insert(gap.indexOf(QByteArray("PK\x01\x02", 4)), QByteArray(7, 'x'));
    archives << write("bytes-before-central.zip", gap);
    for (const QString& archive : archives) ExpectSame(archive);
}

TEST(OnePassTest, ThousandsOfSmallEntriesRaiseAFewStatusEventsAndEndWithAllCounted) {
    QTemporaryDir dir;
    QVector<FixtureEntry> entries;
    for (int i = 0; i < 3000; ++i) entries.push_back({QStringLiteral("f%1.txt").arg(i), LetterNoise(50, i)});
    const QString archive = dir.filePath("small.zip");
    ASSERT_TRUE(MakeZip(archive, entries));
    RecordedEngine e;
    e->ArchivePath = archive;
    ASSERT_EQ(e->TestArchive(0), 0);
    ASSERT_FALSE(e.statuses.empty());
    // One at the start, then only when the last is a while ago, and one at the end.
    EXPECT_LT(e.statuses.size(), 300u);
    EXPECT_EQ(e.statuses.front().FilesProcessed, 0);
    EXPECT_EQ(e.statuses.back().FilesProcessed, 3000);
    EXPECT_EQ(e.statuses.back().TotalPercentDone, 100);

    // The cancel flag is read at every entry, raised or not.
    e.statuses.clear();
    e.onStatus = [&](const StatusInfo&) { e->CancelOperation = true; };
    EXPECT_EQ(e->TestArchive(0), ZipResult::Aborted);
    EXPECT_EQ(e.statuses.size(), 1u);
}

TEST(OnePassTest, TheCheckAndTheListingAreReadAgainWhenTheArchiveChangedAfterItsTest) {
    QTemporaryDir dir;
    const QString archive = dir.filePath("a.zip");
    const auto replace = [&](const QByteArray& bytes) {
        ASSERT_TRUE(WriteAll(dir.filePath("new.zip"), bytes));
        ASSERT_EQ(::rename(QFile::encodeName(dir.filePath("new.zip")).constData(),
                           QFile::encodeName(archive).constData()),
                  0);
    };
    ASSERT_TRUE(MakeZip(archive, {{"one.txt", "1"}}));
    ASSERT_TRUE(MakeZip(dir.filePath("two.zip"), {{"one.txt", "1"}, {"two.txt", "2"}}));
    const QByteArray two = ReadAll(dir.filePath("two.zip"));
    RecordedEngine e;
    e->ArchivePath = archive;
    e->FileSpec = QStringLiteral("*.*");

    ASSERT_EQ(e->TestArchive(0), 0);
    replace(two);
    ASSERT_EQ(e->ListContents(), 0);
    EXPECT_EQ(e.rowNames(), (QStringList{"one.txt", "two.txt"}));

    ASSERT_EQ(e->TestArchive(0), 0);
    // The second local header no longer agrees with the central directory.
    QByteArray damaged = two;
    const qsizetype second = damaged.indexOf(QByteArray("PK\x03\x04", 4), 4);
    damaged[second + 26] = char(damaged[second + 26] + 1);  // the local name length
    replace(damaged);
    const qint16 expected = Reference(archive).verified;
    EXPECT_NE(expected, 0);
    EXPECT_EQ(e->VerifyArchive(), expected);
}

}  // namespace

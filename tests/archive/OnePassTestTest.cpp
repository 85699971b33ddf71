// The one-pass test (one open of the archive for TestArchive, VerifyArchive and ListContents,
// entries inflated straight from the file) against the reference path, where every entry
// goes through libzip's decompressor and the check and the listing open the archive anew:
// the same codes, skip reports, rows and comment for every archive of the corpus and for
// damaged archives made here.

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <tuple>

#include "EngineFixtures.h"
#include "support/ZipFixtures.h"
#include "archive/FormatEngine.h"
#include "archive/LibzipEngine.h"
#include "archive/StructureFixtures.h"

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
    bool walked = false;  // the one-pass test took its verdict from the structure walk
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
    o.walked = Lib(e).walkedCentral();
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

// The one-pass test's observations, each compared with the reference path's.
Observed ExpectSame(const QString& archive) {
    SCOPED_TRACE(archive.toStdString());
    const Observed a = OnePass(archive);
    const Observed b = Reference(archive);
    EXPECT_EQ(a.tested, b.tested);
    EXPECT_EQ(a.verified, b.verified);
    EXPECT_EQ(a.listed, b.listed);
    EXPECT_EQ(a.skips, b.skips);
    EXPECT_EQ(a.rows, b.rows);
    EXPECT_EQ(a.comment, b.comment);
    return a;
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
    int seen = 0, walked = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(QLatin1String(".md"))) continue;
        ++seen;
        walked += ExpectSame(path).walked;
    }
    EXPECT_GT(seen, 200);
    // Both of the test's ways were compared (here some 120 archives walked, 100 through libzip).
    EXPECT_GT(walked, 80);
    EXPECT_GT(seen - walked, 80);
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

// Stored entries written byte by byte: names as raw bytes, no extra fields.
QByteArray Stored(const std::vector<std::pair<QByteArray, QByteArray>>& entries,
                  const QByteArray& comment = {}) {
    QByteArray body, central;
    for (const auto& [name, data] : entries) {
        central += RawCentral(name, data, quint32(body.size()));
        body += RawLocal(name, data) + data;
    }
    return body + central +
           RawEnd(quint16(entries.size()), quint32(central.size()), quint32(body.size()), comment);
}

// The same archive (no comment) with Zip64 end records before its end record, whose counts
// then say "see the Zip64 record", as writers of more than 65,535 entries do.
QByteArray WithZip64Ends(QByteArray zip) {
    const qsizetype eocd = zip.size() - 22;
    const quint16 count = Read16(zip, eocd + 10);
    const quint32 size = Read32(zip, eocd + 12), offset = Read32(zip, eocd + 16);
    QByteArray z;
    Append32(z, 0x06064b50);
    Append32(z, 44);
    Append32(z, 0);
    Append16(z, 45);
    Append16(z, 45);
    Append32(z, 0);
    Append32(z, 0);
    for (const quint32 v : {quint32(count), quint32(count), size, offset}) {
        Append32(z, v);
        Append32(z, 0);
    }
    Append32(z, 0x07064b50);
    Append32(z, 0);
    Append32(z, offset + size);
    Append32(z, 0);
    Append32(z, 1);
    Write16(zip, eocd + 8, 0xffff);
    Write16(zip, eocd + 10, 0xffff);
    zip.insert(eocd, z);
    return zip;
}

// Offset of the local header and of the central record of entry i.
qsizetype NthOf(const QByteArray& zip, const char* signature, int i) {
    qsizetype at = -1;
    for (int k = 0; k <= i; ++k) at = zip.indexOf(QByteArray(signature, 4), at + 1);
    return at;
}
qsizetype LocalOf(const QByteArray& zip, int i) { return NthOf(zip, "PK\x03\x04", i); }
qsizetype CentralOf(const QByteArray& zip, int i) { return NthOf(zip, "PK\x01\x02", i); }

// Entry i's flags and method set on both sides.
QByteArray WithFlagsAndMethod(QByteArray zip, int i, quint16 flags, quint16 method) {
    Write16(zip, LocalOf(zip, i) + 6, flags);
    Write16(zip, LocalOf(zip, i) + 8, method);
    Write16(zip, CentralOf(zip, i) + 8, flags);
    Write16(zip, CentralOf(zip, i) + 10, method);
    return zip;
}

// Entry 0 (stored, alone) streamed: its local header leaves CRC and sizes to a descriptor.
QByteArray Streamed(const QByteArray& name, const QByteArray& data) {
    QByteArray local = RawLocal(name, data);
    Write16(local, 6, 0x0008);
    for (int at : {14, 18, 22}) Write32(local, at, 0);
    QByteArray d;
    Append32(d, 0x08074b50);
    Append32(d, Crc(data));
    Append32(d, quint32(data.size()));
    Append32(d, quint32(data.size()));
    const QByteArray body = local + data + d;
    QByteArray central = RawCentral(name, data, 0);
    Write16(central, 8, 0x0008);
    return body + central + RawEnd(1, quint32(central.size()), quint32(body.size()));
}

const std::vector<std::pair<QByteArray, QByteArray>> kThree = {
    {"FILE_ID.DIZ", "A release\r\n"}, {"docs/readme.txt", "read me\r\n"}, {"last.bin", "0123456789"}};

TEST(OnePassTest, ArchivesWrittenTheUsualWayAreTestedByTheWalkTheRestThroughLibzip) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(MakeZip(dir.filePath("made.zip"),
                        {{"file_id.diz", "A release\r\n"},
                         {"docs/", {}},
                         {"docs/readme.txt", LetterNoise(30000)},
                         {"stored.bin", LetterNoise(3000), true},
                         {"empty.txt", {}}},
                        "comment \xB0\xB1\xB2"));
    const QByteArray made = ReadAll(dir.filePath("made.zip"));
    const QByteArray three = Stored(kThree);
    QByteArray badCrc = three;
    badCrc[LocalOf(badCrc, 2) + 30 + 8 + 3] = 'X';
    QByteArray localTime = made;
    Write16(localTime, LocalOf(localTime, 2) + 10, quint16(Read16(localTime, LocalOf(localTime, 2) + 10) + 1));
    QByteArray localVersion = made;
    Write16(localVersion, LocalOf(localVersion, 0) + 4, 63);
    QByteArray gap = three;
    gap.insert(gap.size() - 22, 'g');
    QByteArray zip64Count = WithZip64Ends(three);
    zip64Count[zip64Count.size() - 22 - 20 - 56 + 32] = 4;  // total entries, not on this disk

    struct Case {
        const char* what;
        QByteArray archive;
        bool walked;
    };
    const Case cases[] = {
        {"made by libzip, with a comment", made, true},
        {"stored entries of CP437 names",
         Stored({{"\x82t\x82.txt", "summer"}, {"\xb0\xb1\xb2.nfo", "art"}, {"plain.txt", ""}}),
         true},
        {"Zip64 end records", WithZip64Ends(three), true},
        {"an encrypted entry", WithFlagsAndMethod(three, 1, 0x0001, 0), true},
        {"an entry of a method nothing reads", WithFlagsAndMethod(three, 2, 0, 97), true},
        {"a stored entry that fails its CRC", badCrc, true},
        {"a streamed entry", Streamed("streamed.txt", "data of a pipe"), true},
        {"a byte after the end record", made + "x", false},
        {"a byte between the central directory and the end record", gap, false},
        {"a local time that differs from the central one", localTime, false},
        {"a local version needed above the central one", localVersion, false},
        {"two entries of one name", Stored({{"a.txt", "1"}, {"b.txt", "2"}, {"a.txt", "3"}}), false},
        {"a UTF-8 name beside a CP437 one",
         Stored({{"caf\xc3\xa9.txt", "1"}, {"\x82t\x82.txt", "2"}}), false},
        {"an end record signature inside the comment",
         Stored(kThree, QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0')), false},
        {"no entries", RawEnd(0, 0, 0), false},
        {"Zip64 end records whose counts disagree", zip64Count, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath("case.zip");
        ASSERT_TRUE(WriteAll(path, c.archive));
        EXPECT_EQ(ExpectSame(path).walked, c.walked);
    }

    // Info-ZIP's archives carry extra fields (times, owners) in both headers.
    const QString zip = QStandardPaths::findExecutable(QStringLiteral("zip"));
    if (zip.isEmpty()) GTEST_SKIP() << "Info-ZIP zip is not installed (scripts/deps.sh)";
    ASSERT_TRUE(WriteAll(dir.filePath("a.txt"), LetterNoise(20000)));
    ASSERT_TRUE(WriteAll(dir.filePath("b.nfo"), "art\r\n"));
    const QString infoZip = dir.filePath("infozip.zip");
    ASSERT_EQ(RunTool(zip, {"-q", "-X-", infoZip, "a.txt", "b.nfo"}, dir.path()).exitCode, 0);
    EXPECT_TRUE(ExpectSame(infoZip).walked);
}

TEST(OnePassTest, EveryByteOfTheHeadersChangedGivesWhatTheReferencePathGives) {
    // The walk must take no archive that libzip's open reads otherwise: each change of a
    // header byte either keeps the archive one it reads alike or sends it through libzip.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("changed.zip");
    int walked = 0, through = 0;
    for (const QByteArray& base : {Stored(kThree, "note"), WithZip64Ends(Stored(kThree))}) {
        std::vector<bool> header(size_t(base.size()), true);
        for (int i = 0; i < 3; ++i) {  // the entries' data is no header
            const qsizetype data = LocalOf(base, i) + 30 + kThree[size_t(i)].first.size();
            for (qsizetype k = 0; k < kThree[size_t(i)].second.size(); ++k)
                header[size_t(data + k)] = false;
        }
        for (qsizetype at = 0; at < base.size(); ++at) {
            if (!header[size_t(at)]) continue;
            for (const char change : {'\x01', '\x80'}) {
                QByteArray b = base;
                b[at] = char(b[at] ^ change);
                ASSERT_TRUE(WriteAll(path, b));
                SCOPED_TRACE("byte " + std::to_string(at) + " ^ " + std::to_string(quint8(change)));
                (ExpectSame(path).walked ? walked : through)++;
            }
        }
    }
    // Both ways were taken: a change of a date or an attribute keeps the walk.
    EXPECT_GT(walked, 50);
    EXPECT_GT(through, 200);
}

TEST(OnePassTest, TheWalkShowsEachEntrysNameInItsStatus) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::vector<std::pair<QByteArray, QByteArray>> entries;
    QStringList names;
    for (int i = 0; i < 2000; ++i) {
        entries.push_back({"\xb0 " + QByteArray::number(i) + ".txt", QByteArray(i % 50, 'x')});
        names << QStringLiteral("\u2591 %1.txt").arg(i);
    }
    const QString path = dir.filePath("names.zip");
    ASSERT_TRUE(WriteAll(path, Stored(entries)));
    RecordedEngine e;
    e->ArchivePath = path;
    ASSERT_EQ(e->TestArchive(0), 0);
    ASSERT_TRUE(Lib(e).walkedCentral());
    ASSERT_FALSE(e.statuses.empty());
    for (const StatusInfo& s : e.statuses) {
        // Raised at an entry's start (nothing of it done) or at its end.
        const int current = s.PercentDone == 100 && s.FilesProcessed > 0 ? s.FilesProcessed - 1
                                                                         : s.FilesProcessed;
        ASSERT_LT(current, names.size());
        EXPECT_EQ(s.FileName, names[current]) << s.FilesProcessed;
    }
    EXPECT_EQ(e.statuses.back().FileName, names.back());
}

}  // namespace

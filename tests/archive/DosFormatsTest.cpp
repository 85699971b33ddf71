// The archives of a DOS-era file area through the program's engine: the corpus of
// Defacto2 (archives of PKZIP 0.8-2.04, ARJ 0.20, RAR 2.50, LHarc 1.13, PAK 1.00, 7-Zip 4.65,
// a cabinet, and the plain files they hold), ARC archives written by Debian's arc, a CP/M
// library, ZOO archives written from the format's layout and an LHA with a name in CP437
// bytes. Each gets its verdict, and a good one extracts to the plain files byte for byte;
// damaged copies are bad; a format nothing here reads, or a reader that crashes, is
// unsupported and never bad.

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <set>

#include "support/DosFixtures.h"
#include "support/FormatFixtures.h"
#include "support/ZipFixtures.h"
#include "archive/ArchiveKind.h"
#include "archive/FormatEngine.h"
#include "archive/ResultCodes.h"
#include "archive/UnarEngine.h"

using namespace quarrow;
using namespace quarrow::test;

namespace {

QString Dos(const QString& name) {
    return QStringLiteral(QUARROW_TEST_DATA "/defacto2/") + name;
}

enum class Judged { Good, Bad, Unsupported, Encrypted, Skipped };

const char* Name(Judged j) {
    switch (j) {
        case Judged::Good: return "good";
        case Judged::Bad: return "bad";
        case Judged::Unsupported: return "unsupported";
        case Judged::Encrypted: return "encrypted";
        case Judged::Skipped: return "skipped";
    }
    return "?";
}

// The verdict the test command gives (DoTest): from the engine's code and skip reports.
Judged Judge(ZipEngine& engine, const QString& path) {
    std::set<qint16> reasons;
    engine.SkippingFile = [&](const QString&, qint16 reason) { reasons.insert(reason); };
    engine.ArchivePath = path;
    engine.FileSpec = QStringLiteral("*.*");
    const qint16 code = engine.TestArchive(0);
    engine.SkippingFile = nullptr;
    if (code == ZipResult::FilesSkipped) {
        if (reasons.count(SkipReason::UnknownCompression)) return Judged::Unsupported;
        if (reasons.count(SkipReason::Password)) return Judged::Encrypted;
        return Judged::Skipped;
    }
    if (code == ZipResult::Unsupported || code == ZipResult::ToolMissing ||
        code == ZipResult::ToolTimedOut)
        return Judged::Unsupported;
    if (code != ZipResult::Success) return Judged::Bad;
    return engine.VerifyArchive() < 1 ? Judged::Good : Judged::Bad;
}

// Extracts every entry into dir, replacing nothing; the engine's code.
qint16 ExtractAll(ZipEngine& engine, const QString& path, const QString& dir) {
    engine.ArchivePath = path;
    engine.FileSpec = QStringLiteral("*.*");
    engine.TargetDir = dir;
    engine.OverwriteMode = Overwrite::Never;
    engine.KeepPaths = true;
    engine.IncludeFolders = true;
    return engine.Extract(0);
}

// Every file under dir, by its path relative to dir, with its bytes.
QMap<QString, QByteArray> FilesIn(const QString& dir) {
    QMap<QString, QByteArray> files;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(dir).relativeFilePath(path), ReadAll(path));
    }
    return files;
}

bool Have(const char* tool) {
    return !QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty();
}

const QStringList kTestDats{"TESTDAT1.TXT", "TESTDAT2.TXT", "TESTDAT3.TXT"};

struct CorpusCase {
    const char* file;
    ArchiveKind kind;
    Judged verdict;
    // The plain files it extracts to, compared with the corpus's; empty: with what 7zz
    // extracts of it, when it is judged good.
    QStringList holds;
    // For what 7zz cannot extract (Reduce): the archive whose 7zz extraction holds the same
    // bytes, in the same order, under other names.
    const char* sameAs = nullptr;
};

const CorpusCase kCorpus[] = {
    {"ARJ020B.ARJ", ArchiveKind::Arj, Judged::Good, kTestDats},
    {"RAR250.RAR", ArchiveKind::Rar, Judged::Good, kTestDats},
    {"LH0.LZH", ArchiveKind::Lha, Judged::Good, kTestDats},
    {"LH5.LZH", ArchiveKind::Lha, Judged::Good, kTestDats},
    {"LH113.LZH", ArchiveKind::Lha, Judged::Good, kTestDats},
    {"PAK100.PAK", ArchiveKind::Arc, Judged::Good, kTestDats},
    {"7ZIP465.7Z", ArchiveKind::SevenZip, Judged::Good, kTestDats},
    {"GCAB16.CAB", ArchiveKind::Cab, Judged::Good, kTestDats},
    {"PKZ204EX.ZIP", ArchiveKind::Zip, Judged::Good, {}},
    {"HWSHRINK.ZIP", ArchiveKind::Zip, Judged::Good, kTestDats},
    {"HWREDUCE.ZIP", ArchiveKind::Zip, Judged::Good, kTestDats},
    {"HWIMPODE.ZIP", ArchiveKind::Zip, Judged::Good, kTestDats},
    {"PKZ110EI.ZIP", ArchiveKind::Zip, Judged::Good, {}},
    {"example-s.zip", ArchiveKind::Zip, Judged::Good, {}},
    {"example-r.zip", ArchiveKind::Zip, Judged::Good, {}, "example-s.zip"},
    {"example-i.zip", ArchiveKind::Zip, Judged::Good, {}},
};

class DosFormats : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        if (!Have("lsar") || !Have("unar")) GTEST_SKIP() << "lsar/unar missing (Debian unar)";
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

TEST_F(DosFormats, CorpusArchivesGetTheirVerdictAndExtractToThePlainFiles) {
    ASSERT_TRUE(Have("arj") && Have("7zz")) << "arj and 7zz are in scripts/deps.sh";
    for (const CorpusCase& c : kCorpus) {
        const QString file = QString::fromLatin1(c.file);
        SCOPED_TRACE(c.file);
        EXPECT_EQ(DetectArchiveKind(Dos(file)), c.kind);
        const auto engine = createZipEngine();
        const Judged verdict = Judge(*engine, Dos(file));
        EXPECT_STREQ(Name(verdict), Name(c.verdict));
        if (verdict != Judged::Good) continue;

        const QString out = path(file + QStringLiteral(".out"));
        ASSERT_TRUE(QDir().mkpath(out));
        EXPECT_EQ(ExtractAll(*engine, Dos(file), out), ZipResult::Success);
        QMap<QString, QByteArray> expected;
        if (!c.holds.isEmpty()) {
            for (const QString& plain : c.holds) expected.insert(plain, ReadAll(Dos(plain)));
        } else {
            const QString ref = path(file + QStringLiteral(".7zz"));
            const QString source = c.sameAs ? QString::fromLatin1(c.sameAs) : file;
            ASSERT_TRUE(RunTool(QStringLiteral("7zz"),
                                {QStringLiteral("x"), QStringLiteral("-bd"), QStringLiteral("-y"),
                                 QStringLiteral("-o") + ref, Dos(source)},
                                dir.path()));
            expected = FilesIn(ref);
            ASSERT_GE(expected.size(), 1);
        }
        QMap<QString, QByteArray> got = FilesIn(out);
        if (c.sameAs) {
            ASSERT_EQ(got.size(), expected.size());
            QMap<QString, QByteArray> renamed;
            auto e = expected.cbegin();
            for (auto g = got.cbegin(); g != got.cend(); ++g, ++e) renamed.insert(e.key(), g.value());
            got = renamed;
        }
        EXPECT_EQ(got.keys(), expected.keys());
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            EXPECT_TRUE(got.value(it.key()) == it.value()) << it.key().toStdString();
    }
}

TEST_F(DosFormats, DamagedCopiesOfTheDosArchivesAreBad) {
    // Flipped inside the data of the last (largest) file, and cut at the middle.
    for (const char* file : {"ARJ020B.ARJ", "RAR250.RAR", "LH113.LZH", "LH5.LZH", "PAK100.PAK"}) {
        SCOPED_TRACE(file);
        const QString good = Dos(QString::fromLatin1(file));
        const QString flipped = path(QStringLiteral("flipped-") + file);
        const QString cut = path(QStringLiteral("cut-") + file);
        ASSERT_TRUE(WriteFlipped(good, flipped, QFileInfo(good).size() - 2000));
        ASSERT_TRUE(WriteCut(good, cut));
        for (const QString& damaged : {flipped, cut}) {
            SCOPED_TRACE(damaged.toStdString());
            const auto engine = createZipEngine();
            EXPECT_STREQ(Name(Judge(*engine, damaged)), "bad");
            // Nothing of a damaged entry is left in the target.
            const QString out = damaged + QStringLiteral(".out");
            ASSERT_TRUE(QDir().mkpath(out));
            ExtractAll(*engine, damaged, out);
            const QMap<QString, QByteArray> got = FilesIn(out);
            for (auto it = got.cbegin(); it != got.cend(); ++it)
                EXPECT_TRUE(it.value() == ReadAll(Dos(QFileInfo(it.key()).fileName())))
                    << "a damaged entry was written: " << it.key().toStdString();
        }
    }
}

// A CP/M library of stored files: 128-byte sectors, a directory whose first entry is itself,
// a CRC-16 (CCITT) of each file.
QByteArray MakeLbr(const QVector<QPair<QByteArray, QByteArray>>& files) {
    const auto crc = [](const QByteArray& b) {
        quint16 c = 0;
        for (const char ch : b) {
            c ^= quint16(quint8(ch) << 8);
            for (int i = 0; i < 8; ++i) c = (c & 0x8000) ? quint16((c << 1) ^ 0x1021) : quint16(c << 1);
        }
        return c;
    };
    const auto entry = [](quint8 status, const QByteArray& name83, int index, int sectors,
                          quint16 check, int pad) {
        QByteArray e(32, '\0');
        e[0] = char(status);
        e.replace(1, 11, name83.leftJustified(11, ' ', true));
        e[12] = char(index & 0xff);
        e[13] = char(index >> 8);
        e[14] = char(sectors & 0xff);
        e[15] = char(sectors >> 8);
        e[16] = char(check & 0xff);
        e[17] = char(check >> 8);
        e[26] = char(pad);
        return e;
    };
    QByteArray directory = entry(0, QByteArray(11, ' '), 0, 1, 0, 0);
    QByteArray data;
    int sector = 1;
    for (const auto& f : files) {
        const int sectors = int((f.second.size() + 127) / 128);
        const int pad = sectors * 128 - int(f.second.size());
        directory += entry(0, f.first, sector, sectors, crc(f.second), pad);
        data += f.second + QByteArray(pad, '\x1a');
        sector += sectors;
    }
    while (directory.size() < 128) directory += entry(0xff, QByteArray(11, ' '), 0, 0, 0, 0);
    return directory + data;
}

// Text of random words from a small vocabulary: compressible, but with many strings.
QByteArray WordSoup(int size) {
    QRandomGenerator random(1991);
    QVector<QByteArray> vocabulary;
    for (int i = 0; i < 2000; ++i) {
        QByteArray w;
        const int length = 2 + int(random.bounded(6));
        for (int k = 0; k < length; ++k) w += char('a' + random.bounded(10));
        vocabulary.push_back(w);
    }
    QByteArray text;
    while (text.size() < size) {
        text += vocabulary[int(random.bounded(2000))];
        text += random.bounded(12) == 0 ? "\r\n" : " ";
    }
    return text;
}

struct MadeCase {
    const char* name;
    QString file;
    ArchiveKind kind;
    QMap<QString, QByteArray> holds;  // what it extracts to
    qint64 flipAt;  // a byte of the first entry's data
};

TEST_F(DosFormats, ToolMadeAndHandMadeArchivesOfEachFormatTestGoodAndExtractWhole) {
    ASSERT_TRUE(Have("arc") && Have("nomarch")) << "arc and nomarch are in scripts/deps.sh";
    // arc chooses per file: stored for noise, crunched for text, packed for runs.
    const QString src = path(QStringLiteral("src"));
    ASSERT_TRUE(QDir().mkpath(src));
    const QByteArray text = ReadAll(Dos(QStringLiteral("TESTDAT3.TXT")));
    const QByteArray runs = QByteArray(700, 'A') + QByteArray(40, '\x90') + "end\r\n";
    const QByteArray noise = NoiseBytes(3000);
    ASSERT_TRUE(WriteTree(src, {{"TEXT.TXT", text}, {"RUNS.DAT", runs}, {"NOISE.BIN", noise},
                                {"FILE_ID.DIZ", "A release of 1991\r\n"}}));
    const QString arc = path(QStringLiteral("made.arc"));
    ASSERT_TRUE(RunTool(QStringLiteral("arc"),
                        {QStringLiteral("a"), arc, QStringLiteral("TEXT.TXT"),
                         QStringLiteral("RUNS.DAT"), QStringLiteral("NOISE.BIN"),
                         QStringLiteral("FILE_ID.DIZ")},
                        src));
    const QString stored = path(QStringLiteral("stored.arc"));
    ASSERT_TRUE(RunTool(QStringLiteral("arc"),
                        {QStringLiteral("as"), stored, QStringLiteral("TEXT.TXT")}, src));
    const QString lbr = path(QStringLiteral("cpm.lbr"));
    ASSERT_TRUE(WriteAll(lbr, MakeLbr({{"HELLO   TXT", "Hello from CP/M\r\n"},
                                      {"NOTES   DOC", text.left(1000)}})));
    // An LHA whose first name is CP437 bytes ("T\x84STDAT1.TXT": an a with diaeresis).
    const QString lha = path(QStringLiteral("cp437.lzh"));
    ASSERT_TRUE(QFile::copy(Dos(QStringLiteral("LH5.LZH")), lha));
    QFile::setPermissions(lha, QFile::ReadOwner | QFile::WriteOwner);
    ASSERT_TRUE(PatchLhaName(lha, 0, "T\x84STDAT1.TXT"));

    // ZOO: stored, with a folder and a long name, and LZW over enough words to fill the code
    // table (8,192 codes) more than once.
    const QByteArray words = WordSoup(60000);
    QVector<qint64> zooData;
    const QString zoo = path(QStringLiteral("made.zoo"));
    ASSERT_TRUE(WriteAll(zoo, MakeZoo({{"README.TXT", text},
                                       {"NOTES.DOC", runs, false, "DOCS/OLD"},
                                       {"LONGNA~1.TXT", "kept long\r\n", false, {}, "Long name of 1991.txt"},
                                       {"WORDS.TXT", words, true}},
                                      &zooData)));
    const QString zooLzw = path(QStringLiteral("lzw.zoo"));
    QVector<qint64> lzwData;
    ASSERT_TRUE(WriteAll(zooLzw, MakeZoo({{"WORDS.TXT", words, true}, {"FILE_ID.DIZ", "ZOO 2.10\r\n", true}},
                                         &lzwData)));
    ASSERT_GT(ReadAll(zooLzw).size(), 8192 * 13 / 8) << "the LZW table is never full";

    const MadeCase cases[] = {
        {"ZOO stored and LZW", zoo, ArchiveKind::Zoo,
         {{"README.TXT", text}, {"DOCS/OLD/NOTES.DOC", runs},
          {"Long name of 1991.txt", "kept long\r\n"}, {"WORDS.TXT", words}},
         zooData[0] + 100},
        {"ZOO LZW", zooLzw, ArchiveKind::Zoo,
         {{"WORDS.TXT", words}, {"FILE_ID.DIZ", "ZOO 2.10\r\n"}}, lzwData[0] + 5000},
        {"ARC of arc's own choice", arc, ArchiveKind::Arc,
         {{"TEXT.TXT", text}, {"RUNS.DAT", runs}, {"NOISE.BIN", noise},
          {"FILE_ID.DIZ", "A release of 1991\r\n"}},
         29 + 5},
        {"ARC stored", stored, ArchiveKind::Arc, {{"TEXT.TXT", text}}, 29 + 500},
        {"LBR", lbr, ArchiveKind::Lbr,
         {{"HELLO.TXT", "Hello from CP/M\r\n"}, {"NOTES.DOC", text.left(1000)}},
         128 + 5},
        {"LHA with a CP437 name", lha, ArchiveKind::Lha,
         {{QString::fromUtf8("T\u00e4STDAT1.TXT"), ReadAll(Dos(QStringLiteral("TESTDAT1.TXT")))},
          {"TESTDAT2.TXT", ReadAll(Dos(QStringLiteral("TESTDAT2.TXT")))},
          {"TESTDAT3.TXT", text}},
         quint8(ReadAll(lha).at(0)) + 2 + 100},
    };
    for (const MadeCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DetectArchiveKind(c.file), c.kind);
        // A second reader of ARC, independent of the one the engine runs, passes the fixture,
        // so "good" is not two programs agreeing on a malformed archive.
        if (c.kind == ArchiveKind::Arc)
            EXPECT_TRUE(RunTool(QStringLiteral("nomarch"), {QStringLiteral("-t"), c.file}, dir.path()));
        const auto engine = createZipEngine();
        EXPECT_STREQ(Name(Judge(*engine, c.file)), "good");
        QStringList listed;
        engine->Listing = [&](const ListingEntry& e) { listed << e.EntryName; };
        engine->ArchivePath = c.file;
        engine->FileSpec = QStringLiteral("*.*");
        EXPECT_EQ(engine->ListContents(), ZipResult::Success);
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(listed, c.holds.keys());
        const QString out = c.file + QStringLiteral(".out");
        ASSERT_TRUE(QDir().mkpath(out));
        EXPECT_EQ(ExtractAll(*engine, c.file, out), ZipResult::Success);
        EXPECT_EQ(FilesIn(out), c.holds);

        // Its damaged copy is bad. (arc can leave bytes of an attempt after the end marker,
        // which DOS readers pass over, and so does this one.)
        const QString flipped = c.file + QStringLiteral(".flipped");
        ASSERT_TRUE(WriteFlipped(c.file, flipped, c.flipAt));
        EXPECT_STREQ(Name(Judge(*engine, flipped)), "bad");
        const QString cut = c.file + QStringLiteral(".cut");
        ASSERT_TRUE(WriteCut(c.file, cut));
        EXPECT_STREQ(Name(Judge(*engine, cut)), "bad");
    }
}

TEST_F(DosFormats, AFormatNothingReadsOrAReaderThatFailsIsUnsupportedNeverBad) {
    // UltraCompressor II's signature: a known archive, read by no tool here.
    const QString uc2 = path(QStringLiteral("old.uc2"));
    ASSERT_TRUE(WriteAll(uc2, QByteArray("UC2\x1a", 4) + NoiseBytes(400)));
    const QString text = path(QStringLiteral("notes.arc"));
    ASSERT_TRUE(WriteAll(text, "only a text named like an archive\r\n"));
    {
        const auto engine = createZipEngine();
        EXPECT_EQ(DetectArchiveKind(uc2), ArchiveKind::Unreadable);
        EXPECT_STREQ(Name(Judge(*engine, uc2)), "unsupported");
        engine->ArchivePath = uc2;
        EXPECT_EQ(engine->TestArchive(0), ZipResult::Unsupported);
        EXPECT_EQ(engine->FailureReason, QStringLiteral("UltraCompressor II archive"));
        // No archive at all stays bad.
        EXPECT_STREQ(Name(Judge(*engine, text)), "bad");
    }

    // A reader that crashes (as unar does now and then on ARC archives), that is missing,
    // or that never ends: unsupported, whatever the archive holds.
    const QString crasher = path(QStringLiteral("crash.sh"));
    ASSERT_TRUE(WriteAll(crasher, "#!/bin/sh\nkill -SEGV $$\n"));
    const QString sleeper = path(QStringLiteral("sleep.sh"));
    ASSERT_TRUE(WriteAll(sleeper, "#!/bin/sh\nexec sleep 30\n"));
    for (const QString& script : {crasher, sleeper})
        ASSERT_TRUE(QFile::setPermissions(script, QFile::ReadOwner | QFile::ExeOwner));
    struct Tool {
        const char* name;
        QString lsar, unar;
        const char* reason;
    };
    const Tool tools[] = {
        {"lsar crashes", crasher, QStringLiteral("unar"), "lsar crashed"},
        {"unar crashes", QStringLiteral("lsar"), crasher, "unar crashed"},
        {"lsar missing", path(QStringLiteral("none/lsar")), QStringLiteral("unar"), "could not be started"},
        {"lsar never ends", sleeper, QStringLiteral("unar"), "did not finish in time"},
    };
    const QString zoo = path(QStringLiteral("good.zoo"));
    ASSERT_TRUE(WriteAll(zoo, MakeZoo({{"FILE_ID.DIZ", "A good ZOO\r\n", true}})));
    const QPair<QString, ArchiveKind> archives[] = {
        {Dos(QStringLiteral("PAK100.PAK")), ArchiveKind::Arc}, {zoo, ArchiveKind::Zoo}};
    for (const auto& [archive, kind] : archives) {
        for (const Tool& t : tools) {
            SCOPED_TRACE(t.name);
            SCOPED_TRACE(archive.toStdString());
            UnarEngine engine;
            engine.Kind = kind;
            engine.LsarProgram = t.lsar;
            engine.UnarProgram = t.unar;
            engine.TimeLimitMs = 1000;
            engine.ArchivePath = archive;
            TakeFailureReason();
            EXPECT_EQ(engine.TestArchive(0), ZipResult::Unsupported);
            const QString reason = TakeFailureReason();
            EXPECT_TRUE(reason.contains(QLatin1String(t.reason))) << reason.toStdString();
        }
        // With its tools it is good.
        UnarEngine engine;
        engine.Kind = kind;
        EXPECT_STREQ(Name(Judge(engine, archive)), "good");
    }
}

}  // namespace

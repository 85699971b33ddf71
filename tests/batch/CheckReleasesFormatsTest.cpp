// "Check Releases" on archives of the other formats, made by their own tools (7zz, arj, lha,
// libarchive's tar writer) and read through the program's engine: the description and the
// NFO are found, a damaged archive is reported, sets and duplicates are judged as for ZIP.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "batch/CheckReleases.h"
#include "support/FormatFixtures.h"
#include "support/ZipFixtures.h"

using namespace quarrow;
using namespace quarrow::test;

namespace {

using Files = QVector<QPair<QString, QByteArray>>;

struct Format {
    const char* name;
    const char* suffix;
    // Writes an archive of the files (in a folder of their own) at path.
    std::function<bool(const QString& path, const QString& srcDir, const Files& files)> make;
};

void PrintTo(const Format& format, std::ostream* os) { *os << format.name; }

QStringList NamesOf(const Files& files) {
    QStringList names;
    for (const auto& f : files) names << f.first;
    return names;
}

const Format kFormats[] = {
    {"7z", ".7z", [](const QString& p, const QString& src, const Files&) { return Make7z(p, src); }},
    {"ARJ", ".arj", [](const QString& p, const QString& src, const Files&) { return MakeArj(p, src); }},
    {"LZH", ".lzh", [](const QString& p, const QString& src, const Files& f) { return MakeLha(p, src, NamesOf(f)); }},
    {"tar.gz", ".tgz",
     [](const QString& p, const QString&, const Files& files) {
         QVector<RawEntry> entries;
         for (const auto& f : files) entries << RawEntry(f.first.toUtf8(), f.second);
         return WriteWithLibarchive(p, "tar", "gzip", entries);
     }},
};

class CheckReleasesFormatsTest : public ::testing::TestWithParam<Format> {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid() && work.isValid()); }
    QString make(const QString& stem, const Files& files) {
        const QString src = work.filePath(stem);
        EXPECT_TRUE(WriteTree(src, files));
        const QString path = dir.filePath(stem + QString::fromLatin1(GetParam().suffix));
        EXPECT_TRUE(GetParam().make(path, src, files)) << path.toStdString();
        return path;
    }
    static QVector<FindingKind> kindsOf(const CheckReport& report, const QString& path) {
        QVector<FindingKind> kinds;
        for (const ArchiveFindings& a : report.archives)
            if (a.path == path)
                for (const Finding& f : a.findings) kinds << f.kind;
        return kinds;
    }
    QTemporaryDir dir, work;
};

TEST_P(CheckReleasesFormatsTest, DescriptionsNfosSetsDuplicatesAndADamagedArchive) {
    const auto volume = [&](int n) {
        return make(QStringLiteral("grp-rel0%1").arg(n),
                    {{"FILE_ID.DIZ", QStringLiteral("Super Game by GRP\r\n[0%1/03]\r\n").arg(n).toLatin1()},
                     {"release.nfo", "the release\r\n"},
                     {"GAME.EXE", QByteArray(2000 + n, char('a' + n))}});
    };
    const QString first = volume(1), second = volume(2);  // volume 3 is missing
    const Files soloFiles = {{"FILE_ID.DIZ", "Solo Tool v1.2 (c) 1994\r\n"}, {"TOOL.COM", NoiseBytes(3000)}};
    const QString solo = make("solo", soloFiles);
    // The same files under another name: a duplicate of solo, its description as well.
    const QString again = dir.filePath(QStringLiteral("solo-again") + QString::fromLatin1(GetParam().suffix));
    ASSERT_TRUE(QFile::copy(solo, again));
    // The same names and sizes, other bytes: no duplicate, whether or not the format has CRCs.
    const QString lookalike = make("lookalike", {{"FILE_ID.DIZ", "Solo Tool v1.3 (c) 1995\r\n"}, {"TOOL.COM", NoiseBytes(3000, 9)}});
    const QString bare = make("bare", {{"README.TXT", "no description here\r\n"}, {"x.nfo", "nfo\r\n"}});
    const QString junk = make("junk", {{"FILE_ID.DIZ", "Junk\r\n"}, {"DATA.BIN", NoiseBytes(40000, 3)}});
    const QString broken = dir.filePath(QStringLiteral("broken") + QString::fromLatin1(GetParam().suffix));
    ASSERT_TRUE(WriteCut(junk, broken));
    ASSERT_TRUE(QFile::remove(junk));

    std::unique_ptr<ZipEngine> engine = createZipEngine();
    CheckOptions options;
    options.nfoList = {QStringLiteral("release.nfo")};
    const CheckOutcome outcome = CheckReleases(*engine, {first, second, solo, again, lookalike, bare, broken}, options);
    EXPECT_TRUE(outcome.errors.isEmpty()) << outcome.errors.join("; ").toStdString();
    const CheckReport& report = outcome.report;

    // A complete volume: nothing to say, its description and NFO found.
    EXPECT_EQ(kindsOf(report, first), QVector<FindingKind>{});
    EXPECT_EQ(report.marks.value(first).diz, "OK");
    EXPECT_EQ(report.marks.value(first).nfo, "yes");
    EXPECT_EQ(report.marks.value(second).set, "2/3, 3 missing");

    ASSERT_EQ(report.sets.size(), 1);
    EXPECT_EQ(report.sets[0].name, "grp-rel");
    EXPECT_EQ(report.sets[0].archives, (QStringList{first, second}));
    ASSERT_EQ(report.sets[0].findings.size(), 1);
    EXPECT_EQ(report.sets[0].findings[0].kind, FindingKind::SetMissing);
    EXPECT_EQ(report.sets[0].findings[0].detail, "3");

    const QVector<FindingKind> soloKinds = kindsOf(report, solo);
    EXPECT_TRUE(soloKinds.contains(FindingKind::NfoMissing));
    EXPECT_TRUE(soloKinds.contains(FindingKind::Duplicate));
    // The same content says all there is: no second finding for its same description.
    EXPECT_FALSE(soloKinds.contains(FindingKind::DuplicateDiz));
    EXPECT_EQ(report.marks.value(solo).dupe, QFileInfo(again).fileName());
    EXPECT_FALSE(soloKinds.contains(FindingKind::BadArchive));

    EXPECT_EQ(kindsOf(report, lookalike), QVector<FindingKind>{FindingKind::NfoMissing});

    // Any *.nfo counts; no description is a finding of its own.
    EXPECT_EQ(kindsOf(report, bare), QVector<FindingKind>{FindingKind::DizMissing});
    EXPECT_EQ(report.marks.value(bare).nfo, "yes");

    EXPECT_TRUE(kindsOf(report, broken).contains(FindingKind::BadArchive));
}

// A ZIP release packed again in this format, entries in another order: the same content
// (names, sizes and the decoded bytes' CRCs), and nothing else said of it. The same names and
// sizes with other bytes are no duplicate.
TEST_P(CheckReleasesFormatsTest, AZipPackedAgainInThisFormatIsTheSameContent) {
    const Files files = {{"FILE_ID.DIZ", "Cross Tool 1.0\r\n"}, {"release.nfo", "nfo\r\n"},
                         {"TOOL.COM", NoiseBytes(5000, 4)}, {"README.TXT", "read me\r\n"}};
    const QString zip = dir.filePath("cross.zip");
    ASSERT_TRUE(MakeZip(zip, {{"README.TXT", files[3].second}, {"TOOL.COM", files[2].second},
                              {"release.nfo", files[1].second}, {"FILE_ID.DIZ", files[0].second}},
                        "a board's comment"));
    const QString repack = make("repack", files);
    Files other = files;
    other[2].second = NoiseBytes(5000, 5);
    other[0].second = "Cross Tool 1.1\r\n";
    const QString lookalike = make("lookalike", other);

    std::unique_ptr<ZipEngine> engine = createZipEngine();
    CheckOptions options;
    options.nfoList = {QStringLiteral("release.nfo")};
    const CheckOutcome outcome = CheckReleases(*engine, {zip, lookalike}, options);
    const QString repackName = QFileInfo(repack).fileName();
    EXPECT_EQ(kindsOf(outcome.report, zip), QVector<FindingKind>{FindingKind::Duplicate});
    for (const ArchiveFindings& a : outcome.report.archives)
        if (a.path == zip) EXPECT_EQ(a.findings.value(0).detail, "same content as " + repackName);
    EXPECT_EQ(kindsOf(outcome.report, lookalike), QVector<FindingKind>{});
}

INSTANTIATE_TEST_SUITE_P(Formats, CheckReleasesFormatsTest, ::testing::ValuesIn(kFormats),
                         [](const ::testing::TestParamInfo<Format>& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

TEST(CheckReleasesRar, ARarIsReadAndADamagedOneReported) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString good = dir.filePath("good.rar"), bad = dir.filePath("bad.rar");
    ASSERT_TRUE(QFile::copy(RarFixture("test_read_format_rar_compress_normal.rar"), good));
    ASSERT_TRUE(QFile::copy(RarFixture("test_read_format_rar_invalid1.rar"), bad));
    std::unique_ptr<ZipEngine> engine = createZipEngine();
    const CheckOutcome outcome = CheckReleases(*engine, {good, bad}, CheckOptions{});
    QVector<FindingKind> goodKinds, badKinds;
    for (const ArchiveFindings& a : outcome.report.archives)
        for (const Finding& f : a.findings) (a.path == good ? goodKinds : badKinds) << f.kind;
    // The good one holds neither a description nor an NFO, and is no bad archive.
    EXPECT_EQ(goodKinds, (QVector<FindingKind>{FindingKind::DizMissing, FindingKind::NfoMissing}));
    EXPECT_TRUE(badKinds.contains(FindingKind::BadArchive));
}

}  // namespace

// SFV files on disk: verify every status and create one for a selection.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "batch/SfvFiles.h"
#include "support/ZipFixtures.h"

using namespace quarrow;
using namespace quarrow::test;

TEST(SfvFiles, Crc32OfKnownBytes) {
    QTemporaryDir dir;
    ASSERT_TRUE(WriteAll(dir.filePath("check"), "123456789"));
    EXPECT_EQ(Crc32OfFile(dir.filePath("check")), std::optional<quint32>(0xCBF43926u));
    ASSERT_TRUE(WriteAll(dir.filePath("empty"), ""));
    EXPECT_EQ(Crc32OfFile(dir.filePath("empty")), std::optional<quint32>(0u));
    QString error;
    EXPECT_FALSE(Crc32OfFile(dir.filePath("none"), &error).has_value());
    EXPECT_FALSE(error.isEmpty());
}

TEST(SfvFiles, VerifyGivesOkBadMissingAndNotListed) {
    QTemporaryDir dir;
    ASSERT_TRUE(WriteAll(dir.filePath("good.zip"), "123456789"));
    ASSERT_TRUE(WriteAll(dir.filePath("Bad.ZIP"), "changed"));
    ASSERT_TRUE(WriteAll(dir.filePath("extra.zip"), "x"));
    ASSERT_TRUE(WriteAll(dir.filePath("release.nfo"), "nfo"));
    ASSERT_TRUE(WriteAll(dir.filePath("rel.sfv"),
                         "; made elsewhere\r\ngood.zip cbf43926\r\nbad.zip CBF43926\r\ngone.zip 00000000\r\n"));
    QString error;
    const QVector<SfvVerdict> v = VerifySfv(dir.filePath("rel.sfv"), &error);
    ASSERT_TRUE(error.isEmpty());
    ASSERT_EQ(v.size(), 4);
    EXPECT_EQ(v[0].status, SfvVerdict::Status::Ok);
    // listed in another letter case: found all the same, and judged by its bytes
    EXPECT_EQ(v[1].status, SfvVerdict::Status::Bad);
    EXPECT_EQ(v[1].path, dir.filePath("Bad.ZIP"));
    EXPECT_EQ(v[2].status, SfvVerdict::Status::Missing);
    EXPECT_EQ(v[2].name, "gone.zip");
    // the NFO and the SFV file itself are no release files of their own
    EXPECT_EQ(v[3].status, SfvVerdict::Status::Unlisted);
    EXPECT_EQ(v[3].name, "extra.zip");
    EXPECT_EQ(SfvStatusText(v[3].status), "not listed");

    EXPECT_TRUE(VerifySfv(dir.filePath("none.sfv"), &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
}

TEST(SfvFiles, CreateWritesWhatVerifyAccepts) {
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("sub"));
    ASSERT_TRUE(WriteAll(dir.filePath("a.zip"), "aaa"));
    ASSERT_TRUE(WriteAll(dir.filePath("sub/b.zip"), "bbb"));
    QString error;
    ASSERT_TRUE(CreateSfv(dir.filePath("new.sfv"), {dir.filePath("a.zip"), dir.filePath("sub/b.zip")}, &error));
    const QByteArray written = ReadAll(dir.filePath("new.sfv"));
    EXPECT_TRUE(written.startsWith("; made by "));
    EXPECT_TRUE(written.contains("\r\nsub/b.zip "));
    const QVector<SfvVerdict> v = VerifySfv(dir.filePath("new.sfv"), &error);
    ASSERT_EQ(v.size(), 2);
    for (const SfvVerdict& verdict : v) EXPECT_EQ(verdict.status, SfvVerdict::Status::Ok) << verdict.name.toStdString();

    // A file that cannot be read leaves the old SFV file as it was.
    EXPECT_FALSE(CreateSfv(dir.filePath("new.sfv"), {dir.filePath("missing.zip")}, &error));
    EXPECT_EQ(ReadAll(dir.filePath("new.sfv")), written);
}

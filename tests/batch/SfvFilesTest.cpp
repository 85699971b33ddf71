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

TEST(SfvFiles, NamesLeadingOutOfTheSfvsFolderAreReportedAndNotRead) {
    // The files outside hold exactly the bytes their lines name: read, they would pass.
    QTemporaryDir dir;
    const QString rel = dir.filePath("rel");
    ASSERT_TRUE(QDir().mkpath(rel + "/sub"));
    ASSERT_TRUE(WriteAll(dir.filePath("secret.zip"), "123456789"));
    ASSERT_TRUE(WriteAll(rel + "/inside.zip", "123456789"));
    ASSERT_TRUE(WriteAll(rel + "/sub/deep.zip", "123456789"));
    struct Case {
        const char* what;
        QString name;
        SfvVerdict::Status status;
    };
    const Case cases[] = {
        {"up a folder", "../secret.zip", SfvVerdict::Status::Outside},
        {"up a folder the DOS way", "..\\secret.zip", SfvVerdict::Status::Outside},
        {"down and up past the folder", "sub/../../secret.zip", SfvVerdict::Status::Outside},
        {"an absolute path", dir.filePath("secret.zip"), SfvVerdict::Status::Outside},
        {"a DOS drive", "C:\\secret.zip", SfvVerdict::Status::Outside},
        {"the folder itself", "..", SfvVerdict::Status::Outside},
        {"down and up inside the folder", "sub/../inside.zip", SfvVerdict::Status::Ok},
        {"a file in a folder below", "sub\\deep.zip", SfvVerdict::Status::Ok},
    };
    QByteArray sfv;
    for (const Case& c : cases) sfv += c.name.toUtf8() + " cbf43926\r\n";
    ASSERT_TRUE(WriteAll(rel + "/rel.sfv", sfv));
    QString error;
    const QVector<SfvVerdict> v = VerifySfv(rel + "/rel.sfv", &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_EQ(v.size(), int(std::size(cases)));
    for (int i = 0; i < v.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(v[i].name, cases[i].name);
        EXPECT_EQ(v[i].status, cases[i].status);
        EXPECT_EQ(InSfvFolder(cases[i].name), cases[i].status == SfvVerdict::Status::Ok);
        if (cases[i].status == SfvVerdict::Status::Outside) {
            EXPECT_TRUE(v[i].path.isEmpty());
            EXPECT_EQ(v[i].actual, 0u);
        }
    }
    EXPECT_EQ(SfvStatusText(SfvVerdict::Status::Outside), "outside the SFV's folder, not read");

    // Nor does one list a file outside its folder.
    EXPECT_FALSE(CreateSfv(rel + "/new.sfv", {rel + "/inside.zip", dir.filePath("secret.zip")}, &error));
    EXPECT_TRUE(error.contains("outside the folder of")) << error.toStdString();
    EXPECT_FALSE(QFile::exists(rel + "/new.sfv"));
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

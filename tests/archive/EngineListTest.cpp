/*
 * Checks what ListContents reports for archives built on the spot, taken from the corpus or packed
 * by the zip tool. Each listing sets ArchivePath and FileSpec, calls ListContents, then compares
 * the rows that RecordedEngine gathered from the Listing event. Rows are appended, so a test uses
 * a fresh engine or clears them before listing again. The last test is apart from the rest: it
 * covers PrepareTimeZone, which works on the TZ variable of the whole process.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "EngineFixtures.h"
#include "core/Cp437.h"
#include "support/ZipFixtures.h"
#include "archive/LibzipEngine.h"

using namespace quarrow;
using namespace quarrow::test;

namespace {

// Gives the same bytes on every run, but without repeats that deflate could use.
QByteArray Noise(int n) {
    QByteArray b(n, '\0');
    quint32 x = 99;
    for (int i = 0; i < n; ++i) {
        // The product wraps at 32 bits. From 99 the first step gives 1178692198, whose top byte is
        // 70; the top bits are taken because the low bits of such a generator repeat after short
        // periods.
        x = x * 1664525u + 1013904223u;
        b[i] = char(x >> 24);
    }
    return b;
}

TEST(ListContents, RowsInCentralDirectoryOrderWithSizesAndRatios) {
    QTemporaryDir dir;
    const QString p = dir.filePath("a.zip");
    // Each entry stands for one case: well packed, a folder, a nested file, data that does not
    // shrink, storing on request, and empty.
    ASSERT_TRUE(MakeZip(p, {{"readme.txt", QByteArray(10000, 'a')},
                            {"docs/", {}},
                            {"docs/setup/install.txt", "install"},
                            {"random.bin", Noise(2000)},
                            {"stored.bin", "12345678", true},
                            {"empty.txt", {}}}));
    RecordedEngine e;
    e->ArchivePath = p;
    e->FileSpec = QStringLiteral("*.*");
    ASSERT_EQ(e->ListContents(), 0);
    // docs/setup/ has no entry in the archive and gets no row; the listing does not invent parent
    // folders.
    ASSERT_EQ(e.rowNames(), (QStringList{"readme.txt", "docs/", "docs/setup/install.txt",
                                         "random.bin", "stored.bin", "empty.txt"}));
    for (int i = 0; i < 6; ++i) EXPECT_EQ(e.rows[size_t(i)].Index, i);

    const ListingEntry& readme = e.rows[0];
    EXPECT_EQ(readme.EntrySize, 10000);
    EXPECT_LT(readme.PackedSize, 200);
    // The ratio is the share saved in whole percent. With 150 packed bytes it would be 98.5,
    // rounded to 99; anything below 200 gives at least 98.
    EXPECT_EQ(readme.EntryRatio, qint16(qRound(100.0 * (10000 - readme.PackedSize) / 10000)));
    EXPECT_GE(readme.EntryRatio, 98);
    EXPECT_EQ(readme.Method, 8);
    EXPECT_FALSE(readme.IsDirectory);
    EXPECT_TRUE(e.rows[1].IsDirectory);
    // libzip stores what deflate cannot shrink.
    EXPECT_EQ(e.rows[3].PackedSize, e.rows[3].EntrySize);
    EXPECT_EQ(e.rows[4].EntryRatio, 0);
    EXPECT_EQ(e.rows[4].Method, 0);
    EXPECT_EQ(e.rows[5].EntrySize, 0);
    // An empty file has no size to divide by, so its ratio is set to 0.
    EXPECT_EQ(e.rows[5].EntryRatio, 0);
    // The text has the form the contents table cuts: 8 characters of date, 5 of time.
    EXPECT_TRUE(QRegularExpression("^\\d\\d-\\d\\d-\\d\\d \\d\\d:\\d\\d$")
                    .match(readme.EntryDateTime)
                    .hasMatch())
        << readme.EntryDateTime.toStdString();
}

// Specs ignore case, and one without a folder also finds entries inside folders: *.txt selects
// docs/b.TXT. Two names in one spec that both end in b.txt still give a single row.
TEST(ListContents, FileSpecSelectsRows) {
    QTemporaryDir dir;
    const QString p = dir.filePath("a.zip");
    ASSERT_TRUE(MakeZip(p, {{"FILE_ID.DIZ", "d"}, {"a.txt", "a"}, {"docs/b.TXT", "b"}}));
    const struct {
        const char* spec;
        QStringList rows;
    } cases[] = {
        {"*.txt", {"a.txt", "docs/b.TXT"}},
        {"file_id.diz\r", {"FILE_ID.DIZ"}},
        {"/b.txt\rdocs/b.txt\r", {"docs/b.TXT"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spec);
        RecordedEngine e;
        e->ArchivePath = p;
        e->FileSpec = QString::fromUtf8(c.spec);
        EXPECT_EQ(e->ListContents(), 0);
        EXPECT_EQ(e.rowNames(), c.rows);
    }
}

TEST(ListContents, NamesDecodedByTheirUtf8FlagElseCp437) {
    const struct {
        const char* archive;
        QString first;
        const char* date;
    } cases[] = {
        {"libzip-regress/testfile-cp437.zip", QStringLiteral("üéâäàåçêëèïîìÄÅÉ"), "07-15-05 16:37"},
        {"libzip-regress/test-utf8.zip", QStringLiteral("ÄÖÜäöüßćçĉéèêëē"), "02-18-12 00:15"},
        // UTF-8 bytes without the flag are CP437 text: 0xC3 is a box corner, 0x84 is ä.
        {"libzip-regress/test-utf8-unmarked.zip", QStringLiteral("├ä├û├£"), nullptr},
        {"cpython-zipfile/zip_cp437_header.zip", QString(), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.archive);
        RecordedEngine e;
        e->ArchivePath = Corpus(QString::fromUtf8(c.archive));
        e->FileSpec = QStringLiteral("*.*");
        ASSERT_EQ(e->ListContents(), 0);
        ASSERT_FALSE(e.rows.empty());
        // Where no first name is given, only the check for replacement characters below applies.
        if (!c.first.isEmpty()) {
            EXPECT_TRUE(e.rows[0].EntryName.startsWith(c.first))
                << e.rows[0].EntryName.toStdString();
        }
        if (c.date) {
            EXPECT_EQ(e.rows[0].EntryDateTime, QString::fromLatin1(c.date));
        }
        // A replacement character would mean that bytes were decoded as UTF-8 although they are
        // not.
        for (const ListingEntry& row : e.rows)
            EXPECT_FALSE(row.EntryName.contains(QChar::ReplacementCharacter));
    }
    // Every CP437 byte of the 16-entry archive survives the round trip to the same bytes.
    RecordedEngine e;
    e->ArchivePath = Corpus("libzip-regress/test-cp437.zip");
    e->FileSpec = QStringLiteral("*.*");
    ASSERT_EQ(e->ListContents(), 0);
    ASSERT_EQ(e.rows.size(), 16u);
    QByteArray all;
    // Converting the names back and joining them lets one search per byte value, 1 to 255, show
    // that none was lost or merged with another.
    for (const ListingEntry& row : e.rows) all += unicodeToCp437(row.EntryName);
    for (int b = 1; b < 256; ++b) EXPECT_TRUE(all.contains(char(b))) << b;
}

TEST(ListContents, DateTextOfAnInfoZipArchive) {
    const QString zip = QStandardPaths::findExecutable("zip");
    if (zip.isEmpty()) GTEST_SKIP() << "Info-ZIP zip is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(WriteAll(dir.filePath("readme.txt"), QByteArray(1234, 'r')));
    // The date is set after the content, since writing would renew it. ReadWrite keeps the 1234
    // bytes, where WriteOnly alone would empty the file.
    QFile file(dir.filePath("readme.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // ZIP's own time field counts in steps of two seconds, so the even 30 comes back exactly in
    // LastModified; an odd second would not.
    const QDateTime when(QDate(1997, 8, 15), QTime(2, 18, 30));
    ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
    file.close();
    QProcess run;
    run.setWorkingDirectory(dir.path());
    // -X leaves out the extra fields, so the date can only come from that basic time field.
    run.start(zip, {"-q", "-X", "a.zip", "readme.txt"});
    ASSERT_TRUE(run.waitForFinished(30000));
    ASSERT_EQ(run.exitCode(), 0);

    RecordedEngine e;
    e->ArchivePath = dir.filePath("a.zip");
    e->FileSpec = QStringLiteral("*.*");
    ASSERT_EQ(e->ListContents(), 0);
    ASSERT_EQ(e.rows.size(), 1u);
    EXPECT_EQ(e.rows[0].EntryDateTime, QStringLiteral("08-15-97 02:18"));
    EXPECT_EQ(e.rows[0].LastModified, when);
    EXPECT_EQ(e.rows[0].EntrySize, 1234);
}

TEST(ListContents, EncryptionCommentsAndTheArchiveComment) {
    RecordedEngine e;
    e->FileSpec = QStringLiteral("*.*");
    e->ArchivePath = Corpus("libzip-regress/encrypt.zip");
    // Listing needs no password: names and sizes are readable although the data is encrypted.
    ASSERT_EQ(e->ListContents(), 0);
    ASSERT_EQ(e.rowNames(), (QStringList{"encrypted", "plain"}));
    EXPECT_TRUE(e.rows[0].Encrypted);
    // 4 bytes behind a 12-byte encryption header: it grew by 300 percent.
    EXPECT_EQ(e.rows[0].EntrySize, 4);
    EXPECT_EQ(e.rows[0].PackedSize, 16);
    // 100 * (4 - 16) / 4 = -300; the ratio is not cut off at 0 when an entry grows.
    EXPECT_EQ(e.rows[0].EntryRatio, -300);
    EXPECT_FALSE(e.rows[1].Encrypted);

    // The engine is reused, and the next listing would be appended to these two rows.
    e.rows.clear();
    e->ArchivePath = Corpus("libzip-regress/testcomment.zip");
    ASSERT_EQ(e->ListContents(), 0);
    ASSERT_EQ(e.rows.size(), 4u);
    EXPECT_EQ(e.rows[0].Comment, QString());
    EXPECT_EQ(e.rows[1].Comment, QStringLiteral("First one had no comment."));
    EXPECT_EQ(
        e->commentText(),
        QByteArray("This is the archive comment for the file.\r\n\r\nLong.\r\n\r\nLonger.\r\n"));
}

// A failed listing must show in the code alone, without a partial set of rows. A folder given as
// the archive counts as AccessDenied, not as missing.
TEST(ListContents, UnreadableArchivesGiveTheirCodeAndNoRows) {
    QTemporaryDir dir;
    const struct {
        QString path;
        qint16 code;
    } cases[] = {
        {dir.filePath("missing.zip"), ZipResult::ArchiveNotFound},
        {dir.path(), ZipResult::AccessDenied},
        {Corpus("libzip-regress/bogus.zip"), ZipResult::Corrupted},
        {Corpus("libzip-regress/multidisk.zip"), ZipResult::SplitArchive},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        RecordedEngine e;
        e->ArchivePath = c.path;
        e->FileSpec = QStringLiteral("*.*");
        EXPECT_EQ(e->ListContents(), c.code);
        EXPECT_TRUE(e.rows.empty());
    }
}

TEST(PrepareTimeZone, SetsLocalTimeOnlyWhenUnset) {
    // TZ belongs to the process, so it is put back for the tests that follow.
    const QByteArray saved = qgetenv("TZ");
    qunsetenv("TZ");
    PrepareTimeZone();
    EXPECT_EQ(qgetenv("TZ"), QByteArray(":/etc/localtime"));
    qputenv("TZ", "UTC");
    PrepareTimeZone();
    EXPECT_EQ(qgetenv("TZ"), QByteArray("UTC"));
    // qgetenv gives a null array for an unset variable and an empty one for an empty value; the
    // two are restored differently.
    if (saved.isNull()) {
        qunsetenv("TZ");
    } else {
        qputenv("TZ", saved);
    }
    ::tzset();
}

}  // namespace

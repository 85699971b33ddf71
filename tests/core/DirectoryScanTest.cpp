/*
 * Fills throwaway directories with archives, decoys and links, then checks which names are listed,
 * what row each gives and how sizes, attributes, dates and totals are worded. Names go from
 * ListFiles to ScanRows, and the rows on to TotalsText; the other tests call the attribute and
 * text functions directly. Sizes and dates follow the process-wide default QLocale: a test that
 * changes it puts it back, and the comma and AM/PM texts expected before any change rest on the
 * locale the process started with.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>

#include "core/DirectoryScan.h"
#include "support/QtPrinters.h"

using namespace quarrow;

namespace {

// Writes exactly size bytes, so a test can expect that length in a row; 0 leaves an empty file.
// The QFile closes on leaving scope, which flushes the data before the caller scans. ASSERT_TRUE
// returns from the function it stands in, so this must stay void, and a failure ends the helper
// but not its caller.
void Put(const QString& path, qint64 size) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(QByteArray(size, 'z'));
}

// Root may write to a file whatever its mode bits say, so the read-only attribute expected for the
// locked files depends on who runs the tests.
bool Privileged() {
    return geteuid() == 0;
}

// The result points into the caller's vector and is good only while that vector lives unchanged;
// null means no row has the name, compared with its case.
const FileRow* Row(const QVector<FileRow>& rows, const QString& name) {
    for (const FileRow& r : rows)
        if (r.name == name) return &r;
    return nullptr;
}

// A release directory with every kind of name the listing must take or leave.
class DirectoryScanTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test works on a half-made
    // directory. The seven zip files add up to 2000 + 1000 + 1234567 + 0 + 10 + 20 + 30 = 1237627
    // bytes, the sum the totals line is checked against; changing a size means changing that text
    // too.
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        dir = tmp.path();
        Put(dir + "/b.zip", 2000);
        Put(dir + "/A.ZIP", 1000);
        Put(dir + "/c.Zip", 1234567);
        Put(dir + "/zero.zip", 0);
        Put(dir + "/.hidden.zip", 10);
        Put(dir + "/locked.zip", 20);
        Put(dir + "/.locked-hidden.zip", 30);
        Put(dir + "/notes.txt", 5);
        Put(dir + "/a.zip.bak", 5);
        // A folder and a pipe whose names match the pattern: they must be left out for what they
        // are, not for what they are called.
        ASSERT_TRUE(QDir(dir).mkdir("x.zip"));
        ASSERT_EQ(mkfifo((dir + "/pipe.zip").toLocal8Bit().constData(), 0644), 0);
        // Write permission goes only after Put has filled the files, which it could not open for
        // writing otherwise. The directory itself stays writable, so they can still be deleted
        // with it.
        for (const char* ro : {"/locked.zip", "/.locked-hidden.zip"})
            ASSERT_TRUE(QFile::setPermissions(dir + ro, QFileDevice::ReadOwner));
    }
    // Each test gets its own fixture object and so a fresh directory, which is removed with its
    // contents when the object goes.
    QTemporaryDir tmp;
    QString dir;
};

}  // namespace

TEST_F(DirectoryScanTest, ListsEveryZipFileWithoutRegardToCaseAndNoDirectory) {
    // The comparison covers the order as well as the names. Missing from it are a.zip.bak, where
    // .zip is not the ending, the folder x.zip and the pipe.
    EXPECT_EQ(ListFiles(dir), (QStringList{".hidden.zip", ".locked-hidden.zip", "A.ZIP", "b.zip",
                                           "c.Zip", "locked.zip", "zero.zip"}));
    EXPECT_EQ(ListFiles(dir, "*.txt"), QStringList{"notes.txt"});
    // An empty folder and one that does not exist both give an empty list.
    EXPECT_TRUE(ListFiles(dir + "/x.zip").isEmpty());
    EXPECT_TRUE(ListFiles(dir + "/missing").isEmpty());
}

TEST_F(DirectoryScanTest, RowsCarrySizeDateAndAttributes) {
    const QVector<FileRow> rows = ScanRows(dir, ListFiles(dir));
    ASSERT_EQ(rows.size(), 7);

    const FileRow* c = Row(rows, "c.Zip");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->size, 1234567);
    EXPECT_EQ(c->sizeText, "1,234,567");
    EXPECT_EQ(c->attributeText, "Archive");
    EXPECT_EQ(c->dateText, DateTimeText(QFileInfo(dir + "/c.Zip").lastModified()));
    EXPECT_FALSE(c->dateText.isEmpty());

    const FileRow* zero = Row(rows, "zero.zip");
    ASSERT_TRUE(zero);
    // An empty archive keeps its row and a size of 0, but its size text is blank rather than "0".
    EXPECT_EQ(zero->size, 0);
    EXPECT_TRUE(zero->sizeText.isEmpty());

    EXPECT_EQ(Row(rows, ".hidden.zip")->attributeText, "Hidden-Archive");
    if (Privileged()) {
        // The user may write anything, so nothing is read-only to them.
        EXPECT_EQ(Row(rows, "locked.zip")->attributeText, "Archive");
        EXPECT_EQ(Row(rows, ".locked-hidden.zip")->attributeText, "Hidden-Archive");
    } else {
        // Not writable is 1, a leading dot 2 and an archive 32: locked.zip is 33, which has a
        // text, while .locked-hidden.zip comes to 35, which has none and is shown as an error with
        // its number.
        EXPECT_EQ(Row(rows, "locked.zip")->attributeText, "ReadOnly-Archive");
        EXPECT_EQ(Row(rows, ".locked-hidden.zip")->attributeText, "ERR: 35");
    }

    EXPECT_EQ(TotalsText(rows), " 7 Files 1,237,627 bytes (1.2 MiB)");
}

TEST_F(DirectoryScanTest, ANameThatVanishedSinceTheListingGivesNoRow) {
    // The names are taken before the removal, so ScanRows is handed one that no longer leads to a
    // file.
    const QStringList names = ListFiles(dir);
    ASSERT_TRUE(QFile::remove(dir + "/b.zip"));
    QVector<std::pair<int, int>> calls;
    const QVector<FileRow> rows = ScanRows(dir, names, [&](int done, int total) {
        calls.append({done, total});
    });
    EXPECT_EQ(rows.size(), names.size() - 1);
    EXPECT_EQ(Row(rows, "b.zip"), nullptr);
    // Progress is told for every listed name, in order.
    ASSERT_EQ(calls.size(), names.size());
    // The first number is how many names came before this one, so seven names give (0, 7) to (6,
    // 7) and never (7, 7); the vanished name counts as well.
    for (int i = 0; i < calls.size(); ++i)
        EXPECT_EQ(calls[i], std::make_pair(i, int(names.size())));
}

TEST(FileAttributes, DirectoriesAndMissingFilesAreNoArchives) {
    QTemporaryDir tmp;
    EXPECT_EQ(FileAttributes(tmp.path()), 0);
    EXPECT_EQ(FileAttributes(tmp.path() + "/missing.zip"), 0);
    EXPECT_TRUE(QDir(tmp.path()).mkdir(".cache"));
    // The leading dot gives 2, and being a folder keeps the 32 for archives out.
    EXPECT_EQ(FileAttributes(tmp.path() + "/.cache"), 2);
}

TEST(SizeText, GroupsDigitsByThree) {
    const std::pair<qint64, const char*> cases[] = {
        {0, ""},
        {1, "1"},
        {999, "999"},
        {1000, "1,000"},
        {1234567, "1,234,567"},
        {1000000000000LL, "1,000,000,000,000"},
    };
    for (const auto& [n, text] : cases) EXPECT_EQ(SizeText(n), text) << n;

    // Even a locale that leaves the separators out by default groups them.
    const QLocale saved;
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(SizeText(1234567), "1,234,567");
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(SizeText(1234567), "1.234.567");
    QLocale::setDefault(saved);
}

TEST(AttributeText, EveryValueOfTheTableAndTheRest) {
    // The texts belong to whole values and can't be built up bit by bit: 39 (1 + 2 + 4 + 32) has a
    // text, yet 35, 37 and 38, which leave out one of its smaller bits, give the error form.
    const std::pair<int, const char*> cases[] = {
        {0, "Normal"},          {1, "ReadOnly"},
        {2, "Hidden"},          {3, "ReadOnly-Hidden"},
        {4, "System"},          {5, "ReadOnly-System"},
        {6, "Hidden-System"},   {7, "ReadOnly-HIdden-System"},
        {32, "Archive"},        {33, "ReadOnly-Archive"},
        {34, "Hidden-Archive"}, {35, "ERR: 35"},
        {36, "System-Archive"}, {37, "ERR: 37"},
        {38, "ERR: 38"},        {39, "ReadOnly-Hidden-System-Archive"},
        {8, "ERR: 8"},          {16, "ERR: 16"},
        {128, "ERR: 128"},      {-1, "ERR: -1"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(AttributeText(value), text) << value;
}

TEST(ByteTotalText, TheUnitShownIsTrue) {
    // Units step by 1024 and the rounding must not push a value into the next one: 1048577400 /
    // 1048576 is just over 1000, still below 1024, so it stays in MiB with a grouped thousand.
    // Below 1024 bytes no unit is added.
    const std::pair<qint64, const char*> cases[] = {
        {0, "0 bytes"},
        {1023, "1,023 bytes"},
        {1024, "1,024 bytes (1.0 KiB)"},
        {1048577400, "1,048,577,400 bytes (1,000.0 MiB)"},
        {5368709120, "5,368,709,120 bytes (5.0 GiB)"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(ByteTotalText(bytes), text) << bytes;
}

TEST(TotalsText, CountAndByteSum) {
    EXPECT_EQ(TotalsText({}), " 0 Files 0 bytes");
    QVector<FileRow> rows(3);
    rows[0].size = 500000;
    rows[1].size = 250000;
    rows[2].size = 250000;
    // 1000000 / 1024 = 976.56, rounded to one decimal.
    EXPECT_EQ(TotalsText(rows), " 3 Files 1,000,000 bytes (976.6 KiB)");
    rows = QVector<FileRow>(2);
    EXPECT_EQ(TotalsText(rows), " 2 Files 0 bytes");
}

TEST(DateTimeText, GeneralAndShortForms) {
    const QDateTime when(QDate(2024, 1, 5), QTime(15, 4, 5));
    EXPECT_EQ(DateTimeText(when), "1/5/24 3:04:05 PM");
    EXPECT_EQ(ShortDateTimeText(when), "1/5/24 3:04 PM");
    // An invalid date gives an empty text.
    EXPECT_TRUE(DateTimeText(QDateTime()).isEmpty());

    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(DateTimeText(when), "05.01.24 15:04:05");
    EXPECT_EQ(ShortDateTimeText(when), "05.01.24 15:04");
    QLocale::setDefault(saved);
}

// The table shows what a link points to, as a file manager does: a link to an archive is a
// row with the archive's size and date; a dangling link or one to a folder is none.
TEST(DirectoryScanLinks, ALinkIsListedAsWhatItPointsTo) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString dir = tmp.path();
    // The size is one a link would not have of its own, so a row that described the link instead
    // of its target would show.
    Put(dir + "/real.zip", 4321);
    ASSERT_TRUE(QDir(dir).mkdir("folder.zip"));
    ASSERT_TRUE(QFile::link(dir + "/real.zip", dir + "/link.zip"));
    ASSERT_TRUE(QFile::link(dir + "/missing.zip", dir + "/dangling.zip"));
    ASSERT_TRUE(QFile::link(dir + "/folder.zip", dir + "/to-folder.zip"));
    EXPECT_EQ(ListFiles(dir), (QStringList{"link.zip", "real.zip"}));
    const QVector<FileRow> rows = ScanRows(dir, ListFiles(dir));
    ASSERT_EQ(rows.size(), 2);
    for (const FileRow& row : rows) {
        SCOPED_TRACE(row.name.toStdString());
        EXPECT_EQ(row.size, 4321);
        EXPECT_EQ(row.modified, QFileInfo(dir + "/real.zip").lastModified());
        EXPECT_EQ(row.dateText, DateTimeText(QFileInfo(dir + "/real.zip").lastModified()));
        EXPECT_EQ(row.attributeText, "Archive");
    }
}

/*
 * Checks the report of bad archives from its rows to the saved text, and the run of Info-ZIP's
 * tester whose output users read. AddBadZipRow collects rows in a StatusOfFiles, and SaveStatusLog
 * writes that object to disk. Saving is also tried where it must fail: in a missing folder, on a
 * full tmpfs and under a lowered file size limit. The last two share one check that the old log
 * survives. Their helpers change the state of the machine or the process in the constructor and
 * undo it in the destructor, so their scope decides how long the change lasts.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>

#include "batch/StatusLog.h"
#include "core/DirectoryScan.h"
#include "support/FakeUi.h"
#include "support/ZipFixtures.h"

namespace quarrow {
namespace {

using namespace test;

// Size and date are read from the file itself. The size has commas between thousands, and an empty
// file shows no size rather than "0". The date is the time of last modification.
TEST(AddBadZipRow, DescribesTheArchiveOnDisk) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char* name;
        qint64 bytes;
        const char* size;
    };
    const Case cases[] = {
        {"a million bytes", 1000000, "1,000,000"},
        {"under a thousand", 999, "999"},
        {"empty file leaves the size empty", 0, ""},
    };
    StatusOfFiles status;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The byte count is part of the name, so each case gets a file of its own, such as
        // GAME999.ZIP.
        const QString path = dir.filePath(QStringLiteral("GAME%1.ZIP").arg(c.bytes));
        ASSERT_TRUE(WriteAll(path, QByteArray(c.bytes, 'x')));
        AddBadZipRow(status, QStringLiteral("Had an Error!"), path,
                     QStringLiteral("list of bad Zip Files"));
        const BadZipRow& row = status.badZips.last();
        EXPECT_EQ(row.fileName, QFileInfo(path).fileName());
        EXPECT_EQ(row.size, QString::fromLatin1(c.size));
        EXPECT_EQ(row.date, ShortDateTimeText(QFileInfo(path).lastModified()));
        EXPECT_FALSE(row.date.isEmpty());
        EXPECT_EQ(row.status, QStringLiteral("Had an Error!"));
        EXPECT_EQ(row.fullPath, path);
    }
    EXPECT_EQ(status.caption, QStringLiteral("list of bad Zip Files"));
    // Each call adds a row and keeps the earlier ones; the caption is simply set again.
    EXPECT_EQ(status.badZips.size(), 3);
}

// An archive may disappear before it is reported. The row is still added, with the name taken from
// the path, an empty size and a fixed text in place of the date, and the message list is left
// alone.
TEST(AddBadZipRow, VanishedArchiveShowsNoSizeAndSaysItIsGone) {
    QTemporaryDir dir;
    StatusOfFiles status;
    status.messages << QStringLiteral("kept");
    AddBadZipRow(status, QStringLiteral("Had an Error!"), dir.filePath(QStringLiteral("gone.zip")),
                 QStringLiteral("list of bad Zip Files"));
    ASSERT_EQ(status.badZips.size(), 1);
    EXPECT_EQ(status.badZips[0].fileName, QStringLiteral("gone.zip"));
    EXPECT_EQ(status.badZips[0].size, QString());
    EXPECT_EQ(status.badZips[0].date, kVanishedDate);
    EXPECT_EQ(status.messages, QStringList{QStringLiteral("kept")});
}

TEST(SaveStatusLog, WritesCaptionRowsAndLinesAsCrLfText) {
    QTemporaryDir dir;
    StatusOfFiles status;
    status.caption = QStringLiteral("list of bad Zip Files");
    // The row's texts go into the log as they stand, separated by tabs. The full path is not
    // written, which is why "/x/A.ZIP" appears below in the messages alone.
    status.badZips << BadZipRow{QStringLiteral("A.ZIP"), QStringLiteral("1,234"),
                                QStringLiteral("1/2/24 3:04 PM"), QStringLiteral("Had an Error!"),
                                QStringLiteral("/x/A.ZIP")};
    status.messages << QStringLiteral("/x/A.ZIP  Test failed - Errors in the archive.")
                    << QStringLiteral("/x/B.ZIP  All files tested OK. (Some files were skipped)");
    const QString path = dir.filePath(QStringLiteral("log.txt"));
    // The old file is far longer than the new log, so leftover bytes at the end would show as
    // well.
    ASSERT_TRUE(WriteAll(path, QByteArray(5000, 'o')));  // replaced, not appended to
    QString error;
    ASSERT_TRUE(SaveStatusLog(status, path, &error)) << error.toStdString();
    // Compared byte for byte: this fixes the section order, the blank line between the sections
    // and the CRLF after the last line.
    EXPECT_EQ(ReadAll(path),
              QByteArray("list of bad Zip Files\r\n"
                         "Bad Archives\r\n"
                         "FileName\tSize\tLast Accessed\tFile Attributes\r\n"
                         "A.ZIP\t1,234\t1/2/24 3:04 PM\tHad an Error!\r\n"
                         "\r\n"
                         "Misc. Report\r\n"
                         "/x/A.ZIP  Test failed - Errors in the archive.\r\n"
                         "/x/B.ZIP  All files tested OK. (Some files were skipped)\r\n"));
}

TEST(SaveStatusLog, UnwritablePlaceIsReportedAndLeavesNoFile) {
    QTemporaryDir dir;
    StatusOfFiles status;
    // Neither folder on the way exists, and saving must not create them.
    const QString path = dir.filePath(QStringLiteral("missing/dir/log.txt"));
    QString error;
    EXPECT_FALSE(SaveStatusLog(status, path, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(path));
}

// A small tmpfs filled to the brim, where the machine lets the test mount one.
class FullTmpfs {
public:
    // Mounts over an existing folder. Failure is no error here: mounted() stays false and why()
    // holds the reason, which the test gives when it skips.
    explicit FullTmpfs(const QString& dir) : dir_(QFile::encodeName(dir)) {
        if (::geteuid() != 0) {
            why_ = "mounting a tmpfs needs root";
            return;
        }
        if (::mount("tmpfs", dir_.constData(), "tmpfs", 0, "size=256k") != 0) {
            why_ = std::string("tmpfs cannot be mounted here: ") + std::strerror(errno);
            return;
        }
        mounted_ = true;
    }
    ~FullTmpfs() {
        // A lazy unmount takes the file system out of the tree even if something still has a file
        // open on it.
        if (mounted_) ::umount2(dir_.constData(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }
    // Writes a filler file until the disk takes no more.
    bool fill() const {
        QFile filler(QFile::decodeName(dir_) + QStringLiteral("/filler"));
        // Unbuffered, so each write meets the disk at once and the loop sees the first one that
        // fails. With a buffer, a write could seem to succeed after the space had run out.
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return false;
        const QByteArray block(4096, 'f');
        // Ends at the first short or failed write. At 256 KB there is room for at most 64 blocks
        // of 4096 bytes.
        while (filler.write(block) == block.size()) {
        }
        return true;
    }

private:
    QByteArray dir_;
    bool mounted_ = false;
    std::string why_;
};

// Lowers the file size limit (with SIGXFSZ ignored, so writes past it fail with EFBIG), the
// same for root and other users, and restores both.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        // The word struct is needed, since the function sigaction hides the type of the same name.
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        // Has to come before the limit is lowered: by default SIGXFSZ ends the process at the
        // first write past the limit.
        sigaction(SIGXFSZ, &ignore, &previousAction_);
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit small = saved_;
        // Lowers the soft limit alone. The hard limit stays, so a process without root rights can
        // raise the soft one again in the destructor.
        small.rlim_cur = bytes;
        active_ = setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~FileSizeLimit() {
        // Undone in reverse order, so the signal stays ignored until the old limit is back.
        setrlimit(RLIMIT_FSIZE, &saved_);
        sigaction(SIGXFSZ, &previousAction_, nullptr);
    }
    bool active() const { return active_; }

private:
    struct sigaction previousAction_ {};
    rlimit saved_{};
    bool active_ = false;
};

// A log of some 7 KB: more than the limits below leave room for, less than the file's write
// buffer, so that nothing reaches the disk before the file is committed.
StatusOfFiles SevenKilobyteLog() {
    StatusOfFiles status;
    status.caption = QStringLiteral("list of bad Zip Files");
    // The 120 lines have 57 to 59 characters each and with their CRLF come to 7210 bytes, well
    // past the 4096 that the size limit allows.
    for (int i = 0; i < 120; ++i)
        status.messages
            << QStringLiteral("/releases/GAME%1.ZIP  Test failed - Errors in the archive.").arg(i);
    return status;
}

// Saving over "old log" in dir fails with a reason, keeps the old log whole and leaves no
// temporary file.
void ExpectTheOldLogKept(const QString& dir) {
    const QString path = dir + QStringLiteral("/log.txt");
    QString error;
    EXPECT_FALSE(SaveStatusLog(SevenKilobyteLog(), path, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(ReadAll(path), QByteArray("old log\r\n"));
    // Hidden files are listed too, because a temporary file may have a name that starts with a
    // dot.
    QStringList left = QDir(dir).entryList(QDir::Files | QDir::Hidden);
    // Present on the filled tmpfs; under the file size limit there is none and this does nothing.
    left.removeAll(QStringLiteral("filler"));
    EXPECT_EQ(left, QStringList{QStringLiteral("log.txt")});
}

TEST(SaveStatusLog, AFullDiskIsReportedAndKeepsTheOldLog) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString dir = tmp.filePath(QStringLiteral("disk"));
    ASSERT_TRUE(QDir().mkpath(dir));
    // Declared after the temporary folder and so destroyed before it: the tmpfs is unmounted
    // first, then the folder beneath it is removed.
    FullTmpfs disk(dir);
    if (!disk.mounted()) GTEST_SKIP() << disk.why();
    // The old log must be written before the disk is filled, while there is still room for it.
    ASSERT_TRUE(WriteAll(dir + QStringLiteral("/log.txt"), "old log\r\n"));
    ASSERT_TRUE(disk.fill());
    ExpectTheOldLogKept(dir);
}

TEST(SaveStatusLog, AFileSizeLimitIsReportedAndKeepsTheOldLog) {
    // Stands for the full disk for root and other users alike.
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    ASSERT_TRUE(WriteAll(tmp.filePath(QStringLiteral("log.txt")), "old log\r\n"));
    // Set after the old log is written. It holds for the whole process until the end of the test,
    // so any other file written in between falls under it too.
    FileSizeLimit limit(4096);
    ASSERT_TRUE(limit.active());
    ExpectTheOldLogKept(tmp.path());
}

// Skips its tests where unzip is not installed. The test for a missing program is a plain TEST and
// therefore runs on such machines too.
class InfoZipTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty())
            GTEST_SKIP() << "Info-ZIP unzip is not installed (scripts/deps.sh installs it)";
        ASSERT_TRUE(dir.isValid());
    }
    QTemporaryDir dir;
};

TEST_F(InfoZipTest, ReportsGoodAndBadArchivesInTurn) {
    const QString good = dir.filePath(QStringLiteral("good.zip"));
    ASSERT_TRUE(MakeZip(good, {{QStringLiteral("readme.txt"), "hello"}}));
    const QString bad = dir.filePath(QStringLiteral("broken.zip"));
    // A copy in the test's own folder keeps the corpus file out of the run.
    ASSERT_TRUE(QFile::copy(Corpus(QStringLiteral("libzip-regress/broken.zip")), bad));
    FakeUi ui;
    const InfoZipTestResult result = RunInfoZipTest({good, bad}, &ui);
    EXPECT_TRUE(result.installed);
    const qsizetype goodAt = result.output.indexOf(QStringLiteral("No errors detected"));
    const qsizetype badAt = result.output.indexOf(QStringLiteral("bad CRC"));
    EXPECT_GE(goodAt, 0) << result.output.toStdString();
    // indexOf gives -1 for a missing text, so this fails both when the bad archive is not reported
    // and when it is reported before the good one.
    EXPECT_GT(badAt, goodAt) << result.output.toStdString();
}

TEST_F(InfoZipTest, NamesAreNeitherWildcardsNorOptions) {
    // "a[1].zip" as a pattern would match the good "a1.zip"; the broken one must be tested.
    const QString literal = dir.filePath(QStringLiteral("a[1].zip"));
    ASSERT_TRUE(QFile::copy(Corpus(QStringLiteral("libzip-regress/broken.zip")), literal));
    // This archive is never passed to the tester. It lies there as the file that a pattern would
    // pick by mistake.
    ASSERT_TRUE(MakeZip(dir.filePath(QStringLiteral("a1.zip")), {{QStringLiteral("x"), "x"}}));
    const QString dash = dir.filePath(QStringLiteral("-q.zip"));
    ASSERT_TRUE(MakeZip(dash, {{QStringLiteral("y.txt"), "y"}}));
    const InfoZipTestResult result = RunInfoZipTest({literal, dash});
    EXPECT_TRUE(result.output.contains(QStringLiteral("bad CRC"))) << result.output.toStdString();
    // "bad CRC" alone does not tell which archive was read; the full name with its brackets does.
    EXPECT_TRUE(result.output.contains(literal)) << result.output.toStdString();
    EXPECT_TRUE(
        result.output.contains(QStringLiteral("No errors detected in compressed data of ") + dash))
        << result.output.toStdString();
}

// The entry needs a password that nobody supplies. The run has to come back by itself and say that
// it passed the entry over.
TEST_F(InfoZipTest, EncryptedEntryIsSkippedWithoutWaitingForAPassword) {
    const InfoZipTestResult result =
        RunInfoZipTest({Corpus(QStringLiteral("libzip-regress/encrypt.zip"))});
    EXPECT_TRUE(result.output.contains(QStringLiteral("skipping"))) << result.output.toStdString();
}

TEST(InfoZipMissing, SaysPlainlyThatTheTesterIsNotInstalled) {
    // The third argument replaces the program to run. The archive is not created here, since the
    // missing program alone should decide the result.
    const InfoZipTestResult result = RunInfoZipTest(
        {QStringLiteral("/tmp/x.zip")}, nullptr, QStringLiteral("quarrow-no-such-unzip-program"));
    EXPECT_FALSE(result.installed);
    EXPECT_EQ(result.output, kInfoZipMissing);
}

}  // namespace
}  // namespace quarrow

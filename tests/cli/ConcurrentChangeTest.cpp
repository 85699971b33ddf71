// Two quarrow-cli processes changing one archive, and an archive replaced behind a change:
// no change may be lost and no archive overwritten.

#include <gtest/gtest.h>
#include <stdio.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <memory>

#include "support/ZipFixtures.h"

using namespace quarrow::test;

namespace {

const QString kCli = QStringLiteral(QUARROW_BIN_DIR "/quarrow-cli");
const QString kBusy = QStringLiteral(
    "Another application is currently performing a similar task. Wait until the other "
    "application has completed its operation.");

// Fills n bytes from a linear congruential sequence that wraps modulo 2^32 and keeps the top byte
// of each state. The same seed gives the same bytes in every run. Seed 1 steps to 1015568748,
// whose top byte is 60, so that is the first byte.
QByteArray Noise(qsizetype n, quint32 seed) {
    QByteArray b(n, '\0');
    for (qsizetype i = 0; i < n; ++i) {
        seed = seed * 1664525u + 1013904223u;
        b[i] = char(seed >> 24);
    }
    return b;
}

class ConcurrentChange : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        root = dir.path();
        config = root + "/config";
        QDir().mkpath(config);
        QDir().mkpath(root + "/work");
        // Work directory, no comment or NFO file, best compression (slow on noise: the adds
        // overlap in time).
        QByteArray cfg = (root + "/work").toUtf8() + "\r\n\r\n\r\n" + root.toUtf8() + "\r\n";
        // Each value goes on its own line with a space either side, so 9 becomes " 9 " and CRLF.
        for (int v : {0, 0, 0, 0, 9, 0}) cfg += " " + QByteArray::number(v) + " \r\n";
        ASSERT_TRUE(WriteAll(config + "/quarrow.cfg", cfg));
        for (const char* list : {"/nfo.cfg", "/shitlist.cfg", "/paths.cfg"})
            ASSERT_TRUE(WriteAll(config + list, ""));
    }

    // Runs the tool with root as its working directory, so tests can pass bare names such as
    // s.zip. The caller owns the process and must wait for it before reading its exit code.
    std::unique_ptr<QProcess> start(const QStringList& args) {
        auto p = std::make_unique<QProcess>();
        p->setWorkingDirectory(root);
        p->start(kCli, QStringList{"--config-dir", config} + args);
        EXPECT_TRUE(p->waitForStarted());
        // With its input closed, a child that reads standard input gets end-of-file instead of
        // waiting for an answer.
        p->closeWriteChannel();
        return p;
    }

    // Lists dot-files directly in root, which is how the tests see a temporary copy. QDir::Hidden
    // is needed because Qt otherwise leaves such names out.
    QStringList hidden() const {
        return QDir(root).entryList(QStringList{".*"}, QDir::Files | QDir::Hidden | QDir::System);
    }

    QTemporaryDir dir;
    QString root, config;
};

TEST_F(ConcurrentChange, TwoAddsAtOnceKeepBothFilesOrOneReportsBusy) {
    ASSERT_TRUE(WriteAll(root + "/x1.bin", Noise(6 << 20, 1)));
    ASSERT_TRUE(WriteAll(root + "/x2.bin", Noise(6 << 20, 2)));
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const QString zip = root + "/s.zip";
        ASSERT_TRUE(MakeZip(zip, {{"readme.txt", "hello"}}));
        auto first = start({"--yes", "add", "--file", "x1.bin", "s.zip"});
        auto second = start({"--yes", "add", "--file", "x2.bin", "s.zip"});
        // The second process keeps running during this wait, so the waits in sequence do not
        // serialize the adds.
        ASSERT_TRUE(first->waitForFinished(60000));
        ASSERT_TRUE(second->waitForFinished(60000));
        const QStringList names = ZipEntryNames(zip);
        EXPECT_TRUE(names.contains("readme.txt"));
        int added = 0;
        for (auto* p : {first.get(), second.get()}) {
            const QString out = QString::fromUtf8(p->readAllStandardOutput());
            const QString file = p == first.get() ? "x1.bin" : "x2.bin";
            if (p->exitCode() == 0) {
                EXPECT_TRUE(names.contains(file)) << file.toStdString() << " reported added";
                EXPECT_EQ(ZipEntryData(zip, file), ReadAll(root + "/" + file));
                ++added;
            } else {
                // The message carries the absolute path although the command was given the
                // relative s.zip.
                EXPECT_TRUE(out.contains(zip + "  " + kBusy)) << out.toStdString();
                EXPECT_FALSE(names.contains(file));
            }
        }
        // Two busy reports would satisfy the loop above, so at least one add must also succeed.
        EXPECT_GE(added, 1);
        EXPECT_EQ(hidden(), QStringList()) << "no temporary file is left";
    }
}

TEST_F(ConcurrentChange, AnArchiveRenamedIntoPlaceDuringAnAddIsNotOverwritten) {
    ASSERT_TRUE(WriteAll(root + "/big.bin", Noise(24 << 20, 3)));
    const QString zip = root + "/s.zip";
    ASSERT_TRUE(MakeZip(zip, {{"readme.txt", "old"}}));
    ASSERT_TRUE(MakeZip(root + "/B.zip", {{"other.txt", "the archive moved into place"}}));
    // Read before the rename, after which B.zip no longer exists under its own name.
    const QByteArray replacement = ReadAll(root + "/B.zip");

    auto add = start({"--yes", "add", "--file", "big.bin", "s.zip"});
    // Once the add writes its new copy, another archive is moved over the path.
    QDeadlineTimer deadline(30000);
    // Ends on a temporary file, on the add's exit or after 30 seconds; the assertion below lets
    // only the first case go on.
    while (hidden().isEmpty() && add->state() == QProcess::Running && !deadline.hasExpired())
        QThread::msleep(2);
    ASSERT_FALSE(hidden().isEmpty()) << "the add finished before it could be raced";
    // POSIX rename replaces an existing target in one step, whereas QFile::rename refuses when the
    // target exists.
    ASSERT_EQ(::rename(QFile::encodeName(root + "/B.zip").constData(),
                       QFile::encodeName(zip).constData()),
              0);
    ASSERT_TRUE(add->waitForFinished(60000));

    // Compares raw bytes, so even a rewrite that kept the same entries would fail.
    EXPECT_EQ(ReadAll(zip), replacement) << "the archive moved into place was overwritten";
    const QString out = QString::fromUtf8(add->readAllStandardOutput());
    EXPECT_EQ(add->exitCode(), 1);
    EXPECT_TRUE(out.contains(zip + "  " + kBusy)) << out.toStdString();
    EXPECT_EQ(hidden(), QStringList()) << "the discarded copy is removed";
}

}  // namespace

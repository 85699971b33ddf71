// quarrow-cli killed (SIGKILL) at random moments while it processes a large archive, or many
// small ones on four workers: each archive is each time either the original or the complete
// result, never something between, and the next run removes and lists what the killed one
// left behind.

#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QVector>

#include "support/ZipFixtures.h"

using namespace quarrow::test;

namespace {

const QString kCli = QStringLiteral(QUARROW_BIN_DIR "/quarrow-cli");

QByteArray Noise(qsizetype n, quint32 seed) {
    QByteArray b(n, '\0');
    for (qsizetype i = 0; i < n; ++i) {
        seed = seed * 1664525u + 1013904223u;
        b[i] = char(seed >> 24);
    }
    return b;
}

// An archive as its entries' names and contents and its comment: what a user gets out of
// it, whatever bytes hold it. Empty when libzip cannot read it whole.
struct Contents {
    QMap<QString, QByteArray> entries;
    QByteArray comment;
    bool operator==(const Contents& o) const {
        return entries == o.entries && comment == o.comment;
    }
};

Contents Read(const QString& path) {
    Contents c;
    for (const QString& name : ZipEntryNames(path)) {
        const QByteArray data = ZipEntryData(path, name);
        if (data.isNull()) return {};
        c.entries.insert(name, data);
    }
    c.comment = ZipComment(path);
    return c;
}

class CrashConsistency : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        root = dir.path();
        area = root + "/area";
        config = root + "/config";
        for (const QString& d : {area, config, root + "/work"}) ASSERT_TRUE(QDir().mkpath(d));
        comment = QByteArray("\xC9\xCD\xCD\xBB\r\n\xBA Q \xBA\r\n\xC8\xCD\xCD\xBC\r\n");
        nfo = "the release's own nfo\r\n";
        ASSERT_TRUE(WriteAll(root + "/comment.txt", comment));
        ASSERT_TRUE(WriteAll(root + "/mine.nfo", nfo));
        const QByteArray crlf("\r\n");
        QByteArray cfg = (root + "/work").toUtf8() + crlf + (root + "/comment.txt").toUtf8() +
                         crlf + (root + "/mine.nfo").toUtf8() + crlf + root.toUtf8() + crlf;
        for (int v : {0, 0, 0, 0, 2, 0}) cfg += " " + QByteArray::number(v) + " " + crlf;
        ASSERT_TRUE(WriteAll(config + "/quarrow.cfg", cfg));
        ASSERT_TRUE(WriteAll(config + "/nfo.cfg", "mine.nfo\r\n"));
        ASSERT_TRUE(WriteAll(config + "/shitlist.cfg", "README.TXT\r\nADVERT.EXE\r\n"));
        ASSERT_TRUE(WriteAll(config + "/paths.cfg", ""));
    }

    QProcess* start(const QStringList& args) {
        auto* p = new QProcess;
        p->setWorkingDirectory(area);
        p->start(kCli, QStringList{"--config-dir", config} + args);
        EXPECT_TRUE(p->waitForStarted());
        p->closeWriteChannel();
        return p;
    }

    QStringList leftovers() const {
        QStringList names;
        for (const QString& name :
             QDir(area).entryList(QStringList{".*"}, QDir::Files | QDir::Hidden | QDir::System))
            if (name.contains(".qtmp-") || name.contains(".part-")) names << name;
        return names;
    }

    QTemporaryDir dir;
    QString root, area, config;
    QByteArray comment, nfo;
};

TEST_F(CrashConsistency, AKilledProcessLeavesTheOriginalOrTheResultAndTheNextRunTidiesUp) {
    // Tens of megabytes, stored so that the test makes them quickly; the removals and the NFO
    // make process rewrite all of it.
    const QString pristine = root + "/pristine.zip";
    ASSERT_TRUE(MakeZip(pristine,
                        {{"readme.txt", "junk", true},
                         {"part1.bin", Noise(12 << 20, 1), true},
                         {"docs/advert.exe", "MZ advert", true},
                         {"part2.bin", Noise(12 << 20, 2), true},
                         {"part3.bin", Noise(12 << 20, 3), true}},
                        "old comment"));
    const Contents original = Read(pristine);
    ASSERT_EQ(original.entries.size(), 5);
    Contents result = original;
    result.entries.remove("readme.txt");
    result.entries.remove("docs/advert.exe");
    result.entries.insert("mine.nfo", nfo);
    result.comment = comment;

    const QString archive = area + "/rel.zip";
    const QString small = area + "/small.zip";
    const auto restore = [&] {
        QFile::remove(archive);
        return QFile::copy(pristine, archive);
    };

    // One whole run: the result it must give, and how long it takes.
    ASSERT_TRUE(restore());
    QElapsedTimer clock;
    clock.start();
    {
        std::unique_ptr<QProcess> whole(start({"process", "rel.zip"}));
        ASSERT_TRUE(whole->waitForFinished(60000));
        ASSERT_EQ(whole->exitCode(), 0) << whole->readAll().toStdString();
    }
    const qint64 runMs = std::max<qint64>(clock.elapsed(), 20);
    ASSERT_EQ(Read(archive), result);
    ASSERT_EQ(leftovers(), QStringList());

    constexpr int kKills = 24;
    QRandomGenerator random(20261222);
    int asOriginal = 0, asResult = 0, withLeftovers = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        ASSERT_TRUE(restore());
        std::unique_ptr<QProcess> p(start({"process", "rel.zip"}));
        // Every other kill waits for the rewrite to begin, so that many land inside it; the
        // others come anywhere in the run.
        clock.restart();
        if (kill % 2 == 1) {
            while (leftovers().isEmpty() && p->state() == QProcess::Running &&
                   clock.elapsed() < 10 * runMs)
                QThread::usleep(200);
            QThread::usleep(random.bounded(quint32(std::max<qint64>(runMs / 3, 1))) * 1000);
        } else {
            QThread::usleep(random.bounded(quint32(runMs)) * 1000);
        }
        ::kill(pid_t(p->processId()), SIGKILL);
        ASSERT_TRUE(p->waitForFinished(10000));

        const Contents now = Read(archive);
        const bool isOriginal = now == original;
        const bool isResult = now == result;
        EXPECT_TRUE(isOriginal || isResult)
            << "neither the original nor the result: " << now.entries.size() << " entries";
        asOriginal += isOriginal;
        asResult += isResult;

        // The next run in the folder removes what the killed one left, and says so.
        const QStringList left = leftovers();
        withLeftovers += !left.isEmpty();
        ASSERT_TRUE(MakeZip(small, {{"a.txt", "a"}, {"readme.txt", "junk"}}));
        std::unique_ptr<QProcess> next(start({"process", "small.zip"}));
        ASSERT_TRUE(next->waitForFinished(60000));
        const QString out = QString::fromUtf8(next->readAllStandardOutput());
        EXPECT_EQ(next->exitCode(), 0) << out.toStdString();
        for (const QString& name : left)
            EXPECT_TRUE(out.contains(area + "/" + name)) << name.toStdString() << "\n"
                                                         << out.toStdString();
        EXPECT_EQ(leftovers(), QStringList());
        EXPECT_EQ(ZipEntryNames(small), (QStringList{"a.txt", "mine.nfo"}));
        if (kill % 6 == 0) {
            // Whichever it was, a run to the end now gives the result.
            std::unique_ptr<QProcess> again(start({"process", "rel.zip"}));
            ASSERT_TRUE(again->waitForFinished(60000));
            EXPECT_EQ(Read(archive), result);
        }
    }
    std::printf("%d kills: %d left the original, %d the result, %d left temporary files\n",
                kKills, asOriginal, asResult, withLeftovers);
    EXPECT_EQ(asOriginal + asResult, kKills);
    EXPECT_GT(withLeftovers, 0) << "no kill came while the archive was being rewritten";
}

// Four workers over many small archives, killed at random moments: every archive is the
// original or the complete result, never something between, and the next run over the
// folder removes every temporary file the killed one left and finishes the work.
TEST_F(CrashConsistency, FourWorkersKilledAtRandomLeaveEachArchiveTheOriginalOrTheResult) {
    constexpr int kArchives = 32;
    const QString pristine = root + "/pristine";
    ASSERT_TRUE(QDir().mkpath(pristine));
    QStringList names;
    QVector<Contents> originals, results;
    for (int i = 0; i < kArchives; ++i) {
        const QString name = QStringLiteral("rel%1.zip").arg(i, 2, 10, QLatin1Char('0'));
        ASSERT_TRUE(MakeZip(pristine + "/" + name,
                            {{"readme.txt", "junk", true},
                             {"part.bin", Noise(192 << 10, quint32(100 + i)), true},
                             {"docs/advert.exe", "MZ advert", true}},
                            "old comment"));
        names << name;
        originals << Read(pristine + "/" + name);
        ASSERT_EQ(originals.last().entries.size(), 3);
        Contents result = originals.last();
        result.entries.remove("readme.txt");
        result.entries.remove("docs/advert.exe");
        result.entries.insert("mine.nfo", nfo);
        result.comment = comment;
        results << result;
    }
    const auto restore = [&] {
        bool ok = true;
        for (const QString& name : names) {
            QFile::remove(area + "/" + name);
            ok = ok && QFile::copy(pristine + "/" + name, area + "/" + name);
        }
        return ok;
    };
    const QStringList run = QStringList{"--jobs", "4", "process"} + names;
    const auto expectAllResults = [&] {
        for (int i = 0; i < kArchives; ++i) EXPECT_EQ(Read(area + "/" + names[i]), results[i]) << names[i].toStdString();
    };

    ASSERT_TRUE(restore());
    QElapsedTimer clock;
    clock.start();
    {
        std::unique_ptr<QProcess> whole(start(run));
        ASSERT_TRUE(whole->waitForFinished(120000));
        ASSERT_EQ(whole->exitCode(), 0) << whole->readAll().toStdString();
    }
    const qint64 runMs = std::max<qint64>(clock.elapsed(), 20);
    expectAllResults();
    ASSERT_EQ(leftovers(), QStringList());

    constexpr int kKills = 20;
    QRandomGenerator random(20270102);
    int between = 0, withLeftovers = 0, originalsLeft = 0, resultsLeft = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        ASSERT_TRUE(restore());
        std::unique_ptr<QProcess> p(start(run));
        clock.restart();
        // Every other kill waits until some worker is writing, so that many land inside a
        // rewrite; the others come anywhere in the run.
        if (kill % 2 == 1) {
            while (leftovers().isEmpty() && p->state() == QProcess::Running && clock.elapsed() < 10 * runMs)
                QThread::usleep(100);
        }
        QThread::usleep(random.bounded(quint32(kill % 2 == 1 ? std::max<qint64>(runMs / 4, 1) : runMs)) * 1000);
        ::kill(pid_t(p->processId()), SIGKILL);
        ASSERT_TRUE(p->waitForFinished(10000));

        for (int i = 0; i < kArchives; ++i) {
            const Contents now = Read(area + "/" + names[i]);
            const bool isOriginal = now == originals[i], isResult = now == results[i];
            EXPECT_TRUE(isOriginal || isResult) << names[i].toStdString() << ": neither the original nor the result, "
                                                << now.entries.size() << " entries";
            between += !isOriginal && !isResult;
            originalsLeft += isOriginal;
            resultsLeft += isResult;
        }
        const QStringList left = leftovers();
        withLeftovers += !left.isEmpty();

        // The next run over the same archives removes what the killed one left, says so, and
        // gives every archive its result.
        std::unique_ptr<QProcess> next(start(run));
        ASSERT_TRUE(next->waitForFinished(120000));
        const QString out = QString::fromUtf8(next->readAllStandardOutput());
        EXPECT_EQ(next->exitCode(), 0) << out.toStdString();
        for (const QString& name : left)
            EXPECT_TRUE(out.contains(area + "/" + name)) << name.toStdString() << "\n" << out.toStdString();
        EXPECT_EQ(leftovers(), QStringList());
        expectAllResults();
    }
    std::printf("%d kills of 4 workers over %d archives: %d archives left as they were, %d done, "
                "%d kills left temporary files\n",
                kKills, kArchives, originalsLeft, resultsLeft, withLeftovers);
    EXPECT_EQ(between, 0);
    EXPECT_GT(withLeftovers, 0) << "no kill came while an archive was being rewritten";
    EXPECT_GT(originalsLeft, 0);
    EXPECT_GT(resultsLeft, 0);
}

}  // namespace

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "batch/BatchBudget.h"
#include "batch/BatchRunner.h"
#include "batch/DoProcess.h"
#include "batch/DoTest.h"
#include "batch/Session.h"
#include "support/FakeUi.h"
#include "support/ZipFixtures.h"
#include "archive/FormatEngine.h"
#include "archive/LibzipEngine.h"

namespace quarrow {
namespace {

using namespace test;

// Batches of archives whose central directories are large, through the real engine: the
// workers start no more of them at once than the memory budget holds.

constexpr int kManyEntries = 50000;

// An archive of many small entries with long names (its test holds some 26 MB), built once.
const QString& ManyEntryArchive() {
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath(QStringLiteral("many.zip"));
        QVector<FixtureEntry> entries;
        entries.reserve(kManyEntries + 1);
        entries.push_back({QStringLiteral("FILE_ID.DIZ"), "many small files\r\n"});
        entries.push_back({QStringLiteral("ADVERT.EXE"), "ad"});
        const QString pad(150, QLatin1Char('n'));
        for (int i = 0; i < kManyEntries; ++i)
            entries.push_back({QStringLiteral("part%1/%2_%3.txt").arg(i / 1000).arg(pad).arg(i),
                               QByteArray::number(i), true});
        EXPECT_TRUE(MakeZip(p, entries, "old comment"));
        return p;
    }();
    return path;
}

// The batch: three many-entry archives among small ones, a damaged one in the middle; the
// same bytes in every run.
QStringList MakeBatch(const QString& dir) {
    static QTemporaryDir smallDir;
    static const bool made = [] {
        bool ok = true;
        for (int i = 0; i < 6; i += 2)
            ok = ok && MakeZip(smallDir.filePath(QStringLiteral("A%1.ZIP").arg(i)),
                               {{QStringLiteral("FILE_ID.DIZ"), "small\r\n"},
                                {QStringLiteral("ADVERT.EXE"), "ad"},
                                {QStringLiteral("a.txt"), QByteArray(5000 * (i + 1), 'a')}});
        return ok;
    }();
    EXPECT_TRUE(made);
    QStringList batch;
    for (int i = 0; i < 6; ++i) {
        const QString p = dir + QStringLiteral("/A%1.ZIP").arg(i);
        EXPECT_TRUE(QFile::copy(i % 2 == 1 ? ManyEntryArchive()
                                           : smallDir.filePath(QStringLiteral("A%1.ZIP").arg(i)),
                                p));
        QFile::setPermissions(p, QFile::permissions(p) | QFileDevice::WriteOwner);
        batch << p;
    }
    const QString broken = dir + QStringLiteral("/BROKEN.ZIP");
    EXPECT_TRUE(QFile::copy(Corpus(QStringLiteral("libzip-regress/broken.zip")), broken));
    batch.insert(3, broken);
    return batch;
}

// The steps in work at once, as the step itself sees them, with what they were estimated
// to cost.
struct Concurrency {
    std::mutex m;
    int running = 0, mostRunning = 0, mostMany = 0, many = 0;
    qint64 cost = 0, mostCost = 0;
    bool overBudgetBeside = false;  // an archive over the budget ran beside another
    QStringList started;
};

struct DirectRun {
    QTemporaryDir dir;
    AppState state;
    FakeUi ui;
    std::unique_ptr<ZipEngine> engine = createZipEngine();
    BatchTotals totals;
    Concurrency seen;
    QStringList batch;

    explicit DirectRun(int jobs) {
        EXPECT_TRUE(dir.isValid());
        ui.state = &state;
        state.HomeDir = dir.path();
        state.BatchJobs = jobs;
        batch = MakeBatch(dir.path());
        state.Dolist = batch;
    }

    // The real test of each archive; each step notes what runs beside it and stays in work a
    // moment, so that a worker the budget should hold back would be seen starting.
    void run(qint64 budget) {
        BatchPlan plan;
        plan.memoryBudget = budget;
        const qint64 limit = budget > 0 ? budget : kBudgetPerWorker * state.BatchJobs;
        plan.step = [this, limit](StepContext& ctx) {
            const qint64 cost = EstimateArchiveCost(ctx.archive, OpenCostModel());
            const bool many = cost > qint64(10) << 20;
            {
                std::lock_guard lock(seen.m);
                if (seen.running > 0 && (cost > limit || seen.cost > limit))
                    seen.overBudgetBeside = true;
                ++seen.running;
                seen.cost += cost;
                seen.many += many;
                seen.mostRunning = std::max(seen.mostRunning, seen.running);
                seen.mostMany = std::max(seen.mostMany, seen.many);
                if (seen.running > 1) seen.mostCost = std::max(seen.mostCost, seen.cost);
                seen.started << ctx.archive;
            }
            QThread::msleep(30);
            TestOneArchive(ctx, SkippedReport::Line);
            std::lock_guard lock(seen.m);
            --seen.running;
            seen.cost -= cost;
            seen.many -= many;
        };
        plan.finished = [this](const BatchTotals& t) { totals = t; };
        BatchRunner runner(state, ui, *engine, nullptr, nullptr, std::move(plan));
        ASSERT_TRUE(runner.start());
        ASSERT_TRUE(runner.finished());
    }
};

TEST(BatchBudget, ManyEntryArchivesEstimateWhatTheirTestHolds) {
    // From the end record alone: some 26 MB for the 50,000 long names, a small archive and a
    // file that is no ZIP at all the fixed part.
    const qint64 many = EstimateArchiveCost(ManyEntryArchive(), OpenCostModel());
    EXPECT_GT(many, qint64(20) << 20);
    EXPECT_LT(many, qint64(40) << 20);
    EXPECT_GT(EstimateArchiveCost(ManyEntryArchive(), ListingCostModel()), 2 * many);
    QTemporaryDir dir;
    const QString small = dir.filePath(QStringLiteral("small.zip"));
    ASSERT_TRUE(MakeZip(small, {{QStringLiteral("a.txt"), "a"}}));
    EXPECT_LT(EstimateArchiveCost(small, OpenCostModel()), qint64(2) << 20);
    const QString text = dir.filePath(QStringLiteral("notes.zip"));
    ASSERT_TRUE(WriteAll(text, QByteArray(100000, 'x')));
    EXPECT_EQ(EstimateArchiveCost(text, OpenCostModel()), OpenCostModel().fixed);
    EXPECT_EQ(EstimateArchiveCost(dir.filePath(QStringLiteral("gone.zip")), OpenCostModel()),
              OpenCostModel().fixed);
    EXPECT_EQ(EstimateArchiveCost(ManyEntryArchive(), FileCostModel()), FileCostModel().fixed);
}

TEST(BatchBudget, WorkersStartNoMoreManyEntryArchivesThanTheBudgetHolds) {
    DirectRun run(4);  // 64 MB: two of the many-entry archives, not three
    run.run(0);
    const qint64 many = EstimateArchiveCost(ManyEntryArchive(), OpenCostModel());
    ASSERT_GT(3 * many, kBudgetPerWorker * 4);
    EXPECT_EQ(run.totals.memoryBudget, kBudgetPerWorker * 4);
    EXPECT_LE(run.seen.mostMany, 2);
    EXPECT_LE(run.seen.mostCost, kBudgetPerWorker * 4);
    EXPECT_LE(run.totals.mostInWork, kBudgetPerWorker * 4);
    EXPECT_LE(run.totals.mostRunning, 4);
    EXPECT_EQ(run.seen.started.size(), 7);
    EXPECT_EQ(run.ui.goodText, QStringLiteral("6"));
    EXPECT_EQ(run.ui.badText, QStringLiteral("1"));
    EXPECT_TRUE(run.totals.ranThrough);
}

TEST(BatchBudget, AnArchiveLargerThanTheWholeBudgetRunsAlone) {
    DirectRun run(4);
    run.run(qint64(1) << 20);  // less than any archive costs
    EXPECT_FALSE(run.seen.overBudgetBeside);
    EXPECT_EQ(run.seen.mostRunning, 1);
    EXPECT_EQ(run.totals.mostRunning, 1);
    EXPECT_EQ(run.seen.started.size(), 7);
    EXPECT_EQ(run.ui.goodText, QStringLiteral("6"));
    EXPECT_EQ(run.ui.badText, QStringLiteral("1"));
    EXPECT_TRUE(run.totals.ranThrough);
}

// Everything a batch leaves: lines, rows, counters, the archives on disk.
struct Outcome {
    QStringList statuses, messages, rows, archives;
    QString good, bad;
    int overall = 0;
    bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& o, std::ostream* os) {
    *os << "statuses: " << o.statuses.join(" | ").toStdString()
        << "\nmessages: " << o.messages.join(" | ").toStdString()
        << "\nrows: " << o.rows.join(" | ").toStdString()
        << "\narchives: " << o.archives.join(" | ").toStdString() << "\ngood " << o.good.toStdString()
        << " bad " << o.bad.toStdString() << " overall " << o.overall;
}

// A test's engine that says when an archive's test starts and holds it until let go.
class GatedLibzip : public LibzipEngine {
public:
    struct Gate {
        std::mutex m;
        std::condition_variable cv;
        int tests = 0;
        bool open = true;
    };
    explicit GatedLibzip(std::shared_ptr<Gate> gate) : gate_(std::move(gate)) {}
    qint16 TestArchive(qint16 option = 0) override {
        {
            std::unique_lock lock(gate_->m);
            ++gate_->tests;
            gate_->cv.notify_all();
            gate_->cv.wait_for(lock, std::chrono::seconds(20), [&] { return gate_->open; });
        }
        return LibzipEngine::TestArchive(option);
    }

private:
    std::shared_ptr<Gate> gate_;
};

struct SessionRun {
    QTemporaryDir dir;
    AppState state;
    FakeUi ui;
    std::unique_ptr<ZipEngine> engine = createZipEngine();
    std::unique_ptr<Session> session;
    std::shared_ptr<GatedLibzip::Gate> gate = std::make_shared<GatedLibzip::Gate>();
    QStringList batch;

    explicit SessionRun(int jobs, bool many = false) {
        EXPECT_TRUE(dir.isValid());
        ui.state = &state;
        state.HomeDir = dir.path();
        state.BatchJobs = jobs;
        state.settings.WorkPath = dir.path();
        state.settings.CommentFile = dir.filePath(QStringLiteral("comment.txt"));
        state.Shitlist = {QStringLiteral("ADVERT.EXE")};
        EXPECT_TRUE(WriteAll(state.settings.CommentFile, "\xC9\xCD\xBB new comment\r\n"));
        if (many) {
            for (int i = 0; i < 4; ++i) {
                batch << dir.filePath(QStringLiteral("M%1.ZIP").arg(i));
                EXPECT_TRUE(QFile::copy(ManyEntryArchive(), batch.last()));
                QFile::setPermissions(batch.last(),
                                      QFile::permissions(batch.last()) | QFileDevice::WriteOwner);
            }
        } else {
            batch = MakeBatch(dir.path());
        }
        state.Dolist = batch;
        session = std::make_unique<Session>(state, ui, *engine);
        session->makeEngine = [g = gate] {
            return std::make_unique<FormatEngine>(std::make_unique<GatedLibzip>(g));
        };
    }

    Outcome outcome() const {
        const auto relative = [this](QString t) { return t.replace(dir.path(), QStringLiteral("<dir>")); };
        Outcome o;
        for (const QString& m : ui.statuses) o.statuses << relative(m);
        for (const QString& m : state.statusOfFiles.messages) o.messages << relative(m);
        for (const BadZipRow& r : state.statusOfFiles.badZips) o.rows << relative(r.status + '|' + r.fullPath);
        for (const QString& a : batch)
            o.archives << QString::number(qHash(ReadAll(a)));
        o.good = ui.goodText;
        o.bad = ui.badText;
        o.overall = ui.overallValue;
        return o;
    }
};

TEST(BatchBudget, OutputsOfManyEntryArchivesAreTheSameForOneAndFourWorkers) {
    for (const bool process : {false, true}) {
        SCOPED_TRACE(process ? "process" : "test");
        SessionRun one(1), four(4);
        for (SessionRun* run : {&one, &four}) {
            if (process)
                DoProcess(*run->session);
            else
                DoTest(*run->session);
        }
        const Outcome a = one.outcome(), b = four.outcome();
        EXPECT_EQ(a, b);
        EXPECT_EQ(b.good, QStringLiteral("6"));
        EXPECT_EQ(b.bad, QStringLiteral("1"));
        EXPECT_EQ(b.overall, 7);
        if (process) {
            EXPECT_FALSE(ZipEntryNames(four.batch[1]).contains(QStringLiteral("ADVERT.EXE")));
            EXPECT_EQ(ZipEntryNames(four.batch[1]).size(), kManyEntries + 1);
        }
    }
}

TEST(BatchBudget, AbortWhileWorkersWaitForTheBudgetEndsTheBatchAndLeavesTheRestAlone) {
    // process holds the listing of each many-entry archive: one costs more than the budget of
    // four workers, so three wait while the first runs.
    SessionRun run(4, true);
    ASSERT_GT(EstimateArchiveCost(ManyEntryArchive(), ListingCostModel()), kBudgetPerWorker * 4);
    const QByteArray before = ReadAll(run.batch[0]);
    {
        std::lock_guard lock(run.gate->m);
        run.gate->open = false;
    }
    QElapsedTimer sinceAbort;
    run.ui.onProcessEvents = [&] {
        std::unique_lock lock(run.gate->m);
        if (run.gate->tests >= 1 && run.state.AbortFlag == 0) {
            // Give the other workers time to claim their archives and wait for room.
            lock.unlock();
            QThread::msleep(100);
            lock.lock();
            run.state.AbortFlag = 1;
            sinceAbort.start();
            run.gate->open = true;
            run.gate->cv.notify_all();
        }
    };
    DoProcess(*run.session);
    const qint64 stopMs = sinceAbort.isValid() ? sinceAbort.elapsed() : -1;
    ASSERT_GE(stopMs, 0) << "no archive was started";
    EXPECT_EQ(run.gate->tests, 1);  // the others never started
    int untouched = 0;
    for (const QString& a : run.batch) untouched += ReadAll(a) == before;
    EXPECT_GE(untouched, 3);
    EXPECT_LE(run.ui.overallValue, 1);
    EXPECT_FALSE(run.ui.statusFrameVisible);
    EXPECT_TRUE(run.state.Dolist.isEmpty());
    // Far less than the other three archives' work.
    EXPECT_LT(stopMs, 3000);
}

}  // namespace
}  // namespace quarrow

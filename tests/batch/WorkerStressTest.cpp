// Many workers over many small archives, through the real engine and the whole runner: the
// claim queue, the memory budget, the questions asked on the window's thread and the records
// applied in batch order. The thread sanitizer build runs these as every other test; here
// each also checks that the work came out as one worker does it.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <functional>
#include <mutex>
#include <numeric>
#include <algorithm>
#include <set>

#include "batch/BatchBudget.h"
#include "batch/BatchRunner.h"
#include "batch/DoProcess.h"
#include "batch/DoTest.h"
#include "batch/DoUnZip.h"
#include "batch/Session.h"
#include "support/FakeUi.h"
#include "support/ZipFixtures.h"
#include "archive/LibzipEngine.h"

namespace quarrow {
namespace {

using namespace test;

constexpr int kArchives = 96;

// The archives, built once: small ones of a few sizes, every tenth damaged.
QString Source() {
    static QTemporaryDir dir;
    static const bool made = [] {
        bool ok = true;
        for (int i = 0; i < kArchives; ++i) {
            const QString path = dir.filePath(QStringLiteral("R%1.ZIP").arg(i, 3, 10, QLatin1Char('0')));
            if (i % 10 == 7) {
                // Its one entry's data damaged: it tests bad.
                ok = ok && MakeZip(path, {{QStringLiteral("r%1/broken.txt").arg(i), LetterNoise(4000)}});
                QByteArray bytes = ReadAll(path);
                const int nameLength = quint8(bytes[26]) | quint8(bytes[27]) << 8;
                bytes[30 + nameLength + 40] = char(bytes[30 + nameLength + 40] ^ 0x55);
                ok = ok && WriteAll(path, bytes);
                continue;
            }
            // Each archive's entries in a folder of its own, so that extractions with full
            // paths meet no other archive's files and the workers run side by side.
            const QString in = QStringLiteral("r%1/").arg(i);
            ok = ok && MakeZip(path,
                               {{in + QStringLiteral("FILE_ID.DIZ"), "release " + QByteArray::number(i) + "\r\n"},
                                {in + QStringLiteral("ADVERT.EXE"), "ad"},
                                {in + QStringLiteral("keep.txt"), "new keep"},
                                {in + QStringLiteral("swap.txt"), "new swap"},
                                {in + QStringLiteral("part.bin"), LetterNoise(500 + 700 * (i % 9))}},
                               "old comment");
        }
        return ok;
    }();
    EXPECT_TRUE(made);
    return dir.path();
}

// Answers the replace question by the file's name, and counts questions that did not come
// on the window's thread.
class AnsweringUi : public FakeUi {
public:
    int askFileExists(const FileFacts& existing, const FileFacts& incoming) override {
        fileExistsPrompts.append({existing, incoming});
        if (QThread::currentThread() != qApp->thread()) ++offThread;
        return existing.path.contains(QStringLiteral("/keep")) ? 0 : 1;
    }
    MsgAnswer messageBox(const MessageBox& box) override {
        if (QThread::currentThread() != qApp->thread()) ++offThread;
        if (!box.text.contains(QStringLiteral("keep")) && !box.text.contains(QStringLiteral("swap")))
            return FakeUi::messageBox(box);
        boxes << box;
        return box.text.contains(QStringLiteral("keep")) ? MsgAnswer::No : MsgAnswer::Yes;
    }
    std::atomic<int> offThread{0};
};

struct StressRun {
    QTemporaryDir dir;
    AppState state;
    AnsweringUi ui;
    std::unique_ptr<ZipEngine> engine = createZipEngine();
    std::unique_ptr<Session> session;
    QStringList batch;
    QString out;

    explicit StressRun(int jobs) {
        EXPECT_TRUE(dir.isValid());
        ui.state = &state;
        state.HomeDir = dir.path();
        state.BatchJobs = jobs;
        state.settings.WorkPath = dir.path();
        state.settings.CommentFile = dir.filePath(QStringLiteral("comment.txt"));
        state.Shitlist = {QStringLiteral("ADVERT.EXE")};
        EXPECT_TRUE(WriteAll(state.settings.CommentFile, "\xC9\xCD\xBB new comment\r\n"));
        for (const QString& name : QDir(Source()).entryList(QDir::Files, QDir::Name)) {
            batch << dir.filePath(name);
            EXPECT_TRUE(QFile::copy(Source() + QLatin1Char('/') + name, batch.last()));
            QFile::setPermissions(batch.last(), QFile::permissions(batch.last()) | QFileDevice::WriteOwner);
        }
        // Files every archive's extraction meets: one kept, one replaced, per archive.
        out = dir.filePath(QStringLiteral("out"));
        for (int i = 0; i < kArchives; ++i) {
            EXPECT_TRUE(WriteAll(out + QStringLiteral("/r%1/keep.txt").arg(i), "old"));
            EXPECT_TRUE(WriteAll(out + QStringLiteral("/r%1/swap.txt").arg(i), "old"));
        }
        state.Dolist = batch;
        session = std::make_unique<Session>(state, ui, *engine);
    }

    // Everything the batch left: the window's lines and rows, counters, and the files.
    QStringList outcome() const {
        const auto relative = [this](QString t) { return t.replace(dir.path(), QStringLiteral("<dir>")); };
        QStringList o;
        for (const QString& m : ui.statuses) o << "status " + relative(m);
        for (const QString& m : state.statusOfFiles.messages) o << "line " + relative(m);
        for (const BadZipRow& r : state.statusOfFiles.badZips) o << "row " + relative(r.status + '|' + r.fullPath);
        for (const auto& [existing, incoming] : ui.fileExistsPrompts) o << "asked " + relative(existing.path);
        // Asked in the order the workers came to them: which were asked is what counts.
        QStringList asked;
        for (const MessageBox& box : ui.boxes) asked << "box " + relative(box.text);
        asked.sort();
        o += asked;
        for (const QString& a : batch) o << "archive " + QString::number(qHash(ReadAll(a)));
        QDirIterator files(out, QDir::Files, QDirIterator::Subdirectories);
        QStringList written;
        while (files.hasNext()) {
            const QString path = files.next();
            written << "file " + relative(path) + '=' + QString::number(qHash(ReadAll(path)));
        }
        written.sort();
        o += written;
        o << "good " + ui.goodText << "bad " + ui.badText << "overall " + QString::number(ui.overallValue);
        return o;
    }
};

TEST(WorkerStress, SixteenWorkersOverManySmallArchivesDoWhatOneWorkerDoes) {
    const int good = kArchives - kArchives / 10;
    const auto testedAll = [good](const StressRun& r) {
        EXPECT_EQ(r.ui.goodText, QString::number(good));
        EXPECT_EQ(r.ui.badText, QString::number(kArchives / 10));
    };
    const struct {
        const char* name;
        std::function<void(StressRun&)> start;
        // What shows that the one-worker run did the work the comparison is about.
        std::function<void(const StressRun&)> check;
    } operations[] = {
        {"test", [](StressRun& r) { DoTest(*r.session); }, testedAll},
        {"process", [](StressRun& r) { DoProcess(*r.session); },
         [&](const StressRun& r) {
             testedAll(r);
             EXPECT_EQ(ZipComment(r.batch[0]), "\xC9\xCD\xBB new comment\r\n");
             EXPECT_FALSE(ZipEntryNames(r.batch[0]).contains(QStringLiteral("r0/ADVERT.EXE")));
         }},
        {"extract, every replace asked",
         [](StressRun& r) {
             ExtractChoice choice;
             choice.target = r.out;
             choice.overwrite = ExtractChoice::Overwrite::Ask;
             choice.fullDirectories = true;
             r.ui.extracts.push_back(choice);
             DoUnZip(*r.session);
         },
         [good](const StressRun& r) {
             EXPECT_EQ(r.ui.fileExistsPrompts.size() + r.ui.boxes.size(), size_t(2 * good));
             EXPECT_EQ(ReadAll(r.out + QStringLiteral("/r0/keep.txt")), "old");
             EXPECT_EQ(ReadAll(r.out + QStringLiteral("/r0/swap.txt")), "new swap");
             EXPECT_EQ(ReadAll(r.out + QStringLiteral("/r95/swap.txt")), "new swap");
         }},
    };
    for (const auto& op : operations) {
        SCOPED_TRACE(op.name);
        StressRun one(1);
        op.start(one);
        op.check(one);
        const QStringList expected = one.outcome();
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            StressRun many(16);
            op.start(many);
            const QStringList got = many.outcome();
            EXPECT_EQ(got.size(), expected.size());
            for (qsizetype i = 0; i < std::min(got.size(), expected.size()); ++i)
                if (got[i] != expected[i]) {
                    ADD_FAILURE() << "first difference at " << i << ": " << got[i].toStdString()
                                  << "\n  one worker: " << expected[i].toStdString();
                    break;
                }
            EXPECT_EQ(many.ui.offThread, 0);
            EXPECT_TRUE(many.state.Dolist.isEmpty());
        }
    }
}

// A budget that holds three archives at a time: sixteen workers wait for room again and
// again, every archive is started once, no more than the budget runs at once (but more than
// one), and the records are applied in batch order.
TEST(WorkerStress, SixteenWorkersUnderATightBudgetStartEachArchiveOnceAndApplyInOrder) {
    StressRun run(16);
    const qint64 cost = EstimateArchiveCost(run.batch.first(), OpenCostModel());
    ASSERT_GT(cost, 0);
    std::mutex m;
    std::multiset<QString> started;
    std::atomic<int> running{0}, mostRunning{0};
    QVector<int> appliedOrder;
    BatchTotals totals;
    BatchPlan plan;
    plan.memoryBudget = 3 * cost;
    plan.step = [&](StepContext& ctx) {
        const int now = ++running;
        for (int seen = mostRunning; now > seen && !mostRunning.compare_exchange_weak(seen, now);) {
        }
        {
            std::lock_guard lock(m);
            started.insert(ctx.archive);
        }
        TestOneArchive(ctx, SkippedReport::Line);
        // Every fourth archive asks the window something on the way.
        if (ctx.index % 4 == 0) ctx.line(ctx.ask({QStringLiteral("go on with keep?"), {}, MsgButtons::YesNo}) == MsgAnswer::No
                                             ? QStringLiteral("answered no")
                                             : QStringLiteral("answered yes"));
        --running;
    };
    plan.applied = [&](int index, const ArchiveRecord&) { appliedOrder << index; };
    plan.finished = [&](const BatchTotals& t) { totals = t; };
    BatchRunner runner(run.state, run.ui, *run.engine, nullptr, nullptr, std::move(plan));
    ASSERT_TRUE(runner.start());
    ASSERT_TRUE(runner.finished());

    EXPECT_EQ(started.size(), size_t(kArchives));
    EXPECT_EQ(std::set<QString>(started.begin(), started.end()).size(), size_t(kArchives));
    QVector<int> inOrder(kArchives);
    std::iota(inOrder.begin(), inOrder.end(), 0);
    EXPECT_EQ(appliedOrder, inOrder);
    EXPECT_LE(totals.mostInWork, plan.memoryBudget);
    EXPECT_GT(totals.mostRunning, 1);
    EXPECT_LE(totals.mostRunning, 3);
    EXPECT_EQ(totals.good, kArchives - kArchives / 10);
    EXPECT_EQ(totals.bad, kArchives / 10);
    EXPECT_EQ(run.ui.offThread, 0);
    EXPECT_EQ(run.state.statusOfFiles.messages.filter(QStringLiteral("answered no")).size(), kArchives / 4);
}

}  // namespace
}  // namespace quarrow

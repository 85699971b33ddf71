#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QMap>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <functional>
#include <memory>

#include "batch/DoFileOp.h"
#include "batch/DoProcess.h"
#include "batch/DoTest.h"
#include "batch/DoUnZip.h"
#include "batch/MakeList.h"
#include "batch/Session.h"
#include "support/FakeUi.h"
#include "support/ZipFixtures.h"

namespace quarrow {
namespace {

using namespace test;

// A batch run on several workers through the real engine, against the same batch run on one.

const QByteArray kComment = "\xC9\xCD\xBB new comment\r\n";
const QByteArray kNfo = "the group's nfo\r\n";

// The archives of the batch, built once and copied into each run's directory.
class Batch {
public:
    Batch() {
        EXPECT_TRUE(source_.isValid());
        for (int i = 0; i < 6; ++i) {
            // Sizes that differ, so that the largest-first order is not the batch order.
            const QString name = QStringLiteral("GOOD%1.ZIP").arg(i);
            QByteArray data;
            for (int k = 0; k < (i % 3 + 1) * 20000; ++k) data += char('a' + (k * 7 + i) % 26);
            EXPECT_TRUE(MakeZip(source_.filePath(name),
                                {{QStringLiteral("FILE_ID.DIZ"), "desc " + name.toLatin1() + "\r\n"},
                                 {QStringLiteral("ADVERT.EXE"), "ad"},
                                 {QStringLiteral("data/part.bin"), data}},
                                "old comment"));
            names_ << name;
        }
        copy(QStringLiteral("libzip-regress/broken.zip"), QStringLiteral("BROKEN.ZIP"));
        copy(QStringLiteral("libzip-regress/encrypt.zip"), QStringLiteral("CRYPT.ZIP"));
        // Good, bad, skipped and vanished mixed through the batch.
        order_ = {names_[0], QStringLiteral("BROKEN.ZIP"), names_[1], QStringLiteral("GONE.ZIP"),
                  names_[2], QStringLiteral("CRYPT.ZIP"), names_[3], names_[4], names_[5]};
    }
    // Copies the archives into dir; the batch's full paths, in batch order.
    QStringList into(const QString& dir) const {
        QStringList paths;
        for (const QString& name : order_) {
            const QString p = dir + QLatin1Char('/') + name;
            if (QFile::exists(source_.filePath(name))) {
                EXPECT_TRUE(QFile::copy(source_.filePath(name), p));
                QFile::setPermissions(p, QFile::permissions(p) | QFileDevice::WriteOwner);
            }
            paths << p;
        }
        return paths;
    }

private:
    void copy(const QString& corpus, const QString& name) {
        EXPECT_TRUE(QFile::copy(Corpus(corpus), source_.filePath(name)));
        names_ << name;
    }
    QTemporaryDir source_;
    QStringList names_, order_;
};

// Everything a batch leaves behind, with the run's directory written as "<dir>".
struct Outcome {
    QStringList statuses, messages, rows, boxes, archives, contents;
    QStringList copies;  // the files of the copy/move target: name=hash
    QByteArray listing;  // the text listing's file
    QString good, bad, filesLeft;
    int overall = 0;
    bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& o, std::ostream* os) {
    *os << "statuses: " << o.statuses.join(" | ").toStdString()
        << "\nmessages: " << o.messages.join(" | ").toStdString()
        << "\ncopies: " << o.copies.join(" | ").toStdString()
        << "\nlisting: " << o.listing.toStdString()
        << "\nrows: " << o.rows.join(" | ").toStdString()
        << "\nboxes: " << o.boxes.join(" | ").toStdString()
        << "\narchives: " << o.archives.join(" | ").toStdString() << "\ngood " << o.good.toStdString()
        << " bad " << o.bad.toStdString() << " left " << o.filesLeft.toStdString() << " overall "
        << o.overall;
}

class BatchRun {
public:
    explicit BatchRun(int jobs, const Batch& batch) {
        EXPECT_TRUE(dir.isValid());
        work = dir.filePath(QStringLiteral("work"));
        QDir().mkpath(work);
        ui.state = &state;
        state.HomeDir = dir.path();
        // The copy's directory picker writes the configuration: into the run's directory.
        state.ProgramDir = state.ConfigDir = dir.path();
        state.BatchJobs = jobs;
        state.settings.WorkPath = work;
        state.settings.CommentFile = dir.filePath(QStringLiteral("comment.txt"));
        state.settings.NfoFile = dir.filePath(QStringLiteral("group.nfo"));
        state.settings.RandomNfo = 1;
        state.Shitlist = {QStringLiteral("ADVERT.EXE")};
        EXPECT_TRUE(WriteAll(state.settings.CommentFile, kComment));
        EXPECT_TRUE(WriteAll(state.settings.NfoFile, kNfo));
        archives = batch.into(dir.path());
        state.Dolist = archives;
        ui.dir = dir.path() + QLatin1Char('/');  // the window shows the batch's directory
        target = dir.filePath(QStringLiteral("target"));
        QDir().mkpath(target);
        listing = dir.filePath(QStringLiteral("files.txt"));
        session = std::make_unique<Session>(state, ui, *engine);
    }

    QString relative(QString text) const { return text.replace(dir.path(), QStringLiteral("<dir>")); }

    Outcome outcome() const {
        Outcome o;
        for (const QString& m : ui.statuses) o.statuses << relative(m);
        for (const QString& m : state.statusOfFiles.messages) o.messages << relative(m);
        for (const BadZipRow& r : state.statusOfFiles.badZips)
            o.rows << relative(r.status + QLatin1Char('|') + r.fileName + QLatin1Char('|') + r.fullPath);
        for (const MessageBox& b : ui.boxes) o.boxes << b.text;
        for (const QString& a : archives) {
            if (!QFile::exists(a)) {
                o.archives << QStringLiteral("(none)");
                continue;
            }
            QString entries;
            for (const QString& name : ZipEntryNames(a))
                entries += name + QLatin1Char('=') +
                           QString::number(qHash(ZipEntryData(a, name))) + QLatin1Char(' ');
            o.archives << entries + QString::fromLatin1(ZipComment(a).toHex());
        }
        for (const ContentsRow& row : ui.contents) o.contents << row.path + QLatin1Char('/') + row.name;
        for (const QString& name : EntriesIn(target))
            o.copies << name + QLatin1Char('=') + QString::number(qHash(ReadAll(target + QLatin1Char('/') + name)));
        o.listing = ReadAll(listing);
        o.good = ui.goodText;
        o.bad = ui.badText;
        o.filesLeft = ui.filesLeftText;
        o.overall = ui.overallValue;
        return o;
    }

    QTemporaryDir dir;
    QString work, target, listing;
    AppState state;
    FakeUi ui;
    std::unique_ptr<ZipEngine> engine = createZipEngine();
    std::unique_ptr<Session> session;
    QStringList archives;
};

// One operation of the identical-output table: how it is started (the dialogs it shows
// answered) and what shows that it did its work, so that the comparison means something.
struct Operation {
    const char* name;
    std::function<void(BatchRun&)> start;
    std::function<void(const BatchRun&, const Outcome&)> check;
};

TEST(BatchWorkers, EveryOperationGivesTheSameOutputForOneAndEightWorkers) {
    const Batch batch;
    const auto goodAndBad = [](const BatchRun&, const Outcome& a) {
        EXPECT_EQ(a.good, QStringLiteral("6"));
        EXPECT_EQ(a.bad, QStringLiteral("2"));  // the broken and the vanished archive
        EXPECT_EQ(a.rows.size(), 2);
        EXPECT_TRUE(a.messages.join('\n').contains(QStringLiteral("<dir>/GONE.ZIP  ")))
            << a.messages.join('\n').toStdString();
        EXPECT_TRUE(a.messages.join('\n').contains(QStringLiteral("<dir>/CRYPT.ZIP  ")));
    };
    // The eight files there are, GONE.ZIP reported.
    const auto copied = [](const BatchRun&, const Outcome& a) {
        EXPECT_EQ(a.copies.size(), 8) << a.copies.join(' ').toStdString();
        EXPECT_EQ(a.messages.size(), 1) << a.messages.join('\n').toStdString();
        EXPECT_TRUE(a.messages.value(0).startsWith(QStringLiteral("<dir>/GONE.ZIP  Could not ")));
    };
    const QVector<Operation> operations{
        {"test", [](BatchRun& r) { DoTest(*r.session); },
         [&](const BatchRun& r, const Outcome& a) {
             goodAndBad(r, a);
             EXPECT_EQ(ZipComment(r.archives[0]), "old comment");
             EXPECT_FALSE(a.contents.isEmpty());  // the last archive's listing
         }},
        {"process", [](BatchRun& r) { DoProcess(*r.session); },
         [&](const BatchRun& r, const Outcome& a) {
             goodAndBad(r, a);
             EXPECT_FALSE(ZipEntryNames(r.archives[0]).contains(QStringLiteral("ADVERT.EXE")));
             EXPECT_EQ(ZipComment(r.archives[0]), kComment);
             EXPECT_FALSE(QFile::exists(r.archives[3]));  // a vanished archive stays gone
         }},
        {"text listing",
         [](BatchRun& r) {
             r.ui.saveFiles = {r.listing};
             MakeList(*r.session);
         },
         [](const BatchRun&, const Outcome& a) {
             // A line for each archive there is, the vanished one too ("No File ID!"), in
             // batch order.
             const QList<QByteArray> lines = a.listing.split('\n');
             ASSERT_EQ(lines.size(), 10) << a.listing.toStdString();
             EXPECT_TRUE(lines[0].startsWith("GOOD0.ZIP ")) << lines[0].toStdString();
             EXPECT_TRUE(lines[0].contains("desc GOOD0.ZIP"));
             EXPECT_TRUE(lines[8].startsWith("GOOD5.ZIP ")) << lines[8].toStdString();
             EXPECT_TRUE(lines[8].contains("desc GOOD5.ZIP"));
         }},
        {"copy",
         [](BatchRun& r) {
             r.ui.directories = {r.target};
             DoFileOp(*r.session, kCopyFiles);
         },
         [&](const BatchRun& r, const Outcome& a) {
             copied(r, a);
             EXPECT_EQ(ReadAll(r.target + QStringLiteral("/GOOD5.ZIP")), ReadAll(r.archives[8]));
         }},
        {"move",
         [](BatchRun& r) {
             r.ui.directories = {r.target};
             DoFileOp(*r.session, kMoveFiles);
         },
         [&](const BatchRun& r, const Outcome& a) {
             copied(r, a);
             EXPECT_EQ(a.archives.count(QStringLiteral("(none)")), 9);
             EXPECT_EQ(ZipComment(r.target + QStringLiteral("/GOOD5.ZIP")), "old comment");
         }},
        {"delete",
         [](BatchRun& r) {
             r.ui.answers = {MsgAnswer::Yes};
             DoFileOp(*r.session, kDeleteFiles);
         },
         [](const BatchRun&, const Outcome& a) {
             EXPECT_EQ(a.archives.count(QStringLiteral("(none)")), 9);
             EXPECT_EQ(a.messages.size(), 1) << a.messages.join('\n').toStdString();
         }},
    };
    for (const Operation& op : operations) {
        SCOPED_TRACE(op.name);
        BatchRun one(1, batch), eight(8, batch);
        for (BatchRun* run : {&one, &eight}) op.start(*run);
        const Outcome a = one.outcome(), b = eight.outcome();
        EXPECT_EQ(a, b);
        EXPECT_EQ(a.overall, 9);
        EXPECT_TRUE(one.state.Dolist.isEmpty() && eight.state.Dolist.isEmpty());
        op.check(eight, b);
    }
}

// A window fake that answers the replace question by the file's name and notes the thread
// each question came on.
class AnsweringUi : public FakeUi {
public:
    MsgAnswer messageBox(const MessageBox& box) override {
        boxes << box;
        if (QThread::currentThread() != qApp->thread()) ++offThread;
        return box.text.contains(QStringLiteral("keep")) ? MsgAnswer::No : MsgAnswer::Yes;
    }
    int offThread = 0;
};

TEST(BatchWorkers, ReplaceQuestionsUnderAlwaysAskComeOnTheWindowsThread) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString out = dir.filePath(QStringLiteral("out"));
    QStringList batch;
    for (int i = 0; i < 6; ++i) {
        const QString p = dir.filePath(QStringLiteral("A%1.ZIP").arg(i));
        ASSERT_TRUE(MakeZip(p, {{QStringLiteral("keep%1.txt").arg(i), "new keep"},
                                {QStringLiteral("swap%1.txt").arg(i), "new swap"},
                                {QStringLiteral("fresh%1.txt").arg(i), "new fresh"}}));
        batch << p;
        ASSERT_TRUE(WriteAll(out + QStringLiteral("/keep%1.txt").arg(i), "old"));
        ASSERT_TRUE(WriteAll(out + QStringLiteral("/swap%1.txt").arg(i), "old"));
    }
    AppState state;
    AnsweringUi ui;
    ui.state = &state;
    state.HomeDir = dir.path();
    state.BatchJobs = 4;
    state.Dolist = batch;
    ExtractChoice choice;
    choice.target = out;
    choice.overwrite = ExtractChoice::Overwrite::Ask;
    ui.extracts.push_back(choice);
    auto engine = createZipEngine();
    Session session(state, ui, *engine);

    DoUnZip(session);

    EXPECT_EQ(ui.offThread, 0);
    EXPECT_EQ(ui.boxes.size(), 12u);  // one question for each file that was there
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ReadAll(out + QStringLiteral("/keep%1.txt").arg(i)), "old");
        EXPECT_EQ(ReadAll(out + QStringLiteral("/swap%1.txt").arg(i)), "new swap");
        EXPECT_EQ(ReadAll(out + QStringLiteral("/fresh%1.txt").arg(i)), "new fresh");
    }
    EXPECT_EQ(ui.overallValue, 6);
    EXPECT_TRUE(state.Dolist.isEmpty());
}

TEST(BatchWorkers, ArchivesThatShareANameAreExtractedInBatchOrder) {
    // Both hold readme.txt: the later one must replace the earlier one's, as one worker does.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString out = dir.filePath(QStringLiteral("out"));
    QDir().mkpath(out);
    QStringList batch;
    for (int i = 0; i < 4; ++i) {
        const QString p = dir.filePath(QStringLiteral("R%1.ZIP").arg(i));
        // The first is the largest, so that with several workers it would start first.
        ASSERT_TRUE(MakeZip(p, {{QStringLiteral("readme.txt"), QByteArray::number(i)},
                                {QStringLiteral("pad.bin"), QByteArray((4 - i) * 50000, char('p' + i))}}));
        batch << p;
    }
    AppState state;
    FakeUi ui;
    ui.state = &state;
    state.HomeDir = dir.path();
    state.BatchJobs = 4;
    state.Dolist = batch;
    ExtractChoice choice;
    choice.target = out;
    choice.overwrite = ExtractChoice::Overwrite::Always;
    ui.extracts.push_back(choice);
    auto engine = createZipEngine();
    Session session(state, ui, *engine);
    DoUnZip(session);
    EXPECT_EQ(ReadAll(out + QStringLiteral("/readme.txt")), "3");
    EXPECT_EQ(ReadAll(out + QStringLiteral("/pad.bin")), QByteArray(50000, char('p' + 3)));
}

// A window fake that answers the replace questions Yes, No, Yes, ... in the order they come
// and notes them.
class TurnTakingUi : public FakeUi {
public:
    MsgAnswer messageBox(const MessageBox& box) override {
        asked << box.text;
        return asked.size() % 2 == 1 ? MsgAnswer::Yes : MsgAnswer::No;
    }
    QStringList asked;
};

// Every file under dir with its bytes.
QMap<QString, QByteArray> FilesUnder(const QString& dir) {
    QMap<QString, QByteArray> files;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        files.insert(QDir(dir).relativeFilePath(p), ReadAll(p));
    }
    return files;
}

struct ExtractOutcome {
    QMap<QString, QByteArray> files;
    QStringList asked, messages;
    QString good, bad;
    int overall = 0;
    bool operator==(const ExtractOutcome&) const = default;
};

// A batch where some archives write the same names (readme.txt, shared.txt, one file that
// is already in the target) and the others write names of their own, extracted on jobs
// workers.
ExtractOutcome ExtractMeetingBatch(int jobs, ExtractChoice::Overwrite overwrite) {
    QTemporaryDir dir;
    EXPECT_TRUE(dir.isValid());
    const QString out = dir.filePath(QStringLiteral("out"));
    EXPECT_TRUE(WriteAll(out + QStringLiteral("/e4.txt"), "old"));
    struct Archive {
        const char* name;
        QVector<FixtureEntry> entries;
    };
    // Large free archives first in size, so that several workers start them first.
    const QByteArray pad(300000, 'p');
    const QVector<Archive> archives = {
        {"M0.ZIP", {{"readme.txt", "0"}, {"m0.txt", "m0"}}},
        {"F1.ZIP", {{"f1.txt", "f1"}, {"f1.bin", pad}}},
        {"M2.ZIP", {{"readme.txt", "2"}}},
        {"F3.ZIP", {{"f3.txt", "f3"}, {"f3.bin", pad}}},
        {"E4.ZIP", {{"e4.txt", "new e4"}}},
        {"M5.ZIP", {{"readme.txt", "5"}, {"shared.txt", "5"}}},
        {"F6.ZIP", {{"f6.txt", "f6"}, {"f6.bin", pad}}},
        {"M7.ZIP", {{"docs/shared.txt", "7"}}},
    };
    AppState state;
    TurnTakingUi ui;
    ui.state = &state;
    state.HomeDir = dir.path();
    state.BatchJobs = jobs;
    for (const Archive& a : archives) {
        const QString p = dir.filePath(QString::fromLatin1(a.name));
        EXPECT_TRUE(MakeZip(p, a.entries));
        state.Dolist << p;
    }
    ExtractChoice choice;
    choice.target = out;
    choice.overwrite = overwrite;
    ui.extracts.push_back(choice);
    auto engine = createZipEngine();
    Session session(state, ui, *engine);
    DoUnZip(session);
    session.waitForBatch();
    ExtractOutcome o{FilesUnder(out), ui.asked, state.statusOfFiles.messages, ui.goodText,
                     ui.badText, ui.overallValue};
    // The temporary folder's path differs from run to run.
    for (QString& line : o.asked) line.replace(dir.path(), QStringLiteral("DIR"));
    for (QString& line : o.messages) line.replace(dir.path(), QStringLiteral("DIR"));
    return o;
}

TEST(BatchWorkers, ArchivesThatMeetKeepTheOverwriteRuleAndTheQuestionsInBatchOrder) {
    struct Case {
        ExtractChoice::Overwrite overwrite;
        const char* readme;  // the readme.txt left in the target
        const char* shared;
        const char* e4;
        int questions;
    };
    // Under ask, answered Yes, No, Yes, No: M2's readme.txt (replaced), E4's e4.txt (kept),
    // M5's readme.txt (replaced), M7's shared.txt, written without its folder (M5's kept).
    const Case cases[] = {
        {ExtractChoice::Overwrite::Always, "5", "7", "new e4", 0},
        {ExtractChoice::Overwrite::Never, "0", "5", "old", 0},
        {ExtractChoice::Overwrite::Ask, "5", "5", "old", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.overwrite));
        const ExtractOutcome one = ExtractMeetingBatch(1, c.overwrite);
        for (const int jobs : {4, 8}) {
            SCOPED_TRACE(jobs);
            EXPECT_EQ(ExtractMeetingBatch(jobs, c.overwrite), one);
        }
        EXPECT_EQ(one.files.value(QStringLiteral("readme.txt")), c.readme);
        EXPECT_EQ(one.files.value(QStringLiteral("shared.txt")), c.shared);
        EXPECT_EQ(one.files.value(QStringLiteral("e4.txt")), c.e4);
        EXPECT_EQ(one.asked.size(), c.questions) << one.asked.join('\n').toStdString();
        for (const char* free : {"f1.txt", "f3.txt", "f6.txt", "m0.txt"})
            EXPECT_TRUE(one.files.contains(QString::fromLatin1(free))) << free;
        EXPECT_EQ(one.overall, 8);
    }
}

TEST(BatchWorkers, TheExtractionPlanChainsOnlyTheArchivesThatMeet) {
    struct Case {
        const char* what;
        QVector<QVector<FixtureEntry>> archives;
        bool keepPaths = false;
        bool folderPerArchive = false;
        bool ask = false;
        std::vector<int> after;  // empty: nothing meets
    };
    const Case cases[] = {
        {"names of their own", {{{"a.txt", "a"}}, {{"b.txt", "b"}}, {{"c.txt", "c"}}}, false, false,
         false, {}},
        {"two of four meet, without case",
         {{{"READ.ME", "0"}}, {{"b.txt", "b"}}, {{"read.me", "2"}}, {{"d.txt", "d"}}}, false, false,
         false, {-1, -1, 0, -1}},
        {"two pairs on different names form one chain",
         {{{"x.txt", "0"}}, {{"y.txt", "1"}}, {{"x.txt", "2"}}, {{"y.txt", "3"}}}, false, false,
         false, {-1, 0, 1, 2}},
        {"without paths a/x and b/x meet", {{{"a/x.txt", "0"}}, {{"b/x.txt", "1"}}}, false, false,
         false, {-1, 0}},
        {"with paths they do not", {{{"a/x.txt", "0"}}, {{"b/x.txt", "1"}}}, true, false, false,
         {}},
        {"a folder each: the same names never meet", {{{"x.txt", "0"}}, {{"x.txt", "1"}}}, false,
         true, false, {}},
        {"under ask, the files already there", {{{"there.txt", "0"}}, {{"b.txt", "1"}},
                                                 {{"THERE.TXT", "2"}}, {{"d.txt", "3"}}},
         false, false, true, {-1, -1, 0, -1}},
        {"under ask, one already there and a folder each",
         {{{"a.txt", "0"}}, {{"there.txt", "1"}}}, false, true, true, {-1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString out = dir.filePath(QStringLiteral("out")) + QLatin1Char('/');
        ASSERT_TRUE(WriteAll(out + QStringLiteral("there.txt"), "old"));
        ASSERT_TRUE(WriteAll(out + QStringLiteral("A1/there.txt"), "old"));
        QStringList batch;
        for (int i = 0; i < c.archives.size(); ++i) {
            batch << dir.filePath(QStringLiteral("A%1.ZIP").arg(i));
            ASSERT_TRUE(MakeZip(batch.last(), c.archives[i]));
        }
        AppState state;
        FakeUi ui;
        ui.state = &state;
        auto engine = createZipEngine();
        Session session(state, ui, *engine);
        EngineOptions options;
        options.TargetDir = out;
        options.KeepPaths = c.keepPaths;
        options.FileSpec = QStringLiteral("*.*");
        options.OverwriteMode = c.ask ? Overwrite::Ask : Overwrite::Always;
        const std::optional<std::vector<int>> after =
            PlanExtractChain(session, batch, options, c.folderPerArchive);
        ASSERT_TRUE(after.has_value());
        EXPECT_EQ(*after, c.after);
    }
}

TEST(BatchWorkers, AbortStopsInsideTheArchivesAndLeavesEachAsItWasOrFullyProcessed) {
    // Archives whose test takes a while: 384 MiB of zeros to inflate and check each.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString first = dir.filePath(QStringLiteral("BIG0.ZIP"));
    ASSERT_TRUE(MakeZipWithLargeEntry(first, QStringLiteral("zeros.bin"), QByteArray(1, '\0'),
                                      qint64(384) << 20,
                                      {{QStringLiteral("ADVERT.EXE"), "ad"}}));
    QStringList batch{first};
    for (int i = 1; i < 4; ++i) {
        batch << dir.filePath(QStringLiteral("BIG%1.ZIP").arg(i));
        ASSERT_TRUE(QFile::copy(first, batch.last()));
    }
    const QByteArray before = ReadAll(first);

    AppState state;
    FakeUi ui;
    ui.state = &state;
    state.HomeDir = dir.path();
    state.BatchJobs = 2;
    state.settings.WorkPath = dir.path();
    state.settings.CommentFile = dir.filePath(QStringLiteral("comment.txt"));
    state.Shitlist = {QStringLiteral("ADVERT.EXE")};
    ASSERT_TRUE(WriteAll(state.settings.CommentFile, kComment));
    state.Dolist = batch;
    // "Abort" as soon as the first archive is done: the second worker's archive and the
    // next one are then in work.
    QElapsedTimer sinceAbort;
    ui.onProcessEvents = [&] {
        if (ui.overallValue >= 1 && state.AbortFlag == 0) {
            state.AbortFlag = 1;
            sinceAbort.start();
        }
    };
    auto engine = createZipEngine();
    Session session(state, ui, *engine);
    DoProcess(session);
    const qint64 stopMs = sinceAbort.isValid() ? sinceAbort.elapsed() : -1;

    ASSERT_GE(stopMs, 0) << "the first archive was never done";
    int processed = 0, untouched = 0;
    for (const QString& a : batch) {
        SCOPED_TRACE(a.toStdString());
        if (ReadAll(a) == before) {
            ++untouched;
            continue;
        }
        // Changed means fully changed: cleaned, commented, and still whole.
        EXPECT_EQ(ZipEntryNames(a), QStringList{QStringLiteral("zeros.bin")});
        EXPECT_EQ(ZipComment(a), kComment);
        ++processed;
    }
    EXPECT_GE(processed, 1);
    EXPECT_GE(untouched, 1) << "the archives in work when Abort came were finished";
    EXPECT_EQ(ui.goodText, QString::number(processed));
    EXPECT_EQ(ui.overallValue, processed);
    EXPECT_TRUE(state.Dolist.isEmpty());
    EXPECT_FALSE(ui.statusFrameVisible);
    // The bound itself is a benchmark figure; far less than another archive's test here.
    EXPECT_LT(stopMs, 3000);
    RecordProperty("stop_ms", int(stopMs));
}

}  // namespace
}  // namespace quarrow

namespace quarrow {
namespace {

using namespace test;

// One worker, an archive of 384 MiB of zeros and a small one after it: "Abort" a few blocks
// into the large one. The window here is slow to draw (every Status event after the click
// takes 10 ms), so the archive in work has had its time to finish by itself long before its
// end: it must have been stopped inside, and changed nothing.
struct AbortCase {
    const char* name;
    std::function<void(Session&, FakeUi&, const QString& out)> start;
};

TEST(BatchAbort, OneWorkerStopsInsideALargeArchiveAndLeavesItAsItWas) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString source = dir.filePath(QStringLiteral("source.zip"));
    ASSERT_TRUE(MakeZipWithLargeEntry(source, QStringLiteral("zeros.bin"), QByteArray(1, '\0'),
                                      qint64(384) << 20, {{QStringLiteral("ADVERT.EXE"), "ad"}}));
    const QString small = dir.filePath(QStringLiteral("small.zip"));
    ASSERT_TRUE(MakeZip(small, {{QStringLiteral("ADVERT.EXE"), "ad"}, {QStringLiteral("a.txt"), "a"}}));
    const QByteArray bigBytes = ReadAll(source), smallBytes = ReadAll(small);

    const QVector<AbortCase> cases{
        {"test", [](Session& s, FakeUi&, const QString&) { DoTest(s); }},
        {"process", [](Session& s, FakeUi&, const QString&) { DoProcess(s); }},
        {"extract",
         [](Session& s, FakeUi& ui, const QString& out) {
             ExtractChoice choice;
             choice.target = out;
             choice.overwrite = ExtractChoice::Overwrite::Always;
             ui.extracts.push_back(choice);
             ui.answers = {MsgAnswer::Yes};  // the very large file of zeros may be extracted
             DoUnZip(s);
         }},
    };
    for (const AbortCase& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir run;
        ASSERT_TRUE(run.isValid());
        const QString big = run.filePath(QStringLiteral("BIG.ZIP"));
        const QString next = run.filePath(QStringLiteral("NEXT.ZIP"));
        const QString out = run.filePath(QStringLiteral("out"));
        ASSERT_TRUE(QFile::copy(source, big) && QFile::copy(small, next));
        QDir().mkpath(out);

        AppState state;
        FakeUi ui;
        ui.state = &state;
        state.HomeDir = run.path();
        state.BatchJobs = 1;
        state.settings.WorkPath = run.path();
        state.settings.CommentFile = run.filePath(QStringLiteral("comment.txt"));
        state.Shitlist = {QStringLiteral("ADVERT.EXE")};
        ASSERT_TRUE(WriteAll(state.settings.CommentFile, kComment));
        state.Dolist = {big, next};
        int percentAtAbort = -1, percentMost = 0;
        // Inside an entry the bar is between 0 and 100: only the large one gets there.
        ui.onProcessEvents = [&] {
            if (state.AbortFlag == 0 && ui.fileProgress > 0 && ui.fileProgress < 100) {
                state.AbortFlag = 1;
                percentAtAbort = percentMost = ui.fileProgress;
            } else if (state.AbortFlag == 1) {
                percentMost = std::max(percentMost, ui.fileProgress);
                QThread::msleep(10);
            }
        };
        auto engine = createZipEngine();
        Session session(state, ui, *engine);
        c.start(session, ui, out);

        ASSERT_GT(percentAtAbort, 0) << "Abort never came inside the large archive";
        // A few blocks after the click, far from its end, and nothing after it started.
        EXPECT_LT(percentMost, 50);
        EXPECT_EQ(ReadAll(big), bigBytes);
        EXPECT_EQ(ReadAll(next), smallBytes);
        // What an extraction wrote before the large entry stays; nothing of that entry does.
        for (const QString& name : EntriesIn(out)) EXPECT_EQ(name, QStringLiteral("ADVERT.EXE"));
        // Neither archive counts as done.
        EXPECT_EQ(ui.overallValue, 0);
        EXPECT_EQ(ui.goodText, QStringLiteral("0"));
        EXPECT_EQ(ui.badText, QStringLiteral("0"));
        EXPECT_TRUE(state.statusOfFiles.badZips.isEmpty());
        EXPECT_FALSE(ui.statusFrameVisible);
        EXPECT_TRUE(ui.controlsEnabled);
        EXPECT_TRUE(state.Dolist.isEmpty());
    }
}

}  // namespace
}  // namespace quarrow

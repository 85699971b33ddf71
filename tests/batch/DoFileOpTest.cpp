/*
 * Runs batch delete, copy and move on real files in a temporary directory, then checks what is on
 * disk and what the fake window recorded. A test fills state.Dolist, queues the answers the window
 * will give, calls DoFileOp and compares boxes, prompts, statuses and counters. Answers must be
 * queued before the call, since DoFileOp asks while it runs. To change something in the middle of
 * a batch, a test hooks ui.onProcessEvents. The last tests call SafeCopy, SafeMove and the
 * question builders directly, without a window.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <memory>

#include "batch/DoFileOp.h"
#include "batch/SafeCopy.h"
#include "support/FakeUi.h"
#include "support/ZipFixtures.h"

namespace quarrow {
namespace {

using test::FakeUi;
using test::ReadAll;
using test::WriteAll;

// A batch of real files in a source directory, a target directory, and the session.
class FileOpTest : public ::testing::Test {
protected:
    // The session is built last because it takes the state, the window and the engine prepared
    // here. A failed ASSERT in SetUp makes gtest skip the test body, so nothing runs without a
    // valid temporary directory.
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        src = tmp.filePath(QStringLiteral("src"));
        dst = tmp.filePath(QStringLiteral("dst"));
        QDir().mkpath(src);
        QDir().mkpath(dst);
        state.ConfigDir = tmp.filePath(QStringLiteral("config"));
        QDir().mkpath(state.ConfigDir);
        state.HomeDir = tmp.path();
        engine = createZipEngine();
        ASSERT_TRUE(engine);
        session = std::make_unique<Session>(state, ui, *engine);
    }

    // Files a.zip, b.zip, ... in the source directory, each holding its own name; they
    // form the batch.
    QStringList makeBatch(int count) {
        // Names count on from 'a', so count must stay at 26 or below: i = 2 gives c.zip with the
        // content "source c.zip". The write is checked with EXPECT because ASSERT returns without
        // a value, which a function returning a list cannot do.
        QStringList paths;
        for (int i = 0; i < count; ++i) {
            const QString name = QString(QChar('a' + i)) + QStringLiteral(".zip");
            const QString path = QDir(src).filePath(name);
            EXPECT_TRUE(WriteAll(path, "source " + name.toLatin1()));
            paths << path;
        }
        state.Dolist = paths;
        ui.dir = src + QLatin1Char('/');  // the window shows the batch's directory
        return paths;
    }

    QString target(const QString& name) const { return QDir(dst).filePath(name); }

    // Every file of dir, dot files (temporary copies) included.
    static QStringList allNames(const QString& dir) {
        return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }

    // Members are destroyed from the bottom up: the session goes before the engine, window and
    // state it was built from, and the temporary directory is removed last. Keep that order when
    // adding members.
    QTemporaryDir tmp;
    QString src, dst;
    AppState state;
    FakeUi ui;
    std::unique_ptr<ZipEngine> engine;
    std::unique_ptr<Session> session;
};

// The warning has to come before anything else: no directory picker opens for copy or move, and
// the controls are not switched off. Clearing the boxes in the loop makes the count of one hold
// for each kind by itself.
TEST_F(FileOpTest, EmptyBatchWarnsAndChangesNothing) {
    for (int kind : {kDeleteFiles, kCopyFiles, kMoveFiles}) {
        SCOPED_TRACE(kind);
        ui.boxes.clear();
        DoFileOp(*session, kind);
        ASSERT_EQ(ui.boxes.size(), 1);
        EXPECT_EQ(ui.boxes[0].text,
                  QStringLiteral("You Need to Select Some Files Befor Picking This!"));
        EXPECT_TRUE(ui.directoryTitles.isEmpty());
        EXPECT_TRUE(ui.controlsHistory.isEmpty());
    }
}

// A No must stop the run before its first change. The batch is kept, so the same selection can be
// used again, whereas a completed delete empties it.
TEST_F(FileOpTest, DeleteAsksOnceAndNoLeavesEverythingAsItWas) {
    const QStringList files = makeBatch(3);
    state.LastIndex = 2;
    ui.answers = {MsgAnswer::No};
    DoFileOp(*session, kDeleteFiles);

    ASSERT_EQ(ui.boxes.size(), 1);
    const MessageBox& box = ui.boxes[0];
    // The question names the files it is about.
    EXPECT_EQ(box.text, QStringLiteral("Are you sure u want to delete ?\n\n3 files:\n") +
                            QFileInfo(files[0]).fileName() + QLatin1Char('\n') +
                            QFileInfo(files[1]).fileName() + QLatin1Char('\n') +
                            QFileInfo(files[2]).fileName());
    EXPECT_EQ(box.title, QStringLiteral("Delete Files?"));
    EXPECT_EQ(box.buttons, MsgButtons::YesNo);
    EXPECT_EQ(box.icon, MsgIcon::Critical);
    EXPECT_EQ(box.defaultButton, MsgAnswer::No);
    for (const QString& f : files) EXPECT_TRUE(QFile::exists(f)) << f.toStdString();
    EXPECT_EQ(state.Dolist, files);
    EXPECT_TRUE(ui.controlsHistory.isEmpty());
    EXPECT_EQ(ui.removeSelectedFileRowsCalls, 0);
}

TEST_F(FileOpTest, DeleteRemovesEveryFileAndItsRows) {
    const QStringList files = makeBatch(3);
    state.LastIndex = 2;
    ui.answers = {MsgAnswer::Yes};
    DoFileOp(*session, kDeleteFiles);

    for (const QString& f : files) EXPECT_FALSE(QFile::exists(f)) << f.toStdString();
    QStringList expected;
    for (const QString& f : files) expected << QStringLiteral("Deleting File:") + f;
    EXPECT_EQ(ui.statuses, expected);
    EXPECT_EQ(ui.removeSelectedFileRowsCalls, 1);
    EXPECT_EQ(ui.totalText, QStringLiteral("3"));
    // Five values for three files: the total with a leading space, the plain total, then one value
    // after each file. The overall bar starts at 0 and takes one step per file.
    EXPECT_EQ(ui.filesLeftHistory,
              (QStringList{QStringLiteral(" 3"), QStringLiteral("3"), QStringLiteral("2"),
                           QStringLiteral("1"), QStringLiteral("0")}));
    EXPECT_EQ(ui.overallHistory, (QVector<int>{0, 1, 2, 3}));
    EXPECT_EQ(ui.controlsHistory, (QVector<bool>{false, true}));
    EXPECT_FALSE(ui.statusFrameVisible);
    EXPECT_EQ(ui.scrolledToRow, 0);  // LastIndex was reset: no row scrolled into view
    EXPECT_TRUE(state.Dolist.isEmpty());
    EXPECT_EQ(ui.statusOfFilesShown, 0);
}

// The hook sets the flag once the third file is gone, and the loop must see it before it starts
// the fourth: three statuses and 10 - 3 = 7 left. One call removes the rows of the whole
// selection, so the rows of the seven remaining files go too.
TEST_F(FileOpTest, AbortAfterTheThirdOfTenDeletesThreeAndStillRemovesEveryRow) {
    const QStringList files = makeBatch(10);
    ui.answers = {MsgAnswer::Yes};
    ui.onProcessEvents = [&] {
        if (!QFile::exists(files[2])) state.AbortFlag = 1;  // "Abort" clicked during the third
    };
    DoFileOp(*session, kDeleteFiles);

    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(QFile::exists(files[i]), i >= 3) << files[i].toStdString();
    EXPECT_EQ(ui.statuses.size(), 3);
    EXPECT_EQ(ui.removeSelectedFileRowsCalls, 1);
    EXPECT_EQ(ui.filesLeftText, QStringLiteral("7"));
    EXPECT_FALSE(ui.statusFrameVisible);
    EXPECT_TRUE(ui.controlsEnabled);
    EXPECT_TRUE(state.Dolist.isEmpty());
}

// The second file is removed before the run starts. Its failure becomes one line, made of the
// path, two spaces and the reason, and the third file is still deleted. A line in the list brings
// up the status window; a delete without failures leaves it closed.
TEST_F(FileOpTest, DeleteOfAVanishedFileIsReportedAndTheBatchGoesOn) {
    const QStringList files = makeBatch(3);
    QFile::remove(files[1]);
    ui.answers = {MsgAnswer::Yes};
    DoFileOp(*session, kDeleteFiles);

    EXPECT_FALSE(QFile::exists(files[2]));
    ASSERT_EQ(state.statusOfFiles.messages.size(), 1);
    EXPECT_TRUE(state.statusOfFiles.messages[0].startsWith(files[1] +
                                                           QStringLiteral("  Could not delete")));
    EXPECT_EQ(ui.statusOfFilesShown, 1);
    EXPECT_TRUE(ui.statuses.contains(QStringLiteral("Deleting File:") + files[2]));
}

// Three calls share one batch. The first two end before a file is touched and must leave Dolist as
// it is, or the last copy would have nothing to do. That copy also shows that the stale AbortFlag
// does not cut a run short: both files arrive.
TEST_F(FileOpTest, CancelledPickerOrDeclinedDirectoryChangesNothingAndTheNextCopyWorks) {
    const QStringList files = makeBatch(2);
    state.AbortFlag = 1;  // left over from an earlier dialog: must not read as a cancel
    ui.directories = {std::nullopt};
    DoFileOp(*session, kCopyFiles);
    EXPECT_EQ(ui.directoryTitles, QStringList{QStringLiteral("Selete Directory to Copy Files?")});
    EXPECT_TRUE(allNames(dst).isEmpty());
    EXPECT_EQ(state.Dolist, files);

    const QString missing = tmp.filePath(QStringLiteral("missing"));
    ui.directories = {missing};
    ui.answers = {MsgAnswer::No};  // "Directory Not Found Do You Want to Create it?"
    DoFileOp(*session, kMoveFiles);
    EXPECT_EQ(ui.directoryTitles.last(), QStringLiteral("Selete Directory to Move Files?"));
    EXPECT_FALSE(QFileInfo::exists(missing));
    for (const QString& f : files) EXPECT_TRUE(QFile::exists(f));
    EXPECT_TRUE(ui.controlsHistory.isEmpty());

    ui.directories = {dst};
    DoFileOp(*session, kCopyFiles);
    EXPECT_EQ(allNames(dst), (QStringList{QStringLiteral("a.zip"), QStringLiteral("b.zip")}));
    EXPECT_EQ(ReadAll(target(QStringLiteral("a.zip"))), ReadAll(files[0]));
    EXPECT_EQ(state.PickedDir, dst + QLatin1Char('/'));
}

// The targets b.zip and d.zip exist, so a run of five files can ask twice at most. Answers are 0
// for no, 1 for yes and 2 for yes to all. A 0 or 1 holds for one file, so d.zip brings up a second
// question; a 2 given for b.zip covers d.zip as well.
TEST_F(FileOpTest, CopyAsksOnlyWhileTheReplaceStateIsBelowYesToAll) {
    struct Case {
        const char* name;
        std::deque<int> answers;
        int prompts;
        bool bReplaced, dReplaced;
    };
    const Case cases[] = {
        {"YES, then asked again for the second", {1, 1}, 2, true, true},
        {"YES to ALL asks no more", {2}, 1, true, true},
        {"NO keeps the first, YES replaces the second", {0, 1}, 2, false, true},
        {"YES, then NO", {1, 0}, 2, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before left five copies here, which would bring up prompts for files that
        // should have none.
        QDir(dst).removeRecursively();
        QDir().mkpath(dst);
        ui.fileExistsPrompts.clear();
        const QStringList files = makeBatch(5);
        const QDateTime old = QDateTime::currentDateTime().addDays(-30);
        for (const char* name : {"b.zip", "d.zip"}) {
            // 24 bytes against the 12 of "source b.zip": if a replacement wrote over the start
            // without cutting the file, the old tail would remain and the comparison would show
            // it. The prompt must give the same 24 as the size.
            ASSERT_TRUE(WriteAll(target(QString::fromLatin1(name)), "existing, longer content"));
        }
        {
            // The block closes the file before the copy reads it. A date 30 days back cannot be
            // mistaken for the time of the copy.
            QFile f(files[0]);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
        }
        ui.directories = {dst};
        ui.fileExistsAnswers = c.answers;
        DoFileOp(*session, kCopyFiles);

        EXPECT_EQ(ui.fileExistsPrompts.size(), c.prompts);
        EXPECT_TRUE(ui.fileExistsAnswers.empty());
        const auto& first = ui.fileExistsPrompts.at(0);
        EXPECT_EQ(first.first.path, target(QStringLiteral("b.zip")));
        EXPECT_EQ(first.first.size, QStringLiteral("24"));
        EXPECT_EQ(first.second.path, files[1]);
        EXPECT_EQ(first.second.size, QString::number(QFileInfo(files[1]).size()));
        EXPECT_EQ(ReadAll(target(QStringLiteral("b.zip"))) == ReadAll(files[1]), c.bReplaced);
        EXPECT_EQ(ReadAll(target(QStringLiteral("d.zip"))) == ReadAll(files[3]), c.dReplaced);
        for (const char* name : {"a.zip", "c.zip", "e.zip"})
            EXPECT_EQ(ReadAll(target(QString::fromLatin1(name))), "source " + QByteArray(name));
        // Copies keep the source's date; no temporary file is left beside them.
        EXPECT_EQ(QFileInfo(target(QStringLiteral("a.zip"))).lastModified().toSecsSinceEpoch(),
                  old.toSecsSinceEpoch());
        EXPECT_EQ(allNames(dst).size(), 5);
        for (const QString& f : files) EXPECT_TRUE(QFile::exists(f));  // copy keeps sources
        EXPECT_EQ(ui.removeSelectedFileRowsCalls, 0);                  // copied rows stay, selected
        EXPECT_TRUE(state.Dolist.isEmpty());
        EXPECT_EQ(ui.statuses.last(), QStringLiteral("Copying File:") + files[4]);
    }
}

// One target exists and one does not, so a single prompt is expected. The rows are removed because
// their files have left the shown directory; a copy leaves the rows alone.
TEST_F(FileOpTest, MoveWithYesReplacesTheTargetAndRemovesTheSource) {
    const QStringList files = makeBatch(2);
    ASSERT_TRUE(WriteAll(target(QStringLiteral("a.zip")), "old target"));
    ui.directories = {dst};
    ui.fileExistsAnswers = {1};
    DoFileOp(*session, kMoveFiles);

    EXPECT_EQ(ui.fileExistsPrompts.size(), 1);
    EXPECT_EQ(ReadAll(target(QStringLiteral("a.zip"))), QByteArray("source a.zip"));
    EXPECT_EQ(ReadAll(target(QStringLiteral("b.zip"))), QByteArray("source b.zip"));
    EXPECT_TRUE(allNames(src).isEmpty());
    EXPECT_EQ(ui.statuses, (QStringList{QStringLiteral("Moving File:") + files[0],
                                        QStringLiteral("Moving File:") + files[1]}));
    EXPECT_EQ(ui.directoryTitles, QStringList{QStringLiteral("Selete Directory to Move Files?")});
    EXPECT_EQ(ui.removeSelectedFileRowsCalls, 1);
    EXPECT_TRUE(state.statusOfFiles.messages.isEmpty());
}

// A no must leave both sides: removing the source after skipping the replacement would lose its
// content.
TEST_F(FileOpTest, MoveWithNoKeepsBothFiles) {
    const QStringList files = makeBatch(1);
    ASSERT_TRUE(WriteAll(target(QStringLiteral("a.zip")), "old target"));
    ui.directories = {dst};
    ui.fileExistsAnswers = {0};
    DoFileOp(*session, kMoveFiles);
    EXPECT_EQ(ReadAll(target(QStringLiteral("a.zip"))), QByteArray("old target"));
    EXPECT_EQ(ReadAll(files[0]), QByteArray("source a.zip"));
}

// Opening the target for writing would empty the source when both are one file. DoFileOp therefore
// has to notice this before it asks about replacing: the target path exists, yet no prompt may
// appear. Through the link the two paths differ as text, so comparing strings would not be enough.
TEST_F(FileOpTest, CopyOrMoveOntoTheSourceItselfLeavesTheFileWholeAndIsReported) {
    struct Case {
        const char* name;
        int kind;
        bool throughLink;  // the picked directory is a link to the source directory
    };
    const Case cases[] = {
        {"copy into its own directory", kCopyFiles, false},
        {"move into its own directory", kMoveFiles, false},
        {"copy through a linked directory", kCopyFiles, true},
        {"move through a linked directory", kMoveFiles, true},
    };
    const QString link = tmp.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(src, link));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state.statusOfFiles.messages.clear();
        ui.statusOfFilesShown = 0;
        const QStringList files = makeBatch(2);
        ui.directories = {c.throughLink ? link : src};
        DoFileOp(*session, c.kind);  // an unexpected replace prompt fails the test

        EXPECT_TRUE(ui.fileExistsPrompts.isEmpty());
        for (const QString& f : files) {
            EXPECT_EQ(ReadAll(f), "source " + QFileInfo(f).fileName().toLatin1());
        }
        EXPECT_EQ(allNames(src), (QStringList{QStringLiteral("a.zip"), QStringLiteral("b.zip")}));
        ASSERT_EQ(state.statusOfFiles.messages.size(), 2);
        EXPECT_TRUE(state.statusOfFiles.messages[0].contains(QStringLiteral("is the file itself")));
        EXPECT_TRUE(state.statusOfFiles.messages[0].startsWith(files[0] + QStringLiteral("  ")));
        EXPECT_EQ(ui.statusOfFilesShown, 1);
    }
}

// The hook acts once: afterwards dst is a plain file, so a.zip below it no longer exists and the
// condition is false. The copies of b.zip and c.zip then fail, which gives two lines for three
// statuses. A failed file still counts as done, so the files left reach 0.
TEST_F(FileOpTest, TargetDirectoryGoneMidwayIsReportedAndTheBatchGoesOn) {
    const QStringList files = makeBatch(3);
    ui.directories = {dst};
    // After the first file the target directory is replaced by a plain file.
    ui.onProcessEvents = [&] {
        if (QFile::exists(target(QStringLiteral("a.zip"))) && QFileInfo(dst).isDir()) {
            QDir(dst).removeRecursively();
            WriteAll(dst, "a file where the directory was");
        }
    };
    DoFileOp(*session, kCopyFiles);

    EXPECT_EQ(ReadAll(dst), QByteArray("a file where the directory was"));
    EXPECT_EQ(state.statusOfFiles.messages.size(), 2);
    for (const QString& line : state.statusOfFiles.messages)
        EXPECT_TRUE(line.contains(QStringLiteral("Could not copy the file to")))
            << line.toStdString();
    EXPECT_EQ(ui.statuses.filter(QStringLiteral("Copying File:")).size(), 3);
    EXPECT_EQ(ui.statusOfFilesShown, 1);
    EXPECT_EQ(ui.filesLeftText, QStringLiteral("0"));
    for (const QString& f : files) EXPECT_TRUE(QFile::exists(f));
}

// A target file system without room. A small tmpfs when mounting works (as root); else a
// file-size limit on this process, which makes writes fail the same way.
class FullDisk {
public:
    // Prepares a directory in which a file larger than 256 KiB cannot be written. The fallback
    // ignores SIGXFSZ, whose default action would end the test process; with the signal ignored,
    // an oversized write returns an error instead.
    explicit FullDisk(const QString& dir) : dir_(dir) {
        QDir().mkpath(dir);
        if (geteuid() == 0 &&
            ::mount("tmpfs", QFile::encodeName(dir).constData(), "tmpfs", 0, "size=256k") == 0) {
            mounted_ = true;
            return;
        }
        ::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        // Lowering the soft limit and keeping the hard one lets the destructor raise it again
        // without privileges. The limit applies to single files, not to their sum, and to the
        // whole process, so large sources must be written before a FullDisk is created.
        rlimit low = saved_;
        low.rlim_cur = 256 * 1024;
        limited_ = ::setrlimit(RLIMIT_FSIZE, &low) == 0;
    }
    // MNT_DETACH takes the mount out of the tree even if a file on it is still open. A FullDisk is
    // a local of the test, so this runs before the fixture removes the temporary directory around
    // the mount point.
    ~FullDisk() {
        if (mounted_) ::umount2(QFile::encodeName(dir_).constData(), MNT_DETACH);
        if (limited_) ::setrlimit(RLIMIT_FSIZE, &saved_);
    }
    bool works() const { return mounted_ || limited_; }
    bool mounted() const { return mounted_; }
    const char* how() const { return mounted_ ? "tmpfs" : "file-size limit"; }

private:
    QString dir_;
    bool mounted_ = false, limited_ = false;
    rlimit saved_{};
};

// The 1 MiB source is four times what fits. The user agrees to replace big.zip, yet the old target
// has to survive the failure, so the new content must be complete before it takes the target's
// name. The tiny file behind it must still be copied; on the tmpfs that also needs the room of the
// failed attempt to be free again.
TEST_F(FileOpTest, FullDiskLeavesNoHalfFileKeepsTheOldTargetAndGoesOn) {
    QByteArray big(1024 * 1024, '\0');
    for (char& b : big) b = char(QRandomGenerator::global()->generate());
    const QString bigSource = QDir(src).filePath(QStringLiteral("big.zip"));
    const QString hugeSource = QDir(src).filePath(QStringLiteral("huge.zip"));
    const QString tinySource = QDir(src).filePath(QStringLiteral("tiny.zip"));
    const QString tinySource2 = QDir(src).filePath(QStringLiteral("tiny2.zip"));
    for (const QString& path : {bigSource, hugeSource}) ASSERT_TRUE(WriteAll(path, big));
    for (const QString& path : {tinySource, tinySource2}) ASSERT_TRUE(WriteAll(path, "tiny"));

    const QString small = tmp.filePath(QStringLiteral("small"));
    FullDisk disk(small);  // from here on the sources are out of reach of the limit
    if (!disk.works()) GTEST_SKIP() << "neither a tmpfs mount nor a file-size limit is possible";
    SCOPED_TRACE(disk.how());
    const auto in = [&](const char* name) {
        return QDir(small).filePath(QString::fromLatin1(name));
    };
    ASSERT_TRUE(WriteAll(in("big.zip"), "old target"));

    state.Dolist = {bigSource, tinySource};
    ui.directories = {small};
    ui.fileExistsAnswers = {1};  // replace big.zip
    DoFileOp(*session, kCopyFiles);

    EXPECT_EQ(ReadAll(in("big.zip")), QByteArray("old target"));
    EXPECT_EQ(ReadAll(in("tiny.zip")), QByteArray("tiny"));
    EXPECT_EQ(allNames(small),
              (QStringList{QStringLiteral("big.zip"), QStringLiteral("tiny.zip")}));
    ASSERT_EQ(state.statusOfFiles.messages.size(), 1);
    EXPECT_TRUE(
        state.statusOfFiles.messages[0].startsWith(bigSource + QStringLiteral("  Could not copy")));
    EXPECT_EQ(ui.statusOfFilesShown, 1);

    // A move onto another file system that fills up keeps its source.
    if (!disk.mounted()) return;
    // This part needs the mount: under the size limit both directories are on one file system,
    // where a plain rename moves a file without writing its data. No huge.zip exists in the
    // target, so no prompt answer is queued. The three names expected at the end are big.zip,
    // tiny.zip and tiny2.zip.
    state.statusOfFiles.messages.clear();
    state.Dolist = {hugeSource, tinySource2};
    ui.directories = {small};
    DoFileOp(*session, kMoveFiles);
    EXPECT_EQ(ReadAll(hugeSource), big);
    EXPECT_FALSE(QFileInfo::exists(in("huge.zip")));
    EXPECT_EQ(ReadAll(in("tiny2.zip")), QByteArray("tiny"));
    EXPECT_FALSE(QFileInfo::exists(tinySource2));
    EXPECT_EQ(allNames(small).size(), 3) << allNames(small).join(u' ').toStdString();
    ASSERT_EQ(state.statusOfFiles.messages.size(), 1);
    EXPECT_TRUE(state.statusOfFiles.messages[0].startsWith(hugeSource +
                                                           QStringLiteral("  Could not move")));
}

// A rename cannot cross file systems, so this move has to copy and then delete. Comparing st_dev
// makes sure that there are two devices; on a single one a rename could pass without reaching the
// copy. The date must then be carried over explicitly, which the old modification time checks.
TEST_F(FileOpTest, MoveAcrossFileSystemsCopiesChecksAndRemovesTheSource) {
    QTemporaryDir other(QStringLiteral("/dev/shm/quarrow-move-XXXXXX"));
    struct stat a {
    }, b{};
    if (!other.isValid() || ::stat(QFile::encodeName(other.path()).constData(), &a) != 0 ||
        ::stat(QFile::encodeName(dst).constData(), &b) != 0 || a.st_dev == b.st_dev)
        GTEST_SKIP() << "no second file system at /dev/shm beside the temporary directory";

    const QString source = other.filePath(QStringLiteral("far.zip"));
    QByteArray data(3 * 1024 * 1024 + 17, 'x');
    ASSERT_TRUE(WriteAll(source, data));
    const QDateTime old = QDateTime::currentDateTime().addDays(-3);
    {
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
    }
    ASSERT_TRUE(WriteAll(target(QStringLiteral("far.zip")), "older"));
    state.Dolist = {source};
    ui.directories = {dst};
    ui.fileExistsAnswers = {1};
    DoFileOp(*session, kMoveFiles);

    EXPECT_EQ(ReadAll(target(QStringLiteral("far.zip"))), data);
    EXPECT_EQ(QFileInfo(target(QStringLiteral("far.zip"))).lastModified().toSecsSinceEpoch(),
              old.toSecsSinceEpoch());
    EXPECT_FALSE(QFileInfo::exists(source));
    EXPECT_EQ(allNames(dst), QStringList{QStringLiteral("far.zip")});
    EXPECT_TRUE(state.statusOfFiles.messages.isEmpty());
    EXPECT_GT(ui.fileProgress, 0);  // the per-file bar followed the copy
}

// A hard link is a second name for the same file with no link to resolve, so comparing paths, even
// resolved ones, does not reveal it. rename() on two such names succeeds and does nothing, so
// SafeMove cannot leave the refusal to it.
TEST(SafeCopy, RefusesTheFileItselfAndKeepsIt) {
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("x.zip"));
    const QString hardLink = tmp.filePath(QStringLiteral("y.zip"));
    ASSERT_TRUE(WriteAll(path, "keep me"));
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(hardLink).constData()),
              0);
    for (const QString& other : {path, hardLink}) {
        QString error;
        EXPECT_FALSE(SafeCopy(path, other, &error));
        EXPECT_FALSE(SafeMove(path, other, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(ReadAll(path), QByteArray("keep me"));
    }
}

// 251 + 4 gives 255 bytes; 125 letters of two bytes each in UTF-8 plus 4 give 254 bytes but 129
// characters. A temporary name shortened by characters instead of bytes would still be too long in
// the second case.
TEST(SafeCopy, NamesAsLongAsTheFileSystemAllows) {
    QTemporaryDir tmp;
    QDir().mkpath(tmp.filePath(QStringLiteral("in")));
    QDir().mkpath(tmp.filePath(QStringLiteral("out")));
    // Names of 255 and 254 bytes, as long as a name may be here: the temporary copy's name
    // must be shorter.
    for (const QString& name : {QString(251, QLatin1Char('n')) + QStringLiteral(".zip"),
                                QString(125, QChar(0x00E9)) + QStringLiteral(".zip")}) {
        SCOPED_TRACE(name.size());
        const QString source = tmp.filePath(QStringLiteral("in/") + name);
        const QString target = tmp.filePath(QStringLiteral("out/") + name);
        ASSERT_TRUE(WriteAll(source, "long name"));
        QString error;
        EXPECT_TRUE(SafeCopy(source, target, &error)) << error.toStdString();
        EXPECT_EQ(ReadAll(target), QByteArray("long name"));
        EXPECT_EQ(QDir(tmp.filePath(QStringLiteral("out"))).entryList(QDir::Files | QDir::Hidden),
                  QStringList{name});
        // The listing above expects a single name, so this copy has to go before the next round.
        QFile::remove(target);
    }
}

// Paths in the given directory are shown as bare names and others in full, so dupe9.zip keeps its
// /elsewhere path. Eight and one make 9 others; the delete question names five and counts 9 - 5 =
// 4 more. A single other is worded "the other one" instead of with a number.
TEST(KeepOneQuestion, NamesTheKeptArchiveAndEveryFileThatGoes) {
    QStringList others;
    for (int i = 1; i <= 8; ++i) others << QStringLiteral("/area/dupe%1.zip").arg(i);
    others << QStringLiteral("/elsewhere/dupe9.zip");
    const QString text = KeepOneQuestion(QStringLiteral("/area/keep.zip"), others, QStringLiteral("/area"));
    EXPECT_TRUE(text.startsWith("Keep keep.zip and delete the other 9?\n\n")) << text.toStdString();
    // Unlike the delete question, which names five and counts the rest, every one is named.
    for (int i = 1; i <= 8; ++i) EXPECT_TRUE(text.contains(QStringLiteral("\ndupe%1.zip").arg(i))) << i;
    EXPECT_TRUE(text.endsWith("\n/elsewhere/dupe9.zip"));
    EXPECT_FALSE(text.contains("more"));
    EXPECT_TRUE(DeleteQuestion(others, QStringLiteral("/area")).contains("... and 4 more"));
    EXPECT_TRUE(KeepOneQuestion("/a/k.zip", {"/a/d.zip"}, "/a").startsWith("Keep k.zip and delete the other one?"));
}

}  // namespace
}  // namespace quarrow

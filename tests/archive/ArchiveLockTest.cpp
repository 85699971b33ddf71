// Changes of one archive by several engines at once, and an archive replaced or written to
// by someone else while a change runs.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <thread>
#include <vector>

#include "EngineFixtures.h"
#include "support/ZipFixtures.h"
#include "archive/LibzipEngine.h"

using namespace quarrow;
using namespace quarrow::test;

namespace {

// Distinct seeds give each thread's file its own data, so mixed-up entries would be noticed. Seed
// 0 works as well: the first state is then 1013904223, whose top byte is 60.
QByteArray Noise(int n, quint32 seed) {
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i) {
        seed = seed * 1664525u + 1013904223u;
        b[i] = char(seed >> 24);
    }
    return b;
}

// The system calls need the path as encoded bytes. The returned array lives until the end of the
// full expression, so its constData() may be passed straight to a call but not stored.
QByteArray Path(const QString& p) {
    return QFile::encodeName(p);
}

// What else the folder holds: no temporary file may be left.
QStringList Hidden(const QString& folder) {
    // The name pattern picks dot files, and QDir::Files leaves out the entries for the folder
    // itself and its parent.
    return QDir(folder).entryList(QStringList{".*"}, QDir::Files | QDir::Hidden | QDir::System);
}

// An open file of the test's own that holds the archive's lock, as another change would.
struct HeldLock {
    int fd = -1;
    explicit HeldLock(const QString& path) {
        // Opening the file separately gives a lock of its own that conflicts with an engine in
        // this process. O_CLOEXEC keeps child processes from inheriting the descriptor and so
        // holding the lock longer.
        fd = ::open(Path(path).constData(), O_RDONLY | O_CLOEXEC);
        EXPECT_EQ(::flock(fd, LOCK_EX), 0);
    }
    void release() {
        // Closing the only descriptor drops the lock. Resetting fd to -1 lets the destructor run
        // after an explicit release without closing a number that another thread may have been
        // given since.
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    ~HeldLock() { release(); }
};

class ArchiveLockTest : public ::testing::Test {
public:
    QTemporaryDir dir;
    QString zip;

    void SetUp() override {
        zip = dir.filePath("rel.zip");
        ASSERT_TRUE(MakeZip(zip, {{"readme.txt", "hello"}, {"advert.exe", "MZ junk"}}, "old"));
    }
    QString file(const QString& name, const QByteArray& data) {
        const QString p = dir.filePath("src/" + name);
        EXPECT_TRUE(WriteAll(p, data));
        return p;
    }
};

TEST_F(ArchiveLockTest, AChangeWaitsForTheLockThenReportsBusyAndChangesNothing) {
    const QByteArray original = ReadAll(zip);
    const QString added = file("new.txt", "new");
    // Wraps each kind of change in one signature, so the same list can run first against the held
    // lock and then without it.
    struct Change {
        const char* name;
        std::function<qint16(ZipEngine&)> run;
    };
    const std::vector<Change> changes = {
        {"remove", [](ZipEngine& e) { e.FileSpec = "advert.exe\r"; return e.RemoveFiles(); }},
        {"add", [&](ZipEngine& e) { e.FileSpec = added + "\r"; return e.AddFiles(0); }},
        {"comment", [](ZipEngine& e) { return e.setCommentText("new"); }},
    };
    HeldLock other(zip);
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        LibzipEngine e;
        e.LockWaitMs = 100;
        e.ArchivePath = zip;
        EXPECT_EQ(c.run(e), ZipResult::Busy);
        EXPECT_EQ(ReadAll(zip), original);
        EXPECT_EQ(Hidden(dir.path()), QStringList());
    }
    other.release();
    // The three changes now build on one another in list order: advert.exe goes, new.txt is added,
    // the comment is replaced. The checks after the loop look at their sum.
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        LibzipEngine e;
        e.LockWaitMs = 100;
        e.ArchivePath = zip;
        EXPECT_EQ(c.run(e), ZipResult::Success);
    }
    EXPECT_EQ(ZipEntryNames(zip), (QStringList{"readme.txt", "new.txt"}));
    EXPECT_EQ(ZipComment(zip), "new");
}

TEST_F(ArchiveLockTest, EnginesOnSeveralThreadsAddingToOneArchiveLoseNoFile) {
    struct Case {
        const char* name;
        bool archiveExists;
    };
    for (const Case c : {Case{"to an existing archive", true}, Case{"creating it", false}}) {
        SCOPED_TRACE(c.name);
        // Without an archive the threads race to create it, so all but one must add to the file
        // another thread has just made.
        if (!c.archiveExists) {
            ASSERT_TRUE(QFile::remove(zip));
        }
        const int threads = 6;
        QStringList files;
        for (int t = 0; t < threads; ++t)
            files << file(QString("t%1-%2.bin").arg(c.archiveExists).arg(t), Noise(300000, t));
        // Each thread writes only its own element, so no mutex is needed; the values are read
        // after the joins. The -1 shows a thread that never stored a code.
        std::vector<qint16> codes(threads, -1);
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t) {
            // The index is captured by value because the loop goes on changing it; everything
            // captured by reference outlives the threads, which are joined below.
            workers.emplace_back([&, t] {
                LibzipEngine e;
                // Six changes queue for one lock; on a loaded machine the last may wait longer
                // than the usual bound, and this test is about files lost, not about the wait.
                e.LockWaitMs = 120000;
                e.ArchivePath = zip;
                e.FileSpec = files[t] + "\r";
                codes[size_t(t)] = e.AddFiles(0);
            });
        }
        for (auto& w : workers) w.join();
        const QStringList names = ZipEntryNames(zip);
        for (int t = 0; t < threads; ++t) {
            EXPECT_EQ(codes[size_t(t)], 0) << t;
            const QString name = QFileInfo(files[t]).fileName();
            EXPECT_EQ(ZipEntryData(zip, name), ReadAll(files[t])) << name.toStdString();
        }
        // The fixture's two entries plus six make 8; a newly created archive has 6.
        EXPECT_EQ(names.size(), threads + (c.archiveExists ? 2 : 0));
        EXPECT_EQ(Hidden(dir.path()), QStringList());
    }
}

TEST_F(ArchiveLockTest, AChangeWaitingForTheLockTakesTheArchiveThatReplacedTheLockedOne) {
    // What a finished change does: puts its new copy in place, then lets go of the lock.
    const QString replacement = dir.filePath("replacement.zip");
    ASSERT_TRUE(MakeZip(replacement, {{"kept.txt", "from the change before"}}));
    const QString added = file("new.txt", "new");
    HeldLock other(zip);
    qint16 code = -1;
    std::thread waiting([&] {
        LibzipEngine e;
        e.ArchivePath = zip;
        e.FileSpec = added + "\r";
        code = e.AddFiles(0);
    });
    ::usleep(50000);
    // The waiting engine is meant to be queued on the old file by now. After this rename that file
    // no longer stands at the path, so the lock it then gets is on the wrong file. Only by opening
    // the path again can it end up with kept.txt beside new.txt.
    ASSERT_EQ(::rename(Path(replacement).constData(), Path(zip).constData()), 0);
    other.release();
    waiting.join();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ZipEntryNames(zip), (QStringList{"kept.txt", "new.txt"}));
}

TEST_F(ArchiveLockTest, AnArchiveReplacedOrWrittenDuringAChangeIsKeptAndTheCopyDiscarded) {
    const QString other = dir.filePath("other.zip");
    ASSERT_TRUE(MakeZip(other, {{"other.txt", "someone else's archive"}}));
    struct Case {
        const char* name;
        std::function<void()> meddle;  // runs while the change copies its data
        qint16 code;
    };
    const std::vector<Case> cases = {
        {"moved into place",
         [&] { ASSERT_EQ(::rename(Path(other).constData(), Path(zip).constData()), 0); },
         ZipResult::Busy},
        {"written in place",
         [&] {
             QFile f(zip);
             ASSERT_TRUE(f.open(QIODevice::Append));
             f.write("appended by another program");
         },
         ZipResult::Busy},
        {"touched",
         [&] {
             // Access and modification time are set to a fixed past moment. The content stays the
             // same, so the time alone must give the change away.
             const struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
             ASSERT_EQ(::utimensat(AT_FDCWD, Path(zip).constData(), times, 0), 0);
         },
         ZipResult::Busy},
        {"removed", [&] { ASSERT_TRUE(QFile::remove(zip)); }, ZipResult::ArchiveNotFound},
    };
    // 3 MiB of noise gives the change enough to copy for a status report to arrive partway.
    const QString big = file("big.bin", Noise(3 << 20, 9));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(MakeZip(zip, {{"readme.txt", "hello"}}));
        // The case that renames other.zip over the archive uses it up, so it is made again when
        // gone.
        if (!QFile::exists(other)) {
            ASSERT_TRUE(MakeZip(other, {{"other.txt", "someone else's"}}));
        }
        RecordedEngine e;
        e->ArchivePath = zip;
        e->FileSpec = big + "\r";
        bool meddled = false;
        QByteArray found;
        e.onStatus = [&](const StatusInfo& s) {
            if (!meddled && s.FileName == "big.bin" && s.BytesProcessed > 0) {
                // Set before meddling, so later reports do not repeat it; a second rename would
                // find no source file.
                meddled = true;
                c.meddle();
                // Taken right after the meddling, this is what must still be at the path once the
                // change has given up.
                found = ReadAll(zip);
            }
        };
        EXPECT_EQ(e->AddFiles(0), c.code);
        EXPECT_TRUE(meddled);
        EXPECT_EQ(ReadAll(zip), found) << "the file found at the path is kept as it was";
        EXPECT_EQ(Hidden(dir.path()), QStringList());
    }
}

}  // namespace

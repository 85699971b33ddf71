// Temporary files of killed changes and extractions: recognised by their names, locked while
// in use, and removed by the next change or extraction in their folder when stale.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <new>

#include "EngineFixtures.h"
#include "support/ZipFixtures.h"
#include "archive/FileLock.h"
#include "archive/Leftovers.h"
#include "archive/LibzipEngine.h"

using namespace quarrow;
using namespace quarrow::test;

namespace {

// Plants files with temporary names, or watches the engine's own while it works, and checks which
// of them a sweep takes. The name makes a file a candidate and a held flock keeps it, so the tests
// vary these two and the folder. The fixture's engine reports each removal through LeftoverRemoved
// into a list the tests compare; the race test calls RemoveStaleTemps and CreateLockedFile
// directly, from two processes. The noise made here depends on the seed alone, so expected
// contents can be made again instead of kept.
QByteArray Noise(int n, quint32 seed) {
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i) {
        seed = seed * 1664525u + 1013904223u;
        b[i] = char(seed >> 24);
    }
    return b;
}

QStringList Hidden(const QString& folder) {
    return QDir(folder).entryList(QStringList{".*"}, QDir::Files | QDir::Hidden | QDir::System);
}

// Whether someone holds a lock on the file.
bool Locked(const QString& path) {
    // A flock belongs to the open file description, so this separate open meets a lock held
    // elsewhere in the same process too. A file already gone counts as unlocked, and a lock won
    // here goes with the close.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

TEST(TempNames, OursAreToldFromTheUsersFiles) {
    struct Case {
        const char* name;
        bool ours;
    };
    // The full form has 13 digits or lower-case letters after the dash. The qtmp names may have
    // fewer but not none, and 14 are too many; part names need all 13. A leading dot and a file
    // name before the suffix are required as well.
    const Case cases[] = {
        {".rel.zip.qtmp-0123456789abc", true},
        {".rel.zip.qtmp-3k9x2", true},  // fewer digits, as older builds wrote them
        {".a.txt.part-0000000000zz1", true},
        {".a.txt.part-1", false},  // the common word needs the full form
        {"rel.zip.qtmp-0123456789abc", false},
        {".rel.zip.qtmp-", false},
        {".rel.zip.qtmp-0123456789abcd", false},
        {".rel.zip.qtmp-01234ABC", false},
        {".qtmp-0123456789abc", false},
        {".notes.txt", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsTempName(c.name), c.ours) << c.name;
    // Ties the recogniser to the generator: a suffix changed on one side alone would leave files
    // no sweep knows.
    for (TempKind kind : {TempKind::Change, TempKind::Extract})
        EXPECT_TRUE(IsTempName(".rel.zip" + TempSuffix(kind)));
}

class Leftovers : public ::testing::Test {
public:
    QTemporaryDir dir;
    QString zip;
    QStringList removed;
    // Declared last and so destroyed first, while the folder and the list its callback writes to
    // still exist.
    RecordedEngine e;

    void SetUp() override {
        zip = dir.filePath("rel.zip");
        ASSERT_TRUE(MakeZip(zip, {{"readme.txt", "hello"}, {"docs/a.txt", "a"}}, "comment"));
        e->ArchivePath = zip;
        e->LeftoverRemoved = [this](const QString& path) { removed << path; };
    }
    QString put(const QString& relative, const QByteArray& data = "half written") {
        const QString p = dir.filePath(relative);
        EXPECT_TRUE(WriteAll(p, data));
        return p;
    }
};

TEST_F(Leftovers, AChangeRemovesTheStaleOnesBesideTheArchiveOnly) {
    const QString stale = put(".rel.zip.qtmp-00000000000ab");
    // Another archive's name, in the short form: the sweep covers the whole folder, not just the
    // temporary files of the archive being changed.
    const QString staleOther = put(".other.zip.qtmp-k2");
    const QString stalePart = put(".a.txt.part-0000000000001");
    const QString inUse = put(".rel.zip.qtmp-00000000000cd");
    const QString users = put(".a.txt.part-1", "the user's own");
    const QString below = put("sub/.x.zip.qtmp-00000000000ef");
    // The test process itself holds this lock; it still stops the engine's sweep, which does not
    // share this descriptor.
    const int holder = ::open(QFile::encodeName(inUse).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);

    e->FileSpec = "readme.txt\r";
    EXPECT_EQ(e->RemoveFiles(), 0);
    removed.sort();
    QStringList expected{stale, staleOther, stalePart};
    expected.sort();
    EXPECT_EQ(removed, expected);
    for (const QString& p : expected) EXPECT_FALSE(QFile::exists(p)) << p.toStdString();
    EXPECT_TRUE(QFile::exists(inUse)) << "one in use is never removed";
    EXPECT_EQ(ReadAll(users), "the user's own");
    EXPECT_TRUE(QFile::exists(below)) << "only the archive's own folder is swept";
    ::close(holder);

    // Released, it is stale: the next change takes it.
    removed.clear();
    // A changed comment sweeps as a removal does. The list holds the released file alone, so the
    // user's file and the one in the subfolder were passed over again.
    EXPECT_EQ(e->setCommentText("new"), 0);
    EXPECT_EQ(removed, QStringList{inUse});
}

TEST_F(Leftovers, AnExtractionRemovesTheStaleOnesOfTheFoldersItWritesInto) {
    const QString target = dir.filePath("out");
    const QString top = put("out/.readme.txt.part-000000000000a");
    const QString sub = put("out/docs/.a.txt.part-000000000000b");
    // The archive holds readme.txt and docs/a.txt, so with paths kept nothing is written into this
    // folder and its leftover stays.
    const QString untouched = put("out/other/.b.txt.part-000000000000c");
    e->TargetDir = target + "/";  // as the extract dialog gives it
    e->FileSpec = "*.*";
    e->KeepPaths = true;
    e->OverwriteMode = Overwrite::Always;
    EXPECT_EQ(e->Extract(0), 0);
    removed.sort();
    QStringList expected{top, sub};
    expected.sort();
    // The paths must match exactly, so the slash at the end of TargetDir may not turn up doubled
    // in them.
    EXPECT_EQ(removed, expected);
    EXPECT_TRUE(QFile::exists(untouched));
    EXPECT_EQ(ReadAll(target + "/docs/a.txt"), "a");
}

TEST_F(Leftovers, TemporaryFilesAreLockedWhileInUseAndNoSweepTakesThem) {
    struct Case {
        const char* name;
        QString folder;
        std::function<qint16()> run;
    };
    // 3 MiB of noise hardly compresses, which keeps the writing long enough for status reports to
    // arrive midway. It lies in src, outside the folder being watched.
    const QString big = put("src/big.bin", Noise(3 << 20, 4));
    ASSERT_TRUE(MakeZip(dir.filePath("src/big.zip"), {{"big.bin", Noise(3 << 20, 5)}}));
    const QString target = dir.filePath("out");
    QDir().mkpath(target);
    const std::vector<Case> cases = {
        {"change", dir.path(),
         [&] {
             e->ArchivePath = zip;
             e->FileSpec = big + "\r";
             return e->AddFiles(0);
         }},
        {"extract", target,
         [&] {
             e->ArchivePath = dir.filePath("src/big.zip");
             e->TargetDir = target;
             e->FileSpec = "*.*";
             e->OverwriteMode = Overwrite::Always;
             return e->Extract(0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList seen;
        bool allLocked = true;
        QStringList sweptMeanwhile;
        e.onStatus = [&](const StatusInfo& s) {
            // Before the first bytes are processed the temporary file need not exist yet.
            if (s.BytesProcessed == 0) return;
            for (const QString& name : Hidden(c.folder)) {
                if (!IsTempName(QFile::encodeName(name))) continue;
                seen << name;
                allLocked = allLocked && Locked(c.folder + "/" + name);
            }
            // A sweep in the middle of the writing, from the same process, must come back
            // empty-handed.
            sweptMeanwhile << RemoveStaleTemps(QFile::encodeName(c.folder));
        };
        EXPECT_EQ(c.run(), 0);
        EXPECT_FALSE(seen.isEmpty()) << "the temporary file was looked at while written";
        EXPECT_TRUE(allLocked);
        EXPECT_EQ(sweptMeanwhile, QStringList());
        EXPECT_EQ(Hidden(c.folder), QStringList());
        // The callback refers to locals of this round, which end here.
        e.onStatus = nullptr;
    }
    EXPECT_EQ(ZipEntryData(zip, "big.bin"), ReadAll(big));
    EXPECT_EQ(ReadAll(target + "/big.bin"), Noise(3 << 20, 5));
}

// Another process sweeps the folder over and over while this one makes new temporary files
// there as fast as it can: not one of them may be taken for a leftover in the moment after
// its creation, while a real leftover beside them still goes. The two race for a time and
// for a number of files and sweeps: a loaded machine gives either process fewer turns.
TEST(LeftoverRace, AnotherProcessSweepTakesNoNewFileAndStillTheStaleOne) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray folder = QFile::encodeName(dir.path());
    const QString stale = dir.filePath(".old.zip.qtmp-0000000000001");
    ASSERT_TRUE(WriteAll(stale, "half written"));
    const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dirFd, 0);
    constexpr int kFiles = 1000, kSweeps = 1000;
    // Shared with the sweeper: its sweeps so far, and the word to stop.
    struct Shared {
        std::atomic<int> sweeps{0};
        std::atomic<bool> stop{false};
    };
    // An atomic that is not lock-free may rely on a lock in each process's own memory, which would
    // not hold between the two.
    static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);
    void* memory = ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE,
                          MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(memory, MAP_FAILED);
    // Built before the fork, so both processes find the same finished object in the shared
    // mapping.
    auto* shared = new (memory) Shared;

    int toParent[2];
    ASSERT_EQ(::pipe(toParent), 0);
    // Taken before the fork: once the parent dies the child's getppid gives another number, and
    // the sweeper stops instead of running on.
    const pid_t parent = ::getpid();
    const pid_t sweeper = ::fork();
    ASSERT_GE(sweeper, 0);
    // The child leaves through _exit, so it runs neither the rest of the tests nor the destructor
    // of dir, which would delete the folder under the parent.
    if (sweeper == 0) {
        ::close(toParent[0]);
        QByteArray report;
        while (!shared->stop && ::getppid() == parent) {
            for (const QString& path : RemoveStaleTemps(folder)) report += QFile::encodeName(path) + '\n';
            ++shared->sweeps;
        }
        ssize_t ignored = ::write(toParent[1], report.constData(), size_t(report.size()));
        (void)ignored;
        ::_exit(0);
    }
    ::close(toParent[1]);

    // For 1.5 s and until both have done their share side by side; a bound only against a
    // hang.
    int created = 0, takenOver = 0, failed = 0, sweepsAtFirst = -1;
    const auto start = std::chrono::steady_clock::now();
    const auto least = start + std::chrono::milliseconds(1500), bound = start + std::chrono::minutes(2);
    // Sweeps count from the first file made: if 40 had run by then, the loop goes on until the
    // counter reaches 1040, the 1000 files exist and the 1.5 s are over, or the bound is hit.
    while ((std::chrono::steady_clock::now() < least || created < kFiles ||
            shared->sweeps - sweepsAtFirst < kSweeps) &&
           std::chrono::steady_clock::now() < bound) {
        const QByteArray name = ".new.zip" + TempSuffix(TempKind::Change);
        const int fd = CreateLockedFile(dirFd, name, O_WRONLY, 0600);
        // The name is new on each pass, so EEXIST is counted as a clash with the sweeper and any
        // other error as a plain failure.
        if (fd < 0) {
            (errno == EEXIST ? takenOver : failed)++;
            continue;
        }
        if (++created == 1) sweepsAtFirst = shared->sweeps;
        ssize_t ignored = ::write(fd, "x", 1);
        (void)ignored;
        // Its owner ends it: removed while still locked, as a finished change renames it.
        EXPECT_EQ(::unlinkat(dirFd, name.constData(), 0), 0) << "taken by the sweep";
        ::close(fd);
    }
    const int sweeps = shared->sweeps - sweepsAtFirst;
    shared->stop = true;
    QByteArray report;
    char buffer[4096];
    // Ends at end of file, which comes because the parent closed its own write end and the child's
    // closes when it exits.
    for (ssize_t n; (n = ::read(toParent[0], buffer, sizeof buffer)) > 0;) report.append(buffer, n);
    ::close(toParent[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(sweeper, &status, 0), sweeper);
    ::munmap(memory, sizeof(Shared));
    ::close(dirFd);

    EXPECT_GE(created, kFiles) << "the two processes raced";
    EXPECT_GE(sweeps, kSweeps) << "sweeps while the files were made";
    EXPECT_EQ(takenOver, 0) << "new files taken over by the other process's sweep";
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(QString::fromUtf8(report), stale + "\n") << "the sweep's lines name the stale file only";
    EXPECT_EQ(Hidden(dir.path()), QStringList());
}

}  // namespace

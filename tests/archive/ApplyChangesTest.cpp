/*
 * Checks that removing entries, replacing the comment and adding a file in one call gives the same
 * codes, skip reports and contents as the ZipEngine version of that call, and that the archive is
 * copied once. The fixture builds a small release archive and the files to add in a temporary
 * directory; a test then points an engine at the archive, applies the changes and reads the file
 * back. Further tests disturb that one rewrite: nothing to change, a source file that vanishes, a
 * cancel, a lock held elsewhere, and a missing or truncated archive.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <fstream>
#include <string>

#include "EngineFixtures.h"
#include "support/ZipFixtures.h"
#include "archive/LibzipEngine.h"

using namespace quarrow;
using namespace quarrow::test;

namespace {

// The bytes come from a linear congruential generator whose state wraps at 32 bits, so the same
// size and seed give the same data on each run. The top byte of the state is taken because the low
// bits of such a generator repeat after short periods.
QByteArray Noise(int n, quint32 seed = 11) {
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i) {
        seed = seed * 1664525u + 1013904223u;
        b[i] = char(seed >> 24);
    }
    return b;
}

// Info-ZIP's verdict: the exit code of unzip -tqq, or 0 when unzip is missing.
int UnzipTest(const QString& archive) {
    const QString unzip = QStandardPaths::findExecutable("unzip");
    if (unzip.isEmpty()) return 0;
    QProcess run;
    run.start(unzip, {"-tqq", archive});
    // The exit code means something once the process has ended, so the wait comes first; it gives
    // up after 60 seconds.
    run.waitForFinished(60000);
    return run.exitCode();
}

// What an archive holds, for comparing two by content: every entry's name and bytes, then
// the comment.
QStringList Contents(const QString& zip) {
    // One line per entry, in archive order, so a different order also counts as a difference. The
    // line holds the name, the first 64 hex digits (32 bytes) of the data and the full size:
    // readme.txt gives 32 times 72, then 5000.
    QStringList out;
    for (const QString& name : ZipEntryNames(zip))
        out << name + " " + QString::fromLatin1(ZipEntryData(zip, name).toHex().left(64)) + " " +
                   QString::number(ZipEntryData(zip, name).size());
    out << "comment: " + QString::fromLatin1(ZipComment(zip).toHex());
    return out;
}

// Bytes this process has handed to write() so far (the kernel's count, /proc/self/io).
qint64 BytesWritten() {
    std::ifstream io("/proc/self/io");
    std::string key;
    qint64 value = 0;
    // Extraction splits at white space, so the key keeps its colon. The result is -1 when the file
    // cannot be opened or has no such key, which the caller must check before subtracting.
    while (io >> key >> value)
        if (key == "wchar:") return value;
    return -1;
}

// The contents stay an empty list when no archive exists after the change.
struct Outcome {
    ChangeCodes codes;
    std::vector<std::pair<QString, qint16>> skips;
    QStringList contents;
};

// GoogleTest makes a new fixture object for each test, so each one starts with an empty directory
// that is deleted at its end.
class ApplyChanges : public ::testing::Test {
public:
    QTemporaryDir dir;

    // The root VANTRY.NFO differs from the vantry.nfo that tests add only in case, while
    // docs/vantry.nfo has the same name inside a folder. The 300000 bytes of noise hardly compress
    // and make up nearly the whole archive.
    QString release(const QString& name) {
        const QString zip = dir.filePath(name);
        EXPECT_TRUE(MakeZip(zip,
                            {{"FILE_ID.DIZ", "A release\r\n"},
                             {"readme.txt", QByteArray(5000, 'r')},
                             {"Thumbs.db", Noise(2000, 3)},
                             {"VANTRY.NFO", "old nfo"},
                             {"docs/vantry.nfo", "docs nfo"},
                             {"data.bin", Noise(300000)}},
                            "old comment"));
        return zip;
    }
    // Files to add go below src/, so the top folder shows just the archive, that folder and
    // whatever a rewrite left behind.
    QString file(const QString& name, const QByteArray& data) {
        const QString p = dir.filePath("src/" + name);
        EXPECT_TRUE(WriteAll(p, data));
        return p;
    }
    // The changes made by ApplyChanges, or by the three methods one by one, on the archive.
    Outcome apply(const QString& zip, const ArchiveChanges& changes, bool together) {
        RecordedEngine e;
        e->ArchivePath = zip;
        Outcome o;
        // The qualified call bypasses virtual dispatch and runs the ZipEngine version on the same
        // object, which serves as the reference.
        o.codes = together ? e->ApplyChanges(changes) : e->ZipEngine::ApplyChanges(changes);
        o.skips = e.skips;
        if (QFile::exists(zip)) o.contents = Contents(zip);
        return o;
    }
};

TEST_F(ApplyChanges, GiveWhatTheThreeChangesOneByOneGive) {
    const QString nfo = file("vantry.nfo", "\xC9\xCD\xBB new nfo\r\n");
    struct Case {
        const char* name;
        ArchiveChanges changes;
    };
    // Each set of changes is the names to remove, every name ended by a carriage return, then the
    // comment, then the file to add. A null string asks for no removal or no addition. For the
    // comment, nullopt keeps the old one while an empty array replaces it with nothing.
    const Case cases[] = {
        {"junk removed, comment replaced, NFO added",
         {"THUMBS.DB\rREADME.TXT\r", QByteArray("\xB0\xB1\xB2 new comment\r\n"), nfo}},
        {"an added file replaces the entry of its name whatever its case",
         {QString(), QByteArray("c"), nfo}},
        {"a name to remove that matches nothing is reported and the rest done",
         {"THUMBS.DB\rNOSUCH.TXT\r", QByteArray("c"), nfo}},
        {"a file to add that does not exist is reported and the rest done",
         {"THUMBS.DB\r", QByteArray("c"), dir.filePath("src/missing.nfo")}},
        {"only the comment", {QString(), QByteArray("only the comment"), QString()}},
        {"an empty comment empties it", {QString(), QByteArray(), QString()}},
        {"no comment asked keeps it", {"THUMBS.DB\r", std::nullopt, nfo}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both archives are built anew in each round, since the changes of the last case would
        // otherwise be the starting point of the next.
        const QString one = release("one.zip"), three = release("three.zip");
        const Outcome together = apply(one, c.changes, true);
        const Outcome apart = apply(three, c.changes, false);
        EXPECT_EQ(together.codes.remove, apart.codes.remove);
        EXPECT_EQ(together.codes.comment, apart.codes.comment);
        EXPECT_EQ(together.codes.add, apart.codes.add);
        EXPECT_EQ(together.skips, apart.skips);
        EXPECT_EQ(together.contents, apart.contents);
        EXPECT_EQ(UnzipTest(one), 0);
    }
}

TEST_F(ApplyChanges, TheArchiveIsWrittenOnce) {
    const QString zip = release("rel.zip");
    const QString nfo = file("vantry.nfo", QByteArray(1024, 'n'));
    const qint64 size = QFileInfo(zip).size();
    // The count covers the whole process, so it is taken after the fixtures have been written.
    const qint64 before = BytesWritten();
    ASSERT_GE(before, 0) << "no /proc/self/io";
    RecordedEngine e;
    e->ArchivePath = zip;
    const ChangeCodes codes = e->ApplyChanges({"THUMBS.DB\r", QByteArray("new comment"), nfo});
    // Taken before the checks so that their output is not counted. For an archive of 310000 bytes
    // the limit below is 325500, which leaves room for one copy and the small NFO, while three
    // copies would need about 930000.
    const qint64 written = BytesWritten() - before;
    EXPECT_EQ(codes.remove, 0);
    EXPECT_EQ(codes.comment, 0);
    EXPECT_EQ(codes.add, 0);
    // One copy of the archive, not one per change.
    EXPECT_LE(written, size * 105 / 100) << written << " bytes written for " << size;
    EXPECT_TRUE(ZipEntryNames(zip).contains("vantry.nfo"));
    EXPECT_FALSE(ZipEntryNames(zip).contains("Thumbs.db"));
}

// The comment asked for is the one already there. A copy moved into place would show as another
// inode, and a write in place as another modification time.
TEST_F(ApplyChanges, NothingToChangeLeavesTheFileAlone) {
    const QString zip = release("rel.zip");
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(zip).constData(), &before), 0);
    RecordedEngine e;
    e->ArchivePath = zip;
    const ChangeCodes codes = e->ApplyChanges({QString(), QByteArray("old comment"), QString()});
    EXPECT_EQ(codes.comment, 0);
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(zip).constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

TEST_F(ApplyChanges, AFileToAddThatCannotBeReadCostsOnlyTheAddition) {
    const QString zip = release("rel.zip");
    const QString nfo = file("vantry.nfo", "nfo");
    RecordedEngine e;
    e->ArchivePath = zip;
    // The file goes away once the rewrite has started, before it is read.
    e.onStatus = [&](const StatusInfo&) { QFile::remove(nfo); };
    const ChangeCodes codes = e->ApplyChanges({"THUMBS.DB\r", QByteArray("new"), nfo});
    EXPECT_EQ(codes.remove, 0);
    EXPECT_EQ(codes.comment, 0);
    EXPECT_EQ(codes.add, ZipResult::AccessDenied);
    EXPECT_FALSE(ZipEntryNames(zip).contains("Thumbs.db"));
    EXPECT_EQ(ZipEntryData(zip, "VANTRY.NFO"), QByteArray("old nfo"));  // not replaced after all
    EXPECT_FALSE(ZipEntryNames(zip).contains("vantry.nfo"));
    EXPECT_EQ(ZipComment(zip), QByteArray("new"));
    EXPECT_EQ(EntriesIn(dir.path()), (QStringList{"rel.zip", "src"}));
}

// The three changes share one rewrite, so stopping it while the added file is being written must
// abort them all, including the removal and the comment.
TEST_F(ApplyChanges, CancellingLeavesTheArchiveAsItWas) {
    const QString zip = release("rel.zip");
    const QByteArray original = ReadAll(zip);
    const QString big = file("big.bin", Noise(4 << 20, 5));
    RecordedEngine e;
    e->ArchivePath = zip;
    e.onStatus = [&](const StatusInfo& s) {
        // Waiting for the first processed bytes of the 4 MiB file makes the cancel land in the
        // middle of the work and not before it.
        if (s.FileName == "big.bin" && s.BytesProcessed > 0) e->CancelOperation = true;
    };
    const ChangeCodes codes = e->ApplyChanges({"THUMBS.DB\r", QByteArray("new"), big});
    EXPECT_EQ(codes.remove, ZipResult::Aborted);
    EXPECT_EQ(codes.comment, ZipResult::Aborted);
    EXPECT_EQ(codes.add, ZipResult::Aborted);
    EXPECT_EQ(ReadAll(zip), original);
}

TEST_F(ApplyChanges, AnArchiveAnotherChangeHoldsIsBusyForEveryChangeAfterOneWait) {
    const QString zip = release("rel.zip");
    const QByteArray original = ReadAll(zip);
    const QString nfo = file("vantry.nfo", "nfo");
    // A flock lock belongs to the open file description, so this separate open conflicts with the
    // engine's even within one process.
    const int other = ::open(QFile::encodeName(zip).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    LibzipEngine e;
    // Long beside the work of three changes of a small archive, so that one wait and three
    // are told apart even when a loaded machine stalls the test for a while.
    e.LockWaitMs = 1000;
    e.ArchivePath = zip;
    QElapsedTimer waited;
    waited.start();
    const ChangeCodes codes = e.ApplyChanges({"THUMBS.DB\r", QByteArray("new"), nfo});
    const qint64 ms = waited.elapsed();
    ::close(other);
    EXPECT_EQ(codes.remove, ZipResult::Busy);
    EXPECT_EQ(codes.comment, ZipResult::Busy);
    EXPECT_EQ(codes.add, ZipResult::Busy);
    // One wait lasts about 1000 ms; three in a row could not end before 3000 ms.
    EXPECT_LT(ms, 3 * 1000) << "each change waited on its own";
    EXPECT_EQ(ReadAll(zip), original);
}

TEST_F(ApplyChanges, AMissingOrDamagedArchiveIsReportedAsEachChangeReportsIt) {
    const QString nfo = file("vantry.nfo", "nfo");
    const QString missing = dir.filePath("gone.zip");
    // No addition is asked for here, so only the other two codes are checked, and the path must
    // not have been created.
    const Outcome gone = apply(missing, {"THUMBS.DB\r", QByteArray("c"), QString()}, true);
    EXPECT_EQ(gone.codes.remove, ZipResult::ArchiveNotFound);
    EXPECT_EQ(gone.codes.comment, ZipResult::ArchiveNotFound);
    EXPECT_FALSE(QFile::exists(missing));

    const QString cut = dir.filePath("cut.zip");
    QByteArray bytes = ReadAll(release("whole.zip"));
    // The end record is 22 bytes plus the 11 of the comment, 33 in all. Cutting 30 leaves 3 bytes,
    // too few even for its four-byte signature.
    bytes.chop(30);
    ASSERT_TRUE(WriteAll(cut, bytes));
    const Outcome damaged = apply(cut, {"THUMBS.DB\r", QByteArray("c"), nfo}, true);
    EXPECT_NE(damaged.codes.remove, 0);
    EXPECT_NE(damaged.codes.comment, 0);
    EXPECT_NE(damaged.codes.add, 0);
    EXPECT_EQ(ReadAll(cut), bytes);
}

}  // namespace

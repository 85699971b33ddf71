// The private folders arj and unar work in: removed with whatever names a tool wrote into
// them, bytes Qt cannot decode included, and those a killed run left removed at the next
// start while a live run's stay.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "support/ZipFixtures.h"
#include "archive/Workspace.h"

namespace quarrow {
namespace {

using namespace test;

// CP437 names as arj writes them: no UTF-8, so QDir cannot name them.
const QByteArray kDosName("\x8e\x84\x99 GR\x9a\xe1" "E.TXT");
const QByteArray kDosFolder("\x9a\x42\x45R");

// Writes a file at a path given as bytes.
bool WriteBytesAt(const QByteArray& path, const QByteArray& data) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool ok = ::write(fd, data.constData(), size_t(data.size())) == data.size();
    return ::close(fd) == 0 && ok;
}

// A tree in folder: a file and a folder of DOS names, a file inside the folder, a link to
// something outside that must survive the removal.
bool FillWithDosNames(const QString& folder, const QString& outside) {
    const QByteArray base = QFile::encodeName(folder);
    return WriteBytesAt(base + '/' + kDosName, "arj wrote this") &&
           ::mkdir((base + '/' + kDosFolder).constData(), 0755) == 0 &&
           WriteBytesAt(base + '/' + kDosFolder + '/' + kDosName, "and this") &&
           ::mkdir((base + "/plain").constData(), 0755) == 0 &&
           ::symlink(QFile::encodeName(outside).constData(), (base + '/' + kDosFolder + "/link").constData()) == 0;
}

bool Exists(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

TEST(Workspace, RemovedWithNamesQtCannotDecodeAndNothingOutsideIt) {
    QTemporaryDir temp;
    const QString outside = temp.filePath("keep.txt");
    ASSERT_TRUE(WriteAll(outside, "not the tool's"));
    QString path;
    {
        const PrivateWorkspace ws(temp.path());
        ASSERT_TRUE(ws.isValid());
        path = ws.path();
        EXPECT_TRUE(QFileInfo(path).fileName().startsWith("quarrow-work-")) << path.toStdString();
        ASSERT_TRUE(FillWithDosNames(path, outside));
    }
    EXPECT_FALSE(Exists(path));
    EXPECT_EQ(ReadAll(outside), "not the tool's");
    EXPECT_EQ(QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"keep.txt"});
}

TEST(Workspace, RemoveTreeTakesFilesFoldersAndLinksButFollowsNone) {
    QTemporaryDir temp;
    const QString outside = temp.filePath("outside");
    ASSERT_TRUE(QDir().mkpath(outside + "/inner"));
    ASSERT_TRUE(WriteAll(outside + "/inner/file.txt", "stays"));
    const QString tree = temp.filePath("tree");
    ASSERT_TRUE(QDir().mkpath(tree));
    ASSERT_TRUE(FillWithDosNames(tree, outside));
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(tree + "/to-outside").constData()), 0);
    EXPECT_TRUE(RemoveTree(tree));
    EXPECT_FALSE(Exists(tree));
    EXPECT_EQ(ReadAll(outside + "/inner/file.txt"), "stays");
    // A file, and what is not there at all.
    ASSERT_TRUE(WriteAll(temp.filePath("one.txt"), "x"));
    EXPECT_TRUE(RemoveTree(temp.filePath("one.txt")));
    EXPECT_FALSE(Exists(temp.filePath("one.txt")));
    EXPECT_TRUE(RemoveTree(temp.filePath("never-was")));
}

TEST(Workspace, AtStartTheFoldersOfKilledRunsGoAndThoseOfLiveRunsStay) {
    QTemporaryDir temp;
    const QString outside = temp.filePath("keep.txt");
    ASSERT_TRUE(WriteAll(outside, "mine"));
    // A killed run's folder: no one holds it.
    const QString stale = temp.filePath("quarrow-work-AbC123");
    ASSERT_TRUE(QDir().mkpath(stale));
    ASSERT_TRUE(FillWithDosNames(stale, outside));
    // One made and killed before it was named, long ago; one being made right now.
    const QString oldNew = temp.filePath("quarrow-new-Old123");
    const QString youngNew = temp.filePath("quarrow-new-New123");
    ASSERT_TRUE(QDir().mkpath(oldNew));
    ASSERT_TRUE(QDir().mkpath(youngNew));
    const struct timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 2 * 3600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(oldNew).constData(), times, 0), 0);
    // Not ours by name.
    const QString other = temp.filePath("quarrow-fuzz-xyz");
    ASSERT_TRUE(QDir().mkpath(other));

    const PrivateWorkspace live(temp.path());
    ASSERT_TRUE(live.isValid());
    ASSERT_TRUE(FillWithDosNames(live.path(), outside));

    QStringList removed = RemoveStaleWorkspaces(temp.path());
    removed.sort();
    EXPECT_EQ(removed, (QStringList{oldNew, stale}));
    EXPECT_FALSE(Exists(stale));
    EXPECT_FALSE(Exists(oldNew));
    EXPECT_TRUE(Exists(youngNew));
    EXPECT_TRUE(Exists(other));
    EXPECT_TRUE(Exists(live.path() + "/plain"));
    EXPECT_EQ(ReadAll(outside), "mine");
    EXPECT_EQ(RemoveStaleWorkspaces(temp.path()), QStringList());
}

}  // namespace
}  // namespace quarrow

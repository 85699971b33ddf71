/*
 * Checks that what an archive names can only be written below the chosen folder. An entry name is
 * first split into folders and a leaf or refused, the folders are then opened from the root as a
 * descriptor, and the file is written relative to that descriptor. The new file takes its place
 * only on commit. Links already on disk are tried both as a folder on the way and as the target
 * itself.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "support/ZipFixtures.h"
#include "archive/SafePath.h"

using namespace quarrow;

namespace {

// For a refused name only ok is compared; folders and leaf are left empty in those rows.
struct NameCase {
    const char* why;
    const char* entry;
    bool keepPaths;
    bool ok;
    const char* folders;  // joined by '/'
    const char* leaf;
};

// Parent components are refused wherever they stand, not resolved, and dropping the folders does
// not excuse them. Whole components count: "..a" and "b.." pass. A colon is refused after a
// leading drive letter, as in "c:autoexec.bat", but not in "docs/a:b.txt".
const NameCase kNames[] = {
    {"a plain name", "readme.txt", true, true, "", "readme.txt"},
    {"folders are kept with KeepPaths", "docs/setup/install.txt", true, true, "docs/setup",
     "install.txt"},
    {"folders are dropped without KeepPaths", "docs/setup/install.txt", false, true, "",
     "install.txt"},
    {"a folder entry", "docs/sub/", true, true, "docs/sub", ""},
    {"backslashes separate folders", "docs\\a.txt", true, true, "docs", "a.txt"},
    {"dot components are dropped", "./docs/./a.txt", true, true, "docs", "a.txt"},
    {"a parent component is refused", "../test.txt", true, false, "", ""},
    {"a parent component is refused without KeepPaths too", "../test.txt", false, false, "", ""},
    {"a parent component in the middle is refused", "docs/../../x", true, false, "", ""},
    {"a parent component through backslashes is refused", "docs\\..\\..\\x", true, false, "", ""},
    {"an absolute name is refused", "/etc/passwd", true, false, "", ""},
    {"a backslash-absolute name is refused", "\\windows\\x.dll", true, false, "", ""},
    {"a drive prefix is refused", "C:/autoexec.bat", true, false, "", ""},
    {"a drive-relative name is refused", "c:autoexec.bat", true, false, "", ""},
    {"a name of slashes only is refused", "//", true, false, "", ""},
    {"an empty name is refused", "", true, false, "", ""},
    {"a colon later in a name is allowed", "docs/a:b.txt", true, true, "docs", "a:b.txt"},
    {"a name with two dots that is no component", "..a/b..", true, true, "..a", "b.."},
};

TEST(ConfineEntryName, ByTheTable) {
    for (const NameCase& c : kNames) {
        SCOPED_TRACE(c.why);
        const ConfinedName n = ConfineEntryName(QString::fromUtf8(c.entry), c.keepPaths);
        EXPECT_EQ(n.ok, c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(n.folders.join('/'), QString::fromUtf8(c.folders));
        EXPECT_EQ(n.leaf, QString::fromUtf8(c.leaf));
    }
}

TEST(ConfineEntryName, RefusesNulBytes) {
    // Kept out of the table because its names are C strings, which would end at the zero byte and
    // test plain "a" instead.
    EXPECT_FALSE(ConfineEntryName(QStringLiteral("a") + QChar(0) + QStringLiteral("b"), true).ok);
}

TEST(OpenConfinedFolder, CreatesMissingFolders) {
    QTemporaryDir dir;
    const int fd = OpenConfinedFolder(dir.path(), {QStringLiteral("a"), QStringLiteral("b")}, true);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_TRUE(QFileInfo(dir.filePath("a/b")).isDir());
}

TEST(OpenConfinedFolder, NeverPassesThroughALink) {
    QTemporaryDir dir, outside;
    ASSERT_TRUE(QFile::link(outside.path(), dir.filePath("a")));
    // Cleared so that the value checked below cannot be left from an earlier call.
    errno = 0;
    EXPECT_LT(OpenConfinedFolder(dir.path(), {QStringLiteral("a"), QStringLiteral("b")}, true), 0);
    // Which of the two a system reports for a link opened as a folder without following it depends
    // on the system and the flags.
    EXPECT_TRUE(errno == ELOOP || errno == ENOTDIR) << errno;
    // Creating was allowed, so a "b" in the other folder would mean the link had been followed.
    EXPECT_FALSE(QFileInfo::exists(outside.filePath("b")));
    // A file in the way is no folder either.
    ASSERT_TRUE(test::WriteAll(dir.filePath("f"), "x"));
    EXPECT_LT(OpenConfinedFolder(dir.path(), {QStringLiteral("f")}, true), 0);
}

TEST(ConfinedFile, ReplacesALinkInsteadOfFollowingIt) {
    QTemporaryDir dir, outside;
    const QString victim = outside.filePath("victim.txt");
    ASSERT_TRUE(test::WriteAll(victim, "keep me"));
    ASSERT_TRUE(QFile::link(victim, dir.filePath("out.txt")));
    // An empty list opens the root folder itself. The caller owns the descriptor and closes it,
    // here after the file object is gone.
    const int fd = OpenConfinedFolder(dir.path(), {}, false);
    ASSERT_GE(fd, 0);
    {
        ConfinedFile f;
        ASSERT_TRUE(f.open(fd, QStringLiteral("out.txt"), 0644));
        ASSERT_TRUE(f.write("new", 3));
        // The first argument is the modification time in seconds since 1970. A time in 2001 cannot
        // be mistaken for the moment of writing.
        ASSERT_TRUE(f.commit(1000000000, true));
    }
    ::close(fd);
    EXPECT_EQ(test::ReadAll(victim), QByteArray("keep me"));
    const QFileInfo out(dir.filePath("out.txt"));
    EXPECT_FALSE(out.isSymLink());
    EXPECT_EQ(test::ReadAll(out.filePath()), QByteArray("new"));
    EXPECT_EQ(out.lastModified().toSecsSinceEpoch(), 1000000000);
}

TEST(ConfinedFile, ADiscardedWriteLeavesNothing) {
    QTemporaryDir dir;
    ASSERT_TRUE(test::WriteAll(dir.filePath("a.txt"), "old"));
    const int fd = OpenConfinedFolder(dir.path(), {}, false);
    {
        ConfinedFile f;
        ASSERT_TRUE(f.open(fd, QStringLiteral("a.txt"), 0644));
        ASSERT_TRUE(f.write("half", 4));
    }  // never committed
    ::close(fd);
    // Hidden entries are listed too, so a temporary file with a leading dot would be found.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("a.txt")});
    // The old bytes show that the write did not go into the existing file before commit.
    EXPECT_EQ(test::ReadAll(dir.filePath("a.txt")), QByteArray("old"));
}

}  // namespace

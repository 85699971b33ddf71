/*
 * Checks the path helpers on a small directory tree and the UI's recorded calls. The existence
 * test and FindExisting are compared on letter case, wildcards and hidden names, and
 * ClearAttributes is expected to follow the same rules when it picks its file. EnsureDir is driven
 * by queued answers, with the message boxes checked along with the disk. FileNameOf, JoinPath and
 * WithSeparator are tested as string operations, on paths that need not exist.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "core/FileHelpers.h"
#include "support/FakeUi.h"
#include "support/QtPrinters.h"

using namespace quarrow;
using quarrow::test::FakeUi;

namespace {

// The fatal assertion requires a function that returns void, and it leaves only this helper, not
// the calling test. The file is flushed and closed when f goes out of scope.
void Touch(const QString& path, const QByteArray& bytes = "x") {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

// A release directory as users keep them: an archive in upper case, an NFO, a hidden
// file, a name with brackets and an empty sub-directory.
class FileHelpersTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        root = tmp.path();
        // mkpath creates both levels in one call, and the files below need them to be there.
        ASSERT_TRUE(QDir(root).mkpath("Zips/empty"));
        Touch(root + "/Zips/Release.ZIP");
        Touch(root + "/Zips/info.nfo");
        Touch(root + "/Zips/.secret.nfo");
        Touch(root + "/Zips/a[1].zip");
        // A pattern such as *.nfo must find nothing in this directory, which also proves that
        // wildcards pass over hidden files.
        Touch(root + "/Zips/empty/.only-hidden.nfo");
    }
    QTemporaryDir tmp;
    QString root;
    FakeUi ui;
};

}  // namespace

// One table for exact names, letter case, wildcards and separators. The rows share one tree and
// change nothing in it, so their order does not matter.
TEST_F(FileHelpersTest, FileExistsTable) {
    struct Case {
        const char* what;
        QString path;
        bool expected;
    };
    // In "rel?ase.zip" the question mark stands for the first "e" of Release.ZIP. "info?.nfo"
    // would need one more character between "info" and the dot, so it fails. Were brackets a
    // character set, "A[1].ZIP" would look for a1.zip; here it finds a[1].zip. The row with
    // "/ZIPS/" relies on a file system that tells upper from lower case.
    const Case cases[] = {
        {"a directory without a final separator", root + "/Zips", true},
        {"a directory with a final separator", root + "/Zips/", true},
        {"a file named exactly", root + "/Zips/Release.ZIP", true},
        {"a file named in other letter case", root + "/Zips/release.zip", true},
        {"a directory named in other letter case", root + "/zips", true},
        {"only the last component ignores case", root + "/ZIPS/Release.ZIP", false},
        {"a wildcard that matches one NFO", root + "/Zips/*.nfo", true},
        {"a wildcard in upper case", root + "/Zips/*.NFO", true},
        {"a question mark stands for one character", root + "/Zips/rel?ase.zip", true},
        {"a question mark never stands for none", root + "/Zips/info?.nfo", false},
        {"a wildcard in a directory without matches", root + "/Zips/empty/*.nfo", false},
        {"brackets are ordinary characters", root + "/Zips/A[1].ZIP", true},
        {"a hidden file is not found", root + "/Zips/.secret.nfo", false},
        {"a file with a final separator is no directory", root + "/Zips/info.nfo/", false},
        {"a missing file", root + "/Zips/missing.zip", false},
        {"a path through a file", root + "/Zips/info.nfo/x", false},
        {"a directory that is not there", root + "/gone/*.nfo", false},
        {"the root directory", "/", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FileExists(c.path, &ui), c.expected) << c.path.toStdString();
    }
}

// The counter goes from 0 to 2 to 4: a lookup runs events twice whether or not it finds something,
// while an empty path returns before the first run.
TEST_F(FileHelpersTest, FileExistsLetsEventsRunTwiceExceptForAnEmptyPath) {
    EXPECT_FALSE(FileExists(QString(), &ui));
    EXPECT_EQ(ui.processEventsCalls, 0);
    EXPECT_TRUE(FileExists(root + "/Zips", &ui));
    EXPECT_EQ(ui.processEventsCalls, 2);
    // A failed lookup right after a found one is still false.
    EXPECT_FALSE(FileExists("/nonexistent-volume/a.zip", &ui));
    EXPECT_EQ(ui.processEventsCalls, 4);
}

// The last component comes back spelled as on disk, so "RELEASE.zip" yields "Release.ZIP" and a
// wildcard yields the real name. A final separator is dropped, and an empty string means that
// nothing was found.
TEST_F(FileHelpersTest, FindExistingGivesTheNameOnDisk) {
    EXPECT_EQ(FindExisting(root + "/Zips/RELEASE.zip"), root + "/Zips/Release.ZIP");
    EXPECT_EQ(FindExisting(root + "/Zips/*.nfo"), root + "/Zips/info.nfo");
    EXPECT_EQ(FindExisting(root + "/Zips/"), root + "/Zips");
    EXPECT_TRUE(FindExisting(root + "/Zips/.secret.nfo").isEmpty());
}

// The result is the part after the last separator, except that a separator ending the path stays
// with the name before it: "/home/u/zips/" gives "zips/", and "/" gives itself.
TEST(FileNameOf, Table) {
    struct Case {
        const char* what;
        QString path, expected;
    };
    const Case cases[] = {
        {"an archive in a sub-directory", "/home/u/zips/new/a.zip", "a.zip"},
        {"a bare file name", "a.zip", "a.zip"},
        {"a directory with a final separator keeps it", "/home/u/zips/", "zips/"},
        {"one character", "x", "x"},
        {"an empty path", "", ""},
        {"the root directory", "/", "/"},
        {"a name directly under the root", "/a.zip", "a.zip"},
        {"a relative directory", "zips/", "zips/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FileNameOf(c.path), c.expected);
    }
}

TEST(JoinPath, ExactlyOneSeparator) {
    EXPECT_EQ(JoinPath("/w/test", "a.nfo"), "/w/test/a.nfo");
    EXPECT_EQ(JoinPath("/w/test/", "a.nfo"), "/w/test/a.nfo");
    // Both sides bring a separator here and one of them has to go; with none on either side, one
    // is added.
    EXPECT_EQ(JoinPath("/w/test/", "/a.nfo"), "/w/test/a.nfo");
    EXPECT_EQ(JoinPath("/", "a.nfo"), "/a.nfo");
    EXPECT_EQ(WithSeparator("/w"), "/w/");
    EXPECT_EQ(WithSeparator("/"), "/");
}

// No answer is queued, since an existing directory must be accepted without a question, with or
// without its final separator.
TEST_F(FileHelpersTest, EnsureDirOfAnExistingDirectoryAsksNothing) {
    EXPECT_TRUE(EnsureDir(root + "/Zips", ui));
    EXPECT_TRUE(EnsureDir(root + "/Zips/", ui));
    EXPECT_TRUE(ui.boxes.isEmpty());
}

// The same directory is refused first and created second, so the refusal has to leave nothing on
// disk for the second half to ask again.
TEST_F(FileHelpersTest, EnsureDirAsksBeforeCreating) {
    const QString wanted = root + "/Zips/out";
    ui.answers = {MsgAnswer::No};
    EXPECT_FALSE(EnsureDir(wanted, ui));
    EXPECT_FALSE(QFileInfo::exists(wanted));
    ASSERT_EQ(ui.boxes.size(), 1);
    const MessageBox& box = ui.boxes[0];
    EXPECT_EQ(box.text, "Directory Not Found Do You Want to Create it?");
    EXPECT_EQ(box.title, "Create Directory");
    EXPECT_EQ(box.buttons, MsgButtons::YesNo);
    EXPECT_EQ(box.icon, MsgIcon::Critical);
    EXPECT_EQ(box.defaultButton, MsgAnswer::No);

    ui.answers = {MsgAnswer::Yes};
    EXPECT_TRUE(EnsureDir(wanted + "/", ui));
    EXPECT_TRUE(QFileInfo(wanted).isDir());
    // One box from the refusal and one from the acceptance: a successful creation shows no further
    // message.
    EXPECT_EQ(ui.boxes.size(), 2);
}

// A Yes is followed by a second box with just an OK button that names the path, and the result is
// false.
TEST_F(FileHelpersTest, EnsureDirTellsAFailedCreation) {
    struct Case {
        const char* what;
        QString path;
    };
    const Case cases[] = {
        {"the parent is missing (one level only)", root + "/gone/out"},
        {"the parent is a file", root + "/Zips/info.nfo/out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The boxes are counted per case: the question and the error make 2.
        ui.boxes.clear();
        ui.answers = {MsgAnswer::Yes};
        EXPECT_FALSE(EnsureDir(c.path, ui));
        EXPECT_FALSE(QFileInfo::exists(c.path));
        ASSERT_EQ(ui.boxes.size(), 2);
        EXPECT_EQ(ui.boxes[1].buttons, MsgButtons::Ok);
        EXPECT_EQ(ui.boxes[1].icon, MsgIcon::Critical);
        EXPECT_TRUE(ui.boxes[1].text.contains(c.path)) << ui.boxes[1].text.toStdString();
    }
    // Had the missing parent been created on the way, it would still be here.
    EXPECT_FALSE(QFileInfo::exists(root + "/gone"));
}

TEST_F(FileHelpersTest, ClearAttributesGivesTheOwnerWriteBack) {
    const QString locked = root + "/Zips/info.nfo";
    const QString hidden = root + "/Zips/.secret.nfo";
    // Both files lose the owner's write permission. Their owner may still change the permissions,
    // which is what the call under test depends on.
    for (const QString& p : {locked, hidden})
        ASSERT_TRUE(QFile::setPermissions(p, QFileDevice::ReadOwner | QFileDevice::ReadGroup));

    // The name differs in case from the file on disk, so the permission can come back only if the
    // path is first resolved to info.nfo.
    EXPECT_TRUE(ClearAttributes(root + "/Zips/INFO.nfo", &ui));
    EXPECT_TRUE(QFile::permissions(locked) & QFileDevice::WriteOwner);
    // Write permission is added to the existing ones, and the group keeps its read access.
    EXPECT_TRUE(QFile::permissions(locked) & QFileDevice::ReadGroup);
    // Not found by the existence test, so left as it was.
    EXPECT_TRUE(ClearAttributes(hidden, &ui));
    EXPECT_FALSE(QFile::permissions(hidden) & QFileDevice::WriteOwner);
    // A file that is not found counts as success, since there is nothing to change.
    EXPECT_TRUE(ClearAttributes(root + "/Zips/missing.zip", &ui));

    // Through a link nothing changes: the target may lie anywhere.
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::ReadOwner));
    // The target is made read-only again just before this, so its missing write permission
    // afterwards shows that the link was not followed.
    ASSERT_TRUE(QFile::link(locked, root + "/Zips/link.nfo"));
    EXPECT_TRUE(ClearAttributes(root + "/Zips/link.nfo", &ui));
    EXPECT_FALSE(QFile::permissions(locked) & QFileDevice::WriteOwner);
}

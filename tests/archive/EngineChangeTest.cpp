/*
 * Drives the engine through removing entries, adding files and setting the comment on real zip
 * files in a temporary folder, then judges the result from outside it. The return code alone is
 * not enough: names, data and comment are read back, the engine's own test and verify run on the
 * result, and Info-ZIP's unzip gives a second opinion where it is installed. Refused or broken-off
 * changes must leave the archive byte for byte as it was and no stray file beside it. Two fixtures
 * supply the ground: an ordinary folder, and a 1 MB tmpfs for full and read-only disks.
 */
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "EngineFixtures.h"
#include "support/ZipFixtures.h"
#include "archive/LibzipEngine.h"

using namespace quarrow;
using namespace quarrow::test;

namespace {

// Repeatable bytes that deflate can hardly shrink, so a packed size stays close to n. The same
// seed gives the same bytes on each run, and a shorter result is the beginning of a longer one.
QByteArray Noise(int n, quint32 seed = 7) {
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i) {
        seed = seed * 1664525u + 1013904223u;
        // The top byte is taken because the low bits of such a generator repeat after short
        // periods: the lowest one merely alternates.
        b[i] = char(seed >> 24);
    }
    return b;
}

// Info-ZIP's verdict: the exit code of unzip -tqq, or -1 when unzip is missing.
int UnzipTest(const QString& archive) {
    const QString unzip = QStandardPaths::findExecutable("unzip");
    // Callers take a negative result as "no second opinion" and leave the check out, so a machine
    // without unzip still passes.
    if (unzip.isEmpty()) return -1;
    QProcess run;
    run.start(unzip, {"-tqq", archive});
    run.waitForFinished(60000);
    return run.exitCode();
}

// The archive comment as unzip -z prints it after its "Archive:" line.
QByteArray UnzipComment(const QString& archive) {
    QProcess run;
    run.start(QStandardPaths::findExecutable("unzip"), {"-z", archive});
    run.waitForFinished(60000);
    QByteArray out = run.readAllStandardOutput();
    // Without any line end indexOf gives -1, and mid(0) then returns the whole output.
    return out.mid(out.indexOf('\n') + 1);
}

// What the folder holds besides the archive: no temporary file may be left.
QStringList Others(const QString& folder, const QString& archiveName) {
    // Hidden and System matter here: a leftover with a leading dot, or a dangling link, would
    // otherwise go unseen.
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                               QDir::NoDotAndDotDot);
    names.removeAll(archiveName);
    return names;
}

// The compression method of one entry as libzip reads it: 0 for stored, 8 for deflated. -1 stands
// both for an archive that does not open and for a name that is not in it; the name must match in
// case.
int Method(const QString& archive, const QString& name) {
    int error = 0;
    zip_t* z = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &error);
    if (!z) return -1;
    zip_stat_t st;
    const int method = zip_stat(z, name.toUtf8().constData(), 0, &st) == 0 ? st.comp_method : -1;
    // Closes without writing, so looking at an archive cannot alter it.
    zip_discard(z);
    return method;
}

// Each test starts from a fresh rel.zip with five entries and a comment. The arrow on e reaches
// the engine itself, the dot what was recorded from its callbacks (skips, rows) and the onStatus
// hook. The temporary folder is declared first, so it is destroyed after the engine.
class Change : public ::testing::Test {
public:
    QTemporaryDir dir;
    RecordedEngine e;
    QString zip;

    void SetUp() override {
        zip = dir.filePath("rel.zip");
        // readme.txt stands both at the root and under docs/, which tells a match by base name
        // from one by path. The noise in advert.exe gives it a real packed size.
        ASSERT_TRUE(MakeZip(zip,
                            {{"FILE_ID.DIZ", "Old description\r\n"},
                             {"readme.txt", QByteArray(5000, 'r')},
                             {"docs/", {}},
                             {"docs/readme.txt", "docs readme"},
                             {"advert.exe", Noise(3000)}},
                            "old comment"));
        e->ArchivePath = zip;
    }
    // Writes a source file under src/ and returns its full path, ready for FileSpec. After the
    // first call the archive's folder also holds "src", which is why some tests expect that name
    // among the others.
    QString file(const QString& name, const QByteArray& data) {
        const QString p = dir.filePath("src/" + name);
        // EXPECT rather than ASSERT, since ASSERT returns without a value and cannot stand in a
        // function that returns one.
        EXPECT_TRUE(WriteAll(p, data));
        return p;
    }
};

// A FileSpec holds names ended by carriage returns. A bare name matches that base name in every
// folder, whatever its case; a leading slash ties it to the root. So "readme.txt" removes two of
// the five entries and leaves three, while "/readme.txt" removes one and leaves four. The docs/
// entry stays even when its only file goes.
TEST_F(Change, RemoveByBaseNameAndByAnchoredPath) {
    const struct {
        const char* spec;
        QStringList left;
    } cases[] = {
        {"ADVERT.EXE\r", {"FILE_ID.DIZ", "readme.txt", "docs/", "docs/readme.txt"}},
        {"readme.txt\r", {"FILE_ID.DIZ", "docs/", "advert.exe"}},
        {"/readme.txt\r", {"FILE_ID.DIZ", "docs/", "docs/readme.txt", "advert.exe"}},
        {"docs/readme.txt\r/advert.exe\r", {"FILE_ID.DIZ", "readme.txt", "docs/"}},
    };
    const QByteArray original = ReadAll(zip);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spec);
        // Each case needs all five entries again, since the one before removed some.
        ASSERT_TRUE(WriteAll(zip, original));
        e->FileSpec = QString::fromUtf8(c.spec);
        EXPECT_EQ(e->RemoveFiles(), 0);
        EXPECT_EQ(ZipEntryNames(zip), c.left);
        EXPECT_EQ(ZipComment(zip), QByteArray("old comment"));
        // The list is searched for the whole name, so docs/readme.txt does not count here. The
        // kept entry must still unpack to its 5000 bytes after the rewrite.
        if (c.left.contains("readme.txt")) {
            EXPECT_EQ(ZipEntryData(zip, "readme.txt"), QByteArray(5000, 'r'));
        }
        EXPECT_EQ(e->TestArchive(0), 0);
        EXPECT_EQ(e->VerifyArchive(), 0);
        const int unzip = UnzipTest(zip);
        if (unzip >= 0) {
            EXPECT_EQ(unzip, 0);
        }
        EXPECT_EQ(Others(dir.path(), "rel.zip"), QStringList());
    }
}

TEST_F(Change, RemovingEveryEntryLeavesAValidEmptyArchive) {
    const QByteArray slashNames =
        ReadAll(Corpus("go-archive-zip/inline/TestCVE202141772.zip"));  // "/", "//", "\\"...
    // Both archives' bytes are read before the loop starts, so overwriting rel.zip in the first
    // round does not disturb the second.
    for (const auto& [what, bytes, comment] :
         {std::tuple{"a release", ReadAll(zip), QByteArray("old comment")},
          std::tuple{"entries named by separators alone", slashNames, QByteArray()}}) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(WriteAll(zip, bytes));
        e->FileSpec = QStringLiteral("*.*");
        EXPECT_EQ(e->RemoveFiles(), 0);
        // libzip by default deletes an archive whose last entry is removed, so the existence of
        // the file has to be checked on its own.
        ASSERT_TRUE(QFileInfo::exists(zip));
        EXPECT_EQ(ZipEntryNames(zip), QStringList());
        EXPECT_EQ(ZipComment(zip), comment);
        // An empty archive gets its own code from the test, not success, although its structure
        // verifies.
        EXPECT_EQ(e->TestArchive(0), ZipResult::EmptyArchive);
        EXPECT_EQ(e->VerifyArchive(), 0);
        const int unzip = UnzipTest(zip);
        if (unzip >= 0) {
            EXPECT_EQ(unzip, 1);  // "zipfile is empty", a warning
        }
    }
}

TEST_F(Change, RemovingNamesThatMatchNothingChangesNothing) {
    const QByteArray original = ReadAll(zip);
    e->FileSpec = QStringLiteral("missing.txt\r");
    EXPECT_EQ(e->RemoveFiles(), ZipResult::FilesSkipped);
    // The skip is reported with the name alone, without its carriage return.
    EXPECT_EQ(e.skips,
              (std::vector<std::pair<QString, qint16>>{{"missing.txt", SkipReason::FileNotFound}}));
    EXPECT_EQ(ReadAll(zip), original);
}

// FILE_ID.DIZ and file_id.diz count as one name, so the archive never ends up with both. The new
// entry takes the spelling of the added file and goes to the end; it does not keep the first place
// of the old one.
TEST_F(Change, AddReplacesAnEntryOfTheSameNameWhateverItsCase) {
    e->FileSpec = file("file_id.diz", "New description\r\n") + "\r";
    EXPECT_EQ(e->AddFiles(0), 0);
    EXPECT_EQ(ZipEntryNames(zip),
              (QStringList{"readme.txt", "docs/", "docs/readme.txt", "advert.exe", "file_id.diz"}));
    EXPECT_EQ(ZipEntryData(zip, "file_id.diz"), QByteArray("New description\r\n"));
    EXPECT_EQ(ZipComment(zip), QByteArray("old comment"));
    EXPECT_EQ(e->TestArchive(0), 0);
    EXPECT_EQ(e->VerifyArchive(), 0);
    const int unzip = UnzipTest(zip);
    if (unzip >= 0) {
        EXPECT_EQ(unzip, 0);
    }
}

// Adding needs no existing archive: it is created, its entries in the order of FileSpec and named
// without their source folders.
TEST_F(Change, AddCreatesAMissingArchive) {
    const QString fresh = dir.filePath("new.zip");
    e->ArchivePath = fresh;
    e->FileSpec = file("a.nfo", "nfo") + "\r" + file("b.txt", "b") + "\r";
    EXPECT_EQ(e->AddFiles(0), 0);
    EXPECT_EQ(ZipEntryNames(fresh), (QStringList{"a.nfo", "b.txt"}));
    EXPECT_EQ(ZipEntryData(fresh, "a.nfo"), QByteArray("nfo"));
    EXPECT_EQ(e->TestArchive(0), 0);
}

// The lengths are counted in encoded bytes: 251 + 4 = 255, 232 + 4 = 236, 125 × 2 + 4 = 254 and 1
// + 250 + 4 = 255. With 236 the name itself has 19 bytes to spare, but a longer suffix would pass
// the limit. The two-byte letters show up a cut that counts characters for bytes: that name has
// only 129 characters.
TEST_F(Change, ArchivesWithNamesAsLongAsTheFileSystemAllowsCanBeChanged) {
    // The temporary file beside the archive must fit the file system's name limit too.
    const struct {
        const char* what;
        QString name;
    } cases[] = {
        {"255 bytes", QString(251, 'a') + ".zip"},
        {"236 bytes", QString(232, 'b') + ".zip"},
        {"254 bytes of two-byte letters", QString(125, QChar(0x00E9)) + ".zip"},
        {"a dot name of 255 bytes", "." + QString(250, 'c') + ".zip"},
    };
    // A folder of its own, so that src/ does not appear among the leftovers.
    const QString folder = dir.filePath("long");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString added = file("new.nfo", "added nfo");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = folder + "/" + c.name;
        ASSERT_LE(QFile::encodeName(c.name).size(), 255);
        ASSERT_TRUE(QFile::copy(zip, path));
        e->ArchivePath = path;
        EXPECT_EQ(e->setCommentText("new comment"), 0);
        EXPECT_EQ(ZipComment(path), QByteArray("new comment"));
        e->FileSpec = "advert.exe\r";
        EXPECT_EQ(e->RemoveFiles(), 0);
        e->FileSpec = added + "\r";
        EXPECT_EQ(e->AddFiles(0), 0);
        EXPECT_EQ(ZipEntryNames(path), (QStringList{"FILE_ID.DIZ", "readme.txt", "docs/",
                                                    "docs/readme.txt", "new.nfo"}));
        EXPECT_EQ(ZipEntryData(path, "new.nfo"), QByteArray("added nfo"));
        EXPECT_EQ(e->TestArchive(0), 0);
        EXPECT_EQ(e->VerifyArchive(), 0);
        EXPECT_EQ(Others(folder, c.name), QStringList());
        ASSERT_TRUE(QFile::remove(path));

        // A new archive of such a name is created as well.
        e->FileSpec = added + "\r";
        // The archive was just removed, so this add takes the path that creates one, where no old
        // file lends its name or contents.
        EXPECT_EQ(e->AddFiles(0), 0);
        EXPECT_EQ(ZipEntryNames(path), QStringList{"new.nfo"});
        EXPECT_EQ(Others(folder, c.name), QStringList());
        ASSERT_TRUE(QFile::remove(path));
    }
}

TEST_F(Change, AddOptionsChooseFilesAndNames) {
    const QString src = dir.filePath("src");
    file("a.txt", "a");
    file("b.nfo", "b");
    file("sub/c.txt", "c");
    file("sub/deeper/d.txt", "d");
    // Has no file to match, so it can appear only as a folder entry.
    QDir(src).mkpath("empty");
    // Neither a pipe (reading it would wait for a writer) nor a dangling link is a file to
    // archive: wildcards and folders pass over them.
    ASSERT_EQ(::mkfifo(QFile::encodeName(src + "/pipe.txt").constData(), 0644), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(src + "/sub/pipe.nfo").constData(), 0644), 0);
    ASSERT_TRUE(QFile::link(src + "/gone", src + "/dangling.txt"));
    struct Case {
        const char* why;
        QString spec;
        bool recurse, includeFolders, keepPaths;
        QStringList names;
    };
    // Expected names are in sorted order. With KeepPaths, names after a wildcard are relative to
    // the folder holding it (sub/c.txt), while a folder given by name puts its own name in front
    // (src/sub/c.txt). The pattern picks files only: with IncludeFolders even empty/ goes in,
    // though nothing in it matches *.txt.
    const Case cases[] = {
        {"a wildcard in the last component", src + "/*.txt", false, false, false, {"a.txt"}},
        {"star dot star takes every file", src + "/*.*", false, false, false, {"a.txt", "b.nfo"}},
        {"recursing with folder names",
         src + "/*.txt",
         true,
         false,
         true,
         {"a.txt", "sub/c.txt", "sub/deeper/d.txt"}},
        {"recursing without folder names",
         src + "/*.txt",
         true,
         false,
         false,
         {"a.txt", "c.txt", "d.txt"}},
        {"folder entries too",
         src + "/*.txt",
         true,
         true,
         true,
         {"a.txt", "empty/", "sub/", "sub/c.txt", "sub/deeper/", "sub/deeper/d.txt"}},
        {"a folder named keeps its own name",
         src,
         true,
         false,
         true,
         {"src/a.txt", "src/b.nfo", "src/sub/c.txt", "src/sub/deeper/d.txt"}},
        {"a folder without recursion gives its own files",
         src,
         false,
         false,
         true,
         {"src/a.txt", "src/b.nfo"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const QString out = dir.filePath("out.zip");
        // An archive left from the last case would be added to, and its entries would show up in
        // this one.
        QFile::remove(out);
        RecordedEngine add;
        add->ArchivePath = out;
        add->FileSpec = c.spec + "\r";
        add->Recurse = c.recurse;
        add->IncludeFolders = c.includeFolders;
        add->KeepPaths = c.keepPaths;
        // Success, not FilesSkipped: the pipe and the dangling link match *.txt but are passed
        // over without a report.
        EXPECT_EQ(add->AddFiles(0), 0);
        QStringList names = ZipEntryNames(out);
        names.sort();
        EXPECT_EQ(names, c.names);
    }
}

TEST_F(Change, AddReportsMissingFilesAndRefusesRepeatedNames) {
    const QByteArray original = ReadAll(zip);
    e->FileSpec = dir.filePath("nothing.txt") + "\r" + dir.filePath("none/*.txt") + "\r";
    EXPECT_EQ(e->AddFiles(0), ZipResult::FilesSkipped);
    // One skip for the missing file and one for the wildcard that finds nothing.
    EXPECT_EQ(e.skips.size(), 2u);
    EXPECT_EQ(ReadAll(zip), original);

    // Two files of one name once their folders are dropped.
    file("x/same.txt", "1");
    file("y/same.txt", "2");
    e->FileSpec = dir.filePath("src/*.txt") + "\r";
    e->Recurse = true;
    // With folders dropped, x/same.txt and y/same.txt would both be stored as same.txt. The whole
    // add is refused; neither file wins.
    EXPECT_EQ(e->AddFiles(0), ZipResult::RepeatedNames);
    EXPECT_EQ(ReadAll(zip), original);
}

TEST_F(Change, CompressLevelIsHonoured) {
    // The run of one letter shrinks to almost nothing and the noise hardly at all, so stored and
    // deflated sizes lie far apart.
    const QString data = file("data.txt", QByteArray(200000, 'x') + Noise(50000));
    // Indexed by the level itself, hence ten places for four levels.
    qint64 packed[10] = {};
    for (int level : {0, 1, 2, 9}) {
        SCOPED_TRACE(level);
        const QString out = dir.filePath(QStringLiteral("level%1.zip").arg(level));
        RecordedEngine add;
        add->ArchivePath = out;
        add->FileSpec = data + "\r";
        add->CompressLevel = level;
        ASSERT_EQ(add->AddFiles(0), 0);
        EXPECT_EQ(Method(out, "data.txt"), level == 0 ? 0 : 8);
        // The same property now selects entries in the archive, where for AddFiles it named files
        // on disk.
        add->FileSpec = "*.*";
        add->ListContents();
        ASSERT_EQ(add.rows.size(), 1u);
        packed[level] = add.rows[0].PackedSize;
        EXPECT_EQ(add->TestArchive(0), 0);
    }
    EXPECT_EQ(packed[0], 250000);
    EXPECT_LT(packed[9], packed[0]);
    // Equal sizes are allowed between deflate levels, since a higher level does not promise a
    // smaller result. Only against the stored 200000 + 50000 bytes must it be strictly smaller.
    EXPECT_LE(packed[9], packed[2]);
    EXPECT_LE(packed[2], packed[1]);
}

TEST_F(Change, CommentBytesGoInExactly) {
    // CP437 art: shading blocks and box drawing, which libzip itself refuses to set.
    QByteArray art;
    for (int b = 0xB0; b <= 0xDF; ++b) art += char(b);
    // Blanks and line ends at the edges would reveal any trimming of the comment.
    art += "\r\n  release  \r\n";
    const QByteArray before = ZipEntryData(zip, "readme.txt");
    EXPECT_EQ(e->setCommentText(art), 0);
    EXPECT_EQ(ZipComment(zip), art);
    // Read back through the engine as well as by the helper, so that its reading and its writing
    // are both checked.
    EXPECT_EQ(e->commentText(), art);
    EXPECT_EQ(ZipEntryData(zip, "readme.txt"), before);
    EXPECT_EQ(e->TestArchive(0), 0);
    EXPECT_EQ(e->VerifyArchive(), 0);
    if (!QStandardPaths::findExecutable("unzip").isEmpty()) {
        EXPECT_EQ(UnzipTest(zip), 0);
        // unzip prints the bytes as they are, its line ends as LF.
        EXPECT_TRUE(UnzipComment(zip).startsWith(QByteArray(art).replace("\r\n", "\n")));
    }
    // A later removal keeps the comment bytes.
    e->FileSpec = "advert.exe";
    EXPECT_EQ(e->RemoveFiles(), 0);
    EXPECT_EQ(ZipComment(zip), art);
    // A comment longer than the end record can hold is refused, the archive untouched.
    const QByteArray kept = ReadAll(zip);
    // The end record keeps the comment's length in 16 bits, so 65,535 bytes is the most it can
    // hold; 70,000 must be refused, not cut short.
    EXPECT_GT(e->setCommentText(QByteArray(70000, 'x')), 100);
    EXPECT_EQ(ReadAll(zip), kept);
    // An empty comment empties it.
    EXPECT_EQ(e->setCommentText({}), 0);
    EXPECT_EQ(ZipComment(zip), QByteArray());
    EXPECT_EQ(Others(dir.path(), "rel.zip"), QStringList());
}

// Overlapping entries, a local name that disagrees with the central directory, and a truncated
// file: rewriting any of these could turn damage into loss. Removing, adding and commenting must
// each refuse, and the bytes are compared after all three.
TEST_F(Change, ADamagedArchiveIsNeverRewritten) {
    for (const char* damaged :
         {"cpython-zipfile/inline/test_quoted_overlap.zip",
          "cpython-zipfile/inline/test_full_overlap.zip",
          "libzip-regress/incons-local-filename.zip", "libzip-regress/testfile-truncated.zip"}) {
        SCOPED_TRACE(damaged);
        const QByteArray original = ReadAll(Corpus(QString::fromUtf8(damaged)));
        ASSERT_TRUE(WriteAll(zip, original));
        e->FileSpec = "a\r";
        EXPECT_GT(e->RemoveFiles(), 100);
        e->FileSpec = file("new.txt", "n") + "\r";
        EXPECT_GT(e->AddFiles(0), 100);
        EXPECT_GT(e->setCommentText("comment"), 100);
        EXPECT_EQ(ReadAll(zip), original);
        EXPECT_EQ(Others(dir.path(), "rel.zip"), QStringList{"src"});
    }
}

TEST_F(Change, AReadOnlyArchiveIsRefusedWithAnAccessCode) {
    // Root passes over permission bits, so the refusal could not be seen.
    if (::geteuid() == 0) GTEST_SKIP() << "root may write every file";
    // The folder is writable, so only the archive's own mode protects it (as with zip -d).
    ASSERT_TRUE(QFile::setPermissions(zip, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    const QByteArray original = ReadAll(zip);
    e->FileSpec = "advert.exe\r";
    // Putting a new file in the old one's place needs write permission on the folder only, and
    // would succeed here. The refusal therefore has to come from looking at the archive's own
    // mode.
    EXPECT_EQ(e->RemoveFiles(), ZipResult::AccessDenied);
    EXPECT_EQ(e->FailureReason, qt_error_string(EACCES));
    e->FileSpec = file("new.txt", "n") + "\r";
    EXPECT_EQ(e->AddFiles(0), ZipResult::AccessDenied);
    EXPECT_EQ(e->FailureReason, qt_error_string(EACCES));
    EXPECT_EQ(e->setCommentText("comment"), ZipResult::AccessDenied);
    EXPECT_EQ(e->FailureReason, qt_error_string(EACCES));
    EXPECT_EQ(ReadAll(zip), original);
    // The write bit is still off: the engine did not grant itself access along the way.
    EXPECT_EQ(QFile::permissions(zip) & QFileDevice::WriteOwner, 0);
    EXPECT_EQ(Others(dir.path(), "rel.zip"), QStringList{"src"});
    // Reading it is no change.
    EXPECT_EQ(e->TestArchive(0), 0);
    // A later success clears the reason, so an old one is not reported with it.
    EXPECT_EQ(e->FailureReason, QString());
}

// A finished file renamed onto the link's path would replace the link with a plain file and leave
// the real archive unchanged. Both a removal and a comment change must follow the link and keep
// it.
TEST_F(Change, ASymlinkedArchiveChangesItsTarget) {
    const QString link = dir.filePath("link.zip");
    ASSERT_TRUE(QFile::link(zip, link));
    e->ArchivePath = link;
    e->FileSpec = "advert.exe";
    EXPECT_EQ(e->RemoveFiles(), 0);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(ZipEntryNames(zip),
              (QStringList{"FILE_ID.DIZ", "readme.txt", "docs/", "docs/readme.txt"}));
    EXPECT_EQ(e->setCommentText("via link"), 0);
    EXPECT_EQ(ZipComment(zip), QByteArray("via link"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
}

TEST_F(Change, CancellingAnAddLeavesTheArchiveAsItWas) {
    const QByteArray original = ReadAll(zip);
    // 8 MB of noise takes long enough to pack for progress to be reported in the middle of the
    // file.
    e->FileSpec = file("big.bin", Noise(8 << 20)) + "\r";
    e.onStatus = [&](const StatusInfo& s) {
        // Waiting for the first processed bytes makes the cancel arrive while the new archive is
        // being written, not before the work begins.
        if (s.FileName == "big.bin" && s.BytesProcessed > 0) e->CancelOperation = true;
    };
    EXPECT_EQ(e->AddFiles(0), ZipResult::Aborted);
    EXPECT_EQ(ReadAll(zip), original);
    EXPECT_EQ(Others(dir.path(), "rel.zip"), QStringList{"src"});
}

// A small file system of its own, mounted for the test where the machine allows it.
class SmallDisk : public ::testing::Test {
public:
    QTemporaryDir dir;
    QString mountPoint;
    bool mounted = false;

    void SetUp() override {
        mountPoint = dir.filePath("disk");
        QDir(dir.path()).mkdir("disk");
        // A skip here leaves out the test body, but TearDown still runs; the mounted flag keeps it
        // from unmounting what was never mounted.
        if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
        if (::mount("tmpfs", QFile::encodeName(mountPoint).constData(), "tmpfs", 0, "size=1m") != 0)
            GTEST_SKIP() << "tmpfs cannot be mounted here: " << strerror(errno);
        mounted = true;
    }
    void TearDown() override {
        // The lazy unmount works even if a file on the disk is still open. It must come before the
        // fixture's members are destroyed, as QTemporaryDir then deletes the folder that holds the
        // mount point.
        if (mounted) ::umount2(QFile::encodeName(mountPoint).constData(), MNT_DETACH);
    }
};

// The disk holds 1,048,576 bytes and rel.zip takes about 400,000 of them. The new archive would
// need some 1,100,000 bytes for both entries, as noise does not shrink, so writing fails partway.
TEST_F(SmallDisk, AFullDiskLeavesTheOriginalAndNoTemporaryFile) {
    const QString zip = mountPoint + "/rel.zip";
    ASSERT_TRUE(MakeZip(zip, {{"a.bin", Noise(400000)}}, "comment"));
    const QByteArray original = ReadAll(zip);
    const QString big = dir.filePath("big.bin");
    // Lies outside the mount, so the source takes no room on the small disk.
    ASSERT_TRUE(WriteAll(big, Noise(700000, 3)));
    RecordedEngine e;
    e->ArchivePath = zip;
    e->FileSpec = big + "\r";
    EXPECT_EQ(e->AddFiles(0), ZipResult::DiskFull);
    EXPECT_EQ(ReadAll(zip), original);
    EXPECT_EQ(Others(mountPoint, "rel.zip"), QStringList());
    // Extracting onto the full disk stops with the same code and leaves no part file.
    const QString filler = mountPoint + "/filler";
    // The write is expected to fail, as a whole megabyte does not fit beside rel.zip, so its
    // result is not checked.
    WriteAll(filler, Noise(1 << 20));  // fills what is left
    RecordedEngine x;
    x->ArchivePath = zip;
    x->FileSpec = "*.*";
    x->TargetDir = mountPoint;
    x->OverwriteMode = Overwrite::Always;
    QFile::remove(mountPoint + "/a.bin");
    EXPECT_EQ(x->Extract(0), ZipResult::DiskFull);
    // Neither a.bin nor a piece of it may remain; the filler is the test's own.
    EXPECT_EQ(Others(mountPoint, "rel.zip"), QStringList{"filler"});
}

TEST_F(SmallDisk, AReadOnlyFolderRefusesChangesWithAnAccessCode) {
    const QString zip = mountPoint + "/rel.zip";
    ASSERT_TRUE(MakeZip(zip, {{"a.txt", "a"}, {"b.txt", "b"}}, "comment"));
    const QByteArray original = ReadAll(zip);
    // The archive has to be made before this remount. A read-only file system stops root too, with
    // EROFS, where permission bits would not.
    ASSERT_EQ(::mount(nullptr, QFile::encodeName(mountPoint).constData(), nullptr,
                      MS_REMOUNT | MS_RDONLY, nullptr),
              0)
        << strerror(errno);
    RecordedEngine e;
    e->ArchivePath = zip;
    e->FileSpec = "a.txt";
    // The system's reason goes with each refusal, for the line that reports it.
    EXPECT_EQ(e->RemoveFiles(), ZipResult::AccessDenied);
    EXPECT_EQ(e->FailureReason, qt_error_string(EROFS));
    EXPECT_EQ(e->setCommentText("new"), ZipResult::AccessDenied);
    EXPECT_EQ(e->FailureReason, qt_error_string(EROFS));
    // The path steps back out of the mount to x.txt in the writable folder. The source can thus be
    // read, and only the archive's own place can cause the refusal.
    e->FileSpec = dir.filePath("disk") + "/../x.txt\r";
    WriteAll(dir.filePath("x.txt"), "x");
    EXPECT_EQ(e->AddFiles(0), ZipResult::AccessDenied);
    EXPECT_EQ(e->FailureReason, qt_error_string(EROFS));
    EXPECT_EQ(ReadAll(zip), original);
    // Reading still works.
    EXPECT_EQ(e->TestArchive(0), 0);
    EXPECT_EQ(e->FailureReason, QString());
}

}  // namespace

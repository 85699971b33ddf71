/*
 * Drives the configuration readers and writers against real files in temporary directories, then
 * compares both the bytes on disk and the fields and lists held in an AppState. Data goes from
 * state through the save functions to CR LF text files and back through the load functions,
 * usually into a second AppState, so that a value left in memory can't pass for one that was read.
 * FakeUi collects the status lines, which is how the tests see what was reported. Failure cases
 * make the directory or the process refuse writes, and they put permissions, limits and
 * environment variables back before the test ends, because the later tests run in the same
 * process.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <optional>
#include <utility>
#include <vector>

#include "core/CleanupRules.h"
#include "core/Config.h"
#include "support/FakeUi.h"
#include "support/QtPrinters.h"

using namespace quarrow;
using quarrow::test::FakeUi;

namespace {

// A file that can't be opened gives the text <missing>, so an absent file never compares equal to
// an empty one. Without the Text flag Qt leaves CR LF alone, which the byte comparisons rely on.
QByteArray Bytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return "<missing>";
    return f.readAll();
}

// WriteOnly truncates, so a loop can put one case over another. The ASSERT leaves only this
// helper: the test is marked as failed but its body goes on. The bytes are flushed when the QFile
// closes at the end of the scope.
void Put(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

// A program directory and a home directory of its own for each test.
class ConfigTest : public ::testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, so no test runs with an empty directory
    // path.
    void SetUp() override {
        ASSERT_TRUE(cfg.isValid() && home.isValid());
        state.ConfigDir = cfg.path();
        state.HomeDir = home.path();
    }
    // Compared as a plain string with WorkFile and searched for in status lines, so it has to join
    // directory and name with one slash, just as the code under test does.
    QString File(const char* name) const { return cfg.path() + "/" + name; }
    QByteArray H() const { return home.path().toUtf8(); }

    // gtest builds a new fixture object for each test, and the directories are removed with their
    // contents when it is destroyed.
    QTemporaryDir cfg, home;
    AppState state;
    FakeUi ui;
};

}  // namespace

// What a first start writes and what it holds differ: the file gets the home directory as its
// fourth line and one entry in each list, while the state in memory keeps DefaultPath and the
// lists empty.
TEST_F(ConfigTest, FirstStartWritesTheDefaultsAndHoldsLess) {
    LoadConfig(state, ui);

    // The main file has ten lines: four paths, then six integers. A zero is written with a blank
    // on both sides, and every line ends in CR LF, the last one included.
    const QByteArray h = H();
    EXPECT_EQ(Bytes(File("quarrow.cfg")), h + "/test\r\n" + h + "/test/ugh.nfo\r\n" + h +
                                              "/test/ugh.exe\r\n" + h +
                                              "/\r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n");
    EXPECT_EQ(Bytes(File("nfo.cfg")), "vantry.nfo\r\n");
    EXPECT_EQ(Bytes(File("shitlist.cfg")), "grelb.nfo\r\n");
    EXPECT_EQ(Bytes(File("paths.cfg")), "/media/cd/\r\n");

    Settings expected;
    expected.WorkPath = home.path() + "/test";
    expected.CommentFile = home.path() + "/test/ugh.nfo";
    expected.NfoFile = home.path() + "/test/ugh.exe";
    EXPECT_EQ(state.settings, expected);  // DefaultPath stays empty, every integer 0
    EXPECT_TRUE(state.NfoList.isEmpty());
    EXPECT_TRUE(state.Shitlist.isEmpty());
    EXPECT_TRUE(state.Favorites.isEmpty());
    EXPECT_TRUE(QFileInfo(home.path() + "/test").isDir());

    ASSERT_FALSE(ui.statuses.isEmpty());
    EXPECT_EQ(ui.statuses.first(), "Reading Config Files...");
    EXPECT_EQ(ui.statuses.last(), "Done.. There are  0 Nfo,  0 Trash,  0 Paths");
    // One status at the start and one at the end: writing the missing files adds no message of its
    // own, so a third line here would mean that something was reported.
    EXPECT_EQ(ui.statuses.size(), 2) << ui.statuses.join(" | ").toStdString();
    EXPECT_GE(ui.configChangedCalls, 1);
}

// The second half of the first-start rule: a fresh AppState on the same directory finds the files
// that the first load wrote, so the counts go from 0 to 1 and DefaultPath is filled in.
TEST_F(ConfigTest, TheDefaultEntriesAreReadAtTheNextStart) {
    LoadConfig(state, ui);
    AppState next;
    next.ConfigDir = state.ConfigDir;
    next.HomeDir = state.HomeDir;
    LoadConfig(next, ui);
    EXPECT_EQ(next.NfoList, QStringList{"vantry.nfo"});
    EXPECT_EQ(next.Shitlist, QStringList{"grelb.nfo"});
    EXPECT_EQ(next.Favorites, QStringList{"/media/cd/"});
    EXPECT_EQ(next.settings.DefaultPath, home.path() + "/");
    EXPECT_EQ(ui.statuses.last(), "Done.. There are  1 Nfo,  1 Trash,  1 Paths");
}

// Saving writes what is held, not what is on disk. After a first start that replaces the default
// fourth line with an empty one and cuts the three list files to zero bytes, though they still
// exist.
TEST_F(ConfigTest, SavingAfterTheFirstStartWritesTheEmptyLists) {
    LoadConfig(state, ui);
    ASSERT_TRUE(SaveConfig(state, ui));
    const QByteArray h = H();
    EXPECT_EQ(Bytes(File("quarrow.cfg")),
              h + "/test\r\n" + h + "/test/ugh.nfo\r\n" + h +
                  "/test/ugh.exe\r\n\r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n");
    for (const char* list : {"nfo.cfg", "shitlist.cfg", "paths.cfg"})
        EXPECT_EQ(Bytes(File(list)), "");
}

// The values are chosen to show a loss: both 0 and 1 among the flags, a blank inside a file name,
// an empty entry in the middle of a list and the same path twice.
TEST_F(ConfigTest, SaveAndLoadRoundTripByteForByte) {
    Settings& s = state.settings;
    s.WorkPath = home.path() + "/work";
    s.CommentFile = "/srv/comment.txt";
    s.NfoFile = "/srv/my group.nfo";
    s.DefaultPath = "/srv/zips/";
    s.SafeZipMode = 1;
    s.IncludeDirs = 0;
    s.RecurseDirs = 1;
    s.RandomNfo = 1;
    s.CompressLevel = 9;
    // A negative number puts its sign where the leading blank would stand, so -1 is written as "-1
    // " while 9 becomes " 9 ".
    s.ExtDesc = -1;
    // The empty entry becomes a bare CR LF between the two names, and reading gives it back, so
    // this list still counts 3.
    state.NfoList = {"release.nfo", "", "group.nfo"};
    state.Shitlist = {"ad.txt", "spam.url"};
    // Order and duplicates are kept; the list is not treated as a set.
    state.Favorites = {"/srv/zips/", "/srv/in/", "/srv/zips/"};
    ASSERT_TRUE(SaveConfig(state, ui));

    const QByteArray main =
        "/srv/comment.txt\r\n/srv/my group.nfo\r\n/srv/zips/\r\n"
        " 1 \r\n 0 \r\n 1 \r\n 1 \r\n 9 \r\n-1 \r\n";
    EXPECT_EQ(Bytes(File("quarrow.cfg")), H() + "/work\r\n" + main);
    EXPECT_EQ(Bytes(File("nfo.cfg")), "release.nfo\r\n\r\ngroup.nfo\r\n");
    EXPECT_EQ(Bytes(File("shitlist.cfg")), "ad.txt\r\nspam.url\r\n");
    EXPECT_EQ(Bytes(File("paths.cfg")), "/srv/zips/\r\n/srv/in/\r\n/srv/zips/\r\n");
    EXPECT_TRUE(QFileInfo(home.path() + "/work").isDir());  // created by the writer

    // Starts from default values with only the directories copied, so everything compared below
    // must have come from the files.
    AppState back;
    back.ConfigDir = state.ConfigDir;
    back.HomeDir = state.HomeDir;
    LoadConfig(back, ui);
    EXPECT_EQ(back.settings, state.settings);
    EXPECT_EQ(back.NfoList, state.NfoList);
    EXPECT_EQ(back.Shitlist, state.Shitlist);
    EXPECT_EQ(back.Favorites, state.Favorites);
    EXPECT_EQ(ui.statuses.last(), "Done.. There are  3 Nfo,  2 Trash,  3 Paths");

    // Taken before the second save, to show that writing what was just read changes no byte in any
    // of the four files.
    const QByteArray before = Bytes(File("quarrow.cfg")) + Bytes(File("nfo.cfg")) +
                              Bytes(File("shitlist.cfg")) + Bytes(File("paths.cfg"));
    ASSERT_TRUE(SaveConfig(back, ui));
    EXPECT_EQ(Bytes(File("quarrow.cfg")) + Bytes(File("nfo.cfg")) + Bytes(File("shitlist.cfg")) +
                  Bytes(File("paths.cfg")),
              before);
}

// The three list readers share one idea of a line: CR LF, a lone CR and a lone LF each end it, and
// the last line may lack its end. They differ in that paths.cfg drops empty lines.
TEST_F(ConfigTest, ListReadersAcceptEveryLineEnd) {
    struct Case {
        const char* what;
        QByteArray bytes;
        QStringList list;       // nfo.cfg keeps empty lines
        QStringList favorites;  // paths.cfg skips them
    };
    // CR LF counts as one end, not two: "a\r\n\r\nb\r\n" gives a, an empty line and b. The end of
    // the last line opens no further line, so "\r\n" alone is one empty entry and an empty file is
    // none.
    const Case cases[] = {
        {"CR LF", "a\r\nb\r\n", {"a", "b"}, {"a", "b"}},
        {"a lone CR", "a\rb\r", {"a", "b"}, {"a", "b"}},
        {"a lone LF", "a\nb\n", {"a", "b"}, {"a", "b"}},
        {"a last line without its end", "a\r\nb", {"a", "b"}, {"a", "b"}},
        {"an empty line between two names", "a\r\n\r\nb\r\n", {"a", "", "b"}, {"a", "b"}},
        {"CR-only empty lines", "a\r\rb", {"a", "", "b"}, {"a", "b"}},
        {"an empty file", "", {}, {}},
        {"a file of one line end", "\r\n", {""}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Put(File("nfo.cfg"), c.bytes);
        Put(File("shitlist.cfg"), c.bytes);
        Put(File("paths.cfg"), c.bytes);
        // The state isn't reset between the cases, so a reader that appended would already fail at
        // the second one.
        ReadNfoList(state, ui);
        ReadShitlist(state, ui);
        ReadPaths(state, ui);
        EXPECT_EQ(state.NfoList, c.list);
        EXPECT_EQ(state.Shitlist, c.list);
        EXPECT_EQ(state.Favorites, c.favorites);
    }
    // Reading again replaces the list rather than adding to it.
    ReadPaths(state, ui);
    EXPECT_EQ(state.Favorites.size(), 0);
}

// Numbers need no blanks around them, and the tenth line counts without a line end. The ten values
// land in the order of the Settings fields: four paths, then SafeZipMode, IncludeDirs,
// RecurseDirs, RandomNfo, CompressLevel and ExtDesc.
TEST_F(ConfigTest, MainConfigWithCrOnlyLinesAndBareDigits) {
    Put(File("quarrow.cfg"), "/w\r/c\r/n\r/d\r1\r0\r1\r0\r2\r1");
    ReadMainConfig(state, ui);
    Settings expected{"/w", "/c", "/n", "/d", 1, 0, 1, 0, 2, 1};
    EXPECT_EQ(state.settings, expected);
}

TEST_F(ConfigTest, AShortOrDamagedMainConfigIsReadAsFarAsItGoes) {
    // The sevens occur in no file below, so a 7 in the result marks a field that the reader left
    // alone.
    const Settings before{
        home.path() + "/old-work", "/old/c", "/old/n", "/old/d", 7, 7, 7, 7, 7, 7};
    struct Case {
        const char* what;
        QByteArray bytes;
        Settings expected;
    };
    // Reading stops at the first line that is no number where one belongs. With "yes" in seventh
    // place the valid 1, 9 and 1 after it are not taken either, and an empty fifth line keeps the
    // " 1 " behind it from being read into another field. A number out of range leaves its field
    // as it was.
    const Case cases[] = {
        {"two lines", "/w\r\n/c\r\n", {"/w", "/c", "/old/n", "/old/d", 7, 7, 7, 7, 7, 7}},
        {"six lines",
         "/w\r\n/c\r\n/n\r\n/d\r\n 1 \r\n 0 \r\n",
         {"/w", "/c", "/n", "/d", 1, 0, 7, 7, 7, 7}},
        {"a text where the third number belongs",
         "/w\r\n/c\r\n/n\r\n/d\r\n 1 \r\n 0 \r\nyes\r\n 1 \r\n 9 \r\n 1 \r\n",
         {"/w", "/c", "/n", "/d", 1, 0, 7, 7, 7, 7}},
        {"an empty line where a number belongs",
         "/w\r\n/c\r\n/n\r\n/d\r\n\r\n 1 \r\n",
         {"/w", "/c", "/n", "/d", 7, 7, 7, 7, 7, 7}},
        {"a number too large for the setting",
         "/w\r\n/c\r\n/n\r\n/d\r\n 1 \r\n 99999 \r\n",
         {"/w", "/c", "/n", "/d", 1, 7, 7, 7, 7, 7}},
        {"lines after the tenth are ignored",
         "/w\r\n/c\r\n/n\r\n/d\r\n 1 \r\n 1 \r\n 1 \r\n 1 \r\n 5 \r\n 1 \r\nextra\r\n",
         {"/w", "/c", "/n", "/d", 1, 1, 1, 1, 5, 1}},
        {"an empty file", "", before},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Has to be set again for each case, since fields that a short file doesn't reach keep
        // what the case before left in them.
        state.settings = before;
        Put(File("quarrow.cfg"), c.bytes);
        ReadMainConfig(state, ui);
        EXPECT_EQ(state.settings, c.expected);
        // A damaged file is read, never replaced by the defaults.
        EXPECT_EQ(Bytes(File("quarrow.cfg")), c.bytes);
    }
}

// Reading the main file also creates the work directory, but only its last component: home/work is
// made because home exists, while home/missing/work is not.
TEST_F(ConfigTest, TheWorkDirectoryIsCreatedOneLevelWithoutAsking) {
    Put(File("quarrow.cfg"), (home.path() + "/work\r\n/c\r\n/n\r\n/d\r\n").toUtf8());
    ReadMainConfig(state, ui);
    EXPECT_TRUE(QFileInfo(home.path() + "/work").isDir());
    // Creating the directory must not open a message box; a failure goes to the status lines
    // instead.
    EXPECT_TRUE(ui.boxes.isEmpty());

    // A work directory whose parent is missing is reported, and loading goes on.
    const QString deep = home.path() + "/missing/work";
    Put(File("quarrow.cfg"), (deep + "\r\n/c\r\n/n\r\n/d\r\n").toUtf8());
    // The three list files don't exist here, so this load treats them as on a first start and
    // counts none, which is why the summary ends in zeros.
    LoadConfig(state, ui);
    EXPECT_FALSE(QFileInfo::exists(deep));
    // The path stays in the settings although the directory could not be made, so the user's entry
    // isn't lost.
    EXPECT_EQ(state.settings.WorkPath, deep);
    EXPECT_TRUE(ui.statuses.filter(deep).size() >= 1) << ui.statuses.join(" | ").toStdString();
    EXPECT_EQ(ui.statuses.last(), "Done.. There are  0 Nfo,  0 Trash,  0 Paths");
}

TEST_F(ConfigTest, EachOperationNamesItsFileInWorkFile) {
    using Op = std::function<void()>;
    // The lambdas hold the fixture by reference and run in this order on one state and one
    // directory, all readers before the writers.
    const std::pair<const char*, Op> ops[] = {
        {"quarrow.cfg", [&] { ReadMainConfig(state, ui); }},
        {"nfo.cfg", [&] { ReadNfoList(state, ui); }},
        {"shitlist.cfg", [&] { ReadShitlist(state, ui); }},
        {"paths.cfg", [&] { ReadPaths(state, ui); }},
        {"quarrow.cfg", [&] { WriteMainConfig(state, ui); }},
        {"nfo.cfg", [&] { WriteNfoList(state, ui); }},
        {"shitlist.cfg", [&] { WriteShitlist(state, ui); }},
        {"paths.cfg", [&] { WritePaths(state, ui); }},
    };
    for (const auto& [file, op] : ops) {
        SCOPED_TRACE(file);
        // Cleared before each operation, so a name left by the one before can't satisfy the check.
        state.WorkFile.clear();
        op();
        EXPECT_EQ(state.WorkFile, File(file));
    }
}

// A writer reports a failure in two ways: it returns false, and it sends a status line that holds
// the full path of the file.
TEST_F(ConfigTest, AFileThatCannotBeWrittenIsReportedAndReturnsFalse) {
    // A configuration directory that is a file: no temporary file can be made beside the
    // targets, whoever runs the test.
    const QString notADir = cfg.path() + "/plain-file";
    Put(notADir, "x");
    state.ConfigDir = notADir;
    state.Favorites = {"/a/"};
    EXPECT_FALSE(WritePaths(state, ui));
    ASSERT_FALSE(ui.statuses.isEmpty());
    EXPECT_TRUE(ui.statuses.last().contains(notADir + "/paths.cfg"))
        << ui.statuses.last().toStdString();

    // Drops the message of the WritePaths call above; otherwise paths.cfg would be found twice in
    // the count below.
    ui.statuses.clear();
    // The first failure must not end the save. One status for each of the four names shows that
    // the later files were still tried.
    EXPECT_FALSE(SaveConfig(state, ui));
    // Every file is tried and named.
    for (const char* name : {"quarrow.cfg", "nfo.cfg", "shitlist.cfg", "paths.cfg"})
        EXPECT_EQ(ui.statuses.filter(notADir + "/" + name).size(), 1) << name;
}

// Writing must replace a file only once the new content is complete. The test lets the new content
// run into a size limit and then expects the old bytes, one status per file and no leftovers.
TEST_F(ConfigTest, AWriteThatFailsHalfWayLeavesTheOldFileWhole) {
    state.settings.WorkPath = home.path() + "/work";
    state.NfoList = {"old.nfo"};
    ASSERT_TRUE(SaveConfig(state, ui));
    const QByteArray oldMain = Bytes(File("quarrow.cfg"));
    const QByteArray oldNfo = Bytes(File("nfo.cfg"));

    // A file size limit cuts the new files short after 16 bytes, root or not.
    state.settings.CommentFile = QString(200, QLatin1Char('c'));
    // This entry makes a line of 202 bytes with its line end, far over the limit of 16, so the
    // write can't succeed by being short.
    state.NfoList = {QString(200, QLatin1Char('n'))};
    // By default SIGXFSZ ends the process when a write passes the limit. While it is ignored, the
    // write fails with an error instead, which is the path under test.
    struct sigaction ignore {
    }, previous{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &previous);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
    // soft one again without privileges.
    rlimit small = saved;
    small.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool mainOk = WriteMainConfig(state, ui);
    const bool nfoOk = WriteNfoList(state, ui);
    // Put back before the first expectation, since the limit holds for the whole process and would
    // also cut a report file that gtest writes. The signal comes second, so it is still ignored
    // for as long as the limit is low.
    setrlimit(RLIMIT_FSIZE, &saved);
    sigaction(SIGXFSZ, &previous, nullptr);

    EXPECT_FALSE(mainOk);
    EXPECT_FALSE(nfoOk);
    EXPECT_EQ(Bytes(File("quarrow.cfg")), oldMain);
    EXPECT_EQ(Bytes(File("nfo.cfg")), oldNfo);
    EXPECT_EQ(ui.statuses.filter(File("quarrow.cfg")).size(), 1);
    EXPECT_EQ(ui.statuses.filter(File("nfo.cfg")).size(), 1);
    // No temporary file is left beside them.
    EXPECT_EQ(QDir(cfg.path()).entryList(QDir::Files | QDir::Hidden).size(), 4)
        << QDir(cfg.path()).entryList(QDir::Files | QDir::Hidden).join(", ").toStdString();
}

TEST_F(ConfigTest, AReadOnlyConfigDirectoryKeepsTheOldFile) {
    state.Favorites = {"/old/"};
    ASSERT_TRUE(WritePaths(state, ui));
    // Read and execute let the directory be listed and entered, but without write permission no
    // file can be created or renamed in it.
    ASSERT_TRUE(QFile::setPermissions(cfg.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    if (geteuid() == 0) {
        // The permission is given back before the skip as well, so that the temporary directory
        // can be emptied when the fixture goes.
        QFile::setPermissions(
            cfg.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        GTEST_SKIP() << "running as root: directory permissions do not stop writes (the "
                        "size-limit and not-a-directory cases cover the failure)";
    }
    state.Favorites = {"/new/"};
    const bool ok = WritePaths(state, ui);
    QFile::setPermissions(cfg.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_FALSE(ok);
    EXPECT_EQ(Bytes(File("paths.cfg")), "/old/\r\n");
    EXPECT_EQ(ui.statuses.filter(File("paths.cfg")).size(), 1);
}

// A load that finds no files tries to write the defaults. When that fails the work path is still
// set in memory, and each of the four files gives one message.
TEST_F(ConfigTest, AMissingFileThatCannotBeCreatedLeavesTheDefaultsHeld) {
    const QString notADir = cfg.path() + "/plain-file";
    Put(notADir, "x");
    state.ConfigDir = notADir;
    LoadConfig(state, ui);
    EXPECT_EQ(state.settings.WorkPath, home.path() + "/test");
    EXPECT_TRUE(state.NfoList.isEmpty());
    EXPECT_EQ(ui.statuses.filter("Could not").size(), 4) << ui.statuses.join(" | ").toStdString();
    // The summary does not hide that nothing was saved.
    EXPECT_EQ(ui.statuses.last(),
              "Done.. There are  0 Nfo,  0 Trash,  0 Paths - NOT SAVED: quarrow.cfg, nfo.cfg, "
              "shitlist.cfg, paths.cfg could not be written (see the status of files).");
    // The failures are held in the state as well as shown, one message per file; the summary's NOT
    // SAVED part names the same four.
    EXPECT_EQ(state.statusOfFiles.messages.size(), 4);
}

TEST(ResolveConfigDir, TheProgramDirectoryWhenWritableElseThePerUserOne) {
    // The per-user directory of this test lives in a temporary directory too.
    QTemporaryDir program, xdg;
    ASSERT_TRUE(program.isValid() && xdg.isValid());
    // Whether the variable was set is kept apart from its value, since an empty variable and an
    // unset one both read as empty and are restored differently.
    const bool hadXdg = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    const QByteArray savedXdg = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", xdg.path().toUtf8());
    EXPECT_EQ(ResolveConfigDir(program.path()), program.path());
    // A trailing slash is removed from the result, so paths built by adding "/" and a name don't
    // get two.
    EXPECT_EQ(ResolveConfigDir(program.path() + "/"), program.path());
    // Nothing is left behind by the check.
    EXPECT_TRUE(QDir(program.path())
                    .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                    .isEmpty());

    // Asked for only after XDG_CONFIG_HOME has been changed, because Qt reads the variable at the
    // call. Asked earlier, it would give the real user's directory.
    const QString perUser =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/quarrow";
    Put(program.path() + "/not-a-dir", "x");
    EXPECT_EQ(ResolveConfigDir(program.path() + "/not-a-dir"), perUser);
    EXPECT_EQ(ResolveConfigDir(program.path() + "/missing"), perUser);
    EXPECT_EQ(perUser, xdg.path() + "/quarrow");
    // Nothing in the test makes this directory, so ResolveConfigDir must have created it before
    // returning it.
    EXPECT_TRUE(QFileInfo(perUser).isDir());
    if (hadXdg)
        qputenv("XDG_CONFIG_HOME", savedXdg);
    else
        qunsetenv("XDG_CONFIG_HOME");
}

// Points HOME and XDG_CONFIG_HOME at dirs of the test and restores them afterwards.
class UserDirs {
public:
    // A null xdg unsets XDG_CONFIG_HOME, which is how the caller gets the case where only HOME is
    // known.
    UserDirs(const QString& home, const QString& xdg) {
        set("HOME", home);
        set("XDG_CONFIG_HOME", xdg);
    }
    // An entry without a value stands for a variable that was unset, and is unset again rather
    // than set to an empty text.
    ~UserDirs() {
        for (const auto& [name, value] : saved_) {
            if (value)
                qputenv(name, *value);
            else
                qunsetenv(name);
        }
    }

private:
    // The old value is saved before the change, as it can't be read afterwards. isNull, not
    // isEmpty, decides on unsetting, so an empty but non-null text would still be set.
    void set(const char* name, const QString& value) {
        saved_.push_back({name, qEnvironmentVariableIsSet(name)
                                    ? std::optional<QByteArray>(qgetenv(name))
                                    : std::nullopt});
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, QFile::encodeName(value));
    }
    // The names are kept as bare pointers, which holds because set is called with string literals,
    // and those live as long as the program.
    std::vector<std::pair<const char*, std::optional<QByteArray>>> saved_;
};

TEST(ResolveConfigDir, AnInstalledProgramKeepsItsConfigurationInThePerUserDirectory) {
    // bin/ may be writable (root installed it); the installed layout still keeps the
    // configuration out of it. A build tree and a portable copy keep theirs beside the program.
    struct Layout {
        const char* what;
        const char* programDir;
        QStringList files;  // made below the root, with the programs themselves
        bool perUser;
    };
    const Layout layouts[] = {
        {"installed to a prefix",
         "usr/local/bin",
         {"usr/local/share/doc/quarrow/readme.txt"},
         true},
        {"a build tree: readme.txt beside the program",
         "build/bin",
         {"build/bin/readme.txt"},
         false},
        {"a build tree inside an installed prefix",
         "opt/bin",
         {"opt/bin/readme.txt", "opt/share/doc/quarrow/readme.txt"},
         false},
        {"a portable copy", "Quarrow", {"Quarrow/readme.txt"}, false},
        {"a portable copy in a folder named bin without the readme", "tools/bin", {}, false},
        {"bin/ beside another program's documentation",
         "other/bin",
         {"other/share/doc/someone-else/readme.txt"},
         false},
    };
    for (const bool viaXdg : {true, false}) {
        for (const Layout& l : layouts) {
            SCOPED_TRACE(std::string(l.what) + (viaXdg ? ", XDG_CONFIG_HOME set" : ", HOME only"));
            // New directories for every layout, so that a per-user directory made by an earlier
            // round can't upset the check that none exists.
            QTemporaryDir root, home, xdg;
            ASSERT_TRUE(root.isValid() && home.isValid() && xdg.isValid());
            // Needs a name to live until the end of the round; a temporary would restore the
            // variables at once. Being declared after the directories, it is destroyed before they
            // are removed.
            const UserDirs env(home.path(), viaXdg ? xdg.path() : QString());
            const QString program = root.filePath(l.programDir);
            ASSERT_TRUE(QDir().mkpath(program));
            Put(program + "/quarrow", "program");
            Put(program + "/quarrow-cli", "program");
            for (const QString& f : l.files) {
                ASSERT_TRUE(QDir().mkpath(QFileInfo(root.filePath(f)).path()));
                Put(root.filePath(f), "help");
            }
            const QString perUser = (viaXdg ? xdg.path() : home.path() + "/.config") + "/quarrow";
            const QString expected = l.perUser ? perUser : program;
            // Taken before ResolveConfigDir runs, so that anything left by its own check would
            // show up as well as a saved file.
            const QStringList before =
                QDir(program).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

            AppState state;
            state.ProgramDir = program;
            state.HomeDir = home.path();
            state.ConfigDir = ResolveConfigDir(program);
            EXPECT_EQ(state.ConfigDir, expected);
            FakeUi ui;
            EXPECT_TRUE(SaveConfig(state, ui));
            for (const char* name : {"quarrow.cfg", "nfo.cfg", "shitlist.cfg", "paths.cfg"})
                EXPECT_TRUE(QFileInfo(expected + "/" + name).isFile()) << name;
            if (l.perUser) {
                // Nothing of the configuration lands beside the installed program.
                EXPECT_EQ(
                    QDir(program).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                    before);
            } else {
                // When the configuration stays beside the program, not even an empty per-user
                // directory may appear.
                EXPECT_FALSE(QFileInfo::exists(perUser));
            }
        }
    }
}

// The readers and writers must carry bytes that form no valid UTF-8. A plain UTF-8 decoding would
// turn them into replacement characters, and the next save would change the user's paths.
TEST_F(ConfigTest, BytesThatAreNotUtf8SurviveALoadAndASave) {
    const QByteArray main = "/srv/caf\xE9/work\r\n/srv/caf\xE9/comment.txt\r\n/srv/\x81nfo\r\n"
                            "/srv/\xFF/\r\n 1 \r\n 0 \r\n 1 \r\n 0 \r\n 9 \r\n 1 \r\n";
    const QByteArray nfo = "\xC9\xCD\xBB.nfo\r\nplain.nfo\r\n\r\nbad\xC0\xAF.nfo\r\n";
    // The literal is split because a hex escape takes in every hex digit that follows: "\x9Bad"
    // would be read as one escape, since a and d are hex digits too.
    const QByteArray shit = "grelb.nfo\r\n\x9B" "ad.txt\r\n";
    const QByteArray paths = "/media/caf\xE9/\r\n/media/cd/\r\n";
    Put(File("quarrow.cfg"), main);
    Put(File("nfo.cfg"), nfo);
    Put(File("shitlist.cfg"), shit);
    Put(File("paths.cfg"), paths);
    LoadConfig(state, ui);
    // The empty third line counts as an entry, which makes four.
    ASSERT_EQ(state.NfoList.size(), 4);
    EXPECT_EQ(state.NfoList[1], "plain.nfo");
    ASSERT_TRUE(SaveConfig(state, ui));
    EXPECT_EQ(Bytes(File("quarrow.cfg")), main);
    EXPECT_EQ(Bytes(File("nfo.cfg")), nfo);
    EXPECT_EQ(Bytes(File("shitlist.cfg")), shit);
    EXPECT_EQ(Bytes(File("paths.cfg")), paths);
}

TEST_F(ConfigTest, ALineOverSixtyFourKiBIsRefusedWithAStatusAndTheRestIsRead) {
    // One byte over the limit, while the next array is exactly 65536 bytes long and must still be
    // accepted.
    const QByteArray huge(64 * 1024 + 1, 'x');
    const QByteArray limit(64 * 1024, 'y');
    Put(File("quarrow.cfg"), huge + "\r\n/c/comment.txt\r\n/c/my.nfo\r\n/c/\r\n 1 \r\n 0 \r\n 0 \r\n 0 \r\n 2 \r\n 0 \r\n");
    Put(File("nfo.cfg"), "a.nfo\r\n" + huge + "\r\n" + limit + "\rb.nfo" + huge);
    Put(File("shitlist.cfg"), "");
    Put(File("paths.cfg"), "");
    // Set beforehand because the first line of the main file is the refused one. The lines after
    // it must still reach their own fields instead of moving up by one.
    state.settings.WorkPath = home.path() + "/held";
    LoadConfig(state, ui);
    EXPECT_EQ(state.settings.WorkPath, home.path() + "/held") << "a refused line keeps its field";
    EXPECT_EQ(state.settings.CommentFile, "/c/comment.txt");
    EXPECT_EQ(state.settings.SafeZipMode, 1);
    EXPECT_EQ(state.settings.CompressLevel, 2);
    EXPECT_EQ(state.NfoList, (QStringList{"a.nfo", QString::fromLatin1(limit)}));
    // Lines are counted from 1 and refused lines count too, so the last line is number 4 although
    // only two were kept.
    for (const char* expected :
         {"Line 1 of %1/quarrow.cfg is longer than 65536 bytes; it was not read.",
          "Line 2 of %1/nfo.cfg is longer than 65536 bytes; it was not read.",
          "Line 4 of %1/nfo.cfg is longer than 65536 bytes; it was not read."})
        EXPECT_TRUE(ui.statuses.contains(QString(expected).arg(cfg.path())))
            << ui.statuses.join(" | ").toStdString();
}

TEST_F(ConfigTest, AFailedWriteStaysNamedUntilTheFileIsWrittenAgain) {
    LoadConfig(state, ui);
    const QString good = state.ConfigDir;
    const QString notADir = cfg.path() + "/plain-file";
    Put(notADir, "x");

    // What APPLY does: save, then read back; the read must not hide the failed save.
    state.ConfigDir = notADir;
    EXPECT_FALSE(SaveConfig(state, ui));
    state.ConfigDir = good;
    // This load succeeds and finds the entries of the first start, hence the three ones in the
    // summary; the note on the failed save has to stay all the same.
    LoadConfig(state, ui);
    EXPECT_EQ(ui.statuses.last(),
              "Done.. There are  1 Nfo,  1 Trash,  1 Paths - NOT SAVED: quarrow.cfg, nfo.cfg, "
              "shitlist.cfg, paths.cfg could not be written (see the status of files).");
    // The messages stand in the order of saving, so index 1 is nfo.cfg. They still name the
    // directory that failed, though ConfigDir has changed since.
    ASSERT_EQ(state.statusOfFiles.messages.size(), 4);
    EXPECT_TRUE(state.statusOfFiles.messages[1].startsWith(
        notADir + "/nfo.cfg  Could not write the configuration file: "))
        << state.statusOfFiles.messages[1].toStdString();

    // Writing the files clears the notes, even though this save goes to another directory than the
    // one that failed.
    ASSERT_TRUE(SaveConfig(state, ui));
    LoadConfig(state, ui);
    EXPECT_EQ(ui.statuses.last(), "Done.. There are  1 Nfo,  1 Trash,  1 Paths");
}

// LoadConfig runs first and has already written shitlist.cfg when LoadCleanupLists looks, so the
// mere presence of that file must not hold back the default junk list. Unlike the older lists,
// this one is held at once, not from the next start on.
TEST_F(ConfigTest, AFirstStartGetsTheDefaultJunkListAtOnceAndAnEmptyKeepList) {
    LoadConfig(state, ui);
    LoadCleanupLists(state, ui);
    EXPECT_EQ(state.JunkList, DefaultJunkList());
    EXPECT_TRUE(state.KeepList.isEmpty());
    QByteArray junk;
    for (const QString& line : DefaultJunkList()) junk += line.toLatin1() + "\r\n";
    EXPECT_EQ(Bytes(File("junklist.cfg")), junk);
    // The keep list is written as an empty file, not left out; Bytes would give <missing>
    // otherwise.
    EXPECT_EQ(Bytes(File("keeplist.cfg")), "");
    // The four files are as they were; the status says what it said.
    EXPECT_EQ(Bytes(File("shitlist.cfg")), "grelb.nfo\r\n");
    EXPECT_EQ(ui.statuses.last(), "Done.. There are  0 Nfo,  0 Trash,  0 Paths");

    // The next start reads them back.
    AppState next;
    next.ConfigDir = state.ConfigDir;
    next.HomeDir = state.HomeDir;
    LoadConfig(next, ui);
    LoadCleanupLists(next, ui);
    EXPECT_EQ(next.JunkList, DefaultJunkList());
    EXPECT_TRUE(next.KeepList.isEmpty());
}

TEST_F(ConfigTest, AUserWithAShitlistGetsNoJunkListUnasked) {
    // Written before the junk list existed: Process goes on removing what it removed.
    const QByteArray shit = "grelb.nfo\r\n*.exe\r\nad.txt\r\n";
    // Entries of the user's own in this file are what sets this case apart from a first start: now
    // neither cleanup list is filled, and neither file is created.
    Put(File("shitlist.cfg"), shit);
    LoadConfig(state, ui);
    LoadCleanupLists(state, ui);
    EXPECT_EQ(state.Shitlist, (QStringList{"grelb.nfo", "*.exe", "ad.txt"}));
    EXPECT_TRUE(state.JunkList.isEmpty());
    EXPECT_TRUE(state.KeepList.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(File("junklist.cfg")));
    EXPECT_FALSE(QFileInfo::exists(File("keeplist.cfg")));
    ASSERT_TRUE(SaveConfig(state, ui));
    EXPECT_EQ(Bytes(File("shitlist.cfg")), shit);

    // What the user puts there is kept in the lists' own format, patterns as typed.
    state.JunkList = {"pattern:*.url", "thumbs.db"};
    // An empty entry at the head is kept as a bare CR LF and comes back as the first entry, so the
    // keep list reads empty lines as nfo.cfg does.
    state.KeepList = {"", "pattern:grp*.nfo"};
    ASSERT_TRUE(SaveCleanupLists(state, ui));
    EXPECT_EQ(Bytes(File("junklist.cfg")), "pattern:*.url\r\nthumbs.db\r\n");
    EXPECT_EQ(Bytes(File("keeplist.cfg")), "\r\npattern:grp*.nfo\r\n");
    AppState back;
    back.ConfigDir = state.ConfigDir;
    back.HomeDir = state.HomeDir;
    LoadConfig(back, ui);
    LoadCleanupLists(back, ui);
    EXPECT_EQ(back.JunkList, state.JunkList);
    EXPECT_EQ(back.KeepList, state.KeepList);
}

TEST_F(ConfigTest, CleanupListsThatCannotBeWrittenAreReported) {
    const QString notADir = cfg.path() + "/plain-file";
    Put(notADir, "x");
    state.ConfigDir = notADir;
    state.JunkList = {"a"};
    // Both files are tried even though the first one fails, with one status for each.
    EXPECT_FALSE(SaveCleanupLists(state, ui));
    for (const char* name : {"junklist.cfg", "keeplist.cfg"})
        EXPECT_EQ(ui.statuses.filter(notADir + "/" + name).size(), 1) << name;
    // The cleanup lists share the record of failed writes with the main files, so the note on
    // unsaved files names them too.
    EXPECT_TRUE(UnsavedConfigNote(state).contains("junklist.cfg"));
}

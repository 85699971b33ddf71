// The console front end, run as the built program on real archives.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "core/NamePageSettings.h"
#include "support/FormatFixtures.h"
#include "support/ZipFixtures.h"

using namespace quarrow::test;

namespace {

// What one run of the program gave back. exitCode stays -1 when the process died from a signal, a
// value no normal exit can have, so a crash never passes for the 0, 1 or 2 the tests expect.
struct Result {
    int exitCode = -1;
    QString out;
    QString err;
};

// Takes the length from the array type, so a literal of three characters has N = 4 and gives 3
// bytes. The terminator is dropped, and high DOS bytes go in unconverted, ready to be compared
// byte for byte with what an archive holds.
template <size_t N>
QByteArray bytes(const char (&literal)[N]) {
    return QByteArray(literal, N - 1);
}

// The macro is a string literal set by the build, joined here at compile time into an absolute or
// build-relative path.
const QString kCli = QStringLiteral(QUARROW_BIN_DIR "/quarrow-cli");

// Gives each test a temporary root of its own with separate config, home and work folders, and a
// valid configuration written before the body starts. Tests make archives with good() or bad(),
// start the built program through run(), and then judge its exit code, its two output streams and
// the files it left. Nothing is shared between tests except through the file system below root,
// which goes away with dir.
class Cli : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs with paths
        // built from an empty root.
        ASSERT_TRUE(dir.isValid());
        root = dir.path();
        config = root + QStringLiteral("/config");
        home = root + QStringLiteral("/home");
        work = root + QStringLiteral("/work");
        QDir().mkpath(config);
        QDir().mkpath(home);
        QDir().mkpath(work);
        writeConfig({});
    }

    // quarrow.cfg with the work directory, comment and NFO files under the test's root.
    void writeConfig(const QStringList& shitlist, const QString& nfoFile = {},
                     const QString& commentFile = {}, int randomNfo = 0) {
        // The file is read by position: four text lines (work folder, comment file, NFO file,
        // root) and then six numbers. An empty comment or NFO path must still leave its blank
        // line, or the lines after it would move up.
        const QByteArray crlf("\r\n");
        QByteArray cfg = work.toUtf8() + crlf + commentFile.toUtf8() + crlf + nfoFile.toUtf8() +
                         crlf + root.toUtf8() + crlf;
        // Each number gets a space on both sides, so randomNfo = 1 becomes " 1 " on the eighth
        // line of the file.
        for (int v : {0, 0, 0, randomNfo, 9, 0}) cfg += " " + QByteArray::number(v) + " " + crlf;
        ASSERT_TRUE(WriteAll(config + "/quarrow.cfg", cfg));
        ASSERT_TRUE(WriteAll(config + "/nfo.cfg", "release.nfo\r\n"));
        // The closing line break is written only when there are names. {"README.TXT",
        // "ADVERT.EXE"} gives two complete lines, while an empty list gives an empty file and not
        // one blank entry.
        ASSERT_TRUE(WriteAll(config + "/shitlist.cfg",
                             shitlist.join("\r\n").toUtf8() + (shitlist.isEmpty() ? "" : "\r\n")));
        ASSERT_TRUE(WriteAll(config + "/paths.cfg", ""));
    }

    // Runs the program once and waits for its end. The configuration option is put ahead of args,
    // so a test can pass global options such as --yes followed by the command. File names in args
    // may be relative, because the working directory is root.
    Result run(const QStringList& args, const QByteArray& input = {}) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // HOME points into the test's root so that the settings of the user running the tests
        // neither affect the result nor get changed.
        env.insert("HOME", home);
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(root);
        p.start(kCli, QStringList{"--config-dir", config} + args);
        p.waitForStarted();
        if (!input.isEmpty()) p.write(input);
        // Standard input becomes a pipe at its end, not a terminal. Tests of unanswered questions
        // rely on this: a question cannot wait for a reply and takes its default.
        p.closeWriteChannel();
        p.waitForFinished(120000);
        // Both streams were buffered by QProcess while waiting, so a long log on one of them
        // cannot block the program before it exits.
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }

    // Makes a ZIP below root and returns its absolute path. Commands are mostly given the short
    // name, while messages show the full path, which is why tests keep the return value. EXPECT is
    // used because gtest's ASSERT macros need a function returning void.
    QString good(const QString& name, const QVector<FixtureEntry>& entries = {
                                          {"readme.txt", "hello\r\n"}, {"data/a.bin", "abc"}}) {
        const QString path = root + "/" + name;
        EXPECT_TRUE(MakeZip(path, entries));
        return path;
    }

    // An archive whose only entry's stored data was damaged after writing.
    QString bad(const QString& name) {
        const QString path = good(name, {{"file.txt", QByteArray(4000, 'x'), true}});
        QByteArray bytes = ReadAll(path);
        // Searches for a run of 100 because a single 'x' would already match in the name
        // "file.txt" in the entry's header.
        const qsizetype at = bytes.indexOf(QByteArray(100, 'x'));
        // Position 50 of the run lies well inside the data, so neither the header before it nor
        // the directory after it is touched.
        bytes[at + 50] = 'y';
        EXPECT_TRUE(WriteAll(path, bytes));
        return path;
    }

    QTemporaryDir dir;
    QString root, config, home, work;
};

// Starts the program directly and not through run(), so --help is the very first argument and no
// configuration folder is named.
TEST_F(Cli, HelpPrintsTheUsage) {
    QProcess p;
    p.start(kCli, {"--help"});
    p.waitForFinished();
    EXPECT_EQ(p.exitCode(), 0);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(out.contains("usage: quarrow-cli"));
    // The two spaces before and the one after keep a name from matching inside another: "  add "
    // is not found in "  add-diz ".
    for (const char* command : {"test", "process", "extract", "add-diz", "add", "comment", "list",
                                "contents", "preview", "render", "delete", "copy", "move"})
        EXPECT_TRUE(out.contains(QString("  ") + command + " ")) << command;
}

// The executable prints --help by itself from a copy of the command table's usage made at
// build time; the program prints it after a usage error and for --help behind options it
// checks. All of them are the same text.
TEST_F(Cli, HelpIsTheSameTextWhicheverPartPrintsIt) {
    // Unlike run(), adds nothing in front of args, because which part prints the help depends on
    // what precedes --help. The exit code comes back through the reference and is overwritten by
    // each call, so it has to be checked before the next one.
    const auto run = [](const QStringList& args, int& code) {
        QProcess p;
        p.start(kCli, args);
        EXPECT_TRUE(p.waitForFinished(60000));
        code = p.exitCode();
        return std::make_pair(QString::fromUtf8(p.readAllStandardOutput()),
                              QString::fromUtf8(p.readAllStandardError()));
    };
    int code = -1;
    const QString usage = run({"--help"}, code).first;
    EXPECT_EQ(code, 0);
    ASSERT_TRUE(usage.startsWith("usage: quarrow-cli")) << usage.toStdString();
    for (const QStringList& args : {QStringList{"--yes", "--help"},
                                    QStringList{"--jobs", "2", "--help"},
                                    QStringList{"--config-dir", config, "--yes", "--help"}}) {
        EXPECT_EQ(run(args, code).first, usage) << args.join(' ').toStdString();
        EXPECT_EQ(code, 0) << args.join(' ').toStdString();
    }
    const QString error = run({"frobnicate"}, code).second;
    EXPECT_EQ(code, 2);
    // An exact comparison of the whole of standard error: the reason, one blank line, then the
    // same usage that --help sends to standard output, and nothing else.
    EXPECT_EQ(error, "quarrow-cli: unknown command frobnicate\n\n" + usage);
}

// None of the archives named here exists. Exit code 2 therefore also shows that the arguments are
// judged before an archive is opened, since a missing archive on its own gives 1.
TEST_F(Cli, UsageErrorsExitWithTwoAndAReason) {
    struct Case {
        QStringList args;
        const char* reason;
    };
    const QVector<Case> cases = {
        {{}, "no command"},
        {{"frobnicate", "a.zip"}, "unknown command"},
        {{"test"}, "needs an archive"},
        {{"extract", "a.zip"}, "--to"},
        {{"extract", "--to", root, "--overwrite", "sometimes", "a.zip"}, "--overwrite"},
        {{"copy", "a.zip"}, "--to"},
        {{"list", "a.zip"}, "--out"},
        {{"contents", "a.zip", "b.zip"}, "one archive"},
        {{"test", "--bogus", "a.zip"}, "unknown option"},
    };
    // The trace adds the arguments of the current case to a failure message, which otherwise would
    // name only the line inside the loop.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Result r = run(c.args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.contains(c.reason)) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("usage: quarrow-cli"));
    }
}

// Checks how the output is divided: problems and the closing counts go to standard output,
// progress goes to standard error. One bad archive among good ones makes the exit code 1, but the
// others are still tested and counted.
TEST_F(Cli, TestReportsBadArchivesAndTheSummary) {
    const QString a = good("a.zip"), b = bad("b.zip"), c = good("c.zip");
    const Result r = run({"test", "a.zip", "b.zip", "c.zip"});
    EXPECT_EQ(r.exitCode, 1);
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.last(), "Good Files: 2  Bad Files: 1");
    EXPECT_TRUE(r.out.contains(b + "  Test failed - Errors in the archive."))
        << r.out.toStdString();
    // The failed archive appears twice, once with its full path and message and once as a
    // tab-separated row that starts with the bare file name.
    EXPECT_TRUE(r.out.contains("Had an Error!\tb.zip\t")) << r.out.toStdString();
    // A good archive leaves no trace on standard output. Its "Testing:" line is looked for on
    // standard error just below.
    EXPECT_FALSE(r.out.contains("a.zip"));
    EXPECT_TRUE(r.err.contains("Testing:" + a));

    const Result allGood = run({"test", "a.zip", "c.zip"});
    EXPECT_EQ(allGood.exitCode, 0) << allGood.out.toStdString();
    // Comparing the entire trimmed output shows that the summary is the only line when nothing
    // failed.
    EXPECT_EQ(allGood.out.trimmed(), "Good Files: 2  Bad Files: 0");
}

// A name that leads to no file is a failed archive, exit code 1, and not a usage error, which
// would be 2.
TEST_F(Cli, TestOfAMissingArchiveFails) {
    const Result r = run({"test", "missing.zip"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.contains(root + "/missing.zip  Could not find the archive file."))
        << r.out.toStdString();
}

// Runs all three steps of process on one archive. The list holds upper-case names without folders,
// yet it removes "readme.txt" and also "docs/advert.exe", so matching ignores case and looks at
// the last part of the path.
TEST_F(Cli, ProcessCleansCommentsAndAddsTheNfo) {
    const QByteArray comment = bytes("\xC9\xCD\xCD\xBB\r\n\xBA Q \xBA\r\n");
    ASSERT_TRUE(WriteAll(root + "/comment.txt", comment));
    ASSERT_TRUE(WriteAll(root + "/mine.nfo", "my release nfo\r\n"));
    writeConfig({"README.TXT", "ADVERT.EXE"}, root + "/mine.nfo", root + "/comment.txt");
    const QString a =
        good("a.zip", {{"readme.txt", "junk"}, {"tool.exe", "MZ"}, {"docs/advert.exe", "ad"}});
    const Result r = run({"process", "a.zip"});
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_EQ(r.out.trimmed(), "Good Files: 1  Bad Files: 0");
    // The order counts as well: the kept entry stays first and the NFO is appended after it under
    // its own file name.
    EXPECT_EQ(ZipEntryNames(a), (QStringList{"tool.exe", "mine.nfo"}));
    // The comment holds line-drawing bytes of a DOS code page, so equality shows that it reached
    // the archive without a text conversion.
    EXPECT_EQ(ZipComment(a), comment);
}

// One step that fails must not hide the others nor let the archive count as good. The NFO path is
// set in the configuration but the file is never created, while the name list and the comment file
// are usable.
TEST_F(Cli, ProcessDoesNotCountAnArchiveGoodWhenItsNfoCouldNotBeAdded) {
    const QByteArray comment = bytes("\xC9\xCD\xCD\xBB\r\n");
    ASSERT_TRUE(WriteAll(root + "/comment.txt", comment));
    writeConfig({"README.TXT"}, root + "/missing.nfo", root + "/comment.txt");
    const QString a = good("a.zip", {{"readme.txt", "junk"}, {"tool.exe", "MZ"}});
    const Result r = run({"process", "a.zip"});
    EXPECT_EQ(r.exitCode, 1) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(a + "  No NFO added: the NFO file '" + root +
                               "/missing.nfo' does not exist."))
        << r.out.toStdString();
    // The counts add up to the batch: the archive is neither good nor bad.
    EXPECT_EQ(r.out.trimmed().split('\n').last(),
              "Good Files: 0  Bad Files: 0  With Problems: 1");
    // The steps that could be done were done.
    EXPECT_EQ(ZipEntryNames(a), QStringList{"tool.exe"});
    EXPECT_EQ(ZipComment(a), comment);
}

// Goes through three runs: the target is missing and may not be created, then entries are written
// without their folders, then with them and limited to chosen files.
TEST_F(Cli, ExtractWritesIntoTheTarget) {
    good("a.zip");
    const Result declined = run({"extract", "--to", "out", "a.zip"});
    EXPECT_EQ(declined.exitCode, 1) << "no terminal: the missing target is not created";
    EXPECT_FALSE(QFile::exists(root + "/out"));
    // Without --full-paths the folder part is dropped, so "data/a.bin" lands as "out/a.bin".
    const Result flat = run({"--yes", "extract", "--to", "out", "a.zip"});
    EXPECT_EQ(flat.exitCode, 0) << flat.err.toStdString();
    EXPECT_EQ(ReadAll(root + "/out/readme.txt"), "hello\r\n");
    EXPECT_EQ(ReadAll(root + "/out/a.bin"), "abc");

    const Result full =
        run({"--yes", "extract", "--to", "full", "--full-paths", "--files", "a.bin", "a.zip"});
    EXPECT_EQ(full.exitCode, 0) << full.err.toStdString();
    EXPECT_EQ(ReadAll(root + "/full/data/a.bin"), "abc");
    EXPECT_FALSE(QFile::exists(root + "/full/readme.txt"));
}

// Both archives hold the same entry names and are extracted by two jobs at once, so without
// separate folders they would write to the same files. Each folder is named after its archive
// without the extension: "a.zip" goes to "each/a".
TEST_F(Cli, ExtractPutsEachArchiveIntoItsOwnFolder) {
    good("a.zip");
    good("b.zip");
    const Result r = run({"--yes", "--jobs", "2", "extract", "--to", "each", "--folder-per-archive",
                          "--full-paths", "a.zip", "b.zip"});
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    for (const char* folder : {"a", "b"}) {
        SCOPED_TRACE(folder);
        EXPECT_EQ(ReadAll(root + "/each/" + folder + "/readme.txt"), "hello\r\n");
        EXPECT_EQ(ReadAll(root + "/each/" + folder + "/data/a.bin"), "abc");
    }
    // A file directly under the target would mean that an archive was unpacked outside its own
    // folder.
    EXPECT_FALSE(QFile::exists(root + "/each/readme.txt"));
}

// The target folder already exists here, so the only question left is about overwriting. With no
// terminal the answer is no and the file keeps "mine"; with --yes it is replaced.
TEST_F(Cli, ExtractKeepsExistingFilesWithoutATerminal) {
    good("a.zip");
    ASSERT_TRUE(WriteAll(root + "/out/readme.txt", "mine"));
    const Result asked = run({"extract", "--to", "out", "--overwrite", "ask", "a.zip"});
    EXPECT_EQ(ReadAll(root + "/out/readme.txt"), "mine") << asked.err.toStdString();
    const Result yes = run({"--yes", "extract", "--to", "out", "--overwrite", "ask", "a.zip"});
    EXPECT_EQ(ReadAll(root + "/out/readme.txt"), "hello\r\n") << yes.err.toStdString();
}

// Keeping files on request is a success, unlike a question that was declined. The first run fills
// the target so that the second finds each entry already there.
TEST_F(Cli, ExtractThatKeepsExistingFilesSucceedsAndCountsThem) {
    good("a.zip");
    const Result first = run({"--yes", "extract", "--to", "out", "--full-paths", "a.zip"});
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    ASSERT_TRUE(WriteAll(root + "/out/readme.txt", "mine"));
    const Result never =
        run({"extract", "--to", "out", "--full-paths", "--overwrite", "never", "a.zip"});
    EXPECT_EQ(never.exitCode, 0) << never.out.toStdString() << never.err.toStdString();
    EXPECT_EQ(ReadAll(root + "/out/readme.txt"), "mine");
    // Two are counted although only readme.txt was altered: data/a.bin from the first run is in
    // the way too, and a kept file counts whether or not its content differs.
    EXPECT_EQ(never.out.trimmed().split('\n').last(), "Kept Files: 2") << never.out.toStdString();
    // A damaged archive still fails.
    ASSERT_TRUE(WriteAll(root + "/bad.zip", "not an archive"));
    const Result bad = run({"extract", "--to", "out", "--overwrite", "never", "bad.zip"});
    EXPECT_EQ(bad.exitCode, 1) << bad.out.toStdString();
}

TEST_F(Cli, ProcessOfArchivesThatCannotBeChangedSaysSoBeforeAnything) {
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUARROW_TEST_DATA "/rar/test_read_format_rar.rar"),
                            root + "/r.rar"));
    const QByteArray before = ReadAll(root + "/r.rar");
    const Result r = run({"process", "r.rar"});
    EXPECT_EQ(r.exitCode, 1);
    // The two streams are joined because the test fixes the wording of the message and not which
    // stream carries it.
    EXPECT_TRUE((r.out + r.err).contains("only ZIP archives can be changed. No archive was changed."))
        << r.out.toStdString() << r.err.toStdString();
    // The bytes are compared with a copy read beforehand, so even a rewrite with equivalent
    // content would be noticed.
    EXPECT_EQ(ReadAll(root + "/r.rar"), before);
}

// Three commands that each put a file into an archive in a different way: add-diz stores it as
// "file_id.diz" whatever its own name, add keeps the name it has on disk, and comment makes it the
// archive's comment and not an entry.
TEST_F(Cli, AddDizAddFileAndComment) {
    const QString a = good("a.zip"), b = good("b.zip");
    const QByteArray diz = bytes("\xDB\xDB Super tool \xDB\xDB\r\nline two\r\n");
    ASSERT_TRUE(WriteAll(root + "/desc.diz", diz));
    Result r = run({"add-diz", "--diz", "desc.diz", "a.zip", "b.zip"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Both archives are looked at, since a command given several has to apply the change to each
    // of them.
    for (const QString& archive : {a, b}) EXPECT_EQ(ZipEntryData(archive, "file_id.diz"), diz);

    ASSERT_TRUE(WriteAll(root + "/extra.txt", "extra"));
    r = run({"add", "--file", "extra.txt", "a.zip"});
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_EQ(ZipEntryData(a, "extra.txt"), "extra");

    const QByteArray comment = bytes("\xB0\xB1\xB2 new comment\r\n");
    ASSERT_TRUE(WriteAll(root + "/c.txt", comment));
    r = run({"comment", "--comment-file", "c.txt", "a.zip", "b.zip"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(ZipComment(a), comment);
    EXPECT_EQ(ZipComment(b), comment);
}

// Only the first line of the description is taken, so "second" must not appear. The gap after the
// size is two spaces in both listings, which means the two spaces that "  Super tool" starts with
// are removed.
TEST_F(Cli, ListAppendsTheArchivesAndTheirDescriptions) {
    good("tool.zip", {{"file_id.diz", "  Super tool\r\nsecond\r\n"}});
    const Result r = run({"list", "--out", "list.txt", "tool.zip"});
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    // The size is formatted with the locale in the same way as in the listing, because the digit
    // grouping can differ from one system to another.
    const QString size = QLocale().toString(QFileInfo(root + "/tool.zip").size());
    EXPECT_EQ(ReadAll(root + "/list.txt"), "tool.zip      " + size.toLatin1() + "  Super tool\r\n");

    // An archive without a description still gets its line ("No File ID!") and the line
    // saying so; listing it is no failure.
    const QString a = good("a.zip");
    const Result second = run({"list", "--out", "list.txt", "a.zip"});
    EXPECT_EQ(second.exitCode, 0) << second.out.toStdString() << second.err.toStdString();
    EXPECT_TRUE(second.out.contains(a + "  Can't process 'file_id.diz', file not found."))
        << second.out.toStdString();
    const QString text = QString::fromLatin1(ReadAll(root + "/list.txt"));
    // The second run wrote to the same file, so the line from the first one must still be at its
    // start.
    EXPECT_TRUE(text.startsWith("tool.zip")) << "the listing is appended to";
    EXPECT_TRUE(text.contains(QRegularExpression("a\\.zip +\\d+  No File ID!\r\n")))
        << text.toStdString();
}

// Fixes the layout scripts can depend on: no heading line, seven columns, the entry's name in the
// first and its folder in the last. "docs/setup/install.txt" is thus split into "install.txt" and
// "docs/setup".
TEST_F(Cli, ContentsPrintsOneTabSeparatedRowPerEntry) {
    good("a.zip", {{"readme.txt", QByteArray(1000, 'a')}, {"docs/setup/install.txt", ""}});
    const Result r = run({"contents", "a.zip"});
    EXPECT_EQ(r.exitCode, 0);
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << r.out.toStdString();
    // Empty cells are kept in this split, unlike in the split into lines. An entry without a
    // folder has an empty last cell and must still count seven.
    const QStringList first = lines[0].split('\t');
    ASSERT_EQ(first.size(), 7);
    EXPECT_EQ(first[0], "readme.txt");
    // The number comes with a leading space, so a reader of this column has to trim it before
    // comparing.
    EXPECT_EQ(first[3], " 1000");
    EXPECT_TRUE(first[5].endsWith('%'));
    const QStringList second = lines[1].split('\t');
    ASSERT_EQ(second.size(), 7);
    EXPECT_EQ(second[0], "install.txt");
    EXPECT_EQ(second[6], "docs/setup");
}

// The entries hold DOS bytes while the console gets UTF-8: C9 CD BB must come out as ╔═╗ and B0 B1
// B2 DB as ░▒▓█. The description is found although its name is in upper case here.
TEST_F(Cli, PreviewShowsDescriptionAndNfoAsUtf8) {
    good("a.zip",
         {{"FILE_ID.DIZ", "\xC9\xCD\xBB diz\r\n"}, {"release.nfo", "\xB0\xB1\xB2\xDB nfo\r\n"}});
    const Result r = run({"preview", "a.zip"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith("== File_id.diz\n")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QString::fromUtf8("╔═╗ diz")));
    EXPECT_TRUE(r.out.contains("== Nfo: release.nfo"));
    EXPECT_TRUE(r.out.contains(QString::fromUtf8("░▒▓█ nfo")));

    good("b.zip");
    const Result none = run({"preview", "b.zip"});
    // Each text ends its last line, so the next heading starts a line of its own.
    EXPECT_TRUE(none.out.contains("== File_id.diz\nNo File Iddiz\n== Nfo: NO NFO File!\n"))
        << none.out.toStdString();
}

// The output still has its usual headings with the placeholder for a missing NFO, so the exit code
// and the message on standard error are what tell damage from an archive that simply has no texts.
TEST_F(Cli, PreviewOfADamagedArchiveSaysSoAndFails) {
    for (const QString corpus : {"libzip-regress/bogus.zip", "libzip-regress/incons-cdoffset.zip"}) {
        SCOPED_TRACE(corpus.toStdString());
        // QFile::copy refuses to replace an existing file, so the copy from the previous pass has
        // to go first. On the first pass there is nothing to remove, and the result is ignored.
        QFile::remove(root + "/d.zip");
        ASSERT_TRUE(QFile::copy(Corpus(corpus), root + "/d.zip"));
        const Result r = run({"preview", "d.zip"});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.out.contains("== Nfo: NO NFO File!\n")) << r.out.toStdString();
        EXPECT_TRUE(r.err.contains("This archive is damaged: ")) << r.err.toStdString();
    }
    // The counterpart: a readable archive without any texts must not be reported as damaged.
    good("fine.zip");
    const Result fine = run({"preview", "fine.zip"});
    EXPECT_EQ(fine.exitCode, 0);
    EXPECT_FALSE(fine.err.contains("damaged")) << fine.err.toStdString();
}

// Deleting needs a yes, so the first run leaves the file and exits with 1. Copy and move run
// without --yes, into folders made beforehand so that no question about a missing target arises.
TEST_F(Cli, DeleteAsksAndCopyMove) {
    const QString a = good("a.zip"), b = good("b.zip");
    Result r = run({"delete", "a.zip"});
    EXPECT_TRUE(QFile::exists(a)) << "no terminal: the safe answer keeps the file";
    EXPECT_EQ(r.exitCode, 1);
    r = run({"--yes", "delete", "a.zip"});
    EXPECT_FALSE(QFile::exists(a)) << r.err.toStdString();

    ASSERT_TRUE(QDir().mkpath(root + "/copies"));
    ASSERT_TRUE(QDir().mkpath(root + "/moved"));
    r = run({"copy", "--to", "copies", "b.zip"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Compared while the original is still in place; the move that follows takes it away.
    EXPECT_EQ(ReadAll(root + "/copies/b.zip"), ReadAll(b));
    r = run({"move", "--to", "moved", "b.zip"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(b));
    EXPECT_TRUE(QFile::exists(root + "/moved/b.zip"));
}

// test --json names the verdicts counted apart from good and bad, and the summary on
// standard error counts them; none of them makes a bad row.
// --name-encoding reads the names an archive stores as DOS bytes in the page given.
TEST_F(Cli, NameEncodingChoosesTheCodePageOfStoredNames) {
    // The placeholder has six letters because the Cyrillic name takes six bytes in a DOS page.
    // With equal lengths the name sizes and offsets in the headers stay right after the bytes are
    // swapped.
    const QString zip = good("ru.zip", {{"ABCDEF.TXT", "text\r\n"}});
    QByteArray bytes = ReadAll(zip);
    // Replaces every occurrence, as a ZIP keeps the name both in the entry's own header and in the
    // central directory, and the two have to agree. The data's checksum does not cover the name.
    bytes.replace("ABCDEF.TXT", "\x8f\xe0\xa8\xa2\xa5\xe2.TXT");
    ASSERT_TRUE(WriteAll(zip, bytes));
    const QString cyrillic = QString::fromUtf8("\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82.TXT");
    const Result dos = run({"contents", "ru.zip"});
    EXPECT_EQ(dos.exitCode, 0);
    EXPECT_FALSE(dos.out.contains(cyrillic));
    // The same bytes read in the default page: 8F is Å and E0 is α, so the row starts with these
    // where code page 866 gives "Пр".
    EXPECT_TRUE(dos.out.contains(QString::fromUtf8("\xc3\x85\xce\xb1"))) << dos.out.toStdString();
    const Result ru = run({"--name-encoding", "cp866", "contents", "ru.zip"});
    EXPECT_EQ(ru.exitCode, 0) << ru.err.toStdString();
    EXPECT_TRUE(ru.out.contains(cyrillic)) << ru.out.toStdString();
    const Result unknown = run({"--name-encoding", "klingon", "contents", "ru.zip"});
    // A page that is not known is a usage error and stops the run, so no listing is made with a
    // page the user did not ask for.
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_TRUE(unknown.err.contains("unknown name encoding klingon")) << unknown.err.toStdString();
}

// The page chosen in the window for an archive holds for the console as well; a page named
// with --name-encoding is for every archive and wins over it.
TEST_F(Cli, ThePageChosenForAnArchiveHoldsUnlessOneIsNamedForAll) {
    const QString zip = good("ru.zip", {{"ABCDEF.TXT", "text\r\n"}});
    QByteArray bytes = ReadAll(zip);
    bytes.replace("ABCDEF.TXT", "\x8f\xe0\xa8\xa2\xa5\xe2.TXT");
    ASSERT_TRUE(WriteAll(zip, bytes));
    // A second archive with the same raw name and no remembered page. It shows that the choice
    // belongs to one archive and does not become the default for others.
    const QString other = good("other.zip", {{"ABCDEF.TXT", "text\r\n"}});
    bytes = ReadAll(other);
    bytes.replace("ABCDEF.TXT", "\x8f\xe0\xa8\xa2\xa5\xe2.TXT");
    ASSERT_TRUE(WriteAll(other, bytes));
    // This part runs inside the test process. The program is a separate process, so it can learn
    // of the choice only from what was saved under the configuration folder both of them use.
    quarrow::AppState window;
    window.ConfigDir = config;
    quarrow::RememberNamePage(window, zip, quarrow::NameCodePage::Cp866);
    const QString cyrillic = QString::fromUtf8("\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82.TXT");
    const QString dos = QString::fromUtf8("\xc3\x85\xce\xb1");
    const Result chosen = run({"contents", "ru.zip"});
    EXPECT_EQ(chosen.exitCode, 0) << chosen.err.toStdString();
    EXPECT_TRUE(chosen.out.contains(cyrillic)) << chosen.out.toStdString();
    const Result unchosen = run({"contents", "other.zip"});
    EXPECT_TRUE(unchosen.out.contains(dos)) << unchosen.out.toStdString();
    const Result named = run({"--name-encoding", "cp437", "contents", "ru.zip"});
    EXPECT_FALSE(named.out.contains(cyrillic)) << named.out.toStdString();
    EXPECT_TRUE(named.out.contains(dos)) << named.out.toStdString();
    // The remembered page must also decide the name on disk, so the file is looked for under its
    // Cyrillic name.
    const Result extracted = run({"extract", "--to", work, "ru.zip"});
    EXPECT_EQ(extracted.exitCode, 0) << extracted.err.toStdString();
    EXPECT_EQ(ReadAll(work + "/" + cyrillic), QByteArray("text\r\n"));
    quarrow::ReplaceNameCodePages({});
}

// Uses one archive for each of the four verdicts. Only notes.zip counts as bad; the encrypted one
// and the one with a method that cannot be unpacked get counts of their own.
TEST_F(Cli, JsonVerdictsUnsupportedAndEncryptedAreCountedApart) {
    const QString a = good("a.zip");
    const QString crypt = root + "/crypt.zip";
    ASSERT_TRUE(QFile::copy(Corpus("libzip-regress/encrypt.zip"), crypt));
    const QString method = root + "/method.zip";
    // The entry declares method 97. The archive itself is sound, so the verdict has to come from
    // the method, and the log is expected to name it further down.
    ASSERT_TRUE(MakeZipWithMethod(method, "song.wv", "RIFF....wvpk", 97));
    const QString notes = root + "/notes.zip";
    ASSERT_TRUE(WriteAll(notes, "no archive at all\r\n"));
    const Result r = run({"test", "--json", "a.zip", "crypt.zip", "method.zip", "notes.zip"});
    EXPECT_EQ(r.exitCode, 1) << "not every archive is good";
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4) << r.out.toStdString();
    // The rows are compared by position, so this list has to follow the order of the arguments
    // above.
    const std::pair<QString, const char*> expected[] = {
        {a, "good"}, {crypt, "encrypted"}, {method, "unsupported"}, {notes, "bad"}};
    for (int i = 0; i < 4; ++i) {
        const QJsonObject o = QJsonDocument::fromJson(lines[i].toUtf8()).object();
        EXPECT_EQ(o["archive"].toString(), expected[i].first);
        EXPECT_EQ(o["verdict"].toString(), expected[i].second) << lines[i].toStdString();
    }
    EXPECT_TRUE(r.err.contains("Good Files: 1  Bad Files: 1  Unsupported Files: 1  Encrypted Files: 1"))
        << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("WavPack (method 97)")) << r.err.toStdString();
}

// Takes the output of one job as the reference, then demands the same bytes from eight jobs and
// from separate runs merged by GNU parallel. Paths in the output are absolute, which lets the
// lines from different runs be joined without losing where they belong.
TEST_F(Cli, JsonGivesOneObjectPerArchiveTheSameForAnyJobsAndSplitOverParallel) {
    const QString a = good("a.zip"), b = bad("b.zip"), c = good("c.zip");
    const QString gone = root + "/gone.zip";
    const QStringList names{"a.zip", "b.zip", "gone.zip", "c.zip"};
    const Result plain = run(QStringList{"--jobs", "1", "test", "--json"} + names);
    EXPECT_EQ(plain.exitCode, 1);
    const QStringList lines = plain.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4) << plain.out.toStdString();
    struct Expected {
        QString archive;
        const char* verdict;
        bool messages;
    };
    // A missing archive and a damaged one look alike in this format: verdict "bad", a code other
    // than zero and at least one message. A good one has code 0 and an empty list.
    const Expected expected[] = {{a, "good", false}, {b, "bad", true}, {gone, "bad", true}, {c, "good", false}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(lines[i].toStdString());
        QJsonParseError error;
        const QJsonObject o = QJsonDocument::fromJson(lines[i].toUtf8(), &error).object();
        ASSERT_EQ(error.error, QJsonParseError::NoError);
        // QJsonObject returns its keys sorted, so this checks which fields exist, and an
        // additional one fails the test. The order in the text itself is checked separately below.
        EXPECT_EQ(o.keys(), (QStringList{"archive", "code", "messages", "verdict"}));
        EXPECT_EQ(o["archive"].toString(), expected[i].archive);
        EXPECT_EQ(o["verdict"].toString(), expected[i].verdict);
        EXPECT_EQ(o["code"].toInt() != 0, expected[i].messages);
        EXPECT_EQ(o["messages"].toArray().isEmpty(), !expected[i].messages);
        // One object per line: the text starts with the archive, as the fields are ordered.
        EXPECT_TRUE(lines[i].startsWith("{\"archive\":"));
    }
    // The human log goes to stderr, so the lines can be merged as they are.
    EXPECT_TRUE(plain.err.contains("Good Files: 2  Bad Files: 2"));
    EXPECT_TRUE(plain.err.contains(b + "  Test failed"));

    const Result eight = run(QStringList{"--jobs", "8", "test", "--json"} + names);
    // With eight jobs the archives may finish in any order, yet the text must be identical, so the
    // rows have to come out in the order of the arguments.
    EXPECT_EQ(eight.out, plain.out);
    EXPECT_EQ(eight.exitCode, 1);

    // The file area split into one run per archive, as over several machines; ":" is this one.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(root);
    // Parallel replaces {} with each name after ":::" and starts the program once per name, three
    // at a time. -k prints the outputs in the order of the names, without which the comparison
    // with the single run would depend on timing.
    p.start("parallel", QStringList{"--will-cite", "-S", ":", "-k", "-j", "3", kCli, "--config-dir",
                                    config, "test", "--json", "{}", ":::"} + names);
    ASSERT_TRUE(p.waitForStarted()) << "GNU parallel is missing (scripts/deps.sh installs it)";
    ASSERT_TRUE(p.waitForFinished(120000));
    // GNU parallel exits with the number of jobs that failed. Here these are the runs for b.zip
    // and gone.zip, each of which exits with 1.
    EXPECT_EQ(p.exitCode(), 2) << "two of the four runs found a bad archive";
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()), plain.out);
}

// Interrupts a running batch and expects an orderly end: no crash, exit code 1 and a summary of
// what was done so far. The process is handled by hand because run() only returns after the end.
TEST_F(Cli, InterruptWithOneJobStopsTheBatchAndPrintsTheSummary) {
    // Archives whose test takes a while: half a gigabyte of zeros to inflate and check.
    QStringList names;
    // 512 << 20 is 536870912 bytes. Zeros pack into a small file, and the other four archives are
    // plain copies of it, so the slow packing is done once.
    ASSERT_TRUE(MakeZip(root + "/big1.zip", {{"zeros.bin", QByteArray(512 << 20, '\0')}}));
    for (int i = 1; i <= 5; ++i) {
        names << QString("big%1.zip").arg(i);
        if (i > 1) ASSERT_TRUE(QFile::copy(root + "/big1.zip", root + "/" + names.last()));
    }
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(root);
    p.start(kCli, QStringList{"--config-dir", config, "--jobs", "1", "test"} + names);
    ASSERT_TRUE(p.waitForStarted());
    // waitForReadyRead watches only the current read channel. Progress comes on standard error,
    // and without this switch the loop would wait for the other stream.
    p.setReadChannel(QProcess::StandardError);
    QByteArray err;
    // The signal may be sent only when an archive is in progress, which the first "Testing:"
    // shows. Checking the state as well ends the loop if the program stops early.
    while (!err.contains("Testing:") && p.state() == QProcess::Running) {
        p.waitForReadyRead(10000);
        err += p.readAllStandardError();
    }
    ::kill(pid_t(p.processId()), SIGINT);
    ASSERT_TRUE(p.waitForFinished(120000));
    // A process killed by SIGINT would be reported as crashed, so a normal exit means the program
    // caught the signal and finished by itself.
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 1);
    const QStringList lines =
        QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    const QString summary = lines.last();
    ASSERT_TRUE(summary.startsWith("Good Files: ")) << summary.toStdString();
    // Splitting "Good Files: 2  Bad Files: 0" at each space gives an empty part between the double
    // spaces, so the counts are parts 2 and 6, counted from zero.
    const int good = summary.section(' ', 2, 2).toInt(), bad = summary.section(' ', 6, 6).toInt();
    // The archive in progress is finished or stopped inside; one stopped is not called bad.
    EXPECT_EQ(bad, 0) << summary.toStdString();
    // Five archives were given, so any total below that shows that the remaining ones were left
    // out.
    EXPECT_LT(good + bad, 5) << "the rest is not started";
    EXPECT_EQ(lines.filter("Had an Error!").size(), 0) << lines.join('\n').toStdString();
}

}  // namespace

namespace {

TEST_F(Cli, NamesWithControlCharactersStayOnTheirLineAndColumn) {
    // A hostile entry name holding a line feed, a tab and an escape must not pass for another
    // output line (e.g. a forged summary) or shift the columns.
    // libzip writes no such name, so the name's placeholders are patched in the bytes.
    const QString path = root + "/evil.zip";
    ASSERT_TRUE(MakeZip(path, {{"x#Good Files: 9  Bad Files: 0%^[2J.txt", "data"}}));
    QByteArray patched = ReadAll(path);
    // Each placeholder is swapped for exactly one byte, so the name length recorded in the headers
    // stays right: # becomes a line feed, % a tab and ^ an escape.
    patched.replace('#', '\n').replace('%', '\t').replace('^', '\x1b');
    ASSERT_TRUE(WriteAll(path, patched));
    const Result contents = run({"contents", "evil.zip"});
    const QStringList lines = contents.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1) << contents.out.toStdString();
    // A tab printed as it is would make an eighth column.
    EXPECT_EQ(lines[0].split('\t').size(), 7);
    EXPECT_TRUE(lines[0].startsWith("x\\x0aGood Files: 9  Bad Files: 0\\x09\\x1b[2J.txt"))
        << lines[0].toStdString();

    // The same name in a skip report of a damaged archive.
    QByteArray bytes = ReadAll(path);
    // Changes the content but not its length, so the archive still opens and its entry fails the
    // checksum. That brings the name into the error report.
    bytes.replace("data", "datb");
    ASSERT_TRUE(WriteAll(path, bytes));
    const Result test = run({"test", "evil.zip"});
    const QStringList out = test.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(out.isEmpty());
    EXPECT_EQ(out.last(), "Good Files: 0  Bad Files: 1");
    // One occurrence is the real summary and the other lies within the escaped name in the report.
    // The loop below makes sure that the latter never starts a line.
    EXPECT_EQ(test.out.count("Good Files:"), 2) << "one forged in the name, shown escaped";
    for (const QString& line : out)
        EXPECT_FALSE(line.startsWith("Good Files: 9")) << line.toStdString();
}

// Our own messages are one line each: only names from an archive are shown escaped.
TEST_F(Cli, TheDamagedArchiveMessageIsOneLine) {
    // The signature of a local header followed by nothing usable. The escape \x04 ends before "g",
    // which is not a hexadecimal digit, so the text after it stays whole.
    ASSERT_TRUE(WriteAll(root + "/cut.zip", QByteArray("PK\x03\x04garbage")));
    const Result r = run({"test", "cut.zip"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.contains(root + "/cut.zip  The archive file is corrupted. Try using the Fix "
                                      "option on it. Quarrow has no Fix option: "))
        << r.out.toStdString();
    // An escaped line feed would show that the program's own message had a break in it and was
    // treated like a name from an archive.
    EXPECT_FALSE(r.out.contains("\\x0a")) << r.out.toStdString();
}

// An archive that fails must not stop the batch: a.zip comes after it and has to be extracted all
// the same, while the exit code still reports the failure.
TEST_F(Cli, ExtractReportsWhatItCouldNotExtractAndFails) {
    ASSERT_TRUE(QFile::copy(Corpus("libzip-regress/bogus.zip"), root + "/bogus.zip"));
    good("a.zip");
    // The folder is made here because without --yes a missing target is declined, and the run
    // would fail for another reason than the one tested.
    QDir().mkpath(root + "/out");
    const Result r = run({"extract", "--to", "out", "bogus.zip", "a.zip"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.contains(root + "/bogus.zip  ")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("Had an Error!\tbogus.zip")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("Bad Files: 1")) << r.out.toStdString();
    EXPECT_EQ(ReadAll(root + "/out/readme.txt"), "hello\r\n") << "the next archive is extracted";

    // The earlier run left readme.txt in the folder, so the overwrite rule has to be given for
    // this run to go through without a question.
    const Result fine = run({"extract", "--to", "out", "--overwrite", "always", "a.zip"});
    EXPECT_EQ(fine.exitCode, 0) << fine.out.toStdString() << fine.err.toStdString();
    EXPECT_FALSE(fine.out.contains("Bad Files")) << fine.out.toStdString();
}

// Without --yes the question about the entry is answered with no, which counts as a failure and
// writes nothing. With --yes extraction is tried, and the limit is then the space on the target.
TEST_F(Cli, AnExtremeEntryIsExtractedOnlyWithYes) {
    // 4 GiB of zeros in 4 MB.
    ASSERT_TRUE(QFile::copy(Corpus("libzip-regress/unpacked/bigzero.zip"), root + "/bomb.zip"));
    QDir().mkpath(root + "/out");
    const Result asked = run({"extract", "--to", "out", "bomb.zip"});
    EXPECT_EQ(asked.exitCode, 1);
    EXPECT_TRUE(asked.err.contains("'bigzero'") && asked.err.contains("[y/N] no (no terminal)"))
        << asked.err.toStdString();
    EXPECT_TRUE(asked.out.contains("Can't process 'bigzero'")) << asked.out.toStdString();
    // Hidden files are included, so a temporary file left behind under a name with a leading dot
    // would be noticed too.
    EXPECT_EQ(QDir(root + "/out").entryList(QDir::Files | QDir::Hidden), QStringList());

    // With --yes the entry is wanted; on a target too small for it nothing is written and the
    // full disk is reported.
    const QString small = root + "/small";
    QDir().mkpath(small);
    // Mounting needs root, and it is tried only when the first condition does not hold already.
    // Where it is not possible the rest is skipped, and the checks above have been made by then.
    if (::geteuid() != 0 ||
        ::mount("tmpfs", QFile::encodeName(small).constData(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "a small tmpfs cannot be mounted here";
    // The mount is taken away right after the run and before the checks, so a failing one cannot
    // leave it behind and the temporary root can be deleted.
    const Result yes = run({"--yes", "extract", "--to", "small", "bomb.zip"});
    ::umount2(QFile::encodeName(small).constData(), MNT_DETACH);
    EXPECT_EQ(yes.exitCode, 1);
    EXPECT_FALSE(yes.err.contains("[y/N]")) << yes.err.toStdString();
    EXPECT_TRUE(yes.out.contains(root + "/bomb.zip  Disk full while extracting."))
        << yes.out.toStdString();
    EXPECT_TRUE(yes.out.contains("Bad Files: 1")) << yes.out.toStdString();
}

TEST_F(Cli, LeftoversOfAKilledChangeAreRemovedAndListedWithoutFailing) {
    const QString a = good("a.zip");
    // Both leftovers have the archive's name and the same kind of ending. The lock taken below is
    // what marks the second as belonging to a change still going on.
    const QString stale = root + "/.a.zip.qtmp-00000000000zz";
    const QString busy = root + "/.a.zip.qtmp-00000000000yy";
    ASSERT_TRUE(WriteAll(stale, QByteArray(70000, 'q')));
    ASSERT_TRUE(WriteAll(busy, "in use"));
    // One still held by a live process is left alone.
    QFile held(busy);
    ASSERT_TRUE(held.open(QIODevice::ReadOnly));
    // flock ties the lock to this open file, so held has to stay open until the program has
    // finished. It is closed, and the lock released, when the test returns.
    ASSERT_EQ(::flock(held.handle(), LOCK_EX), 0);
    ASSERT_TRUE(WriteAll(root + "/c.txt", "new comment\r\n"));

    const Result r = run({"comment", "--comment-file", "c.txt", "a.zip"});
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(stale));
    EXPECT_TRUE(QFile::exists(busy));
    // The removal is reported under the archive's name and yet the exit code above is 0, as the
    // command itself did what was asked.
    EXPECT_TRUE(r.out.contains(a + "  ") && r.out.contains(stale)) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains(busy)) << r.out.toStdString();
    EXPECT_EQ(ZipComment(a), "new comment\r\n");
}

}  // namespace

namespace {

// The same two files in a ZIP, a 7z made by 7zz and a tar.gz made by libarchive's writer.
TEST_F(Cli, TestContentsAndExtractTreatA7zAndATarGzLikeAZip) {
    // The same bytes go into all three archives, so the rows and the extracted files can be
    // compared with one set of expected values.
    const QByteArray data = NoiseBytes(3000);
    const QString src = root + "/src";
    ASSERT_TRUE(WriteTree(src, {{"readme.txt", "hello\r\n"}, {"data/a.bin", data}}));
    good("a.zip", {{"readme.txt", "hello\r\n"}, {"data/a.bin", data}});
    ASSERT_TRUE(Make7z(root + "/a.7z", src));
    ASSERT_TRUE(WriteWithLibarchive(root + "/a.tar.gz", "tar", "gzip",
                                    {{"readme.txt", "hello\r\n"}, {"data/a.bin", data}}));

    for (const QString archive : {"a.zip", "a.7z", "a.tar.gz"}) {
        SCOPED_TRACE(archive.toStdString());
        const Result t = run({"test", archive});
        EXPECT_EQ(t.exitCode, 0) << t.out.toStdString() << t.err.toStdString();
        EXPECT_EQ(t.out.trimmed(), "Good Files: 1  Bad Files: 0");

        const Result c = run({"contents", archive});
        EXPECT_EQ(c.exitCode, 0) << c.err.toStdString();
        QStringList rows;  // path/name and size of each file row; 7zz also stores the folder
        for (const QString& line : c.out.split('\n', Qt::SkipEmptyParts)) {
            const QStringList cells = line.split('\t');
            ASSERT_EQ(cells.size(), 7) << line.toStdString();
            if (cells[0] == "<dir>") continue;
            // Puts the columns together again: folder "data", name "a.bin" and size " 3000" give
            // "data/a.bin 3000". The size is trimmed because its cell starts with a space.
            rows << (cells[6].isEmpty() ? QString() : cells[6] + '/') + cells[0] + ' ' +
                        cells[3].trimmed();
        }
        // The formats may hold the entries in different orders, and only the set of rows matters
        // here.
        rows.sort();
        EXPECT_EQ(rows, (QStringList{"data/a.bin 3000", "readme.txt 7"}))
            << c.out.toStdString();

        // Each format gets a target of its own. In a common folder the files from an earlier pass
        // could hide that a later one extracted nothing.
        const QString out = "out-" + archive;
        const Result x = run({"--yes", "extract", "--to", out, "--full-paths", archive});
        EXPECT_EQ(x.exitCode, 0) << x.out.toStdString() << x.err.toStdString();
        EXPECT_EQ(ReadAll(root + "/" + out + "/readme.txt"), "hello\r\n");
        EXPECT_EQ(ReadAll(root + "/" + out + "/data/a.bin"), data);

        // Damaged the same way, each is a bad archive.
        const QString cut = "cut-" + archive;
        ASSERT_TRUE(WriteCut(root + "/" + archive, root + "/" + cut));
        const Result b = run({"test", cut});
        EXPECT_EQ(b.exitCode, 1) << b.out.toStdString();
        EXPECT_TRUE(b.out.contains("Had an Error!\t" + cut + "\t")) << b.out.toStdString();
    }
}

}  // namespace

namespace {

// list --format writes a list import-descriptions reads back into archives without one; html
// writes the pages. Their usage errors name what is wrong.
TEST_F(Cli, ListFormatsImportDescriptionsAndHtmlFromTheConsole) {
    // The description has DOS block characters in its first line and two leading spaces in its
    // second. Both have to come through the list and back unchanged.
    good("TOOL.ZIP", {{"FILE_ID.DIZ", "\xdb\xdb ACME \xdb\xdb\r\n  Super tool\r\n"}});
    const Result listed = run({"list", "--format", "files-bbs-pipe", "--out", "FILES.BBS", "TOOL.ZIP"});
    EXPECT_EQ(listed.exitCode, 0) << listed.err.toStdString();
    const QByteArray bbs = ReadAll(root + "/FILES.BBS");
    EXPECT_TRUE(bbs.startsWith("TOOL.ZIP")) << bbs.toStdString();
    // A further line of a description starts with 31 spaces and "|". Of the three spaces that
    // follow, one belongs to the format and two to the text, which lets the import restore the
    // line exactly.
    EXPECT_TRUE(bbs.contains("\r\n" + QByteArray(31, ' ') + "|   Super tool\r\n")) << bbs.toStdString();

    QDir().mkpath(root + "/bare");
    // The list says "TOOL.ZIP" and the file is "tool.zip", so the import has to match names
    // without regard to case. The archive has no description, which is the condition for getting
    // one.
    ASSERT_TRUE(MakeZip(root + "/bare/tool.zip", {{"a.txt", "a"}}));
    // Without a terminal and without --yes the question gets the safe answer: nothing added.
    const Result refused = run({"import-descriptions", "FILES.BBS", "bare"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(ZipEntryNames(root + "/bare/tool.zip"), QStringList{"a.txt"});
    const Result imported = run({"--yes", "import-descriptions", "--layout", "auto", "FILES.BBS", "bare"});
    EXPECT_EQ(imported.exitCode, 0) << imported.err.toStdString();
    // The entry must equal the original byte for byte, although it went through a text list in
    // between.
    EXPECT_EQ(ZipEntryData(root + "/bare/tool.zip", "file_id.diz"), "\xdb\xdb ACME \xdb\xdb\r\n  Super tool\r\n");

    const Result html = run({"html", "--out", "web", "bare"});
    EXPECT_EQ(html.exitCode, 0) << html.err.toStdString();
    const QString page = QString::fromUtf8(ReadAll(root + "/web/index.html"));
    // The link leads from the web folder to the archive next to it, so the two folders can be
    // moved together without breaking it.
    EXPECT_TRUE(page.contains("<a href=\"../bare/tool.zip\">tool.zip</a>")) << page.toStdString();
    EXPECT_TRUE(QFileInfo(root + "/web/img/tool.zip.diz.png").size() > 0);

    struct Case {
        QStringList args;
        const char* reason;
    };
    // A folder that does not exist is a usage error here, exit code 2, whereas an archive that
    // does not exist gives 1 when it is tested.
    const QVector<Case> cases = {
        {{"list", "--format", "fancy", "--out", "x", "a.zip"}, "--format takes plain, files-bbs"},
        {{"import-descriptions", "FILES.BBS"}, "a list FILE and a DIR"},
        {{"import-descriptions", "FILES.BBS", "nowhere"}, "no such directory"},
        {{"import-descriptions", "--layout", "plain", "FILES.BBS", "bare"}, "--layout takes auto"},
        {{"html", "bare"}, "--out DIR"},
        {{"html", "--out", "web", "bare", "TOOL.ZIP"}, "one area"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Result r = run(c.args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.contains(c.reason)) << r.err.toStdString();
    }
}

// A run killed while arj worked left its private folder, with names Qt cannot decode in it:
// the next start removes it, and leaves alone the folder of a run that is still alive.
TEST_F(Cli, AStartRemovesThePrivateFoldersOfKilledRunsAndNoneOfALiveOne) {
    const QString tmp = root + "/tmp";
    const QString stale = tmp + "/quarrow-work-Kil1ed";
    const QString live = tmp + "/quarrow-work-A1ive0";
    ASSERT_TRUE(QDir().mkpath(stale + "/out"));
    ASSERT_TRUE(QDir().mkpath(live + "/out"));
    // Built as bytes because 0x90 alone is not valid UTF-8, so a QString could not carry the name.
    // The file is created with open() for the same reason.
    const QByteArray dosName = QFile::encodeName(stale) + "/out/CAF\x90.TXT";
    {
        const int fd = ::open(dosName.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "unpacked", 8), 8);
        ::close(fd);
    }
    // Locks the folder itself, as a running program would. With O_CLOEXEC the descriptor is not
    // passed to the program started below, so only this process holds the lock.
    const int held = ::open(QFile::encodeName(live).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    // run() cannot set TMPDIR, hence the separate process. The program looks for leftovers in the
    // temporary folder, and this points it to the two prepared ones and away from the system's
    // own.
    env.insert("TMPDIR", tmp);
    p.setProcessEnvironment(env);
    // An ordinary command on an unrelated archive is enough, since the removal belongs to the
    // start of the program. The path is absolute because no working directory is set here.
    p.start(kCli, QStringList{"--config-dir", config, "contents", good("a.zip")});
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_FALSE(QFileInfo::exists(stale));
    // Looks at the subfolder and not just the folder, because emptying a live run's folder would
    // harm it as much as removing it.
    EXPECT_TRUE(QFileInfo::exists(live + "/out"));
    ::close(held);
}

}  // namespace

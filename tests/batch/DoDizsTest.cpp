/*
 * Checks the batch command that writes the description page to file_id.diz in a work directory and
 * then adds that file to the archives in the batch list. A fixture builds real zips in a temporary
 * directory and runs the command against a scripted fake UI, so a test sets the page text and any
 * message box answers first, calls DoDizs(), then reads back the work file, the zip entries and
 * the recorded UI state. Several tests run the command repeatedly on one fixture, which is why
 * recorded boxes and statuses are cleared between rounds. The refusal and failure tests compare
 * whole archives byte for byte.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <memory>

#include "batch/DoDizs.h"
#include "batch/Preview.h"
#include "core/Cp437.h"
#include "support/FakeUi.h"
#include "support/ZipFixtures.h"

namespace quarrow {
namespace {

using test::FakeUi;
using test::MakeZip;
using test::ReadAll;
using test::WriteAll;
using test::ZipEntryData;
using test::ZipEntryNames;

const QString kDiz = QStringLiteral("file_id.diz");

// Members are destroyed in reverse order of declaration: the session goes before the engine, UI
// and state it was built from, and the temporary directory is removed last. Keep that order when
// adding members.
class DoDizsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp() makes the test framework skip the test body, so no test runs
        // without a directory or an engine.
        ASSERT_TRUE(tmp.isValid());
        work = tmp.filePath(QStringLiteral("work"));
        QDir().mkpath(work);
        state.settings.WorkPath = work;
        engine = createZipEngine();
        ASSERT_TRUE(engine);
        session = std::make_unique<Session>(state, ui, *engine);
    }

    // Archives holding one file each (and, for the first, an old description).
    QStringList makeBatch(int count) {
        QStringList paths;
        for (int i = 0; i < count; ++i) {
            const QString path = tmp.filePath(QStringLiteral("r%1.zip").arg(i));
            QVector<test::FixtureEntry> entries{{QStringLiteral("prog.exe"), "MZ program"}};
            // Only the first archive starts with a description, so a batch of two covers both
            // replacing an entry and adding a new one.
            if (i == 0) entries.append({kDiz, "old description\r\n"});
            // EXPECT rather than ASSERT, because the ASSERT macros work only in functions that
            // return void.
            EXPECT_TRUE(MakeZip(path, entries));
            paths << path;
        }
        state.Dolist = paths;
        return paths;
    }

    // Built from the fixture's own directory, not from state.settings.WorkPath, so it still names
    // the same place after a test has changed or cleared that setting.
    QString workFile() const { return QDir(work).filePath(kDiz); }

    QTemporaryDir tmp;
    QString work;
    AppState state;
    FakeUi ui;
    std::unique_ptr<ZipEngine> engine;
    std::unique_ptr<Session> session;
};

TEST_F(DoDizsTest, WritesTheBoxTextAsDosLinesAndAddsItToEveryArchive) {
    struct Case {
        const char* name;
        QString box;
        QByteArray file;
    };
    // Trailing empty lines are dropped and exactly one CR LF ends the file: "a\r\n\r\nb" gains a
    // final CR LF but keeps its inner gap, while the text with three empty lines at its end
    // shrinks to two lines.
    const Case cases[] = {
        {"two lines and three empty ones", QStringLiteral("Line one\r\nLine two\r\n\r\n\r\n\r\n"),
         "Line one\r\nLine two\r\n"},
        {"an empty box still gives CR LF", QString(), "\r\n"},
        {"lines joined by LF, as a text box gives them", QStringLiteral("Line one\nLine two\n"),
         "Line one\r\nLine two\r\n"},
        {"inner empty lines stay", QStringLiteral("a\r\n\r\nb"), "a\r\n\r\nb\r\n"},
        {"box drawing goes back to its DOS bytes",
         QStringLiteral("\u2554\u2550\u2557 \u2591\u2593"), "\xC9\xCD\xBB \xB0\xB2\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList batch = makeBatch(2);
        // The status list is compared as a whole below, so entries from the previous case must go.
        ui.statuses.clear();
        ui.description = c.box;
        // An empty page is written only when the user says so.
        if (c.box.isEmpty()) ui.answers = {MsgAnswer::Yes};
        state.AbortFlag = 1;  // left by an aborted test: the command starts anew
        // Switched on beforehand so that the check after the run proves the command turns all four
        // options off, whatever an earlier command left in the shared engine.
        engine->SafeMode = engine->KeepPaths = engine->Recurse = engine->IncludeFolders = true;
        DoDizs(*session);

        EXPECT_EQ(ReadAll(workFile()), c.file);
        for (const QString& zip : batch) {
            EXPECT_EQ(ZipEntryData(zip, kDiz), c.file) << zip.toStdString();
            // The first archive already had this entry; a count of one shows that it was replaced
            // and not stored twice.
            EXPECT_EQ(ZipEntryNames(zip).count(kDiz), 1);
            EXPECT_TRUE(ZipEntryNames(zip).contains(QStringLiteral("prog.exe")));
        }
        EXPECT_EQ(ui.statuses, (QStringList{QStringLiteral("Adding File_id.diz :") + batch[0],
                                            QStringLiteral("Adding File_id.diz :") + batch[1]}));
        EXPECT_EQ(state.Dolist, batch);  // kept for the next command
        EXPECT_EQ(state.WorkFile, workFile());
        EXPECT_FALSE(engine->SafeMode || engine->KeepPaths || engine->Recurse ||
                     engine->IncludeFolders);
        EXPECT_EQ(ui.filesLeftText, QStringLiteral("0"));
        // The overall progress ends at the number of archives, here 2, while the files left count
        // down to 0.
        EXPECT_EQ(ui.overallValue, 2);
        EXPECT_FALSE(ui.countersVisible);
        EXPECT_FALSE(ui.statusFrameVisible);
        EXPECT_TRUE(ui.controlsEnabled);
        EXPECT_TRUE(state.statusOfFiles.messages.isEmpty());
    }
}

// The round trip must lose nothing: the text that ReadDizText() decodes for display, put back in
// the box unedited, has to encode to the same bytes.
TEST_F(DoDizsTest, DescriptionReadByThePreviewComesBackByteForByte) {
    QByteArray art;
    // Covers the byte values 0x20 to 0xFF; the control bytes below stay out, apart from the CR LF
    // pairs. The counter is an int because a byte could never reach the bound 0x100. The first
    // break comes after 47 (47 % 24 is 23), so the first line has 16 characters and later full
    // ones 24.
    for (int b = 0x20; b < 0x100; ++b) {
        art.append(char(b));
        if (b % 24 == 23) art.append("\r\n");
    }
    // The indented line checks that leading spaces survive. The art ends in a single CR LF, so the
    // trimming of trailing empty lines has nothing to take away.
    art.append("\r\n   \xDB\xDB\xB2\xB1\xB0 Release 1.0 \xB0\xB1\xB2\xDB\xDB\r\n");
    ASSERT_TRUE(WriteAll(workFile(), art));
    state.DizText.clear();
    const QString shown = ReadDizText(*session);
    ASSERT_NE(shown, kNoDizText);

    const QStringList batch = makeBatch(1);
    for (bool lfJoined : {false, true}) {
        SCOPED_TRACE(lfJoined ? "box hands back LF lines" : "box hands back the text as read");
        QString box = shown;
        if (lfJoined) box.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        ui.description = box;
        DoDizs(*session);
        EXPECT_EQ(ReadAll(workFile()), art);
        EXPECT_EQ(ZipEntryData(batch[0], kDiz), art);
    }

    // One character changed by the user changes one byte, nothing else.
    QString edited = shown;
    // Index 5 lies in the first line, before any line break, so character index and byte offset
    // agree: byte 0x25 becomes 0xDB.
    edited[5] = QChar(0x2588);  // full block, byte 0xDB
    ui.description = edited;
    DoDizs(*session);
    QByteArray expected = art;
    expected[5] = char(0xDB);
    EXPECT_EQ(ReadAll(workFile()), expected);
}

// The euro sign has no byte in code page 437. Answering No must leave both the archive and the
// work directory as they were; answering Yes stores a question mark in its place.
TEST_F(DoDizsTest, CharactersWithoutDosByteAreAskedAbout) {
    const QStringList batch = makeBatch(1);
    ui.description = QStringLiteral("Price: 10 \u20AC");
    ui.answers = {MsgAnswer::No};
    DoDizs(*session);
    ASSERT_EQ(ui.boxes.size(), 1);
    EXPECT_EQ(ui.boxes[0].defaultButton, MsgAnswer::No);
    EXPECT_EQ(ZipEntryData(batch[0], kDiz), QByteArray("old description\r\n"));
    EXPECT_FALSE(QFileInfo::exists(workFile()));

    ui.answers = {MsgAnswer::Yes};
    DoDizs(*session);
    EXPECT_EQ(ZipEntryData(batch[0], kDiz), QByteArray("Price: 10 ?\r\n"));
}

// In all three cases the description file cannot be written, and the command has to stop before it
// touches an archive or the controls.
TEST_F(DoDizsTest, UnwritableDescriptionStopsWithAMessageAndChangesNoArchive) {
    enum class Fault { DirectoryInTheWay, MissingWorkDir, NoWorkDir };
    struct Case {
        const char* name;
        Fault fault;
    };
    const Case cases[] = {
        // Root ignores permission bits; a directory in the file's place fails for everyone.
        {"a directory named file_id.diz", Fault::DirectoryInTheWay},
        {"a missing work directory", Fault::MissingWorkDir},
        {"no work directory set", Fault::NoWorkDir},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui.boxes.clear();
        ui.controlsHistory.clear();
        const QStringList batch = makeBatch(2);
        const QByteArray before0 = ReadAll(batch[0]), before1 = ReadAll(batch[1]);
        switch (c.fault) {
            case Fault::DirectoryInTheWay:
                // Creates a directory under the very name the description file needs.
                QDir().mkpath(workFile());
                break;
            case Fault::MissingWorkDir:
                state.settings.WorkPath = tmp.filePath(QStringLiteral("gone"));
                break;
            case Fault::NoWorkDir:
                state.settings.WorkPath.clear();
                break;
        }
        ui.description = QStringLiteral("new text");
        DoDizs(*session);

        ASSERT_EQ(ui.boxes.size(), 1);
        EXPECT_TRUE(ui.boxes[0].text.contains(QStringLiteral("No archive was changed")))
            << ui.boxes[0].text.toStdString();
        EXPECT_EQ(ReadAll(batch[0]), before0);
        EXPECT_EQ(ReadAll(batch[1]), before1);
        EXPECT_TRUE(ui.controlsHistory.isEmpty());
        EXPECT_EQ(state.Dolist, batch);
        // Undoes the fault for the next case. Removing the directory does nothing in the cases
        // that never created one.
        state.settings.WorkPath = work;
        QDir(workFile()).removeRecursively();
    }
}

TEST_F(DoDizsTest, AFullDiskKeepsTheOldDescriptionAndChangesNoArchive) {
    const QStringList batch = makeBatch(2);
    const QByteArray before0 = ReadAll(batch[0]), before1 = ReadAll(batch[1]);
    ASSERT_TRUE(WriteAll(workFile(), "old\r\n"));
    // 5000 characters plus CR LF make 5002 bytes, well over the 1024 allowed below, so the write
    // cannot complete.
    ui.description = QString(5000, QLatin1Char('d'));
    // A file size limit stands for the full disk, root or not: writes past 1 KB fail.
    struct sigaction ignore {
    }, previous{};
    // By default SIGXFSZ ends the process. With the signal ignored, a write past the limit fails
    // with an error instead, which the command can then handle.
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &previous);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays as it was, so the old value can be
    // restored without special rights.
    small.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    DoDizs(*session);
    // Limit and signal handling belong to the whole process, so both are put back before anything
    // else is written; later tests would inherit them otherwise.
    setrlimit(RLIMIT_FSIZE, &saved);
    sigaction(SIGXFSZ, &previous, nullptr);

    EXPECT_EQ(ReadAll(workFile()), QByteArray("old\r\n"));
    ASSERT_EQ(ui.boxes.size(), 1);
    EXPECT_TRUE(ui.boxes[0].text.contains(QStringLiteral("No archive was changed")))
        << ui.boxes[0].text.toStdString();
    EXPECT_EQ(ReadAll(batch[0]), before0);
    EXPECT_EQ(ReadAll(batch[1]), before1);
    // Hidden files are listed too, so a partly written temporary file left behind would fail the
    // test.
    EXPECT_EQ(QDir(work).entryList(QDir::Files | QDir::Hidden), QStringList{kDiz});
}

TEST_F(DoDizsTest, ALinkInTheWorkDirectoryIsReplacedNeverWrittenThrough) {
    // Whatever a link named file_id.diz points to keeps its bytes and its read-only mode.
    const QString outside = tmp.filePath(QStringLiteral("precious.txt"));
    ASSERT_TRUE(WriteAll(outside, "keep me"));
    ASSERT_TRUE(QFile::setPermissions(outside, QFileDevice::ReadOwner));
    ASSERT_TRUE(QFile::link(outside, workFile()));
    const QStringList batch = makeBatch(1);
    ui.description = QStringLiteral("new text");
    DoDizs(*session);

    // A write through the link would show in these bytes, and a mode changed to make such a write
    // possible would show in the next check.
    EXPECT_EQ(ReadAll(outside), QByteArray("keep me"));
    EXPECT_EQ(QFile::permissions(outside) & QFileDevice::WriteOwner, 0);
    EXPECT_FALSE(QFileInfo(workFile()).isSymLink());
    EXPECT_EQ(ReadAll(workFile()), QByteArray("new text\r\n"));
    EXPECT_EQ(ZipEntryData(batch[0], kDiz), QByteArray("new text\r\n"));
}

TEST_F(DoDizsTest, AbortStopsBeforeTheNextArchive) {
    const QStringList batch = makeBatch(3);
    ui.description = QStringLiteral("abort test");
    // The flag has to be raised during the run, because the command clears a flag set beforehand.
    // The status line of the first archive marks the moment: that archive is still finished, and
    // the second is never started.
    ui.onProcessEvents = [&] {
        if (ui.statuses.contains(QStringLiteral("Adding File_id.diz :") + batch[0]))
            state.AbortFlag = 1;  // "Abort" clicked while the first archive is worked on
    };
    DoDizs(*session);
    EXPECT_EQ(ZipEntryData(batch[0], kDiz), QByteArray("abort test\r\n"));
    // Null, as opposed to empty, means that the archive has no such entry at all.
    EXPECT_TRUE(ZipEntryData(batch[1], kDiz).isNull());
    EXPECT_TRUE(ZipEntryData(batch[2], kDiz).isNull());
    EXPECT_FALSE(ui.statusFrameVisible);
    EXPECT_EQ(state.Dolist, batch);
}

TEST_F(DoDizsTest, ArchiveThatCannotTakeTheDescriptionIsReportedAndTheRestGetIt) {
    const QStringList batch = makeBatch(2);
    const QString broken = tmp.filePath(QStringLiteral("broken.zip"));
    ASSERT_TRUE(WriteAll(broken, "this is no zip archive"));
    // The broken archive comes first, so the good one gets its description only if the command
    // carries on after a failure.
    state.Dolist = {broken, batch[1]};
    ui.description = QStringLiteral("text");
    DoDizs(*session);
    EXPECT_EQ(ReadAll(broken), QByteArray("this is no zip archive"));
    EXPECT_EQ(ZipEntryData(batch[1], kDiz), QByteArray("text\r\n"));
    ASSERT_FALSE(state.statusOfFiles.messages.isEmpty());
    EXPECT_TRUE(state.statusOfFiles.messages[0].startsWith(broken + QStringLiteral("  ")));
    EXPECT_EQ(ui.statusOfFilesShown, 1);
}

TEST_F(DoDizsTest, AnUpperCaseDescriptionIsReplacedNotDoubled) {
    const QString zip = tmp.filePath(QStringLiteral("upper.zip"));
    ASSERT_TRUE(MakeZip(
        zip, {{QStringLiteral("FILE_ID.DIZ"), "old\r\n"}, {QStringLiteral("prog.exe"), "MZ"}}));
    state.Dolist = {zip};
    ui.description = QStringLiteral("new");
    DoDizs(*session);
    QStringList names = ZipEntryNames(zip);
    // Sorting without regard to case puts the description before prog.exe whichever case its name
    // ends up with; the test accepts either spelling but not two entries.
    names.sort(Qt::CaseInsensitive);
    ASSERT_EQ(names.size(), 2) << names.join(u' ').toStdString();
    EXPECT_EQ(names[0].toLower(), kDiz);
    EXPECT_EQ(ZipEntryData(zip, names[0]), QByteArray("new\r\n"));
}

TEST_F(DoDizsTest, EmptyBatchWarnsAndWritesNothing) {
    ui.description = QStringLiteral("text");
    DoDizs(*session);
    ASSERT_EQ(ui.boxes.size(), 1);
    // The text is compared exactly, so a change to the wording of the message has to be made here
    // as well.
    EXPECT_EQ(ui.boxes[0].text,
              QStringLiteral("You Need to Select Some Files Befor Picking This!"));
    EXPECT_FALSE(QFileInfo::exists(workFile()));
    EXPECT_TRUE(ui.controlsHistory.isEmpty());
}

TEST_F(DoDizsTest, AnEmptyPageIsAskedAboutAndNoChangesNoArchive) {
    // Spaces and line breaks alone count as an empty page, just like no text at all.
    for (const char* text : {"", "  \r\n \n"}) {
        SCOPED_TRACE(text);
        const QStringList batch = makeBatch(2);
        const QByteArray before = ReadAll(batch[0]);
        ui.boxes.clear();
        ui.description = QString::fromLatin1(text);
        ui.answers = {MsgAnswer::No};
        DoDizs(*session);
        ASSERT_EQ(ui.boxes.size(), 1);
        EXPECT_EQ(ui.boxes[0].text, QStringLiteral("The File_id.diz page is empty. Replace the "
                                                   "description of 2 archives with an empty one?"));
        EXPECT_EQ(ui.boxes[0].defaultButton, MsgAnswer::No);
        EXPECT_EQ(ReadAll(batch[0]), before);
        EXPECT_EQ(ZipEntryNames(batch[1]), QStringList{QStringLiteral("prog.exe")});
        // The question comes before the write, so answering No leaves no description file behind.
        EXPECT_FALSE(QFileInfo::exists(workFile()));
        EXPECT_TRUE(ui.controlsHistory.isEmpty());
    }
}

TEST(DescriptionFilePath, OneSeparatorWhetherOrNotTheWorkPathEndsWithOne) {
    Settings settings;
    settings.WorkPath = QStringLiteral("/home/u/test");
    EXPECT_EQ(DescriptionFilePath(settings), QStringLiteral("/home/u/test/file_id.diz"));
    settings.WorkPath = QStringLiteral("/home/u/test/");
    EXPECT_EQ(DescriptionFilePath(settings), QStringLiteral("/home/u/test/file_id.diz"));
    settings.WorkPath.clear();
    // Without a work path the result is empty, not "/file_id.diz", which would point into the root
    // directory.
    EXPECT_TRUE(DescriptionFilePath(settings).isEmpty());
}

}  // namespace
}  // namespace quarrow

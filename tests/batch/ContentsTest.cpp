/*
 * Drives the commands of the contents table (unzip, remove, add, create) on a small ZIP archive
 * and checks the files, the archive, the table and the status lines afterwards. SetUp builds the
 * archive and previews it, which fills the table; a test then selects rows, queues the answers the
 * fake interface will give to dialogs and questions, and calls a command. The preview must come
 * first, because the commands work on state.ZipName and the rows it left. Several tests change the
 * archive between preview and command to see how a stale table is handled.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cerrno>
#include <functional>
#include <memory>

#include "batch/ContentsCommands.h"
#include "batch/Preview.h"
#include "support/FakeUi.h"
#include "support/ScriptedEngine.h"
#include "support/ZipFixtures.h"

namespace quarrow {
namespace {

using test::FakeUi;

// The contents commands on an archive previewed through the real engine.
class ContentsTest : public ::testing::Test {
protected:
    // Members are destroyed in reverse order: the session first, then the engine, and the
    // directory last.
    QTemporaryDir root;
    QString zips, work, out, archive;
    AppState state;
    FakeUi ui;
    std::unique_ptr<ZipEngine> engine = createZipEngine();
    std::unique_ptr<Session> session;

    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(engine);
        zips = root.filePath("zips");
        work = root.filePath("work");
        out = root.filePath("out");
        for (const QString& d : {zips, work, out}) ASSERT_TRUE(QDir().mkpath(d));
        state.ConfigDir = root.filePath("config");
        ASSERT_TRUE(QDir().mkpath(state.ConfigDir));
        state.HomeDir = root.path();
        state.settings.WorkPath = work;
        // The preview writes this NFO into the work directory, so a.nfo is there before any
        // command runs, and tests that expect nothing to be unzipped still find that one file.
        state.NfoList = {"a.nfo"};
        ui.dir = zips + "/";
        ui.state = &state;
        archive = zips + "/x.zip";
        // readme.txt and b.txt exist both at the top and in docs, with different contents. That
        // shows whether a command picked the right one of two equal names.
        ASSERT_TRUE(test::MakeZip(archive, {{"readme.txt", "top readme"},
                                            {"docs/", {}},
                                            {"docs/a.txt", "docs a"},
                                            {"docs/readme.txt", "docs readme"},
                                            {"b.txt", "top b"},
                                            {"docs/b.txt", "docs b"},
                                            {"a.nfo", "nfo"}}));
        session = std::make_unique<Session>(state, ui, *engine);
        preview();
    }

    // Lists the archive again and empties the status lines, so that a test sees only what its
    // command writes. The archive must have its seven entries at this point; a test that has
    // rewritten it must restore it first.
    void preview() {
        ui.selectionName = "x.zip";
        ClickPreview(*session);
        ASSERT_EQ(ui.contents.size(), 7);
        ui.statuses.clear();
    }

    // Selects the rows whose folder-and-name is one of these.
    void select(const QStringList& entries) {
        // Rows are selected in table order, not in the order of the argument. A folder is
        // addressed as "docs/<dir>", because that is the name its row shows. The size check at the
        // end catches a misspelt entry, which would otherwise quietly select too little.
        ui.contentsSelection.clear();
        for (int i = 0; i < ui.contents.size(); ++i) {
            const ContentsRow& row = ui.contents[i];
            const QString full = row.path.isEmpty() ? row.name : row.path + "/" + row.name;
            if (entries.contains(full)) ui.contentsSelection << i;
        }
        ASSERT_EQ(ui.contentsSelection.size(), entries.size());
    }

    // Uses the same spelling as select(). The names equal those in the archive except for folders,
    // which the archive calls "docs/" and the table "docs/<dir>".
    QStringList rowNames() const {
        QStringList names;
        for (const ContentsRow& row : ui.contents)
            names << (row.path.isEmpty() ? row.name : row.path + "/" + row.name);
        return names;
    }
};

TEST_F(ContentsTest, DoubleClickUnzipsIntoTheWorkDirectoryAndOpensTheFirst) {
    select({"readme.txt"});
    UnzipSelected(*session, UnzipMode::WorkDirAndOpen);
    EXPECT_EQ(test::ReadAll(work + "/readme.txt"), "top readme")
        << "the top-level row, not docs/readme.txt";
    EXPECT_EQ(ui.openedWithDesktop, QStringList{work + "/readme.txt"});
    EXPECT_EQ(ui.statuses, (QStringList{"Unziping Files to " + work + "/",
                                        "Done! Extracted 1 entry of x.zip: 1 file written, "
                                        "0 skipped"}));
    EXPECT_TRUE(ui.directoryTitles.isEmpty());

    // The first unzip left a readme.txt in the work directory. This one replaces it without a
    // question, as both entries land in the same flat folder.
    select({"docs/readme.txt", "b.txt"});
    UnzipSelected(*session, UnzipMode::WorkDirAndOpen);
    EXPECT_EQ(test::ReadAll(work + "/readme.txt"), "docs readme");
    EXPECT_EQ(test::ReadAll(work + "/b.txt"), "top b");
    EXPECT_EQ(ui.openedWithDesktop.last(), work + "/readme.txt");
    // Each row is sent as folder, slash and name, ended by a carriage return. A top-level row has
    // an empty folder, so b.txt becomes "/b.txt", and the leading slash keeps it from matching
    // docs/b.txt.
    EXPECT_EQ(engine->FileSpec, "docs/readme.txt\r/b.txt\r");
}

TEST_F(ContentsTest, UnzipFilesCancelledDoesNothingConfirmedUnzipsAndOpensNone) {
    select({"docs/a.txt", "b.txt"});
    // An empty optional stands for a cancelled picker.
    ui.directories.push_back(std::nullopt);
    UnzipSelected(*session, UnzipMode::Pick);
    EXPECT_EQ(ui.directoryTitles, QStringList{"Selete Directory to Unzip Files?"});
    EXPECT_TRUE(ui.statuses.isEmpty());
    EXPECT_TRUE(test::EntriesIn(out).isEmpty());
    EXPECT_EQ(state.AbortFlag, 1);

    // The cancel left AbortFlag at 1; a later confirmed picker still goes ahead.
    ui.directories.push_back(out);
    UnzipSelected(*session, UnzipMode::Pick);
    EXPECT_EQ(test::EntriesIn(out), (QStringList{"a.txt", "b.txt"}));
    EXPECT_EQ(test::ReadAll(out + "/b.txt"), "top b");
    EXPECT_TRUE(ui.openedWithDesktop.isEmpty());
    EXPECT_EQ(ui.statuses, (QStringList{"Unziping Files to " + out + "/",
                                        "Done! Extracted 2 entries of x.zip: 2 files written, "
                                        "0 skipped"}));
    // The picker returned the path without a slash; the state keeps it with one, ready for a name
    // to be appended.
    EXPECT_EQ(state.PickedDir, out + "/");
}

TEST_F(ContentsTest, UnzipFilesAfterAPreviewAsksBeforeReplacing) {
    // The preview overwrites its own work files; that must not carry over to a folder the
    // user picked, where an existing file is replaced only after a Yes.
    ASSERT_TRUE(test::WriteAll(out + "/b.txt", "mine"));
    ASSERT_TRUE(test::WriteAll(out + "/a.txt", "mine too"));
    for (UnzipMode mode : {UnzipMode::Pick, UnzipMode::PickAndOpen}) {
        SCOPED_TRACE(int(mode));
        // The preview is repeated for each mode, so that its overwrite setting is fresh right
        // before the unzip that must not inherit it.
        preview();
        select({"docs/a.txt", "b.txt"});
        ui.boxes.clear();
        ui.directories.push_back(out);
        // Two files collide, so two answers are queued. A plain No covers one file, and the second
        // question must still come.
        ui.answers = {MsgAnswer::No, MsgAnswer::No};
        UnzipSelected(*session, mode);
        ASSERT_EQ(ui.boxes.size(), 2u);
        EXPECT_EQ(ui.boxes[0].buttons, MsgButtons::YesNoToAllCancel);
        EXPECT_TRUE(ui.boxes[1].text.contains("b.txt")) << ui.boxes[1].text.toStdString();
        EXPECT_EQ(test::ReadAll(out + "/b.txt"), "mine");
        EXPECT_EQ(test::ReadAll(out + "/a.txt"), "mine too");
    }

    // Yes replaces; the double-click into the work directory still overwrites unasked.
    preview();
    select({"b.txt"});
    ui.boxes.clear();
    ui.directories.push_back(out);
    ui.answers = {MsgAnswer::Yes};
    UnzipSelected(*session, UnzipMode::Pick);
    EXPECT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(test::ReadAll(out + "/b.txt"), "top b");
    ASSERT_TRUE(test::WriteAll(work + "/b.txt", "old work copy"));
    ui.boxes.clear();
    // No answer is queued for this call, and b.txt is still the selected row.
    UnzipSelected(*session, UnzipMode::WorkDirAndOpen);
    EXPECT_TRUE(ui.boxes.isEmpty());
    EXPECT_EQ(test::ReadAll(work + "/b.txt"), "top b");
}

TEST_F(ContentsTest, ToAllAnswersTheRestOfOneUnzipAndTheNextUnzipAsksAgain) {
    struct Case {
        MsgAnswer answer;
        const char* a;
        const char* b;
    };
    // The expected texts are those of a.txt and b.txt in the target folder: the archive's contents
    // after Yes to all, the old ones after No to all.
    const Case cases[] = {{MsgAnswer::YesToAll, "docs a", "top b"},
                          {MsgAnswer::NoToAll, "mine too", "mine"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.answer));
        // Both files are put back in every round, because Yes to all replaces them and the next
        // case needs two collisions again.
        ASSERT_TRUE(test::WriteAll(out + "/b.txt", "mine"));
        ASSERT_TRUE(test::WriteAll(out + "/a.txt", "mine too"));
        preview();
        select({"docs/a.txt", "b.txt"});
        ui.boxes.clear();
        ui.directories.push_back(out);
        // One answer for two collisions: the single box and the emptied queue prove that the
        // second file was decided without asking.
        ui.answers = {c.answer};
        UnzipSelected(*session, UnzipMode::Pick);
        EXPECT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(test::ReadAll(out + "/a.txt"), c.a);
        EXPECT_EQ(test::ReadAll(out + "/b.txt"), c.b);
        EXPECT_TRUE(ui.answers.empty());
    }
    // The answer held for that one unzip only.
    select({"b.txt"});
    ui.boxes.clear();
    ui.directories.push_back(out);
    // The last round ended with No to all. Had it carried over, b.txt would be kept without a
    // question and the count of boxes would be 0.
    ui.answers = {MsgAnswer::No};
    UnzipSelected(*session, UnzipMode::Pick);
    EXPECT_EQ(ui.boxes.size(), 1u);
}

TEST_F(ContentsTest, CancelInTheReplaceQuestionSaysHowFarTheUnzipGot) {
    ASSERT_TRUE(test::WriteAll(out + "/b.txt", "mine"));
    // In table order these are docs/a.txt, b.txt and a.nfo, so Cancel falls on the middle one: the
    // first is written, the second keeps its old text and the third is not reached.
    select({"docs/a.txt", "b.txt", "a.nfo"});
    ui.directories.push_back(out);
    ui.answers = {MsgAnswer::Cancel};
    // The messages are counted from here, so that any left by the preview do not matter.
    const qsizetype before = state.statusOfFiles.messages.size();
    UnzipSelected(*session, UnzipMode::Pick);
    EXPECT_EQ(test::ReadAll(out + "/a.txt"), "docs a");
    EXPECT_EQ(test::ReadAll(out + "/b.txt"), "mine");
    EXPECT_FALSE(QFileInfo::exists(out + "/a.nfo"));
    // The stop has its line; the file the question was about is not counted as kept.
    EXPECT_EQ(state.statusOfFiles.messages.size(), before + 1);
    EXPECT_EQ(ui.statuses.last(), "Done! Aborted: extracted 1 of 3 entries of x.zip: 1 file "
                                  "written, 0 skipped (1 message in Status of Files)");
}

TEST_F(ContentsTest, UnzipWithLaunchOpensTheFirstWhereTheEngineWroteIt) {
    for (bool keepPaths : {false, true}) {
        SCOPED_TRACE(keepPaths);
        // The two rounds get folders of their own; in a shared one, files left by the first round
        // could get in the way of the second.
        const QString target = out + (keepPaths ? "/kept" : "/flat");
        ASSERT_TRUE(QDir().mkpath(target));
        engine->KeepPaths = keepPaths;
        select({"docs/a.txt", "b.txt"});
        ui.directories.push_back(target);
        ui.openedWithDesktop.clear();
        UnzipSelected(*session, UnzipMode::PickAndOpen);
        // With KeepPaths off, docs/a.txt is written as a.txt right below the target; with it on,
        // it goes into a docs folder there. The launch must use the path that was really written,
        // not one guessed from the name.
        const QString first = keepPaths ? target + "/docs/a.txt" : target + "/a.txt";
        EXPECT_EQ(test::ReadAll(first), "docs a");
        EXPECT_EQ(ui.openedWithDesktop, QStringList{first});
    }
}

TEST_F(ContentsTest, PickedDirectoryThatDoesNotExistIsOfferedForCreation) {
    select({"b.txt"});
    const QString target = out + "/new";
    // The same missing folder is picked twice. No must leave it missing, and that is what makes
    // the question come again for the Yes.
    ui.directories.push_back(target);
    ui.answers.push_back(MsgAnswer::No);
    UnzipSelected(*session, UnzipMode::Pick);
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_EQ(ui.boxTexts(), QStringList{"Directory Not Found Do You Want to Create it?"});

    ui.directories.push_back(target);
    ui.answers.push_back(MsgAnswer::Yes);
    UnzipSelected(*session, UnzipMode::Pick);
    EXPECT_EQ(test::ReadAll(target + "/b.txt"), "top b");
}

TEST_F(ContentsTest, NoRowSelectedExtractsRemovesAndOpensNothing) {
    ui.contentsSelection.clear();
    const QStringList before = test::ZipEntryNames(archive);
    // No directory is queued and none may be asked for: an empty selection is noticed before the
    // picker opens, in all three modes.
    for (UnzipMode mode : {UnzipMode::PickAndOpen, UnzipMode::WorkDirAndOpen, UnzipMode::Pick}) {
        SCOPED_TRACE(int(mode));
        ui.statuses.clear();
        UnzipSelected(*session, mode);
        EXPECT_EQ(ui.statuses, QStringList{kNothingSelectedText});
    }
    ui.statuses.clear();
    RemoveFile(*session);
    EXPECT_EQ(ui.statuses, QStringList{kNothingSelectedText});
    EXPECT_TRUE(ui.directoryTitles.isEmpty());
    EXPECT_TRUE(ui.openedWithDesktop.isEmpty());
    EXPECT_TRUE(test::EntriesIn(work).contains("a.nfo")) << "only the preview's files";
    EXPECT_EQ(test::EntriesIn(work), QStringList{"a.nfo"});
    EXPECT_TRUE(test::EntriesIn(out).isEmpty());
    EXPECT_EQ(test::ZipEntryNames(archive), before);
    EXPECT_EQ(ui.contents.size(), 7);
    // Nothing was changed, so the file table has no reason to be read again.
    EXPECT_EQ(ui.rescans, 0);
}

TEST_F(ContentsTest, FolderRowOrMissingWorkDirectoryOpensNothing) {
    // A folder row has no file to write or open, so the work directory still holds just the
    // preview's NFO.
    select({"docs/<dir>"});
    UnzipSelected(*session, UnzipMode::WorkDirAndOpen);
    EXPECT_TRUE(ui.openedWithDesktop.isEmpty());
    EXPECT_EQ(test::EntriesIn(work), QStringList{"a.nfo"});

    // Changed after the preview, so that the unzip itself has to notice that the folder is
    // missing. It must say so and not create it.
    state.settings.WorkPath = root.filePath("absent");
    select({"b.txt"});
    ui.statuses.clear();
    UnzipSelected(*session, UnzipMode::WorkDirAndOpen);
    EXPECT_EQ(ui.statuses, QStringList{MissingWorkDirText(state)});
    EXPECT_FALSE(QFileInfo::exists(root.filePath("absent")));
    EXPECT_TRUE(ui.openedWithDesktop.isEmpty());
}

TEST_F(ContentsTest, RemoveFileSendsFolderSlashNameAndTakesOutExactlyThoseEntries) {
    select({"docs/a.txt", "b.txt"});
    RemoveFile(*session);
    EXPECT_EQ(engine->FileSpec, "docs/a.txt\r/b.txt\r");
    EXPECT_EQ(test::ZipEntryNames(archive),
              (QStringList{"readme.txt", "docs/", "docs/readme.txt", "docs/b.txt", "a.nfo"}))
        << "the top-level b.txt goes, docs/b.txt stays";
    EXPECT_EQ(rowNames(),
              (QStringList{"readme.txt", "docs/<dir>", "docs/readme.txt", "docs/b.txt", "a.nfo"}));
    // The selection holds row numbers, and these point to other entries once rows have been taken
    // out.
    EXPECT_TRUE(ui.contentsSelection.isEmpty());
    EXPECT_EQ(ui.statuses, (QStringList{"Removing Files..", "Done! Removed: 2 File(s)..."}));
    EXPECT_EQ(ui.rescans, 1);
    EXPECT_EQ(test::ZipEntryData(archive, "docs/b.txt"), "docs b");
}

TEST_F(ContentsTest, RemoveFileSaysWhatWasRemovedAndWhatWasNoLongerThere) {
    // Here selected holds the rows marked in the old table, and after what both the archive and
    // the table must show at the end.
    struct Case {
        const char* name;
        QStringList selected;
        // What another program left in the archive after the preview.
        QVector<test::FixtureEntry> rewritten;
        QStringList after;
        const char* status;
    };
    // In the first case three rows are selected and b.txt has gone, so two are removed and one is
    // named. The new c.txt must turn up in the table too, which takes a fresh listing and not just
    // the removal of rows.
    const Case cases[] = {
        {"one of three gone",
         {"docs/a.txt", "b.txt", "a.nfo"},
         {{"readme.txt", "top readme"}, {"docs/a.txt", "docs a"}, {"a.nfo", "nfo"}, {"c.txt", "new"}},
         {"readme.txt", "c.txt"},
         "Done! Removed: 2 File(s)... Not removed (no longer in the archive): b.txt"},
        {"two gone, one in a folder",
         {"readme.txt", "b.txt", "docs/b.txt"},
         {{"readme.txt", "top readme"}, {"docs/a.txt", "docs a"}},
         {"docs/a.txt"},
         "Done! Removed: 1 File(s)... Not removed (no longer in the archive): b.txt, docs/b.txt"},
        {"every one gone",
         {"b.txt"},
         {{"readme.txt", "top readme"}},
         {"readme.txt"},
         "Done! Removed: 0 File(s)... Not removed (no longer in the archive): b.txt"},
    };
    const auto original = test::ZipEntryNames(archive);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The full archive comes back in every round, because preview() insists on seven rows. The
        // check against the original names guards against the two copies of this list drifting
        // apart.
        ASSERT_TRUE(test::MakeZip(archive, {{"readme.txt", "top readme"},
                                            {"docs/", {}},
                                            {"docs/a.txt", "docs a"},
                                            {"docs/readme.txt", "docs readme"},
                                            {"b.txt", "top b"},
                                            {"docs/b.txt", "docs b"},
                                            {"a.nfo", "nfo"}}));
        ASSERT_EQ(test::ZipEntryNames(archive), original);
        preview();
        select(c.selected);
        // Has to happen after the preview and the selection, so that the command starts from a
        // table that no longer fits the archive.
        ASSERT_TRUE(test::MakeZip(archive, c.rewritten));
        const int rescans = ui.rescans;

        RemoveFile(*session);

        EXPECT_EQ(test::ZipEntryNames(archive), c.after);
        EXPECT_EQ(rowNames(), c.after) << "the table shows the archive";
        EXPECT_EQ(ui.statuses, (QStringList{"Removing Files..", c.status}));
        // The rescan comes even in the case where no file was removed.
        EXPECT_EQ(ui.rescans, rescans + 1);
    }
}

TEST_F(ContentsTest, FailedRemovalIsReportedAndTheTableShowsTheArchive) {
    // Must come before the second session is made on a wrapper around the same engine, or both
    // sessions would be attached at once.
    session.reset();  // its end disconnects the real engine's events
    test::ScriptedEngine failing(engine.get());
    // Makes the call to RemoveFiles fail with this code. The rows are still those of the fixture's
    // preview, so no new one is needed.
    failing.codes["RemoveFiles"] = {ZipResult::AccessDenied};
    Session scripted(state, ui, failing);
    const QStringList before = test::ZipEntryNames(archive);
    select({"b.txt"});
    RemoveFile(scripted);
    // A failed removal must not take the row out of the table either; otherwise the table would
    // hide an entry that is still in the archive.
    EXPECT_EQ(test::ZipEntryNames(archive), before);
    EXPECT_EQ(rowNames().size(), before.size());
    ASSERT_EQ(ui.statuses.size(), 2);
    EXPECT_TRUE(ui.statuses.last().startsWith("Could not remove"))
        << ui.statuses.last().toStdString();
    EXPECT_FALSE(ui.statuses.last().contains("Done!"));
}

TEST_F(ContentsTest, RemoveFileOnAnArchiveGoneOrUnwritableSaysWhyAndCreatesNothing) {
    struct Case {
        const char* name;
        std::function<bool()> change;  // what happened to the archive after its preview
        QString status;
        bool asRoot;  // false: root writes any file, so the case says nothing there
    };
    const QString access = "Could not access the Zip file or one of the files to process.";
    // The system's own error text is built in the same way as the expected part of the message, so
    // the comparison does not depend on how the platform words it.
    const Case cases[] = {
        {"deleted meanwhile", [&] { return QFile::remove(archive); },
         "Could not remove the files: Could not find the archive file.", true},
        {"a folder put in its place",
         [&] { return QFile::remove(archive) && QDir().mkdir(archive); },
         "Could not remove the files: " + access + " (" + qt_error_string(EISDIR) + ")", true},
        {"made read-only",
         [&] { return QFile::setPermissions(archive, QFileDevice::ReadOwner); },
         "Could not remove the files: " + access + " (" + qt_error_string(EACCES) + ")", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.asRoot && ::geteuid() == 0) continue;
        // Clears away the folder that the second case put in the archive's place, since a ZIP
        // could not be written over it. For a plain file or a missing one this does nothing.
        QDir(archive).removeRecursively();
        ASSERT_TRUE(test::MakeZip(archive, {{"readme.txt", "top readme"},
                                            {"docs/", {}},
                                            {"docs/a.txt", "docs a"},
                                            {"docs/readme.txt", "docs readme"},
                                            {"b.txt", "top b"},
                                            {"docs/b.txt", "docs b"},
                                            {"a.nfo", "nfo"}}));
        preview();
        select({"b.txt"});
        ASSERT_TRUE(c.change());
        // Taken after the change, so the checks compare with what the command found: a deleted
        // archive must stay deleted, and a read-only one must keep its bytes.
        const bool existed = QFileInfo::exists(archive);
        const QByteArray bytes = QFileInfo(archive).isFile() ? test::ReadAll(archive) : QByteArray();

        RemoveFile(*session);

        EXPECT_EQ(ui.statuses, (QStringList{"Removing Files..", c.status}));
        EXPECT_EQ(QFileInfo::exists(archive), existed) << "no archive is made up";
        if (QFileInfo(archive).isFile()) EXPECT_EQ(test::ReadAll(archive), bytes);
        EXPECT_FALSE(ui.statuses.last().contains("Done!"));
        // Gives the archive of the read-only case its write permission back, so that the change
        // does not outlast its round.
        QFile::setPermissions(archive, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
}

TEST_F(ContentsTest, AddFileSendsOnlyThePickedPathsAndListsTheArchiveAgain) {
    const QString in = root.filePath("in");
    ASSERT_TRUE(test::WriteAll(in + "/new one.txt", "one"));
    ASSERT_TRUE(test::WriteAll(in + "/two.txt", "two"));
    // An empty list is a cancelled dialog: the command ends without a status line and without
    // touching the archive.
    ui.openFiles.push_back({});
    AddFile(*session);
    EXPECT_TRUE(ui.statuses.isEmpty());
    EXPECT_EQ(test::ZipEntryNames(archive).size(), 7);

    ui.openFiles.push_back({in + "/new one.txt", in + "/two.txt"});
    AddFile(*session);
    EXPECT_EQ(ui.openDialogTitles, (QStringList{"Add files", "Add files"}));
    EXPECT_EQ(ui.openDialogMultiSelect, (QVector<bool>{true, true}));
    const QStringList names = test::ZipEntryNames(archive);
    // Seven entries and the two new ones. They are stored under their bare names, without the
    // folder they were picked from, and the space in the first name does not split it.
    EXPECT_EQ(names.size(), 9);
    EXPECT_TRUE(names.contains("new one.txt")) << names.join(',').toStdString();
    EXPECT_TRUE(names.contains("two.txt"));
    EXPECT_EQ(test::ZipEntryData(archive, "two.txt"), "two");
    QStringList listed = names;
    // Turns the archive's "docs/" into the "docs/<dir>" of the table, so that both lists can be
    // compared directly.
    listed.replaceInStrings(QRegularExpression("/$"), "/<dir>");
    EXPECT_EQ(rowNames(), listed) << "the table lists every entry again";
    EXPECT_EQ(ui.statuses,
              (QStringList{"Add Files to x.zip", "Finished adding files, updating list."}));
    EXPECT_TRUE(state.statusOfFiles.messages.isEmpty());
    // The listing that refreshes the table sets the specification to all files. The picked paths
    // must not stay behind in it.
    EXPECT_EQ(engine->FileSpec, "*.*");
}

TEST_F(ContentsTest, AddFileBeforeAnyPreviewAsksNothing) {
    // An empty name is the state before any preview. The rows of the fixture's preview are still
    // shown, so it must be the name that decides.
    state.ZipName.clear();
    AddFile(*session);
    EXPECT_EQ(ui.statuses, QStringList{kNoViewedArchiveText});
    EXPECT_TRUE(ui.openDialogTitles.isEmpty());
}

TEST_F(ContentsTest, FailedAddIsReportedAndTheTableRefreshed) {
    // The dialog returns a path that does not exist, as if the file had vanished after it was
    // picked. The add goes on, reports the skip, and the table is listed again with its seven
    // rows.
    ui.openFiles.push_back({root.filePath("in/does-not-exist.txt")});
    AddFile(*session);
    EXPECT_EQ(test::ZipEntryNames(archive).size(), 7);
    // The skip of the missing file, then the add result.
    EXPECT_EQ(state.statusOfFiles.messages,
              (QStringList{archive + "  Can't process '" + root.filePath("in/does-not-exist.txt") +
                               "', file not found.",
                           archive + "  Some files were skipped while adding."}));
    EXPECT_EQ(ui.contents.size(), 7);
    EXPECT_EQ(ui.statuses.last(), "Finished adding files, updating list.");
}

TEST_F(ContentsTest, CreateNewArchiveShowsBothDialogsAndCreatesOnlyWithBothAnswers) {
    const QString in = root.filePath("in");
    ASSERT_TRUE(test::WriteAll(in + "/a.txt", "a"));
    ASSERT_TRUE(test::WriteAll(in + "/sub/b.txt", "b"));
    const QString made = out + "/made.zip";
    struct Case {
        const char* what;
        QString save;
        QStringList files;
    };
    // Both dialogs appear in all three cases: cancelling the save dialog does not keep the second
    // one from opening, and the decision is made after both answers are in.
    const QVector<Case> cancelled = {
        {"save dialog cancelled, files picked", QString(), {in + "/a.txt"}},
        {"files cancelled", made, {}},
        {"both cancelled", QString(), {}},
    };
    for (const Case& c : cancelled) {
        SCOPED_TRACE(c.what);
        ui.saveDialogTitles.clear();
        ui.openDialogTitles.clear();
        ui.saveFiles.push_back(c.save);
        ui.openFiles.push_back(c.files);
        CreateNewArchive(*session);
        EXPECT_EQ(ui.saveDialogTitles, QStringList{"New Archive"});
        EXPECT_EQ(ui.openDialogTitles, QStringList{"Files to add to Zip"});
        EXPECT_TRUE(test::EntriesIn(out).isEmpty());
        // The controls are not even disabled until both answers are known.
        EXPECT_TRUE(ui.controlsHistory.isEmpty());
    }

    // Switched on so that the test can see the command switch them off. As a result sub/b.txt is
    // stored as plain b.txt.
    engine->KeepPaths = true;
    engine->IncludeFolders = true;
    engine->Recurse = true;
    ui.saveFiles.push_back(made);
    ui.openFiles.push_back({in + "/a.txt", in + "/sub/b.txt"});
    ui.statuses.clear();
    CreateNewArchive(*session);
    EXPECT_EQ(test::ZipEntryNames(made), (QStringList{"a.txt", "b.txt"}));
    EXPECT_FALSE(engine->KeepPaths);
    EXPECT_FALSE(engine->IncludeFolders);
    EXPECT_FALSE(engine->Recurse);
    // Disabled once while the archive is made, then enabled again.
    EXPECT_EQ(ui.controlsHistory, (QVector<bool>{false, true}));
    EXPECT_FALSE(ui.statusFrameVisible);
    EXPECT_EQ(ui.statuses.first(), "Creating Zips...");
    EXPECT_EQ(ui.rescans, 0) << "the file table is not rescanned";
    EXPECT_EQ(state.ZipName, archive) << "the viewed archive stays";
}

}  // namespace
}  // namespace quarrow

/*
 * Runs previews and work-file clearing inside a temporary tree and checks on disk what changed.
 * The fixture points the process's current directory and HOME at two directories of decoy files,
 * and builds one archive whose entries bear the same names but other contents. Each test sets
 * WorkPath after the session is built, calls the operation, then compares directory listings, file
 * contents and what the fake UI recorded.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <memory>

#include "batch/Preview.h"
#include "support/FakeUi.h"
#include "support/ZipFixtures.h"

namespace quarrow {
namespace {

using test::FakeUi;

// The work directory's clearing and extraction never reach outside it.
class PreviewWorkDirTest : public ::testing::Test {
protected:
    QTemporaryDir root;
    QString zips, cwd, home, savedCwd;
    QByteArray savedHome;
    AppState state;
    FakeUi ui;
    std::unique_ptr<ZipEngine> engine = createZipEngine();
    // Declared after state, ui and engine, so it is destroyed before the objects it was built on.
    // Tests change state and ui after SetUp and rely on the session seeing the new values.
    std::unique_ptr<Session> session;
    // The same names as the archive's entries, so a stray extraction would overwrite a decoy and a
    // stray clearing would delete one.
    const QStringList decoys = {"file_id.diz", "a.nfo", "X.NFO"};

    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(engine);
        zips = root.filePath("zips");
        cwd = root.filePath("cwd");
        home = root.filePath("home");
        for (const QString& d : {zips, cwd, home}) ASSERT_TRUE(QDir().mkpath(d));
        for (const QString& d : {cwd, home})
            for (const QString& name : decoys)
                ASSERT_TRUE(test::WriteAll(d + "/" + name, "decoy " + name.toUtf8()));
        // Whatever a missing work directory might fall back to: the current directory and
        // the home directory, both holding decoys.
        savedCwd = QDir::currentPath();
        savedHome = qgetenv("HOME");
        // The current directory and HOME belong to the whole process, so TearDown has to put both
        // back for the tests that follow.
        ASSERT_TRUE(QDir::setCurrent(cwd));
        qputenv("HOME", home.toUtf8());
        state.HomeDir = home;
        // Lists x.nfo in lower case while the archive and the decoys hold X.NFO, so the names
        // differ in case.
        state.NfoList = {"a.nfo", "x.nfo"};
        ui.dir = zips + "/";
        ASSERT_TRUE(test::MakeZip(zips + "/x.zip", {{"file_id.diz", "from the archive\r\n"},
                                                    {"a.nfo", "archive nfo\r\n"},
                                                    {"X.NFO", "other\r\n"}}));
        ui.selectionName = "x.zip";
        session = std::make_unique<Session>(state, ui, *engine);
    }

    // Runs before the members are destroyed, so the process has left the temporary tree by the
    // time root deletes it.
    void TearDown() override {
        QDir::setCurrent(savedCwd);
        qputenv("HOME", savedHome);
    }

    // The listing reveals a deleted or an extra file, the contents an overwritten one. The
    // expected names are sorted with upper case first.
    void expectDecoysUntouched() {
        for (const QString& d : {cwd, home}) {
            SCOPED_TRACE(d.toStdString());
            EXPECT_EQ(test::EntriesIn(d), (QStringList{"X.NFO", "a.nfo", "file_id.diz"}));
            for (const QString& name : decoys)
                EXPECT_EQ(test::ReadAll(d + "/" + name), "decoy " + name.toUtf8());
        }
    }
};

TEST_F(PreviewWorkDirTest, MissingWorkDirectoryStopsClearingAndExtraction) {
    ASSERT_TRUE(test::WriteAll(root.filePath("plain-file"), "x"));
    // Four ways to have no work directory: an empty path, an absent one with and without a
    // trailing slash, and a path that names a plain file. Each is tried by click and at start-up,
    // eight runs in all.
    const QStringList workPaths = {"", root.filePath("absent"), root.filePath("absent") + "/",
                                   root.filePath("plain-file")};
    for (const QString& workPath : workPaths) {
        for (bool startUp : {false, true}) {
            SCOPED_TRACE((workPath + (startUp ? " start-up" : " click")).toStdString());
            state.settings.WorkPath = workPath;
            // Emptied for each run, so a status left by the previous one cannot satisfy the checks
            // below.
            ui.statuses.clear();
            if (startUp) {
                state.CmdArgCount = 1;
                // At start-up the archive comes from the command line, whose first argument sits
                // at index 1, and not from the selection.
                state.CmdArgs[1] = zips + "/x.zip";
                OpenArchiveView(*session);
            } else {
                ClickPreview(*session);
            }
            expectDecoysUntouched();
            // The absent directory must not be created on the way either.
            EXPECT_FALSE(QFileInfo::exists(root.filePath("absent")));
            EXPECT_EQ(ui.description, kNoDizText);
            EXPECT_EQ(ui.nfoCaption, kNoNfoCaption);
            EXPECT_EQ(ui.nfo, QString());
            EXPECT_EQ(ui.contents.size(), 3) << "the contents are still listed";
            ASSERT_FALSE(ui.statuses.isEmpty());
            // The warning has to be the last status; a ready text set after it would hide it from
            // the user.
            EXPECT_EQ(ui.statuses.last(), MissingWorkDirText(state));
            EXPECT_NE(ui.statuses.last(), kReadyText);
        }
    }
    // WorkPath still holds the last path of the loop, the plain file, so the message must name it.
    EXPECT_TRUE(MissingWorkDirText(state).contains(root.filePath("plain-file")));
    EXPECT_EQ(test::EntriesIn(zips), QStringList{"x.zip"});
}

TEST_F(PreviewWorkDirTest, ClearingRemovesOnlyNfoAndDescriptionFilesOfTheWorkDirectory) {
    const QString work = root.filePath("work");
    const QString outside = root.filePath("outside");
    // A directory whose name matches the pattern: it must survive, and so must the matching file
    // inside it.
    ASSERT_TRUE(QDir().mkpath(work + "/folder.nfo"));
    ASSERT_TRUE(QDir().mkpath(outside + "/dir"));
    for (const char* name : {"precious.nfo", "file_id.diz"})
        ASSERT_TRUE(test::WriteAll(outside + "/" + QString(name), "keep"));
    for (const char* name : {"UPPER.NFO", "12345.nfo", "File_Id.Diz", ".hidden.nfo", "readme.txt",
                             "a.nfo.txt", "nfo", "folder.nfo/inner.nfo"})
        ASSERT_TRUE(test::WriteAll(work + "/" + QString(name), "x"));
    ASSERT_TRUE(QFile::link(outside + "/precious.nfo", work + "/evil.nfo"));
    // A separate entry from File_Id.Diz only where file names are case-sensitive; elsewhere
    // creating this link fails.
    ASSERT_TRUE(QFile::link(outside + "/file_id.diz", work + "/file_id.diz"));
    ASSERT_TRUE(QFile::link(outside + "/dir", work + "/dirlink.nfo"));
    ASSERT_TRUE(QFile::link(outside + "/gone", work + "/dangling.nfo"));
    QFile::setPermissions(work + "/File_Id.Diz", QFileDevice::ReadOwner);
    // The link's target keeps its read-only mode: normal attributes are set on the work
    // directory's own file, never through a link.
    QFile::setPermissions(outside + "/file_id.diz", QFileDevice::ReadOwner);

    state.settings.WorkPath = work;
    EXPECT_TRUE(ClearWorkFiles(*session));

    // Regular files and links with matching names are gone, whatever their case. What stays either
    // has another ending, has no dot before nfo, or is a directory.
    EXPECT_EQ(test::EntriesIn(work), (QStringList{"a.nfo.txt", "folder.nfo", "nfo", "readme.txt"}));
    EXPECT_TRUE(QFileInfo::exists(work + "/folder.nfo/inner.nfo"));
    EXPECT_EQ(test::EntriesIn(outside), (QStringList{"dir", "file_id.diz", "precious.nfo"}));
    EXPECT_EQ(test::ReadAll(outside + "/precious.nfo"), "keep");
    EXPECT_EQ(test::ReadAll(outside + "/file_id.diz"), "keep");
    // Changing the mode through the link would have set the owner's write bit on the target, so
    // the bit must still be off.
    EXPECT_EQ(QFile::permissions(outside + "/file_id.diz") & QFileDevice::WriteOwner, 0);
    expectDecoysUntouched();
}

TEST_F(PreviewWorkDirTest, FileThatCannotBeRemovedIsSkipped) {
    // Removing a file needs write permission on its directory, which does not hold root back, so
    // the failure cannot be provoked there.
    if (geteuid() == 0) GTEST_SKIP() << "root removes files from any directory";
    const QString work = root.filePath("work");
    ASSERT_TRUE(QDir().mkpath(work));
    ASSERT_TRUE(test::WriteAll(work + "/stuck.nfo", "x"));
    ASSERT_TRUE(test::WriteAll(work + "/file_id.diz", "x"));
    QFile::setPermissions(work, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    state.settings.WorkPath = work;
    // The result is true although both files stay, so true does not mean that the directory is
    // empty. The failure shows in the statuses instead.
    EXPECT_TRUE(ClearWorkFiles(*session));
    // Write permission has to return before the fixture ends, or root could not delete the files
    // in here.
    QFile::setPermissions(work,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(test::EntriesIn(work), (QStringList{"file_id.diz", "stuck.nfo"}));
    EXPECT_FALSE(ui.statuses.isEmpty());
}

}  // namespace
}  // namespace quarrow

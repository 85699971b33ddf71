#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <memory>

#include "batch/ContentsCommands.h"
#include "batch/Preview.h"
#include "support/FakeUi.h"
#include "support/ScriptedEngine.h"
#include "support/ZipFixtures.h"

namespace quarrow {
namespace {

using test::FakeUi;

QStringList filesIn(const QString& dir) {
    return QDir(dir).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The contents commands on an archive previewed through the real engine.
class ContentsTest : public ::testing::Test {
protected:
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
        state.NfoList = {"a.nfo"};
        ui.dir = zips + "/";
        ui.state = &state;
        archive = zips + "/x.zip";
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

    void preview() {
        ui.selectionName = "x.zip";
        ClickPreview(*session);
        ASSERT_EQ(ui.contents.size(), 7);
        ui.statuses.clear();
    }

    // Selects the rows whose folder-and-name is one of these.
    void select(const QStringList& entries) {
        ui.contentsSelection.clear();
        for (int i = 0; i < ui.contents.size(); ++i) {
            const ContentsRow& row = ui.contents[i];
            const QString full = row.path.isEmpty() ? row.name : row.path + "/" + row.name;
            if (entries.contains(full)) ui.contentsSelection << i;
        }
        ASSERT_EQ(ui.contentsSelection.size(), entries.size());
    }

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
    EXPECT_EQ(ui.statuses, (QStringList{"Unziping Files to " + work + "/", "Done!"}));
    EXPECT_TRUE(ui.directoryTitles.isEmpty());

    select({"docs/readme.txt", "b.txt"});
    UnzipSelected(*session, UnzipMode::WorkDirAndOpen);
    EXPECT_EQ(test::ReadAll(work + "/readme.txt"), "docs readme");
    EXPECT_EQ(test::ReadAll(work + "/b.txt"), "top b");
    EXPECT_EQ(ui.openedWithDesktop.last(), work + "/readme.txt");
    EXPECT_EQ(engine->FileSpec, "docs/readme.txt\r/b.txt\r");
}

TEST_F(ContentsTest, UnzipFilesCancelledDoesNothingConfirmedUnzipsAndOpensNone) {
    select({"docs/a.txt", "b.txt"});
    ui.directories.push_back(std::nullopt);
    UnzipSelected(*session, UnzipMode::Pick);
    EXPECT_EQ(ui.directoryTitles, QStringList{"Selete Directory to Unzip Files?"});
    EXPECT_TRUE(ui.statuses.isEmpty());
    EXPECT_TRUE(filesIn(out).isEmpty());
    EXPECT_EQ(state.AbortFlag, 1);

    // The cancel left AbortFlag at 1; a later confirmed picker still goes ahead.
    ui.directories.push_back(out);
    UnzipSelected(*session, UnzipMode::Pick);
    EXPECT_EQ(filesIn(out), (QStringList{"a.txt", "b.txt"}));
    EXPECT_EQ(test::ReadAll(out + "/b.txt"), "top b");
    EXPECT_TRUE(ui.openedWithDesktop.isEmpty());
    EXPECT_EQ(ui.statuses, (QStringList{"Unziping Files to " + out + "/", "Done!"}));
    EXPECT_EQ(state.PickedDir, out + "/");
}

TEST_F(ContentsTest, UnzipWithLaunchOpensTheFirstWhereTheEngineWroteIt) {
    for (bool keepPaths : {false, true}) {
        SCOPED_TRACE(keepPaths);
        const QString target = out + (keepPaths ? "/kept" : "/flat");
        ASSERT_TRUE(QDir().mkpath(target));
        engine->KeepPaths = keepPaths;
        select({"docs/a.txt", "b.txt"});
        ui.directories.push_back(target);
        ui.openedWithDesktop.clear();
        UnzipSelected(*session, UnzipMode::PickAndOpen);
        const QString first = keepPaths ? target + "/docs/a.txt" : target + "/a.txt";
        EXPECT_EQ(test::ReadAll(first), "docs a");
        EXPECT_EQ(ui.openedWithDesktop, QStringList{first});
    }
}

TEST_F(ContentsTest, PickedDirectoryThatDoesNotExistIsOfferedForCreation) {
    select({"b.txt"});
    const QString target = out + "/new";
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
    EXPECT_TRUE(filesIn(work).contains("a.nfo")) << "only the preview's files";
    EXPECT_EQ(filesIn(work), QStringList{"a.nfo"});
    EXPECT_TRUE(filesIn(out).isEmpty());
    EXPECT_EQ(test::ZipEntryNames(archive), before);
    EXPECT_EQ(ui.contents.size(), 7);
    EXPECT_EQ(ui.rescans, 0);
}

TEST_F(ContentsTest, FolderRowOrMissingWorkDirectoryOpensNothing) {
    select({"docs/<dir>"});
    UnzipSelected(*session, UnzipMode::WorkDirAndOpen);
    EXPECT_TRUE(ui.openedWithDesktop.isEmpty());
    EXPECT_EQ(filesIn(work), QStringList{"a.nfo"});

    state.settings.WorkPath = root.filePath("absent");
    select({"b.txt"});
    ui.statuses.clear();
    UnzipSelected(*session, UnzipMode::WorkDirAndOpen);
    EXPECT_EQ(ui.statuses, QStringList{MissingWorkDirText(state)});
    EXPECT_FALSE(QFileInfo::exists(root.filePath("absent")));
    EXPECT_TRUE(ui.openedWithDesktop.isEmpty());
}

}  // namespace
}  // namespace quarrow

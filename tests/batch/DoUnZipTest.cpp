/*
 * Runs batch extraction through DoUnZip and checks three things: the files in the target folder,
 * what the scripted window was shown, and what the session state holds afterwards. Two plain tests
 * first cover the text helpers for name specs and folder names. The others share a fixture and
 * follow one order: put archives in state.Dolist, queue the dialog's choice in ui.extracts and the
 * replies in ui.answers, then call DoUnZip. Tests that use several workers also call waitForBatch
 * before they read any result. Preview, listing and the replace question are checked here too,
 * since they share the same state.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include "BatchOpsFixture.h"
#include "batch/DoUnZip.h"
#include "batch/MakeList.h"
#include "batch/Preview.h"
#include "core/DirectoryScan.h"
#include "support/FormatFixtures.h"
#include "archive/ResultMessages.h"

namespace quarrow {
namespace {

using namespace test;

// The spec is a run of names, each closed by a carriage return, the last one included. Input that
// yields no name at all becomes "*.*", so an empty field means all files and not none.
TEST(NamedFilesSpec, NamesSeparatedByBlanksCommasOrSemicolons) {
    struct Case {
        const char* text;
        const char* spec;
    };
    // A run of separators counts as one: in "b.txt; c.txt" the semicolon and the blank give no
    // empty name between them, and a CR LF pair splits just once. Quotes keep a blank inside a
    // name, while a quoted empty string adds no name.
    const Case cases[] = {
        {"readme.txt", "readme.txt\r"},
        {"readme.txt *.nfo", "readme.txt\r*.nfo\r"},
        {"a.txt,b.txt; c.txt", "a.txt\rb.txt\rc.txt\r"},
        {"  \"read me.txt\" docs/*.doc ", "read me.txt\rdocs/*.doc\r"},
        {"a.txt\r\nb.txt", "a.txt\rb.txt\r"},
        {"", "*.*"},
        {" , ; ", "*.*"},
        {"\"\"", "*.*"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(NamedFilesSpec(QString::fromUtf8(c.text)), QString::fromUtf8(c.spec));
    }
}

// Folders in the path are dropped and the letter case of the name is kept, although the extension
// is matched in either case.
TEST(ArchiveFolderName, TheArchivesNameWithoutItsExtension) {
    // A ".tar" before the compression suffix goes with it, so src.tar.gz gives "src", while
    // tool-v1.0.zip loses just ".zip" and keeps its dotted version. ".tar.gz" stops at ".tar",
    // because taking that off as well would leave an empty folder name.
    const std::pair<const char*, const char*> cases[] = {
        {"/srv/up/GAME.ZIP", "GAME"},         {"tool-v1.0.zip", "tool-v1.0"},
        {"src.tar.gz", "src"},                {"SRC.TAR.BZ2", "SRC"},
        {"a.tgz", "a"},                       {"README", "README"},
        {".hidden.zip", ".hidden"},           {".tar.gz", ".tar"},
    };
    for (const auto& [archive, folder] : cases) {
        SCOPED_TRACE(archive);
        EXPECT_EQ(ArchiveFolderName(QString::fromUtf8(archive)), QString::fromUtf8(folder));
    }
}

// Adds a ready-made dialog choice and short paths into one target folder, "out", to the batch
// fixture that supplies session, state, ui and engine.
class DoUnZipTest : public BatchOpsFixture {
protected:
    // The default of Never lets a test run over existing files without queueing a reply. The
    // target has no closing slash, so the code under test has to add it.
    ExtractChoice choice(ExtractChoice::Overwrite overwrite = ExtractChoice::Overwrite::Never,
                         bool fullDirectories = false) const {
        ExtractChoice c;
        c.target = path(QStringLiteral("out"));
        c.overwrite = overwrite;
        c.fullDirectories = fullDirectories;
        return c;
    }
    // An empty name gives the folder itself with its closing slash, which the directory listings
    // below rely on.
    QString out(const QString& name) const { return path(QStringLiteral("out/") + name); }
    // Call this before extracting into "out": a target that does not exist brings up the question
    // whether to create it, and that takes a reply from ui.answers.
    void makeOut() { QDir(dir.path()).mkpath(QStringLiteral("out")); }
};

// ApplyExtractChoice turns the dialog's choice into engine options and stores the resolved folder
// in state.PickedDir. Files::Selected and Files::All both give "*.*"; the named text is turned
// into a spec for Files::Named alone.
TEST_F(DoUnZipTest, ExtractSetsTheEngineFromTheChoice) {
    makeOut();
    struct Case {
        const char* name;
        ExtractChoice::Files files;
        // Text left in the name field must have no effect unless named files were chosen, hence
        // "ignored" in the first case.
        const char* named;
        ExtractChoice::Overwrite overwrite;
        bool full;
        const char* spec;
        Overwrite mode;
    };
    const Case cases[] = {
        {"selected files, never", ExtractChoice::Files::Selected, "ignored",
         ExtractChoice::Overwrite::Never, false, "*.*", Overwrite::Never},
        {"all files, ask, full paths", ExtractChoice::Files::All, "", ExtractChoice::Overwrite::Ask,
         true, "*.*", Overwrite::Ask},
        {"named files, always", ExtractChoice::Files::Named, "a.txt *.nfo",
         ExtractChoice::Overwrite::Always, false, "a.txt\r*.nfo\r", Overwrite::Always},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExtractChoice ch = choice(c.overwrite, c.full);
        ch.files = c.files;
        ch.namedFiles = QString::fromUtf8(c.named);
        const std::optional<EngineOptions> options = ApplyExtractChoice(*session, ch);
        ASSERT_TRUE(options);
        EXPECT_EQ(options->FileSpec, QString::fromUtf8(c.spec));
        EXPECT_EQ(options->OverwriteMode, c.mode);
        EXPECT_EQ(options->KeepPaths, c.full);
        // The choice held "out" without a slash; the state and the options must both hold it with
        // one, so that names can be appended directly.
        EXPECT_EQ(state.PickedDir, path(QStringLiteral("out/")));
        EXPECT_EQ(options->TargetDir, path(QStringLiteral("out/")));
        // The rest as a new engine has them; the window's engine is not touched.
        EXPECT_EQ(options->ExtremeSize, EngineOptions{}.ExtremeSize);
        // The settings travel in the returned options. Were they written to the window's own
        // engine, its next use would inherit this target and overwrite mode.
        EXPECT_TRUE(engine->TargetDir.isEmpty());
    }
    // "out" exists beforehand, so none of the three cases has a reason to ask about creating it.
    EXPECT_TRUE(ui.boxes.isEmpty());
}

// Follows one choice through four targets: one that already ends in a slash, the root, one that
// has to be created, and one that exists under another letter case.
TEST_F(DoUnZipTest, TargetKeepsOneSeparatorAndIsCreatedOnlyWhenWanted) {
    makeOut();
    ExtractChoice ch = choice();
    ch.target = path(QStringLiteral("out/"));
    ApplyExtractChoice(*session, ch);
    EXPECT_EQ(state.PickedDir, path(QStringLiteral("out/")));

    // The root is its own separator. Adding a slash without looking would turn it into "//".
    ch.target = QStringLiteral("/");
    ApplyExtractChoice(*session, ch);
    EXPECT_EQ(state.PickedDir, QStringLiteral("/"));

    ch.target = path(QStringLiteral("new"));
    // Refusing the new folder must give an empty result and leave the disk as it was, so the
    // folder may not be created before the reply is known.
    ui.answers = {MsgAnswer::No};
    EXPECT_FALSE(ApplyExtractChoice(*session, ch));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("new"))));

    // The same target is tried again, which works because the refusal above left nothing behind.
    ui.answers = {MsgAnswer::Yes};
    std::optional<EngineOptions> options = ApplyExtractChoice(*session, ch);
    ASSERT_TRUE(options);
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("new"))).isDir());
    EXPECT_EQ(options->TargetDir, path(QStringLiteral("new/")));

    // A directory found under other letter case is the one extracted into.
    QDir(dir.path()).mkpath(QStringLiteral("Mixed"));
    // No reply is queued here: "mixed" has to resolve to the existing "Mixed" instead of asking to
    // create a second folder. The options and PickedDir both take the spelling found on disk.
    ch.target = path(QStringLiteral("mixed"));
    options = ApplyExtractChoice(*session, ch);
    ASSERT_TRUE(options);
    EXPECT_EQ(options->TargetDir, path(QStringLiteral("Mixed/")));
    EXPECT_EQ(state.PickedDir, path(QStringLiteral("Mixed/")));
    EXPECT_TRUE(ui.answers.empty());
}

// Both ways out must leave the session as if the dialog had not been opened, apart from AbortFlag,
// which is set to 1.
TEST_F(DoUnZipTest, CancelFrameOrEmptyTargetEndsWithNothingChanged) {
    const QString a = goodArchive(QStringLiteral("A.ZIP"));
    struct Case {
        const char* name;
        std::optional<ExtractChoice> choice;
        int boxes;
    };
    ExtractChoice empty = choice();
    // Two blanks count as empty. Trimmed and given a closing slash they would become "/", and the
    // batch would be unpacked into the root.
    empty.target = QStringLiteral("  ");
    const Case cases[] = {
        {"CANCLE or the window frame", std::nullopt, 0},
        {"empty target would be the root", empty, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture lives for the whole test, so records of the first case would otherwise be
        // counted in the second.
        ui.boxes.clear();
        ui.controlsHistory.clear();
        state.Dolist = {a};
        ui.extracts = {c.choice};
        DoUnZip(*session);
        EXPECT_EQ(state.AbortFlag, 1);
        EXPECT_EQ(state.Dolist, QStringList{a});  // the batch stays for another try
        // The controls were not switched for a run, so there is no state of theirs to restore.
        EXPECT_TRUE(ui.controlsHistory.isEmpty());
        EXPECT_EQ(ui.boxes.size(), c.boxes);
        // The engine records the methods called on it; a missing Extract proves that the run ended
        // before any archive was touched.
        EXPECT_FALSE(engine->methods().contains(QStringLiteral("Extract")));
    }
}

// Three archives run in order and just C.ZIP meets an existing file. Keeping that file is not an
// error, yet it still gets a line so the user can see what was left out.
TEST_F(DoUnZipTest, NeverOverwriteExtractsEveryArchiveAndKeepsExistingFiles) {
    makeOut();
    const QString a = makeArchive(QStringLiteral("A.ZIP"), {{QStringLiteral("a.txt"), "new a"}});
    const QString b = makeArchive(QStringLiteral("B.ZIP"), {{QStringLiteral("b.txt"), "new b"}});
    const QString c = makeArchive(QStringLiteral("C.ZIP"), {{QStringLiteral("keep.txt"), "new"}});
    ASSERT_TRUE(WriteAll(out(QStringLiteral("keep.txt")), "old"));
    state.Dolist = {a, b, c};
    ui.extracts = {choice()};

    DoUnZip(*session);

    EXPECT_EQ(ReadAll(out(QStringLiteral("a.txt"))), QByteArray("new a"));
    EXPECT_EQ(ReadAll(out(QStringLiteral("b.txt"))), QByteArray("new b"));
    EXPECT_EQ(ReadAll(out(QStringLiteral("keep.txt"))), QByteArray("old"));
    EXPECT_EQ(ui.totalText, QStringLiteral("3"));
    // The first text, with its leading blank, is set apart from the countdown that follows, so
    // three archives give five entries: " 3", then 3, 2, 1, 0.
    EXPECT_EQ(ui.filesLeftHistory,
              (QStringList{QStringLiteral(" 3"), QStringLiteral("3"), QStringLiteral("2"),
                           QStringLiteral("1"), QStringLiteral("0")}));
    // The overall bar starts at 0 and moves on by one for each archive, ending at the batch size.
    EXPECT_EQ(ui.overallHistory, (QVector<int>{0, 1, 2, 3}));
    EXPECT_FALSE(ui.countersVisible);
    EXPECT_EQ(ui.statuses, (QStringList{QStringLiteral("Unziping File:") + a,
                                        QStringLiteral("Unziping File:") + b,
                                        QStringLiteral("Unziping File:") + c}));
    // The kept file is reported under its archive.
    EXPECT_EQ(
        state.statusOfFiles.messages,
        QStringList{c + QStringLiteral("  Can't process 'keep.txt', file is already up to date.")});
    EXPECT_TRUE(ui.boxes.isEmpty());
    expectIdle();
}

// Archives that all hold the same names: each into a folder named after it, on several
// workers, every file its own archive's; two archives given one folder still meet in batch
// order (the first one's file stays under "never overwrite").
TEST_F(DoUnZipTest, EachArchiveIntoItsOwnFolder) {
    // With more than one job the archives go to workers, so the checks below have to come after
    // waitForBatch.
    state.BatchJobs = 3;
    makeOut();
    QStringList batch;
    // The three archives share their entry names, but each text carries its archive's name. A file
    // that landed in the wrong folder would show it: ONE/file_id.diz must read "ONE.ZIP diz".
    for (const char* name : {"ONE.ZIP", "TWO.ZIP", "THREE.ZIP"})
        batch << makeArchive(QString::fromLatin1(name),
                             {{QStringLiteral("file_id.diz"), QByteArray(name) + " diz"},
                              {QStringLiteral("docs/a.txt"), QByteArray(name) + " a"}});
    // GAME.ZIP and GAME.tar.gz both give the folder GAME. Unpacked at the same time, either could
    // write a.txt first; in batch order the zip writes it and the tar finds it present.
    const QString zipTwin = makeArchive(QStringLiteral("GAME.ZIP"), {{"a.txt", "from the zip"}});
    const QString tarTwin = path(QStringLiteral("GAME.tar.gz"));
    ASSERT_TRUE(WriteWithLibarchive(tarTwin, "tar", "gzip", {{"a.txt", "from the tar"}}));
    state.Dolist = batch + QStringList{zipTwin, tarTwin};
    // Full directories are on as well, so docs/a.txt must stay under docs inside the archive's own
    // folder, giving ONE/docs/a.txt.
    ExtractChoice c = choice(ExtractChoice::Overwrite::Never, true);
    c.folderPerArchive = true;
    ui.extracts = {c};

    DoUnZip(*session);
    session->waitForBatch();

    for (const char* name : {"ONE", "TWO", "THREE"}) {
        SCOPED_TRACE(name);
        const QString folder = QString::fromLatin1(name) + QLatin1Char('/');
        EXPECT_EQ(ReadAll(out(folder + "file_id.diz")), QByteArray(name) + ".ZIP diz");
        EXPECT_EQ(ReadAll(out(folder + "docs/a.txt")), QByteArray(name) + ".ZIP a");
    }
    // Nothing may be written straight into the target as well as into the folders.
    EXPECT_FALSE(QFileInfo::exists(out(QStringLiteral("file_id.diz"))));
    EXPECT_EQ(ReadAll(out(QStringLiteral("GAME/a.txt"))), QByteArray("from the zip"));
    EXPECT_EQ(state.statusOfFiles.messages,
              QStringList{tarTwin + QStringLiteral("  Can't process 'a.txt', file is already up to date.")});
    // Two archives meeting in one folder is a kept file, not a bad archive.
    EXPECT_TRUE(state.statusOfFiles.badZips.isEmpty());
    expectIdle();
}

// The folder choice belongs to one opening of the dialog. The second run on the same session must
// not inherit it from the first.
TEST_F(DoUnZipTest, FullDirectoriesOnThenOffInTheNextOpening) {
    makeOut();
    const QString a =
        makeArchive(QStringLiteral("A.ZIP"), {{QStringLiteral("docs/setup/install.txt"), "install"},
                                              {QStringLiteral("top.txt"), "top"}});
    state.Dolist = {a};
    ui.extracts = {choice(ExtractChoice::Overwrite::Never, true)};
    DoUnZip(*session);
    EXPECT_EQ(ReadAll(out(QStringLiteral("docs/setup/install.txt"))), QByteArray("install"));
    EXPECT_FALSE(QFileInfo::exists(out(QStringLiteral("install.txt"))));

    state.Dolist = {a};
    // With folders off, docs/setup/install.txt is written as install.txt in the target, and no
    // docs folder may appear beside it.
    ExtractChoice flat = choice(ExtractChoice::Overwrite::Never, false);
    flat.target = path(QStringLiteral("flat"));
    ui.answers = {MsgAnswer::Yes};  // create the new target
    ui.extracts = {flat};
    DoUnZip(*session);
    EXPECT_EQ(ReadAll(path(QStringLiteral("flat/install.txt"))), QByteArray("install"));
    EXPECT_EQ(ReadAll(path(QStringLiteral("flat/top.txt"))), QByteArray("top"));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("flat/docs"))));
}

TEST_F(DoUnZipTest,
       AfterAFullDirectoriesExtractionThePreviewAndTheListingFindADescriptionInAFolder) {
    // The preview and the listing read the description from the work directory itself,
    // whatever folder names the extraction before them kept.
    makeOut();
    // The work folder is kept apart from "out", so whatever the preview or the listing unpacks can
    // be told from what the extraction wrote.
    const QString work = path(QStringLiteral("work"));
    ASSERT_TRUE(QDir().mkpath(work));
    // The setting is given with a closing slash, like ui.dir further down.
    state.settings.WorkPath = work + QLatin1Char('/');
    state.NfoList = {QStringLiteral("release.nfo")};
    // The description and the nfo lie inside docs, so they can be read from the work folder itself
    // just when their folder name is dropped on the way out.
    const QString rel = makeArchive(QStringLiteral("REL.ZIP"),
                                    {{QStringLiteral("docs/FILE_ID.DIZ"), "kept in a folder\r\n"},
                                     {QStringLiteral("docs/release.nfo"), "the release nfo\r\n"},
                                     {QStringLiteral("top.txt"), "top"}});
    // Always overwrites, so the repeated calls need no replies queued. An ASSERT inside a lambda
    // leaves the lambda alone, and the test carries on after it.
    const auto extractWithFolders = [&] {
        state.Dolist = {rel};
        ui.extracts = {choice(ExtractChoice::Overwrite::Always, true)};
        DoUnZip(*session);
        ASSERT_EQ(ReadAll(out(QStringLiteral("docs/FILE_ID.DIZ"))),
                  QByteArray("kept in a folder\r\n"));
    };
    // The work directory holds no folder afterwards: nothing went astray in one.
    const auto expectNoFolderInWork = [&] {
        EXPECT_TRUE(
            QDir(work).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty())
            << QDir(work).entryList(QDir::Dirs | QDir::NoDotAndDotDot).join(' ').toStdString();
    };

    // A fresh extraction with folders comes before each of the three readers, so each starts from
    // the state that kept folder names.
    extractWithFolders();
    ui.dir = dir.path() + QLatin1Char('/');
    ui.selectionName = QStringLiteral("REL.ZIP");
    ui.selectionBatch = {rel};
    ClickPreview(*session);
    EXPECT_EQ(ui.description, QStringLiteral("kept in a folder\r\n"));
    EXPECT_EQ(ui.nfoCaption, QStringLiteral("release.nfo"));
    EXPECT_EQ(ui.nfo, QStringLiteral("the release nfo\r\n"));
    expectNoFolderInWork();

    extractWithFolders();
    // Emptied first, or the texts left by the preview would satisfy the checks after
    // OpenArchiveView.
    ui.description.clear();
    ui.nfo.clear();
    // The archive is handed over the way a command line would give it, as the first argument.
    state.CmdArgCount = 1;
    state.CmdArgs[1] = rel;
    OpenArchiveView(*session);
    EXPECT_EQ(ui.description, QStringLiteral("kept in a folder\r\n"));
    EXPECT_EQ(ui.nfo, QStringLiteral("the release nfo\r\n"));
    expectNoFolderInWork();

    extractWithFolders();
    const QString listing = path(QStringLiteral("listing.txt"));
    state.Dolist = {rel};
    // Stands for the name the user picks when asked where to save the listing.
    ui.saveFiles = {listing};
    MakeList(*session);
    EXPECT_TRUE(ReadAll(listing).startsWith("REL.ZIP "));
    // In the listing the description is indented by two blanks, which tells it from the archive's
    // own line.
    EXPECT_TRUE(ReadAll(listing).contains("  kept in a folder\r\n")) << ReadAll(listing).data();
    expectNoFolderInWork();

    // An extraction after them still keeps the folders it is asked to keep.
    QDir(path(QStringLiteral("out"))).removeRecursively();
    // The target was removed just before, since a docs/FILE_ID.DIZ from an earlier call would pass
    // the check inside the lambda.
    makeOut();
    extractWithFolders();
}

// Follows three replies through the batch: Yes replaces one.txt, No keeps two.txt, and Cancel at
// c1.txt ends B.ZIP. C.ZIP then runs without a question, as fresh.txt is not in the target.
TEST_F(DoUnZipTest, AlwaysAskYesReplacesNoKeepsCancelStopsOneArchive) {
    makeOut();
    // b-new.txt and fresh.txt are left out here on purpose: with no old file they raise no
    // question, so their fate shows what Cancel covers.
    for (const char* name : {"one.txt", "two.txt", "c1.txt", "c2.txt"})
        ASSERT_TRUE(WriteAll(out(QString::fromLatin1(name)), "old"));
    const QString a = makeArchive(QStringLiteral("A.ZIP"), {{QStringLiteral("one.txt"), "new"},
                                                            {QStringLiteral("two.txt"), "new"}});
    const QString b = makeArchive(QStringLiteral("B.ZIP"), {{QStringLiteral("c1.txt"), "new"},
                                                            {QStringLiteral("c2.txt"), "new"},
                                                            {QStringLiteral("b-new.txt"), "new"}});
    const QString c = makeArchive(QStringLiteral("C.ZIP"), {{QStringLiteral("fresh.txt"), "new"}});
    state.Dolist = {a, b, c};
    ui.extracts = {choice(ExtractChoice::Overwrite::Ask)};
    ui.answers = {MsgAnswer::Yes, MsgAnswer::No, MsgAnswer::Cancel};

    DoUnZip(*session);

    EXPECT_EQ(ReadAll(out(QStringLiteral("one.txt"))), QByteArray("new"));
    EXPECT_EQ(ReadAll(out(QStringLiteral("two.txt"))), QByteArray("old"));
    EXPECT_EQ(ReadAll(out(QStringLiteral("c1.txt"))), QByteArray("old"));
    EXPECT_EQ(ReadAll(out(QStringLiteral("c2.txt"))), QByteArray("old"));
    // This entry had no file in its way. Its absence shows that Cancel stopped the whole archive
    // and did not merely keep c1.txt.
    EXPECT_FALSE(QFileInfo::exists(out(QStringLiteral("b-new.txt"))));
    EXPECT_EQ(ReadAll(out(QStringLiteral("fresh.txt"))), QByteArray("new"));
    auto question = [&](const char* name) {
        return QStringLiteral("The file '") + out(QString::fromLatin1(name)) +
               QStringLiteral("' already exists. Do you want to replace this file?");
    };
    // c2.txt is missing from the questions because its archive had been stopped at c1.txt.
    EXPECT_EQ(ui.boxTexts(),
              (QStringList{question("one.txt"), question("two.txt"), question("c1.txt")}));
    EXPECT_TRUE(ui.answers.empty());
    // A stopped archive still counts as dealt with, so the countdown reaches 0.
    EXPECT_EQ(ui.filesLeftText, QStringLiteral("0"));
    // The stopped archive is named; the user's Cancel makes it no bad archive.
    EXPECT_TRUE(state.statusOfFiles.messages.contains(
        b + QStringLiteral("  The extracting operation was aborted.")))
        << state.statusOfFiles.messages.join('\n').toStdString();
    EXPECT_TRUE(state.statusOfFiles.badZips.isEmpty());
    EXPECT_EQ(ui.badText, QStringLiteral("0"));
    expectIdle();
}

// An abort takes effect between archives here: R2.ZIP, during which the flag is set, is still
// finished, and R3 to R5 are not started.
TEST_F(DoUnZipTest, AbortDuringTheSecondOfFiveExtractsNoMore) {
    makeOut();
    QStringList batch;
    for (int i = 1; i <= 5; ++i)
        batch << makeArchive(QStringLiteral("R%1.ZIP").arg(i),
                             {{QStringLiteral("r%1.txt").arg(i), QByteArray(3000, 'r')}});
    state.Dolist = batch;
    ui.extracts = {choice()};
    // Stands for the user pressing stop while events are handled; ZipName tells which archive is
    // running at that moment.
    ui.onProcessEvents = [&] {
        if (state.ZipName == batch[1]) state.AbortFlag = 1;
    };

    DoUnZip(*session);

    EXPECT_TRUE(QFileInfo::exists(out(QStringLiteral("r1.txt"))));
    EXPECT_TRUE(QFileInfo::exists(out(QStringLiteral("r2.txt"))));
    for (int i = 3; i <= 5; ++i)
        EXPECT_FALSE(QFileInfo::exists(out(QStringLiteral("r%1.txt").arg(i)))) << i;
    // Five archives less the two that were unpacked leave 3, and the abort does not bring the
    // display to 0.
    EXPECT_EQ(ui.filesLeftText, QStringLiteral("3"));
    expectIdle();
}

// No choice is queued in ui.extracts: the warning must come before the dialog would open.
TEST_F(DoUnZipTest, EmptyBatchWarnsWithoutTheDialog) {
    state.Dolist.clear();
    DoUnZip(*session);
    EXPECT_EQ(ui.boxTexts(),
              QStringList{QStringLiteral("You Need to Select Some Files Befor Picking This!")});
    EXPECT_TRUE(ui.controlsHistory.isEmpty());
}

// AskReplace describes both files to the prompt, then returns the reply and keeps it in the state
// as well.
TEST_F(DoUnZipTest, AskReplaceShowsBothFilesAndKeepsTheAnswer) {
    const QString source = path(QStringLiteral("src/GAME.ZIP"));
    const QString target = path(QStringLiteral("dst/GAME.ZIP"));
    // The sizes differ, 1000 against 2000, so a swap of the two descriptions would be noticed.
    ASSERT_TRUE(WriteAll(source, QByteArray(1000, 's')));
    ASSERT_TRUE(WriteAll(target, QByteArray(2000, 't')));
    // Three days apart, so the two date texts cannot come out equal however coarse they are within
    // a day.
    const QDateTime older = QDateTime::currentDateTime().addDays(-3);
    {
        // Qt sets a file time just on an open file. The inner block closes it again before its
        // date is read below.
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(older, QFileDevice::FileModificationTime));
    }
    // The source sits second, so the index 1 passed to AskReplace has to count from zero to find
    // it.
    state.Dolist = {path(QStringLiteral("src/OTHER.ZIP")), source};

    struct Case {
        int given;
        qint16 answer;
    };
    // 0 "NO" (also what the window frame gives), 1 "YES", 2 "YES to ALL"; anything else is NO.
    const Case cases[] = {{1, 1}, {2, 2}, {0, 0}, {-1, 0}, {7, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        ui.fileExistsPrompts.clear();
        ui.fileExistsAnswers = {c.given};
        // 5 is none of the possible results, so a reply that was returned but not stored would
        // show up.
        state.ReplaceAnswer = 5;
        EXPECT_EQ(AskReplace(*session, 1, target), c.answer);
        EXPECT_EQ(state.ReplaceAnswer, c.answer);
        ASSERT_EQ(ui.fileExistsPrompts.size(), 1);
        // The file already in place comes first in the prompt and the one about to replace it
        // second.
        const auto& [existing, incoming] = ui.fileExistsPrompts[0];
        EXPECT_EQ(existing.path, target);
        // The size is given as plain digits, without grouping marks.
        EXPECT_EQ(existing.size, QStringLiteral("2000"));
        EXPECT_EQ(existing.date, DateTimeText(QFileInfo(target).lastModified()));
        EXPECT_EQ(incoming.path, source);
        EXPECT_EQ(incoming.size, QStringLiteral("1000"));
        EXPECT_EQ(incoming.date, DateTimeText(QFileInfo(source).lastModified()));
        EXPECT_NE(existing.date, incoming.date);
    }
}

TEST_F(DoUnZipTest, AFailedArchiveGetsItsLineARowAndTheBadCountAndTheWindowOpens) {
    // Codes a real extraction gives only on a full disk or a busy file come from the script;
    // the archive after it is extracted for real.
    struct Case {
        const char* name;
        qint16 code;
        const char* line;  // the message after the path and two blanks; none when empty
        bool badRow;
    };
    const Case cases[] = {
        {"disk full", ZipResult::DiskFull, "Disk full while extracting.", true},
        {"archive gone", ZipResult::ArchiveNotFound, "Could not find the archive file.", true},
        {"damaged", ZipResult::Corrupted,
         "The archive file is corrupted. Try using the Fix option on it. Quarrow has no Fix option: UNZIP extracts what can still be read, and another tool (7z t, unzip -t) may say more.", true},
        {"busy", ZipResult::Busy,
         "Another application is currently performing a similar task. Wait until the other "
         "application has completed its operation.",
         true},
        {"success", ZipResult::Success, "", false},
    };
    makeOut();
    // The file itself is sound; its failure comes from the code queued below.
    const QString failing = goodArchive(QStringLiteral("FAIL.ZIP"));
    const QString after = makeArchive(QStringLiteral("AFTER.ZIP"), {{"after.txt", "after"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases run in one fixture, so the messages, the window count, the bad count and the
        // controls start afresh each time.
        state.statusOfFiles.reset();
        ui.statusOfFilesShown = 0;
        ui.badText = QStringLiteral("0");
        ui.controlsHistory.clear();
        // Under Never a leftover after.txt would be kept: the content check would pass without any
        // extraction, and a line about the kept file would spoil the list.
        QFile::remove(out(QStringLiteral("after.txt")));
        // One code is queued, and FAIL.ZIP's call uses it up. The call for AFTER.ZIP then finds
        // none and does real work.
        engine->codes[QStringLiteral("Extract")] = {c.code};
        state.Dolist = {failing, after};
        ui.extracts = {choice()};

        DoUnZip(*session);

        // An empty text means that no line is expected. Otherwise the line is the full path, two
        // blanks and the message.
        const QStringList lines =
            *c.line ? QStringList{failing + QStringLiteral("  ") + QString::fromUtf8(c.line)}
                    : QStringList{};
        EXPECT_EQ(state.statusOfFiles.messages, lines);
        ASSERT_EQ(state.statusOfFiles.badZips.size(), c.badRow ? 1 : 0);
        if (c.badRow) {
            // The row shows the bare file name, whereas the message line carries the full path.
            EXPECT_EQ(state.statusOfFiles.badZips[0].fileName, QStringLiteral("FAIL.ZIP"));
            EXPECT_EQ(state.statusOfFiles.badZips[0].status, QStringLiteral("Had an Error!"));
            EXPECT_EQ(state.statusOfFiles.caption, QStringLiteral("list of bad Zip Files"));
        }
        EXPECT_EQ(ui.badText, QString::number(c.badRow ? 1 : 0));
        // The report window opens once when there is something to read and stays closed after a
        // success.
        EXPECT_EQ(ui.statusOfFilesShown, lines.isEmpty() ? 0 : 1);
        EXPECT_EQ(ReadAll(out(QStringLiteral("after.txt"))), QByteArray("after"))
            << "the batch goes on";
        expectIdle();
    }
}

// The good archive sits between the two that cannot be read, so a failure before it must not stop
// the batch and one after it must not undo its file.
TEST_F(DoUnZipTest, ArchivesTheEngineCannotOpenAreReportedAndTheRestExtracted) {
    makeOut();
    const QString bogus = copyCorpus(QStringLiteral("libzip-regress/bogus.zip"), "bogus.zip");
    const QString truncated =
        copyCorpus(QStringLiteral("libzip-regress/testfile-truncated.zip"), "truncated.zip");
    const QString good = makeArchive(QStringLiteral("GOOD.ZIP"), {{"good.txt", "good"}});
    state.Dolist = {bogus, good, truncated};
    ui.extracts = {choice()};

    DoUnZip(*session);

    ASSERT_EQ(state.statusOfFiles.messages.size(), 2);
    EXPECT_TRUE(state.statusOfFiles.messages[0].startsWith(bogus + QStringLiteral("  ")));
    EXPECT_TRUE(state.statusOfFiles.messages[1].startsWith(truncated + QStringLiteral("  ")));
    ASSERT_EQ(state.statusOfFiles.badZips.size(), 2);
    EXPECT_EQ(state.statusOfFiles.badZips[0].fileName, QStringLiteral("bogus.zip"));
    EXPECT_EQ(state.statusOfFiles.badZips[1].fileName, QStringLiteral("truncated.zip"));
    EXPECT_EQ(ui.badText, QStringLiteral("2"));
    // Two failures share one opening of the report window.
    EXPECT_EQ(ui.statusOfFilesShown, 1);
    EXPECT_EQ(ReadAll(out(QStringLiteral("good.txt"))), QByteArray("good"));
    // Hidden files are listed as well, because unfinished files carry a leading dot and would
    // otherwise escape this check.
    EXPECT_EQ(QDir(out(QString())).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("good.txt")});
}

TEST_F(DoUnZipTest, AnExtremeEntryIsExtractedOnlyAfterYesToTheQuestion) {
    // 4 GiB of zeros in 4 MB; No is the default and nothing of it is written.
    makeOut();
    // A tiny archive with one huge entry, so the question has to come from the declared sizes and
    // not from filling the disk first.
    const QString bomb = copyCorpus(QStringLiteral("libzip-regress/unpacked/bigzero.zip"),
                                    QStringLiteral("bigzero.zip"));
    state.Dolist = {bomb};
    ui.extracts = {choice()};
    ui.answers = {MsgAnswer::No};

    DoUnZip(*session);

    ASSERT_EQ(ui.boxes.size(), 1);
    const MessageBox& box = ui.boxes[0];
    EXPECT_EQ(box.buttons, MsgButtons::YesNo);
    EXPECT_EQ(box.defaultButton, MsgAnswer::No);
    EXPECT_TRUE(box.text.contains(QStringLiteral("'bigzero'"))) << box.text.toStdString();
    // 4 shifted left by 30 is 4294967296, too large for an int, hence the qint64. QLocale groups
    // the digits as the message does.
    EXPECT_TRUE(box.text.contains(QLocale().toString(qint64(4) << 30))) << box.text.toStdString();
    // A refused entry gets a skip line with its own reason, so it can be told from a file that was
    // already there.
    EXPECT_EQ(state.statusOfFiles.messages,
              QStringList{bomb + QStringLiteral("  Can't process 'bigzero', ") +
                          SkipReasonText(SkipReason::NotConfirmed)});
    EXPECT_TRUE(state.statusOfFiles.badZips.isEmpty()) << "refused, not failed";
    EXPECT_EQ(QDir(out(QString())).entryList(QDir::Files | QDir::Hidden), QStringList());
    expectIdle();
}

TEST_F(DoUnZipTest, LeftoversOfAnInterruptedExtractionAreRemovedAndListed) {
    makeOut();
    const QString a = makeArchive(QStringLiteral("A.ZIP"), {{"a.txt", "a"}});
    // Names of unfinished files are a dot, the entry's name, ".part-" and 13 characters. The
    // second file ends in "mine", just four characters, and must survive, as it may belong to
    // someone else.
    const QString stale = out(QStringLiteral(".a.txt.part-") + QString(13, QLatin1Char('7')));
    const QString foreign = out(QStringLiteral(".a.txt.part-mine"));  // not of our form
    ASSERT_TRUE(WriteAll(stale, QByteArray(4096, 'p')));
    ASSERT_TRUE(WriteAll(foreign, "keep"));
    state.Dolist = {a};
    ui.extracts = {choice()};

    DoUnZip(*session);

    EXPECT_FALSE(QFileInfo::exists(stale));
    EXPECT_TRUE(QFileInfo::exists(foreign));
    ASSERT_EQ(state.statusOfFiles.messages.size(), 1);
    EXPECT_TRUE(state.statusOfFiles.messages[0].startsWith(a + QStringLiteral("  ")));
    // The full path is named, so the user can see exactly which file was deleted.
    EXPECT_TRUE(state.statusOfFiles.messages[0].contains(stale))
        << state.statusOfFiles.messages[0].toStdString();
    // The removal has a line in messages but is left out of the failure count, so one message here
    // means zero failures.
    EXPECT_EQ(state.statusOfFiles.failureLines(), 0) << "a removal is not a failure";
    EXPECT_TRUE(state.statusOfFiles.badZips.isEmpty());
    EXPECT_EQ(ui.statusOfFilesShown, 1);
    EXPECT_EQ(ReadAll(out(QStringLiteral("a.txt"))), QByteArray("a"));
    // Clearing the report has to clear its counts together with its lines, and zero failures must
    // still be zero afterwards.
    state.statusOfFiles.reset();
    EXPECT_EQ(state.statusOfFiles.failureLines(), 0);
}

// Three archives for three workers: one unreadable, one that needs a reply, and one whose target
// holds a leftover.
TEST_F(DoUnZipTest, WorkersReportFailuresAskAboutExtremeEntriesAndListLeftovers) {
    // Several workers, each with an engine of its own: the same lines, rows and question as
    // one sequential run gives, in batch order.
    state.BatchJobs = 3;
    makeOut();
    const QString bogus = copyCorpus(QStringLiteral("libzip-regress/bogus.zip"), "bogus.zip");
    const QString bomb = copyCorpus(QStringLiteral("libzip-regress/unpacked/bigzero.zip"),
                                    QStringLiteral("bigzero.zip"));
    const QString good = makeArchive(QStringLiteral("GOOD.ZIP"), {{"good.txt", "good"}});
    const QString stale = out(QStringLiteral(".good.txt.part-") + QString(13, QLatin1Char('z')));
    ASSERT_TRUE(WriteAll(stale, "left by a killed run"));
    state.Dolist = {bogus, bomb, good};
    ui.extracts = {choice()};
    // A single reply is queued, so the question from a worker must reach the window exactly once.
    ui.answers = {MsgAnswer::No};

    DoUnZip(*session);
    session->waitForBatch();

    ASSERT_EQ(ui.boxes.size(), 1);
    EXPECT_TRUE(ui.boxes[0].text.contains(QStringLiteral("'bigzero'")));
    const QStringList& lines = state.statusOfFiles.messages;
    // A lower bound, with one line each for the unreadable archive, the refused entry and the
    // removed leftover. The last two are searched for by text, so the test does not fix where they
    // stand.
    ASSERT_GE(lines.size(), 3) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].startsWith(bogus + QStringLiteral("  "))) << lines[0].toStdString();
    EXPECT_EQ(lines.filter(QStringLiteral("Can't process 'bigzero'")).size(), 1);
    EXPECT_EQ(lines.filter(stale).size(), 1) << lines.join('\n').toStdString();
    // The removed leftover is counted as a notice, apart from the failures.
    EXPECT_EQ(state.statusOfFiles.notices, 1);
    ASSERT_EQ(state.statusOfFiles.badZips.size(), 1);
    EXPECT_EQ(state.statusOfFiles.badZips[0].fileName, QStringLiteral("bogus.zip"));
    EXPECT_EQ(ui.badText, QStringLiteral("1"));
    EXPECT_FALSE(QFileInfo::exists(stale));
    EXPECT_EQ(ReadAll(out(QStringLiteral("good.txt"))), QByteArray("good"));
    EXPECT_FALSE(QFileInfo::exists(out(QStringLiteral("bigzero"))));
    expectIdle();
}

TEST_F(DoUnZipTest, ToAllAnswersTheRestOfTheBatchAndKeptFilesAreCountedAndListed) {
    // Two archives of four files each, every file already in the target. With the same
    // names the archives are extracted one after another; with other names by four workers.
    struct Case {
        const char* what;
        bool sameNames;
        std::deque<MsgAnswer> answers;
        int questions;
        // Counts writes, not distinct files, so a shared name replaced by both archives counts
        // twice.
        int replaced;  // files that hold the new text afterwards, in batch order
    };
    // Two archives of four files make eight decisions. Yes, No, Yes to All replaces file1, keeps
    // file2 and replaces the remaining six, which gives 7. Yes, No to All replaces the first and
    // keeps seven, which gives 1.
    const Case cases[] = {
        {"Yes to All, names shared", true, {MsgAnswer::YesToAll}, 1, 8},
        {"Yes to All, four workers", false, {MsgAnswer::YesToAll}, 1, 8},
        {"No to All, names shared", true, {MsgAnswer::NoToAll}, 1, 0},
        {"No to All, four workers", false, {MsgAnswer::NoToAll}, 1, 0},
        {"Yes, No, then Yes to All", true, {MsgAnswer::Yes, MsgAnswer::No, MsgAnswer::YesToAll}, 3, 7},
        {"Yes, then No to All", false, {MsgAnswer::Yes, MsgAnswer::NoToAll}, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(path(QStringLiteral("out"))).removeRecursively();
        makeOut();
        // Shared names need a fixed order, since the second archive meets the files the first has
        // just written. Separate names leave four workers free to run.
        state.BatchJobs = c.sameNames ? 1 : 4;
        QStringList batch, names;
        for (const char* archive : {"ONE", "TWO"}) {
            QVector<FixtureEntry> entries;
            for (int i = 1; i <= 4; ++i) {
                // Gives file1.txt in both archives, or ONE-1.txt and TWO-1.txt.
                const QString name = c.sameNames ? QStringLiteral("file%1.txt").arg(i)
                                                 : QStringLiteral("%1-%2.txt").arg(QLatin1String(archive)).arg(i);
                entries.push_back({name, QByteArray("new ") + archive});
                // Holds four names when they are shared and eight when not, so the count on disk
                // below looks at no file twice.
                if (!names.contains(name)) names << name;
                EXPECT_TRUE(WriteAll(out(name), "old"));
            }
            batch << makeArchive(QLatin1String(archive) + QStringLiteral(".ZIP"), entries);
        }
        state.Dolist = batch;
        state.statusOfFiles = StatusOfFiles();
        ui.boxes.clear();
        ui.extracts = {choice(ExtractChoice::Overwrite::Ask)};
        ui.answers = c.answers;
        // Emptied so that the summary of the case before cannot pass for this one's.
        ui.batchEnd.reset();

        DoUnZip(*session);
        session->waitForBatch();

        EXPECT_EQ(ui.boxes.size(), c.questions);
        // The Ask mode offers the replies for all with every question, also after a plain Yes or
        // No.
        for (const MessageBox& box : ui.boxes) EXPECT_EQ(box.buttons, MsgButtons::YesNoToAllCancel);
        EXPECT_TRUE(ui.answers.empty());
        // Replaced files hold their archive's text (the later archive's, for a shared name).
        int replaced = 0;
        for (const QString& name : names) replaced += ReadAll(out(name)) != "old";
        const int kept = 8 - c.replaced;
        // On disk four shared names can show at most four replacements. With Yes, No, Yes to All,
        // file2.txt is kept from ONE but replaced from TWO, so all four hold new text while the
        // summary says 7 written.
        if (c.sameNames)
            EXPECT_EQ(replaced, c.replaced >= 4 ? 4 : c.replaced);
        else
            EXPECT_EQ(replaced, c.replaced);
        ASSERT_TRUE(ui.batchEnd.has_value());
        EXPECT_EQ(ui.batchEnd->written, c.replaced);
        // Written and skipped add up to eight, so no entry is lost or counted twice, even when one
        // reply covers both archives.
        EXPECT_EQ(ui.batchEnd->skipped, kept);
        // Every kept file has its line under its archive.
        const QStringList lines =
            state.statusOfFiles.messages.filter(QStringLiteral(", file is already up to date."));
        EXPECT_EQ(lines.size(), kept) << state.statusOfFiles.messages.join('\n').toStdString();
        for (const QString& line : lines)
            EXPECT_TRUE(line.startsWith(batch[0] + "  Can't process '") ||
                        line.startsWith(batch[1] + "  Can't process '"))
                << line.toStdString();
        // A kept file must open the report. When nothing was kept, the test does not care whether
        // it opens.
        EXPECT_TRUE(ui.statusOfFilesShown > 0 || kept == 0);
        ui.statusOfFilesShown = 0;
        ui.controlsHistory.clear();
    }
}

// A byte in the middle of a stored entry's data: the entry fails its CRC, the rest of the
// archive reads well.
void DamageStoredEntry(const QString& archive, const QByteArray& data) {
    QByteArray bytes = ReadAll(archive);
    // The data can be found in the archive just when it is stored uncompressed. A compressed entry
    // would end the helper here, though the calling test would go on.
    const qsizetype at = bytes.indexOf(data);
    ASSERT_GE(at, 0) << archive.toStdString();
    // XOR with a value other than zero is sure to change the byte, and the length stays the same,
    // so all offsets in the archive still hold. For REL2 the byte is number 2007 of 4015, a '.',
    // which becomes '{'.
    bytes[at + data.size() / 2] = char(bytes[at + data.size() / 2] ^ 0x55);
    ASSERT_TRUE(WriteAll(archive, bytes));
}

TEST_F(DoUnZipTest, EntriesThatFailTheirCheckAreCountedFailedNotSkipped) {
    // Five releases share FILE_ID.DIZ and RELEASE.NFO, both already in the target and kept by
    // No to All; each has a payload of its own, damaged in two of them.
    for (const int jobs : {1, 4}) {
        // One job and four workers must give the same counts and the same order of lines.
        SCOPED_TRACE(jobs);
        QDir(path(QStringLiteral("out"))).removeRecursively();
        makeOut();
        ASSERT_TRUE(WriteAll(out(QStringLiteral("FILE_ID.DIZ")), "old diz"));
        ASSERT_TRUE(WriteAll(out(QStringLiteral("RELEASE.NFO")), "old nfo"));
        QStringList batch;
        for (const char* name : {"REL1", "REL2", "REL3", "REL4", "REL5"}) {
            // The archive's name makes each payload unique, and the long tail puts the middle byte
            // well inside the data.
            const QByteArray payload = QByteArray("payload of ") + name + QByteArray(4000, '.');
            const QString archive = makeArchive(
                QLatin1String(name) + QStringLiteral(".ZIP"),
                {{QLatin1String(name) + QStringLiteral(".BIN"), payload, true},
                 {QStringLiteral("FILE_ID.DIZ"), QByteArray("diz of ") + name},
                 {QStringLiteral("RELEASE.NFO"), QByteArray("nfo of ") + name}});
            if (qstrcmp(name, "REL2") == 0 || qstrcmp(name, "REL4") == 0)
                DamageStoredEntry(archive, payload);
            batch << archive;
        }
        state.BatchJobs = jobs;
        state.Dolist = batch;
        state.statusOfFiles = StatusOfFiles();
        ui.boxes.clear();
        ui.extracts = {choice(ExtractChoice::Overwrite::Ask)};
        // One reply covers all ten clashes. The payloads have no old file in the target and raise
        // no question.
        ui.answers = {MsgAnswer::NoToAll};
        ui.batchEnd.reset();

        DoUnZip(*session);
        session->waitForBatch();

        EXPECT_EQ(ui.boxes.size(), 1);
        EXPECT_EQ(ReadAll(out(QStringLiteral("FILE_ID.DIZ"))), "old diz");
        EXPECT_EQ(ReadAll(out(QStringLiteral("RELEASE.NFO"))), "old nfo");
        // Nothing may be left under the name of an entry that failed its check, not even partly
        // good data.
        EXPECT_EQ(QDir(out(QString())).entryList({QStringLiteral("*.BIN")}, QDir::Files),
                  (QStringList{"REL1.BIN", "REL3.BIN", "REL5.BIN"}));
        ASSERT_TRUE(ui.batchEnd.has_value());
        // Five archives of three entries make 15: three payloads written, ten shared files kept
        // and two failed. Counting the damaged ones as skipped would hide them among the files the
        // user chose to keep.
        EXPECT_EQ(ui.batchEnd->written, 3);
        EXPECT_EQ(ui.batchEnd->skipped, 10);
        EXPECT_EQ(ui.batchEnd->failedFiles, 2);
        // Each failed entry has its line under its archive, as each kept file has.
        const QStringList crc = state.statusOfFiles.messages.filter(QStringLiteral("CRC does not"));
        // REL2 and REL4 are reported in batch order, whichever worker came to its end first.
        EXPECT_EQ(crc, (QStringList{batch[1] + "  Can't process 'REL2.BIN', CRC does not check out.",
                                    batch[3] + "  Can't process 'REL4.BIN', CRC does not check out."}));
        EXPECT_EQ(state.statusOfFiles.messages.filter(QStringLiteral("already up to date")).size(), 10);
    }
}

// The failure comes at the very last step, after the data was read well, where an entry could
// easily be counted as both written and failed.
TEST_F(DoUnZipTest, AFileThatCannotBePutInPlaceIsCountedOnceAsFailed) {
    // While the large entry is unpacked a folder of its name appears in the target, so the
    // finished file cannot take its place; the small entry after it is written.
    makeOut();
    const QString archive = path(QStringLiteral("BIG.ZIP"));
    ASSERT_TRUE(MakeZipWithLargeEntry(archive, QStringLiteral("big.bin"), "0123456789abcdef",
                                      8 << 20, {{QStringLiteral("small.txt"), "small"}}));
    bool blocked = false;
    ui.onProcessEvents = [&] {
        // The folder must appear while the entry is half done. Made earlier, it would already be
        // there when the entry's target is first looked at; made later, the file would be in
        // place. A failed mkdir is tried again at the next event.
        if (!blocked && ui.fileProgress > 0 && ui.fileProgress < 100)
            blocked = QDir(out(QString())).mkdir(QStringLiteral("big.bin"));
    };
    state.BatchJobs = 1;
    state.Dolist = {archive};
    ui.extracts = {choice()};

    DoUnZip(*session);
    session->waitForBatch();
    // The callback refers to a local of this test, while ui belongs to the fixture and outlives
    // it.
    ui.onProcessEvents = nullptr;

    // Without the folder in the way the checks below would prove nothing, so the test stops here
    // if it was not made in time.
    ASSERT_TRUE(blocked) << "the large entry gave no progress inside it";
    EXPECT_TRUE(QFileInfo(out(QStringLiteral("big.bin"))).isDir());
    EXPECT_EQ(ReadAll(out(QStringLiteral("small.txt"))), "small");
    ASSERT_TRUE(ui.batchEnd.has_value());
    // Two entries, one written and one failed. The skipped count stays 0 because nobody chose to
    // keep a file.
    EXPECT_EQ(ui.batchEnd->written, 1);
    EXPECT_EQ(ui.batchEnd->skipped, 0);
    EXPECT_EQ(ui.batchEnd->failedFiles, 1);
    EXPECT_EQ(state.statusOfFiles.messages,
              QStringList{archive + "  Can't process 'big.bin', unable to open file."});
    // Nothing of the unfinished file is left beside it.
    EXPECT_EQ(EntriesIn(out(QString())), (QStringList{"big.bin", "small.txt"}));
}

}  // namespace
}  // namespace quarrow

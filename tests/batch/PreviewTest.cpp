/*
 * Tests the preview of an archive, both by a click and at start-up from the command line, mostly
 * with the real ZIP engine and a fake window. A test writes an archive into the zips directory,
 * sets the selection or the command-line argument, runs the preview and then compares the
 * description, NFO, contents table and status with what was packed. The description and listed
 * NFOs pass through the work directory, so its files are checked as well. State, window and work
 * directory last for a whole test, which lets later previews show whether anything of an earlier
 * one is left.
 */
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "batch/Preview.h"
#include "core/Cp437.h"
#include "support/FakeUi.h"
#include "support/FormatFixtures.h"
#include "support/ScriptedEngine.h"
#include "support/MethodFixtures.h"
#include "support/ZipFixtures.h"

namespace quarrow {
namespace {

using test::FakeUi;
using test::FixtureEntry;

// The preview joins lines by CR LF and ends the last one so too. These texts already have that
// form, which is why the tests can compare what is shown with the very bytes packed.
const QByteArray kDiz = "Game 1.0 (c) Nobody\r\nLine two\r\n";
const QByteArray kNfoA = "This is a.nfo\r\nsecond line\r\n";
const QByteArray kNfoB = "This is b.nfo\r\n";

// Files of a directory, sorted, without "." and "..".
class PreviewTest : public ::testing::Test {
protected:
    QTemporaryDir root;
    QString zips, work;
    AppState state;
    FakeUi ui;
    // Declared before the session, so it is destroyed after it: the session's end still
    // disconnects from the engine's events.
    std::unique_ptr<ZipEngine> engine = createZipEngine();
    // A pointer, so that the session is made only once SetUp has checked the engine and filled the
    // state, and so that a test can end it early.
    std::unique_ptr<Session> session;

    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(engine) << "the libzip engine";
        zips = root.filePath("zips");
        work = root.filePath("work");
        ASSERT_TRUE(QDir().mkpath(zips));
        ASSERT_TRUE(QDir().mkpath(work));
        // The tests use both forms of this path; the one with the separator is the default here.
        state.settings.WorkPath = work + "/";
        // The order is the order of the search: a.nfo is tried first, b.nfo only when that gives
        // no text.
        state.NfoList = {"a.nfo", "b.nfo"};
        state.HomeDir = root.path();
        ui.dir = zips + "/";
        ui.state = &state;
        session = std::make_unique<Session>(state, ui, *engine);
    }

    QString makeZip(const QString& name, const QVector<FixtureEntry>& entries) {
        const QString path = zips + "/" + name;
        EXPECT_TRUE(test::MakeZip(path, entries));
        return path;
    }

    // The click preview of name in the zips directory.
    void click(const QString& name) {
        ui.selectionName = name;
        // The click makes this selection the new batch, which the tests see in state.Dolist.
        ui.selectionBatch = {zips + "/" + name};
        ClickPreview(*session);
    }

    QStringList contentsNames() const {
        QStringList names;
        // Puts path and name together again, so that a file in a folder compares as
        // docs/readme.txt. A folder entry has <dir> as its name and comes out as docs/<dir>.
        for (const ContentsRow& row : ui.contents)
            names << (row.path.isEmpty() ? row.name : row.path + "/" + row.name);
        return names;
    }
};

TEST_F(PreviewTest, DescriptionNfoAndContentsOfTheClickedArchive) {
    struct Case {
        const char* what;
        QVector<FixtureEntry> entries;
        QString description;
        QString nfoCaption;
        // Every caption the window was given, in order, not just the last. With two names listed,
        // an archive holding neither sets the "no NFO" caption twice, once for each name tried.
        QStringList captionsSeen;
        QString nfo;
    };
    const QVector<Case> cases = {
        {"description and a.nfo",
         {{"file_id.diz", kDiz}, {"a.nfo", kNfoA}, {"docs/", {}}, {"docs/readme.txt", "r"}},
         kDiz,
         "a.nfo",
         {"a.nfo"},
         kNfoA},
        {"only b.nfo: the caption passes through the missing a.nfo",
         {{"b.nfo", kNfoB}, {"prog.exe", "MZ"}},
         kNoDizText,
         "b.nfo",
         {kNoNfoCaption, "b.nfo"},
         kNfoB},
        {"neither",
         {{"prog.exe", "MZ"}},
         kNoDizText,
         kNoNfoCaption,
         {kNoNfoCaption, kNoNfoCaption},
         ""},
        {"names stored in upper case are found under the list's names",
         {{"FILE_ID.DIZ", kDiz}, {"A.NFO", kNfoA}},
         kDiz,
         "a.nfo",
         {"a.nfo"},
         kNfoA},
        {"an empty a.nfo shows its name, then the search goes on",
         {{"a.nfo", ""}, {"b.nfo", kNfoB}},
         kNoDizText,
         "b.nfo",
         {"a.nfo", "b.nfo"},
         kNfoB},
        {"lines ending in a lone LF come back joined by CR LF",
         {{"file_id.diz", "one\ntwo"}, {"b.nfo", "x\ny\n"}},
         "one\r\ntwo\r\n",
         "b.nfo",
         {kNoNfoCaption, "b.nfo"},
         "x\r\ny\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui.nfoCaptions.clear();
        ui.statuses.clear();
        const QString archive = makeZip("x.zip", c.entries);
        click("x.zip");

        EXPECT_EQ(state.ZipName, archive);
        EXPECT_EQ(ui.viewZipCaption, "x.zip");
        EXPECT_EQ(ui.description, c.description);
        EXPECT_EQ(state.DizText, c.description);
        EXPECT_EQ(ui.nfoCaption, c.nfoCaption);
        EXPECT_EQ(ui.nfoCaptions, c.captionsSeen);
        EXPECT_EQ(ui.nfo, c.nfo);
        QStringList expected;
        for (const FixtureEntry& e : c.entries) {
            QString name = e.name;
            // The entry docs/ loses its last character and becomes docs/<dir>, the form
            // contentsNames gives a folder row.
            if (name.endsWith('/')) name = name.chopped(1) + "/<dir>";
            expected << name;
        }
        EXPECT_EQ(contentsNames(), expected);
        EXPECT_TRUE(ui.contentsVisible);
        EXPECT_EQ(state.InPreview, 0);
        EXPECT_EQ(state.Dolist, QStringList{archive}) << "the batch follows the selection";
        EXPECT_EQ(ui.statuses.last(), kReadyText);
        EXPECT_TRUE(state.statusOfFiles.messages.isEmpty())
            << "names the archive lacks are not reported during the preview";
    }
}

// A description and NFO stored by PKZIP 1.x (Implode, Shrink) preview as the same files
// deflated do.
TEST_F(PreviewTest, ADescriptionAndNfoOfPkzip1MethodsArePreviewed) {
    // Takes one entry, still packed, out of a fixture archive and gives it the name the preview
    // looks for. The loop variable is a copy, so renaming it touches nothing else. A name that is
    // not found yields an empty entry.
    const auto entry = [](const char* archive, const char* name, const char* as) {
        for (test::PackedEntry e :
             test::ReadPackedZip(QStringLiteral(QUARROW_TEST_DATA "/defacto2/") + archive))
            if (e.name == name) {
                e.name = as;
                return e;
            }
        return test::PackedEntry{};
    };
    const test::PackedEntry diz = entry("HWIMPODE.ZIP", "TESTDAT2.TXT", "FILE_ID.DIZ");
    const test::PackedEntry nfo = entry("HWSHRINK.ZIP", "TESTDAT1.TXT", "a.nfo");
    // In the ZIP format method 6 is Implode and method 1 is Shrink. Without these checks the test
    // could pass on entries packed in another way.
    ASSERT_EQ(diz.method, 6);
    ASSERT_EQ(nfo.method, 1);
    ASSERT_TRUE(test::WritePackedZip(zips + "/old.zip", {diz, nfo}));
    const QByteArray dizBytes = test::ReadAll(QStringLiteral(QUARROW_TEST_DATA "/defacto2/TESTDAT2.TXT"));
    const QByteArray nfoBytes = test::ReadAll(QStringLiteral(QUARROW_TEST_DATA "/defacto2/TESTDAT1.TXT"));
    // The same bytes packed by the usual fixture writer give the reference that the old archive's
    // preview is compared with.
    makeZip("new.zip", {{"FILE_ID.DIZ", dizBytes}, {"a.nfo", nfoBytes}});

    click("new.zip");
    const QString description = ui.description, nfoText = ui.nfo;
    // Two previews that both found nothing would compare equal, so the reference must hold a real
    // description first.
    ASSERT_FALSE(description.isEmpty());
    ASSERT_NE(description, kNoDizText);
    click("old.zip");
    EXPECT_EQ(ui.description, description);
    EXPECT_EQ(ui.nfoCaption, "a.nfo");
    EXPECT_EQ(ui.nfo, nfoText);
    EXPECT_EQ(contentsNames(), (QStringList{"FILE_ID.DIZ", "a.nfo"}));
}

// And the same compressed with 7-Zip's PPMd.
TEST_F(PreviewTest, ADescriptionAndNfoCompressedWithPpmdArePreviewed) {
    const QByteArray dizBytes = test::ReadAll(QStringLiteral(QUARROW_TEST_DATA "/defacto2/TESTDAT2.TXT"));
    const QByteArray nfoBytes = test::ReadAll(QStringLiteral(QUARROW_TEST_DATA "/defacto2/TESTDAT1.TXT"));
    const QString src = root.filePath("ppmd-src");
    ASSERT_TRUE(test::WriteTree(src, {{"FILE_ID.DIZ", dizBytes}, {"a.nfo", nfoBytes}}));
    ASSERT_TRUE(test::Make7z(zips + "/ppmd.zip", src, {QStringLiteral("-tzip"), QStringLiteral("-mm=PPMd")}));
    // 98 is the ZIP method number of PPMd. The check makes sure 7-Zip used it for each entry and
    // did not just store one.
    for (const test::PackedEntry& e : test::ReadPackedZip(zips + "/ppmd.zip"))
        ASSERT_EQ(e.method, 98) << e.name.constData();
    makeZip("new.zip", {{"FILE_ID.DIZ", dizBytes}, {"a.nfo", nfoBytes}});

    click("new.zip");
    const QString description = ui.description, nfoText = ui.nfo;
    ASSERT_FALSE(description.isEmpty());
    ASSERT_NE(description, kNoDizText);
    click("ppmd.zip");
    EXPECT_EQ(ui.description, description);
    EXPECT_EQ(ui.nfoCaption, "a.nfo");
    EXPECT_EQ(ui.nfo, nfoText);
}

TEST_F(PreviewTest, StepsRunInOrderAndInPreviewOnlyWhileTheClickPreviewRuns) {
    makeZip("x.zip", {{"file_id.diz", kDiz}, {"a.nfo", kNfoA}});
    // The recorder below wraps the same engine, so the first session has to let go of it before a
    // second one is connected.
    session.reset();  // its end disconnects the real engine's events
    test::ScriptedEngine recorder(engine.get());
    Session recorded(state, ui, recorder);
    QStringList log;
    // Writes down the engine's settings as they stand when each call begins. FileSpec is copied
    // before its CRs are made visible as bars, so the engine still gets the original.
    recorder.beforeCall = [&](const QString& method) {
        log << method + " spec=" + QString(recorder.FileSpec).replace('\r', '|') +
                   " target=" + recorder.TargetDir +
                   " overwrite=" + QString::number(int(recorder.OverwriteMode)) +
                   " visible=" + (ui.contentsVisible ? "1" : "0") +
                   " preview=" + QString::number(state.InPreview);
    };
    // Pending events the engine's progress lets through are not the preview's own steps.
    bool inStatus = false;
    // The handler already in place is kept as forward and still called. The flag around it marks
    // events that are processed from within a status report.
    recorder.Status = [&, forward = recorder.Status](const StatusInfo& info) {
        inStatus = true;
        forward(info);
        inStatus = false;
    };
    // Logs which texts are already filled each time the preview lets events through, which reveals
    // the order in which they are shown.
    ui.onProcessEvents = [&] {
        if (inStatus) return;
        log << "events preview=" + QString::number(state.InPreview) +
                   " nfo=" + (ui.nfo.isEmpty() ? "0" : "1") +
                   " diz=" + (ui.description.isEmpty() ? "0" : "1");
    };
    ui.selectionName = "x.zip";
    ClickPreview(recorded);

    // The listed names follow file_id.diz in one extraction, each ended by a CR. The contents
    // table is visible during the extraction and hidden while it is being filled. The NFO is shown
    // before the description: the first events line has nfo=1 diz=0, the second has both.
    EXPECT_EQ(log, (QStringList{
                       "Extract spec=file_id.diz|a.nfo|b.nfo| target=" + work +
                           "/ overwrite=2 visible=1 preview=1",
                       "ListContents spec=*.* target=" + work + "/ overwrite=2 visible=0 preview=1",
                       "events preview=1 nfo=1 diz=0",
                       "events preview=1 nfo=1 diz=1",
                   }));
    EXPECT_EQ(recorder.calls,
              (QStringList{"Extract " + zips + "/x.zip", "ListContents " + zips + "/x.zip"}));
    EXPECT_EQ(state.InPreview, 0);
    EXPECT_EQ(ui.rebuildSelectionCalls, 1);

    // The start-up preview sets no InPreview, keeps the engine's overwrite mode, fills the
    // text boxes before the listing, and leaves the batch alone.
    log.clear();
    recorder.calls.clear();
    // A mode other than the click's, so that the log can tell whether the preview changed it:
    // Never prints as 1, while the click's calls above print 2.
    recorder.OverwriteMode = Overwrite::Never;
    state.Dolist = {"/kept"};
    state.CmdArgCount = 1;
    state.CmdArgs[1] = zips + "/x.zip";
    // Both boxes still hold the texts of the click and would make the first log line read texts=1.
    ui.description.clear();
    ui.nfo.clear();
    recorder.beforeCall = [&](const QString& method) {
        log << method + " overwrite=" + QString::number(int(recorder.OverwriteMode)) +
                   " preview=" + QString::number(state.InPreview) +
                   " texts=" + (ui.nfo.isEmpty() || ui.description.isEmpty() ? "0" : "1");
    };
    OpenArchiveView(recorded);
    EXPECT_EQ(log, (QStringList{"Extract overwrite=1 preview=0 texts=0",
                                "ListContents overwrite=1 preview=0 texts=1"}));
    EXPECT_EQ(state.Dolist, QStringList{"/kept"});
    // Still the one call made by the click above.
    EXPECT_EQ(ui.rebuildSelectionCalls, 1);
}

TEST_F(PreviewTest, ClickWhilePreviewRunsIsIgnored) {
    makeZip("x.zip", {{"a.nfo", kNfoA}});
    int nested = 0;
    // Clicks again whenever the running preview lets events through. If such a click were not
    // ignored, it would process events itself and come back here again and again.
    ui.onProcessEvents = [&] {
        ++nested;
        ClickPreview(*session);
    };
    click("x.zip");
    // Proves that the second click really took place; without it the test would pass with no
    // nested click at all.
    EXPECT_GT(nested, 0);
    EXPECT_EQ(ui.rebuildSelectionCalls, 1);
    EXPECT_EQ(ui.nfo, kNfoA);
}

TEST_F(PreviewTest, WorkPathWithOrWithoutTrailingSeparator) {
    makeZip("x.zip", {{"file_id.diz", kDiz}, {"a.nfo", kNfoA}});
    for (const QString& workPath : {work, work + "/"}) {
        SCOPED_TRACE(workPath.toStdString());
        state.settings.WorkPath = workPath;
        // A leftover file that the click has to remove: the listing below expects only the two
        // files just extracted.
        ASSERT_TRUE(test::WriteAll(work + "/old.nfo", "old"));
        click("x.zip");
        EXPECT_EQ(ui.description, kDiz);
        EXPECT_EQ(ui.nfo, kNfoA);
        EXPECT_EQ(test::EntriesIn(work), (QStringList{"a.nfo", "file_id.diz"}));
        // The separator matters here too, since the files have to be found in the directory and
        // not beside it under a joined name.
        EXPECT_TRUE(ClearWorkFiles(*session));
        EXPECT_TRUE(test::EntriesIn(work).isEmpty());
    }
}

TEST_F(PreviewTest, SecondPreviewLeavesNoNfoOfTheFirst) {
    makeZip("first.zip", {{"FILE_ID.DIZ", kDiz}, {"A.NFO", kNfoA}, {"b.nfo", kNfoB}});
    makeZip("second.zip", {{"prog.exe", "MZ"}});
    click("first.zip");
    // The files keep the case stored in the archive although the list names them in lower case.
    // b.nfo is extracted as well, even though the search for a text ends at A.NFO.
    EXPECT_EQ(test::EntriesIn(work), (QStringList{"A.NFO", "FILE_ID.DIZ", "b.nfo"}));
    click("second.zip");
    EXPECT_TRUE(test::EntriesIn(work).isEmpty());
    EXPECT_EQ(ui.viewZipCaption, "second.zip");
    EXPECT_EQ(ui.nfoCaption, kNoNfoCaption);
    EXPECT_EQ(ui.nfo, QString());
    EXPECT_EQ(ui.description, kNoDizText);
    EXPECT_EQ(contentsNames(), QStringList{"prog.exe"});
}

// Two directions are checked: bytes outside ASCII must show as the drawn characters, and the shown
// text must turn back into exactly the bytes that were packed.
TEST_F(PreviewTest, Cp437ArtShownAsBoxDrawingAndWrittenBackToTheSameBytes) {
    const QByteArray art =
        "\xC9\xCD\xCD\xCD\xCD\xBB\r\n\xBA\xB0\xB1\xB2\xDB\xBA\r\n\xC8\xCD\xCD\xCD\xCD\xBC\r\n";
    const QByteArray diz = "\xDA\xC4\xC4\xBF Game \x9B 5\r\n\xC0\xC4\xC4\xD9\r\n";
    makeZip("art.zip", {{"file_id.diz", diz}, {"a.nfo", art}});
    click("art.zip");
    EXPECT_EQ(ui.nfo, QString::fromUtf8("╔════╗\r\n║░▒▓█║\r\n╚════╝\r\n"));
    EXPECT_EQ(ui.description, QString::fromUtf8("┌──┐ Game ¢ 5\r\n└──┘\r\n"));
    EXPECT_EQ(state.DizText, ui.description);
    // Starts as false, so only the conversion can set it to true.
    bool lossless = false;
    EXPECT_EQ(unicodeToCp437(ui.nfo, &lossless), art);
    EXPECT_TRUE(lossless);
    EXPECT_EQ(unicodeToCp437(state.DizText), diz);
}

TEST_F(PreviewTest, ArchiveThatCannotBeReadGivesTheEmptyOutcomeAndADamagedOneSaysSo) {
    ASSERT_TRUE(test::WriteAll(zips + "/junk.zip", QByteArray(4096, 'x')));
    struct Case {
        QString name;
        QString status;  // a damaged archive is named so, with the engine's reason
    };
    const QString damaged = kDamagedArchiveText;
    // Archives that exist but cannot be opened are called damaged, with the engine's reason
    // appended. A missing file or an empty name ends with the usual ready status instead. In all
    // of them the window is left equally empty.
    const QVector<Case> cases = {
        {"junk.zip", damaged + "Not a zip archive"},
        {"missing.zip", kReadyText},
        // The empty name: a click with no current row previews the directory itself.
        {"", kReadyText},
        {"bogus.zip", damaged + "Not a zip archive"},
        {"testfile-truncated.zip", damaged + "Not a zip archive"},
        {"incons-eocd-magic-bad.zip", damaged + "Not a zip archive"},
    };
    for (const QString c : {"bogus.zip", "testfile-truncated.zip", "incons-eocd-magic-bad.zip"})
        ASSERT_TRUE(QFile::copy(test::Corpus("libzip-regress/" + c), zips + "/" + c));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // Fills table and NFO with something old, so that the empty values below show they were
        // cleared and not merely never set.
        ui.contents = {ContentsRow{"stale", "", "", "", "", "", ""}};
        ui.nfo = "stale";
        click(c.name);
        EXPECT_EQ(state.ZipName, zips + "/" + c.name);
        EXPECT_TRUE(ui.contents.isEmpty());
        EXPECT_EQ(ui.nfoCaption, kNoNfoCaption);
        EXPECT_EQ(ui.nfo, QString());
        EXPECT_EQ(ui.description, kNoDizText);
        EXPECT_EQ(ui.statuses.last(), c.status);
        EXPECT_TRUE(test::EntriesIn(work).isEmpty());
    }
}

TEST_F(PreviewTest, StartUpPreviewOfTheCommandLineArchive) {
    const QString archive =
        makeZip("Start Up.zip", {{"file_id.diz", kDiz}, {"b.nfo", kNfoB}, {"docs/a.txt", "a"}});
    state.CmdArgCount = 1;
    state.CmdArgs[1] = archive;
    OpenArchiveView(*session);
    EXPECT_EQ(ui.viewZipCaption, "Start Up.zip");
    EXPECT_EQ(state.ZipName, archive);
    EXPECT_EQ(ui.description, kDiz);
    EXPECT_EQ(ui.nfoCaption, "b.nfo");
    EXPECT_EQ(ui.nfo, kNfoB);
    EXPECT_EQ(contentsNames(), (QStringList{"file_id.diz", "b.nfo", "docs/a.txt"}));
    EXPECT_EQ(ui.statuses.last(), kReadyText);
    // Unlike a click, the start-up preview does not rebuild the selection.
    EXPECT_EQ(ui.rebuildSelectionCalls, 0);

    // A command-line name of no existing file: the same outcome as an unreadable archive.
    state.CmdArgs[1] = zips + "/nothing here.zip";
    OpenArchiveView(*session);
    EXPECT_EQ(ui.viewZipCaption, "nothing here.zip");
    EXPECT_TRUE(ui.contents.isEmpty());
    EXPECT_EQ(ui.nfoCaption, kNoNfoCaption);
    EXPECT_EQ(ui.nfo, QString());
    EXPECT_EQ(ui.description, kNoDizText);
    EXPECT_EQ(ui.statuses.last(), kReadyText);
    EXPECT_TRUE(test::EntriesIn(work).isEmpty());

    // Without an argument nothing happens.
    ui.statuses.clear();
    state.CmdArgCount = 0;
    OpenArchiveView(*session);
    EXPECT_TRUE(ui.statuses.isEmpty());
}

// How many times path is opened while fn runs, as the kernel tells it.
int OpensDuring(const QString& path, const std::function<void()>& fn) {
    // Non-blocking, because the read below goes on until the queue is empty; a blocking one would
    // wait there for ever.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    EXPECT_GE(watch, 0);
    EXPECT_GE(::inotify_add_watch(watch, QFile::encodeName(path).constData(), IN_OPEN), 0);
    fn();
    int opens = 0;
    // The buffer is read as inotify_event records, so it needs their alignment.
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;) {
        for (char* p = buffer; p < buffer + n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(p);
            if (event->mask & IN_OPEN) ++opens;
            // Records differ in size: a header is followed by len bytes of name. Stepping by the
            // header alone could land in the middle of a name.
            p += sizeof(inotify_event) + event->len;
        }
    }
    ::close(watch);
    return opens;
}

TEST_F(PreviewTest, EachPreviewOpensTheArchiveOnce) {
    const QString archive = makeZip("once.zip", {{"file_id.diz", kDiz},
                                                 {"a.nfo", kNfoA},
                                                 {"docs/readme.txt", "r"},
                                                 {"prog.exe", QByteArray(100000, 'x')}});
    const QStringList names = {"file_id.diz", "a.nfo", "docs/readme.txt", "prog.exe"};
    struct Case {
        const char* what;
        std::function<void()> preview;
        bool texts;  // the description and the NFO are shown
    };
    const QString workPath = state.settings.WorkPath;
    const QVector<Case> cases = {
        {"a click", [&] { click("once.zip"); }, true},
        {"a second click on the same archive", [&] { click("once.zip"); }, true},
        {"a click without a work directory: only the listing",
         [&] {
             // The folder is never created, so nothing can be extracted and the single open left
             // is the one for the listing. The proper path is put back at once for the case after
             // it.
             state.settings.WorkPath = root.filePath("no such folder");
             click("once.zip");
             state.settings.WorkPath = workPath;
         },
         false},
        {"the start-up preview",
         [&] {
             state.CmdArgCount = 1;
             state.CmdArgs[1] = archive;
             OpenArchiveView(*session);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptied first, so that the names compared below can only come from this preview.
        ui.contents.clear();
        EXPECT_EQ(OpensDuring(archive, c.preview), 1);
        EXPECT_EQ(contentsNames(), names);
        // The texts are compared only where the preview could extract them. The case without a
        // work directory checks just the number of opens and the table.
        if (c.texts) {
            EXPECT_EQ(ui.description, kDiz);
            EXPECT_EQ(ui.nfo, kNfoA);
        }
    }

    // A changed archive is read afresh, not from what the last preview read.
    ASSERT_TRUE(test::MakeZip(archive, {{"file_id.diz", kDiz}, {"new.txt", "n"}}));
    ui.contents.clear();
    EXPECT_EQ(OpensDuring(archive, [&] { click("once.zip"); }), 1);
    EXPECT_EQ(contentsNames(), (QStringList{"file_id.diz", "new.txt"}));
}

TEST_F(PreviewTest, DirectoryWithoutArchivesOnlyClearsTheWorkFiles) {
    makeZip("x.zip", {{"a.nfo", kNfoA}});
    click("x.zip");
    state.DizText = "kept?";
    // Stands for a directory in which no archives are listed. The selection still names x.zip, yet
    // the click must not read it.
    ui.listedFiles = 0;
    click("x.zip");
    // The remembered description and the work files go, while the NFO and the table shown stay.
    // The selection count stays at the 1 of the first click.
    EXPECT_EQ(state.DizText, QString());
    EXPECT_TRUE(test::EntriesIn(work).isEmpty());
    EXPECT_EQ(ui.nfo, kNfoA) << "tabs and tables keep their content";
    EXPECT_EQ(contentsNames(), QStringList{"a.nfo"});
    EXPECT_EQ(ui.rebuildSelectionCalls, 1);
    EXPECT_EQ(state.InPreview, 0);
}

TEST_F(PreviewTest, AnEmptyNfoListShowsTheArchivesFirstNfoEntry) {
    struct Case {
        const char* what;
        QVector<FixtureEntry> entries;
        QString nfoCaption;
        QString nfo;
        QStringList workFiles;
    };
    // With no names listed, the first .nfo entry in archive order is taken, in a folder or not.
    // Only that one reaches the work directory, without its folder: docs/RELEASE.NFO becomes
    // RELEASE.NFO. For the same reason old/a.nfo would land on a.nfo if it were extracted too.
    const QVector<Case> cases = {
        {"the first of two in archive order, whatever their names",
         {{"file_id.diz", kDiz}, {"zz.nfo", kNfoB}, {"a.nfo", kNfoA}},
         "zz.nfo",
         kNfoB,
         {"file_id.diz", "zz.nfo"}},
        {"one in a folder, stored in upper case, under its own name",
         {{"docs/", {}}, {"docs/RELEASE.NFO", kNfoA}, {"readme.txt", "r"}},
         "RELEASE.NFO",
         kNfoA,
         {"RELEASE.NFO"}},
        {"a folder's NFO of the same name does not replace the first",
         {{"a.nfo", kNfoA}, {"old/a.nfo", kNfoB}},
         "a.nfo",
         kNfoA,
         {"a.nfo"}},
        {"an archive without one: no NFO, as for a listed name",
         {{"file_id.diz", kDiz}, {"prog.exe", "MZ"}},
         kNoNfoCaption,
         "",
         {"file_id.diz"}},
    };
    state.NfoList.clear();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A caption that no case expects, so a preview that leaves it alone is noticed.
        ui.nfoCaption = "earlier";
        const QString archive = makeZip("x.zip", c.entries);
        click("x.zip");
        EXPECT_EQ(ui.nfoCaption, c.nfoCaption);
        EXPECT_EQ(ui.nfo, c.nfo);
        EXPECT_EQ(test::EntriesIn(work), c.workFiles);
        // Every entry is in the contents table: the look for the NFO lists none of its own.
        EXPECT_EQ(contentsNames().size(), c.entries.size());

        // The start-up preview finds the same NFO.
        ui.nfoCaption = "earlier";
        ui.nfo.clear();
        state.CmdArgCount = 1;
        state.CmdArgs[1] = archive;
        OpenArchiveView(*session);
        EXPECT_EQ(ui.nfoCaption, c.nfoCaption);
        EXPECT_EQ(ui.nfo, c.nfo);
        EXPECT_EQ(contentsNames().size(), c.entries.size());
        QFile::remove(archive);
    }
}

TEST_F(PreviewTest, AnArchiveHoldingNoneOfTheListedNamesShowsItsBestRankedNfo) {
    // The archive does not hold this name, so the preview has to fall back on the NFOs it finds
    // itself. a.nfo ranks before docs/x.nfo, although the one in the folder is stored first.
    state.NfoList = {"b.nfo"};
    makeZip("x.zip", {{"docs/x.nfo", "deeper\r\n"}, {"a.nfo", kNfoA}, {"file_id.diz", kDiz},
                      {"readme.txt", "no nfo\r\n"}});
    click("x.zip");
    EXPECT_EQ(ui.nfoCaption, "a.nfo");
    EXPECT_EQ(ui.nfo, kNfoA);
    EXPECT_EQ(state.NfoEntry, "a.nfo");
    EXPECT_EQ(state.NfoEntries, (QStringList{"a.nfo", "docs/x.nfo"}));
    // Read from the archive: nothing but the listed names lands in the work directory.
    EXPECT_EQ(test::EntriesIn(work), QStringList{"file_id.diz"});

    // The other one, chosen on the NFO page, stays chosen when the texts are read again.
    ShowOtherNfo(*session, "docs/x.nfo");
    EXPECT_EQ(ui.nfoCaption, "x.nfo");
    EXPECT_EQ(ui.nfo, "deeper\r\n");
    // Changing the encoding reads the texts again. The choice must survive that and not fall back
    // to a.nfo, the best ranked.
    SetTextEncoding(*session, EncodingChoice::Cp437);
    EXPECT_EQ(ui.nfo, "deeper\r\n");
    EXPECT_EQ(NfoHeading(state, ui.nfoCaption), "x.nfo (CP437)");
    // Names the NFOs other than the one shown, so after the choice it is a.nfo that is listed.
    EXPECT_EQ(OtherNfosLine(state), "== Other NFOs: a.nfo");
    // A name that is not one of the archive's NFOs changes nothing.
    ShowOtherNfo(*session, "readme.txt");
    EXPECT_EQ(ui.nfo, "deeper\r\n");

    // Only .txt files: no NFO.
    makeZip("y.zip", {{"readme.txt", "r\r\n"}});
    click("y.zip");
    EXPECT_EQ(ui.nfoCaption, kNoNfoCaption);
    EXPECT_TRUE(state.NfoEntries.isEmpty());
}

TEST_F(PreviewTest, AmongListedNfosTheOneNamedLikeTheArchiveAtTheTopWins) {
    state.NfoList = {"*.nfo"};
    makeZip("Tool.v1-GRP.zip", {{"docs/tool.v1-grp.nfo", "deep\r\n"}, {"aaa.nfo", "first\r\n"},
                                {"grp.nfo", "group\r\n"}});
    click("Tool.v1-GRP.zip");
    EXPECT_EQ(ui.nfoCaption, "grp.nfo");
    EXPECT_EQ(ui.nfo, "group\r\n");
    // grp.nfo matches the part of the archive's name after the dash and lies at the top, so it
    // comes before aaa.nfo, which is stored earlier. docs/tool.v1-grp.nfo matches the whole name
    // but lies in a folder and comes last.
    EXPECT_EQ(state.NfoEntries, (QStringList{"grp.nfo", "aaa.nfo", "docs/tool.v1-grp.nfo"}));

    // One NFO found through the list's pattern: the heading names the file, not the pattern.
    makeZip("one.zip", {{"release.nfo", "\xC9\xCD\xBB\r\n"}});
    click("one.zip");
    // The caption stays the list entry that led to the file, here a pattern. NfoHeading is what
    // turns it into the real name.
    EXPECT_EQ(ui.nfoCaption, "*.nfo");
    EXPECT_EQ(NfoHeading(state, ui.nfoCaption), "release.nfo (CP437)");
    EXPECT_EQ(OtherNfosLine(state), "");
}

}  // namespace
}  // namespace quarrow

namespace quarrow {
namespace {

// A description or NFO of 64 MiB in an archive of about 64 KB.
TEST_F(PreviewTest, AHugeDescriptionOrNfoIsUnpackedAndShownOnlyInPart) {
    const QByteArray line = "A description line that goes on and on\r\n";
    const QString cutDiz =
        "--- The rest of file_id.diz was cut: only its first 1024 KiB are shown. ---\r\n";
    struct Case {
        const char* what;
        QString entry;
        qint64 size;
        bool cut;
    };
    // The limit is 1 << 20, or 1048576 bytes, the 1024 KiB the note speaks of. The third case sits
    // right on it and must not be cut, which guards against being off by one.
    const QVector<Case> cases = {
        {"a description of 64 MiB", "file_id.diz", 64 << 20, true},
        {"an NFO of 64 MiB", "a.nfo", 64 << 20, true},
        {"a description of exactly the limit is whole", "file_id.diz", 1 << 20, false},
    };
    for (const bool startUp : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (startUp ? ", start-up preview" : ", click"));
            const QString archive = zips + "/big.zip";
            ASSERT_TRUE(test::MakeZipWithLargeEntry(archive, c.entry, line, c.size));
            // Checks that the fixture really is small beside its content: for 64 MiB the archive
            // has to stay below 671088 bytes.
            ASSERT_LT(QFileInfo(archive).size(), c.size / 100);
            if (startUp) {
                state.CmdArgCount = 1;
                state.CmdArgs[1] = archive;
                OpenArchiveView(*session);
            } else {
                click("big.zip");
            }
            // Nothing of the full size in the work directory.
            const QFileInfoList files = QDir(work).entryInfoList(QDir::Files);
            // Exactly one file is expected, the part that was extracted; its size shows that
            // unpacking stopped at the limit and that the text was not merely shortened for
            // display.
            ASSERT_EQ(files.size(), 1);
            EXPECT_LE(files[0].size(), 1 << 20);

            const QString& shown = c.entry == "a.nfo" ? ui.nfo : ui.description;
            EXPECT_TRUE(shown.startsWith(QString::fromLatin1(line + line)));
            // The 200 characters above the limit leave room for the note and a line end.
            EXPECT_LE(shown.size(), (1 << 20) + 200);
            const QString note =
                c.entry == "a.nfo" ? QString(cutDiz).replace("file_id.diz", "a.nfo") : cutDiz;
            // One comparison covers both ways: the note has to be there when the text was cut and
            // has to be missing when it is whole.
            EXPECT_EQ(shown.endsWith(note), c.cut);
            if (!c.cut) EXPECT_GE(shown.size(), 1 << 20) << "nothing of it is lost";
            // 0 means no limit. The preview sets the limit on the shared engine, so it has to take
            // it back, or other commands would extract shortened files.
            EXPECT_EQ(session->engine.ExtractLimit, 0) << "later extractions are whole";
        }
    }
}

}  // namespace
}  // namespace quarrow

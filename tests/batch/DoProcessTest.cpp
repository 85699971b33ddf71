/*
 * Runs DoProcess over real archives and checks the archive read back, the fake window's record and
 * the calls the engine received. A good archive is tested, verified and listed; the names to
 * remove are worked out from the listing, and removal, comment and NFO go to the engine as one
 * change. Tests set state and settings first, script engine failures through engine->codes, and
 * call DoProcess last. The opening tests cover the helpers by themselves: the NFO's random name,
 * the number drawn for it and the clean list.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <unistd.h>

#include <algorithm>

#include "BatchOpsFixture.h"
#include "batch/DoProcess.h"
#include "support/FormatFixtures.h"
#include "support/MethodFixtures.h"

namespace quarrow {
namespace {

using namespace test;

// u such that the drawn number, int(u * 999999 + 1), is n.
double UniformFor(int n) {
    // The half puts the result in the middle of the wanted step, away from rounding at its edges:
    // for n = 7, 6.5 / 999999 * 999999 + 1 is 7.5, which is cut to 7.
    return (n - 0.5) / 999999.0;
}

// The base gets as many digits as it lacks to eight, taken from the end of the number and padded
// with zeros: vantry has room for two, so 7 gives 07 and 123456 gives 56, while x has room for
// seven. An empty result means that no random name applies, because the base is full already or
// the file name is too short.
TEST(RandomNfoName, FillsTheBaseToEightCharacters) {
    struct Case {
        const char* nfo;
        int number;
        const char* name;  // "" for no random name
    };
    const Case cases[] = {
        {"/rel/vantry.nfo", 7, "vantry07.nfo"},
        {"/rel/vantry.nfo", 123456, "vantry56.nfo"},
        {"/rel/x.nfo", 42, "x0000042.nfo"},
        {"/rel/abcdefg.nfo", 999999, "abcdefg9.nfo"},
        {"/rel/vantry.txt", 7, "vantry07.nfo"},  // any extension becomes .nfo
        {"/rel/.nfo", 7, "0000007.nfo"},         // empty base and a number below 10: seven
        {"/rel/.nfo", 123456, "00123456.nfo"},
        {"vantry.nfo", 1, "vantry01.nfo"},
        {"/rel/abcdefgh.nfo", 7, ""},  // a base of eight is added as it is
        {"/rel/longer_than_eight.nfo", 7, ""},
        {"/rel/abc", 7, ""},  // shorter than four: no base
        {"", 7, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nfo);
        EXPECT_EQ(RandomNfoName(QString::fromUtf8(c.nfo), c.number), QString::fromUtf8(c.name));
    }
}

// The two states draw in turn, so a generator shared by the program would hand them alternating
// numbers and the lists would differ. Equal lists mean that each state draws from its own sequence
// with the same start, which makes the name of an NFO copy repeatable between program runs.
TEST(DrawNfoNumber, SameSequenceInEveryRunWithinRange) {
    AppState firstRun, secondRun;
    QVector<int> a, b;
    for (int i = 0; i < 200; ++i) {
        a << DrawNfoNumber(firstRun);
        b << DrawNfoNumber(secondRun);
    }
    EXPECT_EQ(a, b);
    for (int n : a) {
        EXPECT_GE(n, 1);
        EXPECT_LE(n, 999999);
    }
    EXPECT_NE(a[0], a[1]);  // a new number for every archive

    // The ends of the range: 0.0 gives int(0 + 1) = 1, and a value just below 1 gives 999999.99,
    // cut to 999999, so the number stays within six digits.
    AppState edges;
    for (auto [u, n] :
         {std::pair{0.0, 1}, std::pair{0.99999999999, 999999}, std::pair{UniformFor(7), 7}}) {
        // The init capture copies u into the lambda; C++17 does not allow a structured binding to
        // be captured directly.
        edges.RandomNumber = [u = u] { return u; };
        EXPECT_EQ(DrawNfoNumber(edges), n);
    }
}

QVector<ContentsRow> Rows(std::initializer_list<const char*> names) {
    QVector<ContentsRow> rows;
    for (const char* n : names) rows << ContentsRow{QString::fromUtf8(n)};
    return rows;
}

// Rows are compared with the list without regard to case, and a hit adds the name in upper case
// followed by a carriage return. The first case shows the order: advert.exe leads the list, but
// readme.txt comes earlier in the rows, so README.TXT is first. A matching name that holds * or ?
// goes to refused in its original spelling, because the removal would read it as a pattern.
TEST(BuildCleanList, WholeUpperCaseNamesInTableOrder) {
    struct Case {
        const char* name;
        QVector<ContentsRow> rows;
        QStringList shitlist;
        const char* cleanList;
        QStringList refused;
    };
    const Case cases[] = {
        {"table order, not list order",
         Rows({"FILE_ID.DIZ", "readme.txt", "Advert.Exe"}),
         {QStringLiteral("advert.exe"), QStringLiteral("README.TXT")},
         "README.TXT\rADVERT.EXE\r",
         {}},
        {"a wildcard entry is a name, not a pattern",
         Rows({"Advert.Exe", "setup.exe"}),
         {QStringLiteral("*.exe")},
         "",
         {}},
        {"no partial matches",
         Rows({"readme.txt", "readme"}),
         {QStringLiteral("readme.tx"), QStringLiteral("EADME.TXT")},
         "",
         {}},
        {"empty list entries match nothing",
         Rows({"a.txt"}),
         {QString(), QStringLiteral("A.TXT")},
         "A.TXT\r",
         {}},
        {"a name in two folders is appended per row",
         Rows({"README.TXT", "x", "readme.txt"}),
         {QStringLiteral("readme.txt")},
         "README.TXT\rREADME.TXT\r",
         {}},
        {"an entry really named with a wildcard is refused",
         Rows({"*.exe", "a?.txt", "ok.exe"}),
         {QStringLiteral("*.EXE"), QStringLiteral("A?.TXT"), QStringLiteral("ok.exe")},
         "OK.EXE\r",
         {QStringLiteral("*.exe"), QStringLiteral("a?.txt")}},
        {"empty shitlist", Rows({"a"}), {}, "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CleanListResult r = BuildCleanList(c.rows, c.shitlist);
        EXPECT_EQ(r.cleanList, QString::fromUtf8(c.cleanList));
        EXPECT_EQ(r.refused, c.refused);
    }
}

// CP437 art with CR LF lines, as release groups write it.
const QByteArray kCommentBytes(
    "\xDA\xC4\xC4\xC4\xC4\xBF  released by \xB2\xB1\xB0 VANTRY \xB0\xB1\xB2\r\n"
    "\xB3 \xDB\xDB \xB3  call the board: 555-0199\r\n"
    "\xC0\xC4\xC4\xC4\xC4\xD9\r\n");
// Like the comment, this holds bytes above 0x7F and CR LF. A text conversion on the way into the
// archive would alter them, and the byte comparisons in the tests would fail.
const QByteArray kNfoBytes("\xC9\xCD\xCD\xBB vantry release \xC8\xCD\xCD\xBC\r\n");

class DoProcessTest : public BatchOpsFixture {
protected:
    // gtest calls just the most derived SetUp, so the base fixture's has to be called here, before
    // its state is filled in.
    void SetUp() override {
        BatchOpsFixture::SetUp();
        QDir(dir.path()).mkpath(QStringLiteral("work"));
        QDir(dir.path()).mkpath(QStringLiteral("rel"));
        state.settings.WorkPath = path(QStringLiteral("work"));  // no trailing separator
        state.settings.CommentFile = path(QStringLiteral("rel/comment.txt"));
        ASSERT_TRUE(WriteAll(state.settings.CommentFile, kCommentBytes));
        state.settings.NfoFile = path(QStringLiteral("rel/vantry.nfo"));
        ASSERT_TRUE(WriteAll(state.settings.NfoFile, kNfoBytes));
        state.settings.RandomNfo = 1;
        // With the draw fixed at 7 and a base of six letters, the added entry is vantry07.nfo
        // unless a test changes one of these settings.
        state.RandomNumber = [] { return UniformFor(7); };
        // The empty entry must match nothing. The other two differ in case from the names in
        // releaseArchive, so they match only if case is ignored.
        state.Shitlist = {QStringLiteral("advert.exe"), QString(), QStringLiteral("README.TXT")};
    }
    // Of the four entries the fixture's Shitlist takes two, readme.txt and Advert.Exe. FILE_ID.DIZ
    // and game/data.bin stay in that order, and a new NFO follows them. The old comment lets a
    // test tell a replaced comment from one left alone.
    QString releaseArchive(const QString& name) {
        return makeArchive(name,
                           {{QStringLiteral("FILE_ID.DIZ"), "a fine release\r\n"},
                            {QStringLiteral("readme.txt"), "read me first"},
                            {QStringLiteral("Advert.Exe"), QByteArray(4000, 'a')},
                            {QStringLiteral("game/data.bin"), QByteArray(20000, 'g')}},
                           "old comment");
    }
    QString workFile(const QString& name) const {
        return QDir(state.settings.WorkPath).filePath(name);
    }
};

// The whole run on one good archive. The removal list depends on the first listing, so
// ListContents must come before ApplyChanges; the second listing picks up the new entry. The
// statuses still name the steps one by one, though the engine gets them together.
TEST_F(DoProcessTest, CleansCommentsAndAddsTheRandomNamedNfo) {
    const QString a = releaseArchive(QStringLiteral("GAME.ZIP"));
    state.Dolist = {a};

    DoProcess(*session);

    EXPECT_EQ(ZipEntryNames(a),
              (QStringList{QStringLiteral("FILE_ID.DIZ"), QStringLiteral("game/data.bin"),
                           QStringLiteral("vantry07.nfo")}));
    EXPECT_EQ(ZipComment(a), kCommentBytes);
    EXPECT_EQ(ZipEntryData(a, QStringLiteral("vantry07.nfo")), kNfoBytes);
    EXPECT_EQ(ZipEntryData(a, QStringLiteral("game/data.bin")), QByteArray(20000, 'g'));
    EXPECT_EQ(ReadAll(workFile(QStringLiteral("vantry07.nfo"))), kNfoBytes);
    EXPECT_EQ(ui.goodText, QStringLiteral("1"));
    EXPECT_EQ(ui.badText, QStringLiteral("0"));
    EXPECT_TRUE(state.statusOfFiles.messages.isEmpty())
        << state.statusOfFiles.messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(ui.boxes.isEmpty());

    ASSERT_EQ(engine->changesAsked.size(), 1u);
    EXPECT_EQ(engine->changesAsked[0].remove, QStringLiteral("README.TXT\rADVERT.EXE\r"));
    EXPECT_EQ(engine->changesAsked[0].comment, std::optional<QByteArray>(kCommentBytes));
    EXPECT_EQ(engine->changesAsked[0].add, workFile(QStringLiteral("vantry07.nfo")));
    // The removal, the comment and the NFO are one change of the archive.
    EXPECT_EQ(engine->methods(),
              (QStringList{QStringLiteral("TestArchive"), QStringLiteral("VerifyArchive"),
                           QStringLiteral("ListContents"), QStringLiteral("ApplyChanges"),
                           QStringLiteral("ListContents")}));
    EXPECT_EQ(ui.statuses,
              (QStringList{QStringLiteral("Testing:") + a, QStringLiteral("Cleaning File:") + a,
                           QStringLiteral("Updating Zip Comment:") + a,
                           QStringLiteral("Adding File to:") + a,
                           QStringLiteral("Finished adding files, updating list.")}));
    // The engine is left with the add options off and the last file added.
    EXPECT_FALSE(engine->KeepPaths);
    EXPECT_FALSE(engine->IncludeFolders);
    EXPECT_FALSE(engine->Recurse);
    EXPECT_EQ(engine->ArchivePath, a);
    EXPECT_TRUE(ui.contents.isEmpty());
    // Shown although there is no message and no bad archive, unlike a delete without failures,
    // which leaves the window closed.
    EXPECT_EQ(ui.statusOfFilesShown, 1);
    expectIdle();
}

// The contents list is empty again when DoProcess returns, so it has to be watched from inside:
// the engine hook counts the rows when ApplyChanges starts, and the event hook takes snapshots.
// The last snapshot still holds the removed entries, with the new one below them, so the relist
// adds to the list and does not rebuild it.
TEST_F(DoProcessTest, TheRelistAddsTheNewEntryBelowTheFirstListing) {
    const QString a = releaseArchive(QStringLiteral("GAME.ZIP"));
    state.Dolist = {a};
    QVector<QStringList> seen;
    ui.onProcessEvents = [&] { seen << contentsNames(); };
    int rowsBeforeAdd = 0;
    engine->beforeCall = [&](const QString& method) {
        if (method == QStringLiteral("ApplyChanges")) rowsBeforeAdd = int(ui.contents.size());
    };

    DoProcess(*session);

    EXPECT_EQ(rowsBeforeAdd, 4);  // the first listing: every entry, before the clean
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_EQ(seen.last(),
              (QStringList{QStringLiteral("FILE_ID.DIZ"), QStringLiteral("readme.txt"),
                           QStringLiteral("Advert.Exe"), QStringLiteral("game/data.bin"),
                           QStringLiteral("vantry07.nfo")}));
}

// Without a "pattern:" prefix a list entry is a literal name, so "*.exe" and "*.*" match no entry
// here. The change is still made, with an empty removal, for the comment and the NFO. With
// RandomNfo at 0 the NFO goes in under its own name.
TEST_F(DoProcessTest, WildcardShitlistEntryRemovesNothing) {
    const QString a = releaseArchive(QStringLiteral("GAME.ZIP"));
    state.Shitlist = {QStringLiteral("*.exe"), QStringLiteral("*.*")};
    state.settings.RandomNfo = 0;
    state.Dolist = {a};

    DoProcess(*session);

    ASSERT_EQ(engine->changesAsked.size(), 1u);
    EXPECT_TRUE(engine->changesAsked[0].remove.isEmpty());
    EXPECT_EQ(ZipEntryNames(a),
              (QStringList{QStringLiteral("FILE_ID.DIZ"), QStringLiteral("readme.txt"),
                           QStringLiteral("Advert.Exe"), QStringLiteral("game/data.bin"),
                           QStringLiteral("vantry.nfo")}));
    EXPECT_EQ(ZipComment(a), kCommentBytes);
}

TEST_F(DoProcessTest, EntryNamedLikeAPatternIsKeptAndReported) {
    // Removing "*.EXE" would take every .exe with it.
    const QString a = makeArchive(QStringLiteral("ODD.ZIP"), {{QStringLiteral("*.exe"), "x"},
                                                              {QStringLiteral("setup.exe"), "s"}});
    state.Shitlist = {QStringLiteral("*.EXE")};
    state.Dolist = {a};

    DoProcess(*session);

    EXPECT_TRUE(ZipEntryNames(a).contains(QStringLiteral("setup.exe")));
    EXPECT_TRUE(ZipEntryNames(a).contains(QStringLiteral("*.exe")));
    EXPECT_TRUE(state.statusOfFiles.messages.contains(
        a + QStringLiteral("  Not removed: '*.exe' holds wildcard characters.")));
}

// Eight characters leave no room for digits. Although RandomNfo is on, the file is added from
// where it is, and the empty work directory shows that no copy was made.
TEST_F(DoProcessTest, BaseOfEightCharactersAddsTheNfoItself) {
    state.settings.NfoFile = path(QStringLiteral("rel/abcdefgh.nfo"));
    ASSERT_TRUE(WriteAll(state.settings.NfoFile, kNfoBytes));
    const QString a = releaseArchive(QStringLiteral("GAME.ZIP"));
    state.Dolist = {a};

    DoProcess(*session);

    EXPECT_TRUE(ZipEntryNames(a).contains(QStringLiteral("abcdefgh.nfo")));
    EXPECT_TRUE(QDir(state.settings.WorkPath).entryList(QDir::Files).isEmpty());
}

TEST_F(DoProcessTest, SameCopyNameInTwoProgramRuns) {
    QStringList names;
    for (int run = 0; run < 2; ++run) {
        // RandomNumber keeps its default here. Taking over the fixture's fixed draw would make the
        // two names equal whether or not the real sequence starts the same in a new run.
        AppState fresh;  // what a new program run starts with
        fresh.settings = state.settings;
        fresh.Shitlist = state.Shitlist;
        FakeUi runUi;
        Session runSession(fresh, runUi, *real);
        const QString a = releaseArchive(QStringLiteral("RUN%1.ZIP").arg(run));
        fresh.Dolist = {a};
        DoProcess(runSession);
        const QStringList entries = ZipEntryNames(a);
        ASSERT_EQ(entries.size(), 3);
        names << entries.last();
    }
    EXPECT_EQ(names[0], names[1]);
    EXPECT_TRUE(names[0].startsWith(QStringLiteral("vantry")));
    EXPECT_EQ(names[0].size(), 12);
}

TEST_F(DoProcessTest, EveryArchiveDrawsANewNumber) {
    int n = 0;
    // The draws are 11, 22 and so on, one per call. The two names therefore show a single draw per
    // archive; a second draw for A.ZIP would push B.ZIP past 22.
    state.RandomNumber = [&n] { return UniformFor(++n * 11); };
    const QString a = releaseArchive(QStringLiteral("A.ZIP"));
    const QString b = releaseArchive(QStringLiteral("B.ZIP"));
    state.Dolist = {a, b};

    DoProcess(*session);

    EXPECT_EQ(ZipEntryNames(a).last(), QStringLiteral("vantry11.nfo"));
    EXPECT_EQ(ZipEntryNames(b).last(), QStringLiteral("vantry22.nfo"));
}

// A failed test of the data does not end the work on an archive: the listed entry is removed, and
// comment and NFO follow, while the archive still counts as bad. Damage to the structure is
// handled differently: the overlapping archives below are left unchanged.
TEST_F(DoProcessTest, FailedTestIsStillCleanedCommentedAndGivenTheNfo) {
    const QString bad =
        copyCorpus(QStringLiteral("libzip-regress/broken.zip"), QStringLiteral("BROKEN.ZIP"));
    state.Shitlist = {QStringLiteral("deflatezliberror")};
    state.Dolist = {bad};

    DoProcess(*session);

    EXPECT_EQ(ui.badText, QStringLiteral("1"));
    ASSERT_EQ(state.statusOfFiles.badZips.size(), 1);
    EXPECT_EQ(state.statusOfFiles.badZips[0].fileName, QStringLiteral("BROKEN.ZIP"));
    EXPECT_EQ(state.statusOfFiles.caption, QStringLiteral("list of bad Zip Files"));
    EXPECT_TRUE(state.statusOfFiles.messages.contains(
        bad + QStringLiteral("  Test failed - Errors in the archive.")));
    const QStringList entries = ZipEntryNames(bad);
    EXPECT_FALSE(entries.contains(QStringLiteral("deflatezliberror")));
    EXPECT_TRUE(entries.contains(QStringLiteral("vantry07.nfo")));
    EXPECT_EQ(ZipComment(bad), kCommentBytes);
}

// An archive with skipped files is neither good nor bad, so both counters stay at 0, and the box
// appears once per archive. Being uncounted does not exclude it from the changes: the NFO is still
// added.
TEST_F(DoProcessTest, SkippedFilesShowTheBoxAndCountNothing) {
    const QString enc =
        copyCorpus(QStringLiteral("libzip-regress/encrypt.zip"), QStringLiteral("CRYPT.ZIP"));
    const QString enc2 =
        copyCorpus(QStringLiteral("libzip-regress/encrypt.zip"), QStringLiteral("CRYPT2.ZIP"));
    state.Dolist = {enc, enc2};

    DoProcess(*session);

    const QString box =
        QStringLiteral("All files tested in the archive are OK.\r(Some files were skipped)");
    EXPECT_EQ(ui.boxTexts(), (QStringList{box, box}));
    EXPECT_EQ(ui.goodText, QStringLiteral("0"));
    EXPECT_EQ(ui.badText, QStringLiteral("0"));
    EXPECT_TRUE(state.statusOfFiles.badZips.isEmpty());
    for (const QString& line : state.statusOfFiles.messages)
        EXPECT_FALSE(line.contains(QStringLiteral("All files tested OK"))) << line.toStdString();
    EXPECT_TRUE(ZipEntryNames(enc).contains(QStringLiteral("vantry07.nfo")));
}

// The two archives fail at different steps: the first passes the test and fails the check after
// it, the second fails the test itself. Either way the removal, the comment and the NFO are
// refused, the file keeps its bytes, and one row goes into the bad list.
TEST_F(DoProcessTest, DamagedStructureIsCountedBadAndNeverRewritten) {
    struct Case {
        const char* corpus;
        bool testLine;  // a failed test gives a line; a failed second check does not
    };
    const Case cases[] = {
        {"cpython-zipfile/inline/test_quoted_overlap.zip", false},
        {"cpython-zipfile/inline/test_full_overlap.zip", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.corpus);
        state.statusOfFiles.reset();
        const QString a = copyCorpus(QString::fromUtf8(c.corpus), QStringLiteral("BOMB.ZIP"));
        const QByteArray before = ReadAll(a);
        state.Shitlist = {QStringLiteral("a"), QStringLiteral("b")};
        state.Dolist = {a};

        DoProcess(*session);

        EXPECT_EQ(ui.badText, QStringLiteral("1"));
        ASSERT_EQ(state.statusOfFiles.badZips.size(), 1);
        EXPECT_EQ(ReadAll(a), before);
        const QStringList& lines = state.statusOfFiles.messages;
        EXPECT_EQ(
            lines.contains(a + QStringLiteral("  Test failed - Errors in the archive.")) ||
                lines.contains(a + QStringLiteral("  The archive file is corrupted. Try using "
                                                  "the Fix option on it. Quarrow has no Fix option: UNZIP extracts what can still be read, and another tool (7z t, unzip -t) may say more.")),
            true)
            << lines.join(QLatin1Char('\n')).toStdString();
        // Each refused change says so.
        const QString corrupted =
            QStringLiteral("The archive file is corrupted. Try using the Fix option on it. Quarrow has no Fix option: UNZIP extracts what can still be read, and another tool (7z t, unzip -t) may say more.");
        EXPECT_TRUE(
            lines.contains(a + QStringLiteral("  Unwanted files not removed: ") + corrupted))
            << lines.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(lines.contains(a + QStringLiteral("  Comment not changed: ") + corrupted));
        // count() compares whole lines, so the two prefixed lines above are left out. What remains
        // is the line of the refused add, which has no prefix, and one more when the test itself
        // failed.
        EXPECT_EQ(lines.count(a + QStringLiteral("  ") + corrupted), c.testLine ? 2 : 1);
        // The pattern asks for at least one character after BOMB.ZIP, so it finds a temporary file
        // left beside the archive and not the archive itself.
        EXPECT_TRUE(
            QDir(dir.path()).entryList({QStringLiteral("BOMB.ZIP?*")}, QDir::Files).isEmpty());
    }
}

// An NFO that cannot be added must not hold up the rest: the unwanted entries go, the comment is
// replaced, and one line gives the reason. The change is still sent to the engine, with an empty
// add.
TEST_F(DoProcessTest, MissingOrShortNfoStillTestsCleansAndComments) {
    struct Case {
        const char* name;
        QString nfo;
        const char* reason;
        const char* good;  // no NFO set is a choice; an NFO that cannot be added is a failure
    };
    const Case cases[] = {
        {"no NFO set", QString(), "No NFO added: no NFO file is set.", "1"},
        {"missing NFO", path(QStringLiteral("rel/missing.nfo")),
         "No NFO added: the NFO file '%1' does not exist.", "0"},
        {"name shorter than four", path(QStringLiteral("rel/abc")),
         "No NFO added: the NFO file name '%1' is too short.", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        state.statusOfFiles.reset();
        engine->calls.clear();
        state.settings.NfoFile = c.nfo;
        // The file with the short name has to exist, or the reason reported could be that it does
        // not.
        if (c.nfo.endsWith(QStringLiteral("abc"))) ASSERT_TRUE(WriteAll(c.nfo, kNfoBytes));
        const QString a = releaseArchive(QStringLiteral("GAME.ZIP"));
        state.Dolist = {a};

        DoProcess(*session);

        EXPECT_EQ(ZipEntryNames(a),
                  (QStringList{QStringLiteral("FILE_ID.DIZ"), QStringLiteral("game/data.bin")}));
        EXPECT_EQ(ZipComment(a), kCommentBytes);
        EXPECT_EQ(ui.goodText, QString::fromUtf8(c.good));
        EXPECT_EQ(state.statusOfFiles.messages,
                  QStringList{a + QStringLiteral("  ") + QString::fromUtf8(c.reason).arg(c.nfo)});
        ASSERT_FALSE(engine->changesAsked.empty());
        EXPECT_TRUE(engine->changesAsked.back().add.isEmpty());
    }
}

// The work directory does not exist and DoProcess does not create it, so the copy fails and there
// is nothing to add. The message names the full target with the separator put in, and the comment
// is still written.
TEST_F(DoProcessTest, UncopyableNfoIsReported) {
    state.settings.WorkPath = path(QStringLiteral("no/such/work"));
    const QString a = releaseArchive(QStringLiteral("GAME.ZIP"));
    state.Dolist = {a};

    DoProcess(*session);

    EXPECT_EQ(
        state.statusOfFiles.messages,
        QStringList{a + QStringLiteral("  No NFO added: could not copy the NFO file to '") +
                    path(QStringLiteral("no/such/work/vantry07.nfo")) + QStringLiteral("'.")});
    EXPECT_EQ(ZipComment(a), kCommentBytes);
}

TEST_F(DoProcessTest, AddFailureIsReportedAsAdding) {
    const QString a = releaseArchive(QStringLiteral("GAME.ZIP"));
    state.Dolist = {a};
    // Codes are keyed by step and not by ApplyChanges, the one call that carries all three steps,
    // so the add can fail while removal and comment succeed.
    engine->codes[QStringLiteral("AddFiles")] = {ZipResult::DiskFull};

    DoProcess(*session);

    EXPECT_EQ(state.statusOfFiles.messages,
              QStringList{a + QStringLiteral("  Disk full while adding.")});
    // It tested good, but it is not ready for release.
    EXPECT_EQ(ui.goodText, QStringLiteral("0"));
}

TEST_F(DoProcessTest, AnArchiveWhoseChangesFailedIsNotCountedGoodAndEachStepHasItsLine) {
    const QString a = releaseArchive(QStringLiteral("GAME.ZIP"));
    const QString b = releaseArchive(QStringLiteral("NEXT.ZIP"));
    state.Dolist = {a, b};
    // One code per step is queued and the first archive uses them up, so NEXT.ZIP succeeds
    // throughout. The lines follow the order remove, comment, add: a failed step does not keep the
    // next from being tried. GAME.ZIP passed its test, so it is not bad either and appears in
    // neither counter.
    engine->codes[QStringLiteral("RemoveFiles")] = {ZipResult::AccessDenied};
    engine->codes[QStringLiteral("setCommentText")] = {ZipResult::DiskFull};
    engine->codes[QStringLiteral("AddFiles")] = {ZipResult::DiskFull};

    DoProcess(*session);

    EXPECT_EQ(state.statusOfFiles.messages,
              (QStringList{a + QStringLiteral("  Unwanted files not removed: Could not access the "
                                              "Zip file or one of the files to process."),
                           a + QStringLiteral("  Comment not changed: Disk full while commenting."),
                           a + QStringLiteral("  Disk full while adding.")}));
    // The second archive's steps all succeeded.
    EXPECT_EQ(ui.goodText, QStringLiteral("1"));
    EXPECT_EQ(ui.badText, QStringLiteral("0"));
    EXPECT_EQ(ZipComment(b), kCommentBytes);
}

TEST_F(DoProcessTest, NoCommentFileEmptiesEveryComment) {
    state.settings.CommentFile.clear();
    // The one queued answer is an empty selection. Cancelling does not stop the run: with no
    // comment file an empty comment is applied, and the check before the run makes sure that there
    // was an old one to replace.
    ui.openFiles = {QStringList{}};  // the comment dialog is cancelled
    const QString a = releaseArchive(QStringLiteral("GAME.ZIP"));
    ASSERT_EQ(ZipComment(a), QByteArray("old comment"));
    state.Dolist = {a};

    DoProcess(*session);

    EXPECT_TRUE(ZipComment(a).isEmpty());
    EXPECT_TRUE(ZipEntryNames(a).contains(QStringLiteral("vantry07.nfo")));
}

TEST_F(DoProcessTest, ACommentFileThatIsThereButCannotBeReadRefusesTheRun) {
    // Reading it gives nothing, which must not empty every comment of the batch.
    struct Case {
        const char* name;
        const char* file;
        bool directory;  // else a file without read permission
    };
    const Case cases[] = {
        {"a directory", "rel/comments", true},
        {"an unreadable file", "rel/locked.txt", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        state.statusOfFiles.reset();
        engine->calls.clear();
        ui.statuses.clear();
        // Cleared so that a null string afterwards proves that the counter was not written; a run
        // that starts shows a number, even if it is 0.
        ui.goodText.clear();
        const QString commentFile = path(QString::fromUtf8(c.file));
        if (c.directory) {
            ASSERT_TRUE(QDir().mkpath(commentFile));
        } else {
            ASSERT_TRUE(WriteAll(commentFile, kCommentBytes));
            // setPermissions replaces the whole set, so the owner may write but not read. Root is
            // exempt from such checks: the file would be read and the run would go ahead, so the
            // case is passed over there.
            ASSERT_TRUE(QFile::setPermissions(commentFile, QFileDevice::WriteOwner));
            if (::geteuid() == 0) continue;  // root reads it all the same
        }
        state.settings.CommentFile = commentFile;
        ui.openFiles = {QStringList{}};  // should the dialog be shown, it is cancelled
        const QString a = releaseArchive(QStringLiteral("GAME.ZIP"));
        const QByteArray before = ReadAll(a);
        state.Dolist = {a};

        DoProcess(*session);

        EXPECT_EQ(ReadAll(a), before);
        EXPECT_EQ(ZipComment(a), QByteArray("old comment"));
        // The comment file is checked before the first archive is opened, so the engine gets no
        // call, not even a test.
        EXPECT_TRUE(engine->methods().isEmpty()) << engine->methods().join(' ').toStdString();
        ASSERT_FALSE(ui.statuses.isEmpty());
        EXPECT_EQ(ui.statuses.last(), QStringLiteral("Cannot read the comment file ") +
                                          commentFile +
                                          QStringLiteral(": no archive was processed."));
        EXPECT_EQ(ui.goodText, QString()) << "the run never started";
        EXPECT_EQ(ui.statusOfFilesShown, 0);
    }
}

TEST_F(DoProcessTest, AbortDuringTheSecondOfFiveFinishesItAndTouchesNoOther) {
    QStringList batch;
    QVector<QByteArray> before;
    for (int i = 1; i <= 5; ++i) {
        batch << releaseArchive(QStringLiteral("R%1.ZIP").arg(i));
        before << ReadAll(batch.last());
    }
    state.Dolist = batch;
    ui.onProcessEvents = [&] {
        if (state.ZipName == batch[1]) state.AbortFlag = 1;
    };

    DoProcess(*session);

    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(ZipEntryNames(batch[i]).contains(QStringLiteral("vantry07.nfo")));
        EXPECT_EQ(ZipComment(batch[i]), kCommentBytes);
    }
    for (int i = 2; i < 5; ++i) EXPECT_EQ(ReadAll(batch[i]), before[i]) << i;
    EXPECT_EQ(ui.goodText, QStringLiteral("2"));
    EXPECT_EQ(ui.filesLeftText, QStringLiteral("3"));
    EXPECT_EQ(ui.statusOfFilesShown, 1);
    expectIdle();
}

// GONE.ZIP is in the batch but has no file. Adding to an archive that does not exist could create
// one holding just the NFO, so the run has to look first and report instead. The bad row has an
// empty size, as there is no file to measure, and the next archive is processed as usual.
TEST_F(DoProcessTest, VanishedArchiveIsReportedAndNotCreatedAgain) {
    const QString good = releaseArchive(QStringLiteral("GOOD.ZIP"));
    const QString gone = path(QStringLiteral("GONE.ZIP"));
    state.Dolist = {gone, good};

    DoProcess(*session);

    EXPECT_FALSE(QFileInfo::exists(gone));
    ASSERT_EQ(state.statusOfFiles.badZips.size(), 1);
    EXPECT_EQ(state.statusOfFiles.badZips[0].fileName, QStringLiteral("GONE.ZIP"));
    EXPECT_EQ(state.statusOfFiles.badZips[0].size, QString());
    const QStringList& lines = state.statusOfFiles.messages;
    EXPECT_EQ(lines.first(), gone + QStringLiteral("  Could not find the archive file."));
    EXPECT_EQ(lines.last(), gone + QStringLiteral("  No NFO added: the archive no longer exists."));
    for (const QString& line : lines) EXPECT_TRUE(line.startsWith(gone)) << line.toStdString();
    EXPECT_TRUE(ZipEntryNames(good).contains(QStringLiteral("vantry07.nfo")));
    EXPECT_EQ(ui.goodText, QStringLiteral("1"));
    EXPECT_EQ(ui.badText, QStringLiteral("1"));
}

// The bad list of an earlier run is cleared even though nothing is processed. The engine, the
// controls and the status window stay untouched.
TEST_F(DoProcessTest, EmptyBatchWarnsAndChangesNothingElse) {
    state.statusOfFiles.badZips << BadZipRow{QStringLiteral("OLD.ZIP")};
    state.Dolist.clear();

    DoProcess(*session);

    EXPECT_EQ(ui.boxTexts(),
              QStringList{QStringLiteral("You Need to Select Some Files Befor Picking This!")});
    EXPECT_TRUE(state.statusOfFiles.badZips.isEmpty());
    EXPECT_TRUE(engine->calls.isEmpty());
    EXPECT_EQ(ui.statusOfFilesShown, 0);
    EXPECT_TRUE(ui.controlsHistory.isEmpty());
}


// Entries of the PKZIP 1.x methods (and any other this program decodes but never writes)
// are tested through their decoders and copied into the processed archive as they were
// stored: the same method, flags and compressed bytes.
TEST_F(DoProcessTest, ShrunkImplodedAndReducedEntriesAreCopiedByteForByte) {
    const auto entry = [](const char* archive, const char* name) {
        for (const PackedEntry& e :
             ReadPackedZip(QStringLiteral(QUARROW_TEST_DATA "/defacto2/") + archive))
            if (e.name == name) return e;
        return PackedEntry{};
    };
    PackedEntry diz = entry("HWIMPODE.ZIP", "TESTDAT2.TXT");
    diz.name = "FILE_ID.DIZ";
    const PackedEntry shrunk = entry("HWSHRINK.ZIP", "TESTDAT3.TXT");
    const PackedEntry reduced = entry("HWREDUCE.ZIP", "TESTDAT1.TXT");
    // In the ZIP format method 1 is shrunk, 2 to 5 are reduced and 6 is imploded. Checking this
    // before the run keeps a sample with another method from passing the test without reaching the
    // old decoders.
    ASSERT_EQ(diz.method, 6);
    ASSERT_EQ(shrunk.method, 1);
    ASSERT_EQ(reduced.method, 5);
    const QByteArray readme = "read me first";
    const QString a = path(QStringLiteral("OLDGAME.ZIP"));
    // README.TXT is stored, with method 0 and 13 bytes, and it is on the list, so the archive has
    // to be rewritten without it. Taking it out of the middle moves the reduced entry forward, so
    // its data must be copied to a new offset.
    ASSERT_TRUE(WritePackedZip(a, {diz, shrunk, {"README.TXT", 0, 0, readme, CrcOf(readme), 13}, reduced}));
    state.Dolist = {a};

    DoProcess(*session);

    EXPECT_EQ(ui.goodText, QStringLiteral("1"));
    EXPECT_EQ(ui.badText, QStringLiteral("0"));
    const QVector<PackedEntry> after = ReadPackedZip(a);
    QStringList names;
    for (const PackedEntry& e : after) names << QString::fromLatin1(e.name);
    EXPECT_EQ(names, (QStringList{QStringLiteral("FILE_ID.DIZ"), QStringLiteral("TESTDAT3.TXT"),
                                  QStringLiteral("TESTDAT1.TXT"), QStringLiteral("vantry07.nfo")}));
    for (const PackedEntry& before : {diz, shrunk, reduced}) {
        SCOPED_TRACE(before.name.constData());
        const auto found = std::find_if(after.begin(), after.end(),
                                        [&](const PackedEntry& e) { return e.name == before.name; });
        ASSERT_NE(found, after.end());
        EXPECT_EQ(found->method, before.method);
        EXPECT_EQ(found->flags, before.flags);
        EXPECT_EQ(found->crc, before.crc);
        EXPECT_EQ(found->size, before.size);
        // Comparing inside EXPECT_TRUE keeps gtest from printing the binary data when the check
        // fails, as EXPECT_EQ would.
        EXPECT_TRUE(found->packed == before.packed);
    }
}

// The same for 7-Zip's PPMd: the archive tests good through the decoder and its entries keep
// their compressed bytes.
TEST_F(DoProcessTest, PpmdEntriesAreTestedAndCopiedByteForByte) {
    const QString src = path(QStringLiteral("src"));
    QByteArray notes;
    // 400 lines whose number runs from 0 to 36 and starts over repeat enough to be worth
    // compressing; a text too small to gain would be stored and not reach the PPMd decoder.
    for (int i = 0; i < 400; ++i) notes += "Level " + QByteArray::number(i % 37) + " of the game.\r\n";
    ASSERT_TRUE(test::WriteTree(src, {{"FILE_ID.DIZ", "A fine PPMd release\r\n(c) 2003\r\n"},
                                      {"NOTES.TXT", notes}}));
    const QString made = path(QStringLiteral("made.zip"));
    ASSERT_TRUE(test::Make7z(made, src, {QStringLiteral("-tzip"), QStringLiteral("-mm=PPMd")}));
    const QVector<PackedEntry> before = ReadPackedZip(made);
    ASSERT_EQ(before.size(), 2);
    // (7zz stores the description: too small to gain.)
    ASSERT_EQ(before[1].name, QByteArray("NOTES.TXT"));
    ASSERT_EQ(before[1].method, 98);
    const QString a = path(QStringLiteral("PPMDGAME.ZIP"));
    // The archive is written from the entries just read, so their packed bytes are known. Neither
    // name is on the Shitlist, and the rewrite for the comment and the NFO has to carry both over.
    ASSERT_TRUE(WritePackedZip(a, before));
    state.Dolist = {a};

    DoProcess(*session);

    EXPECT_EQ(ui.goodText, QStringLiteral("1"));
    EXPECT_EQ(ui.badText, QStringLiteral("0"));
    const QVector<PackedEntry> after = ReadPackedZip(a);
    for (const PackedEntry& b : before) {
        SCOPED_TRACE(b.name.constData());
        const auto found = std::find_if(after.begin(), after.end(),
                                        [&](const PackedEntry& e) { return e.name == b.name; });
        ASSERT_NE(found, after.end());
        EXPECT_EQ(found->method, b.method);
        EXPECT_EQ(found->crc, b.crc);
        EXPECT_TRUE(found->packed == b.packed);
    }
}

// Four names match "pattern:*.nfo". GRP.NFO is saved by the keep list, "*.nfo" is refused for its
// wildcard, site-elite.nfo goes, and the older vantry.nfo gives way to the current one, which ends
// up last. The junk list takes Visit Us.URL by pattern and docs/Thumbs.db by its plain name, so
// the folder is ignored in the comparison. game.exe and FILE_ID.DIZ match nothing.
TEST_F(DoProcessTest, TheJunkListAndPatternsRemoveWhatTheKeepListAndTheOwnNfoDoNotSave) {
    const QString a = makeArchive(QStringLiteral("GRP.ZIP"),
                                  {{QStringLiteral("FILE_ID.DIZ"), "a fine release\r\n"},
                                   {QStringLiteral("GRP.NFO"), "our nfo"},
                                   {QStringLiteral("site-elite.nfo"), "site ad"},
                                   {QStringLiteral("Visit Us.URL"), "[InternetShortcut]"},
                                   {QStringLiteral("docs/Thumbs.db"), "x"},
                                   {QStringLiteral("vantry.nfo"), "an older copy of ours"},
                                   {QStringLiteral("*.nfo"), "named like a pattern"},
                                   {QStringLiteral("game.exe"), "game"}});
    // Under its own name the added NFO meets the older vantry.nfo in the archive; with a random
    // name the two would not meet.
    state.settings.RandomNfo = 0;
    state.Shitlist = {QStringLiteral("pattern:*.nfo")};  // every NFO but those kept
    state.JunkList = {QStringLiteral("pattern:*.url"), QStringLiteral("thumbs.db")};
    state.KeepList = {QStringLiteral("grp.nfo")};
    state.Dolist = {a};

    DoProcess(*session);

    EXPECT_EQ(ZipEntryNames(a),
              (QStringList{QStringLiteral("FILE_ID.DIZ"), QStringLiteral("GRP.NFO"), QStringLiteral("*.nfo"),
                           QStringLiteral("game.exe"), QStringLiteral("vantry.nfo")}));
    EXPECT_EQ(ZipEntryData(a, QStringLiteral("vantry.nfo")), kNfoBytes);  // ours, added again
    EXPECT_TRUE(state.statusOfFiles.messages.contains(
        a + QStringLiteral("  Not removed: '*.nfo' holds wildcard characters.")));
}

}  // namespace
}  // namespace quarrow

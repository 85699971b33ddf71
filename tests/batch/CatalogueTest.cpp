// The catalogue of past releases on a real SQLite file: add, find, a release found again
// after its archive was renamed, and the files it must refuse with a clear message.

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <QThread>
#include <algorithm>

#include "batch/Catalogue.h"
#include "batch/CatalogueCommands.h"
#include "batch/CheckReleases.h"
#include "batch/DoCheckReleases.h"
#include "batch/ReleaseFactsReader.h"
#include "batch/Session.h"
#include "support/FakeUi.h"
#include "support/ZipFixtures.h"
#include "archive/LibzipEngine.h"

using namespace quarrow;
using namespace quarrow::test;

namespace {

// Drives the catalogue of releases against SQLite files that each test makes in its own temporary
// directory. Records go in through Catalogue::open in Create mode and add(), or through
// AddToCatalogue and DoAddToCatalogue, and come back through findByHash, FindInCatalogue or
// CheckReleases. A writer is destroyed before its file is opened again, so what is read comes from
// disk. Raw QSqlDatabase connections play other programs; their handles must leave scope before
// removeDatabase takes the connection's name away. Records made by hand start from one fixed size,
// description and date, so the expected texts can be spelled out.
CatalogueEntry entry(const QString& name, const QString& hash) {
    return {name, 1234, hash, QStringLiteral("Super Game\r\n"), QDateTime(QDate(2024, 3, 9), QTime(10, 0))};
}

TEST(Catalogue, AddAndFindByContent) {
    QTemporaryDir dir;
    const QString db = dir.filePath("cat.sqlite");
    QString error;
    {
        // The inner scope destroys this catalogue and so closes the file; the lookups below use a
        // new connection and cannot be answered from the writer's memory.
        auto catalogue = Catalogue::open(db, Catalogue::Mode::Create, &error);
        ASSERT_TRUE(catalogue) << error.toStdString();
        ASSERT_TRUE(catalogue->add(entry("game.zip", "aa11"), &error)) << error.toStdString();
        // A release without a description is recorded too.
        CatalogueEntry bare = entry("bare.zip", "dd44");
        // Null rather than merely empty: Qt binds a null QString as SQL NULL. With a description
        // column that is NOT NULL, as in the table further down, add() has to store an empty text
        // for the insert to succeed.
        bare.description = QString();
        ASSERT_TRUE(catalogue->add(bare, &error)) << error.toStdString();
        // A name that would end a statement is stored as a name.
        ASSERT_TRUE(catalogue->add(entry("x'); DROP TABLE releases;--.zip", "bb22"), &error));
    }
    auto catalogue = Catalogue::open(db, Catalogue::Mode::ReadOnly, &error);
    ASSERT_TRUE(catalogue) << error.toStdString();
    const auto found = catalogue->findByHash("aa11", &error);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->name, "game.zip");
    EXPECT_EQ(found->description, "Super Game\r\n");
    EXPECT_EQ(AlreadyReleasedText(*found), "already released as game.zip on 2024-03-09");
    EXPECT_EQ(catalogue->findByHash("bb22", &error)->name, "x'); DROP TABLE releases;--.zip");
    EXPECT_EQ(catalogue->findByHash("dd44", &error)->description, "");
    // A hash that was never added gives no entry and no message: not found is an answer, not a
    // failure, and the error string tells the two apart.
    EXPECT_FALSE(catalogue->findByHash("cc33", &error).has_value());
    EXPECT_TRUE(error.isEmpty());
}

TEST(Catalogue, ARenamedArchiveIsFoundByTheCheck) {
    QTemporaryDir dir;
    const QString archive = dir.filePath("grp-tool.zip");
    ASSERT_TRUE(MakeZip(archive, {{"file_id.diz", "Tool\r\n"}, {"tool.exe", "MZ"}}));
    const QString db = dir.filePath("cat.sqlite");
    QString error;
    {
        auto catalogue = Catalogue::open(db, Catalogue::Mode::Create, &error);
        ASSERT_TRUE(catalogue);
        CatalogueEntry e = entry("grp-tool.zip", Sha256OfFile(archive));
        // entry() fills in 1234 as the size; the real one goes in here so that the record agrees
        // with the file in size as well as in hash.
        e.size = QFileInfo(archive).size();
        ASSERT_TRUE(catalogue->add(e, &error));
    }
    const QString renamed = dir.filePath("renamed.zip");
    ASSERT_TRUE(QFile::rename(archive, renamed));
    // the same size, other bytes: not the same release
    const QString lookalike = dir.filePath("lookalike.zip");
    ASSERT_TRUE(MakeZip(lookalike, {{"file_id.diz", "Tool\r\n"}, {"tool.exe", "ZM"}}));
    // If the sizes differed, the size alone could explain why the lookalike is not matched, and
    // the comparison of the bytes would go untested.
    ASSERT_EQ(QFileInfo(lookalike).size(), QFileInfo(renamed).size());

    auto engine = createZipEngine();
    CheckOptions options;
    options.catalogPath = db;
    options.catalogRequired = true;
    const CheckOutcome outcome = CheckReleases(*engine, {renamed, lookalike}, options);
    EXPECT_TRUE(outcome.errors.isEmpty()) << outcome.errors.join(";").toStdString();
    ASSERT_EQ(outcome.report.archives.size(), 2);
    // contains() compares kind and detail together and leaves room for other findings, as this
    // archive has no NFO. The text gives the recorded name, not the present one.
    EXPECT_TRUE(outcome.report.archives[0].findings.contains(
        Finding{FindingKind::Catalogued, "already released as grp-tool.zip on 2024-03-09"}));
    for (const Finding& f : outcome.report.archives[1].findings) EXPECT_NE(f.kind, FindingKind::Catalogued);
}

// A catalogued release comes back with the comment a board added, its entries in another
// order: the same release, found by add, find and the check alike. Other
// bytes in one entry make another release.
TEST(Catalogue, AReleaseUploadedAgainWithAnotherCommentIsKnown) {
    QTemporaryDir dir;
    const QString db = dir.filePath("cat.sqlite");
    const QString first = dir.filePath("grp-tool.zip");
    const QVector<FixtureEntry> entries{{"file_id.diz", "Tool 2.0\r\n"}, {"tool.exe", "MZ tool"}, {"tool.nfo", "nfo"}};
    ASSERT_TRUE(MakeZip(first, entries, "uploaded first"));
    auto engine = createZipEngine();
    const CatalogueOutcome added = AddToCatalogue(*engine, db, {first});
    ASSERT_TRUE(added.error.isEmpty()) << added.error.toStdString();
    ASSERT_EQ(added.lines.size(), 1);
    // found is false when the archive was new and has now been recorded, true when the catalogue
    // knew it already; the last check of this test relies on that.
    ASSERT_FALSE(added.lines[0].found);

    const QString again = dir.filePath("again.zip");
    ASSERT_TRUE(MakeZip(again, {entries[2], entries[0], entries[1]},
                        "-=[ Courtesy of Some BBS +1 555 0100 ]=-\r\n"));
    // The two must differ as files, or a plain hash of the archive would match them and the
    // comparison by content would go untested.
    ASSERT_NE(Sha256OfFile(again), Sha256OfFile(first));
    const QString changed = dir.filePath("changed.zip");
    // One letter changes, tool to tooL. Names, sizes, order and comment stay those of the first
    // archive, so only the decoded bytes can tell the two apart.
    ASSERT_TRUE(MakeZip(changed, {entries[0], {"tool.exe", "MZ tooL"}, entries[2]}, "uploaded first"));

    const CatalogueOutcome found = FindInCatalogue(db, {again, changed}, engine.get());
    ASSERT_EQ(found.lines.size(), 2);
    // AddToCatalogue dates the record itself, so the day of the run is expected here and not the
    // fixed date of entry().
    EXPECT_EQ(found.lines[0].text, "already released as grp-tool.zip on " + QDate::currentDate().toString(Qt::ISODate));
    EXPECT_FALSE(found.lines[1].found);

    CheckOptions options;
    options.catalogPath = db;
    const CheckOutcome outcome = CheckReleases(*engine, {again, changed}, options);
    ASSERT_EQ(outcome.report.archives.size(), 2);
    EXPECT_TRUE(std::any_of(outcome.report.archives[0].findings.begin(), outcome.report.archives[0].findings.end(),
                            [](const Finding& f) { return f.kind == FindingKind::Catalogued; }));
    for (const Finding& f : outcome.report.archives[1].findings) EXPECT_NE(f.kind, FindingKind::Catalogued);

    // Adding it again records nothing twice.
    const CatalogueOutcome twice = AddToCatalogue(*engine, db, {again});
    ASSERT_EQ(twice.lines.size(), 1);
    EXPECT_TRUE(twice.lines[0].found);
}

TEST(Catalogue, DamagedMissingForeignAndLockedFilesGiveAClearMessage) {
    QTemporaryDir dir;
    QString error;

    const QString damaged = dir.filePath("damaged.sqlite");
    // The length 16 keeps the zero byte that ends SQLite's header string; from the bare literal
    // QByteArray would stop before it. The file then starts like a database, with 4000 bytes of
    // 0x5a where its pages should be.
    ASSERT_TRUE(WriteAll(damaged, QByteArray("SQLite format 3\0", 16) + QByteArray(4000, '\x5a')));
    for (auto mode : {Catalogue::Mode::ReadOnly, Catalogue::Mode::Create}) {
        // Without this, the message from the ReadOnly round could satisfy the check in the Create
        // round.
        error.clear();
        EXPECT_FALSE(Catalogue::open(damaged, mode, &error));
        EXPECT_EQ(error, "The catalogue " + damaged + " cannot be used: the file is damaged or is not a database.");
    }
    const QString text = dir.filePath("notes.txt");
    ASSERT_TRUE(WriteAll(text, "just some notes, not a database at all\r\n"));
    EXPECT_FALSE(Catalogue::open(text, Catalogue::Mode::Create, &error));
    EXPECT_TRUE(error.contains("damaged or is not a database"));

    // A ReadOnly open must not bring the file into being, as SQLite's default open would; the
    // check that it is still absent guards that.
    EXPECT_FALSE(Catalogue::open(dir.filePath("none.sqlite"), Catalogue::Mode::ReadOnly, &error));
    EXPECT_TRUE(error.contains("does not exist yet"));
    EXPECT_FALSE(QFile::exists(dir.filePath("none.sqlite")));
    EXPECT_FALSE(Catalogue::open(dir.filePath("no/such/dir/cat.sqlite"), Catalogue::Mode::Create, &error));
    EXPECT_TRUE(error.startsWith("The catalogue ")) << error.toStdString();

    const QString foreign = dir.filePath("foreign.sqlite");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "foreign");
        db.setDatabaseName(foreign);
        ASSERT_TRUE(db.open());
        // The table has the catalogue's own name but none of its columns, so looking for a table
        // called releases is not enough to turn this file away.
        QSqlQuery(db).exec("CREATE TABLE releases (what TEXT)");
        db.close();
    }
    // The handle and the temporary query are gone by now; Qt warns that the connection is still in
    // use if one outlives this call.
    QSqlDatabase::removeDatabase("foreign");
    EXPECT_FALSE(Catalogue::open(foreign, Catalogue::Mode::Create, &error));
    EXPECT_TRUE(error.contains("not a catalogue of releases"));

    // Another program holds the file with a write lock.
    const QString locked = dir.filePath("locked.sqlite");
    ASSERT_TRUE(Catalogue::open(locked, Catalogue::Mode::Create, &error));
    {
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "other");
        other.setDatabaseName(locked);
        ASSERT_TRUE(other.open());
        QSqlQuery hold(other);
        // The exclusive transaction stays open until the ROLLBACK, so the catalogue below runs
        // into the lock at the latest when it writes.
        ASSERT_TRUE(hold.exec("BEGIN EXCLUSIVE"));
        auto catalogue = Catalogue::open(locked, Catalogue::Mode::Create, &error);
        // The lock may surface in open() or only in add(); either is accepted as long as the call
        // that fails reports it.
        if (catalogue) {
            EXPECT_FALSE(catalogue->add(entry("a.zip", "ff"), &error));
        }
        EXPECT_TRUE(error.contains("locked")) << error.toStdString();
        hold.exec("ROLLBACK");
        other.close();
    }
    QSqlDatabase::removeDatabase("other");

    // The check goes on without the catalogue and says why.
    auto engine = createZipEngine();
    const QString archive = dir.filePath("a.zip");
    ASSERT_TRUE(MakeZip(archive, {{"file_id.diz", "A\r\n"}}));
    CheckOptions options;
    options.catalogPath = damaged;
    const CheckOutcome outcome = CheckReleases(*engine, {archive}, options);
    ASSERT_EQ(outcome.errors.size(), 1);
    EXPECT_TRUE(outcome.errors[0].contains("damaged"));
    EXPECT_EQ(outcome.report.archives.size(), 1);
}

// The names of a database's tables and views, and the rows of its table `notes` if any.
QStringList SchemaOf(const QString& path) {
    // Collects lines such as "table notes" and "row keep me", so one comparison of two lists
    // covers both the schema and the user's data.
    QStringList names;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "schema");
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery query(db);
            query.exec("SELECT type || ' ' || name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY name");
            while (query.next()) names << query.value(0).toString();
            if (query.exec("SELECT what FROM notes"))
                while (query.next()) names << "row " + query.value(0).toString();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("schema");
    return names;
}

// Runs the statements in order on a new file; after the first failure the && keeps the rest from
// running. An empty list is valid: opening alone has to leave a file behind, which the check of
// the path confirms. The connection name is the same on every call, so it is removed before
// returning.
bool MakeDatabase(const QString& path, const QStringList& statements) {
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "make");
        db.setDatabaseName(path);
        ok = db.open();
        for (const QString& sql : statements) ok = ok && QSqlQuery(db).exec(sql);
        db.close();
    }
    QSqlDatabase::removeDatabase("make");
    return ok && QFileInfo::exists(path);
}

TEST(Catalogue, AddingToAnotherProgramsDatabaseIsRefusedAndAnEmptyOneBecomesACatalogue) {
    struct Case {
        const char* what;
        QStringList statements;
        bool accepted;
    };
    // Written out here and not made by Catalogue, so that the last case is a catalogue with a
    // second table before Catalogue first opens it.
    const QString catalogueTable =
        "CREATE TABLE releases (id INTEGER PRIMARY KEY, name TEXT NOT NULL, size INTEGER NOT NULL, "
        "sha256 TEXT NOT NULL, description TEXT NOT NULL DEFAULT '', added TEXT NOT NULL)";
    const Case cases[] = {
        {"a database of another program's notes",
         {"CREATE TABLE notes (what TEXT)", "INSERT INTO notes VALUES ('keep me')"},
         false},
        {"a database of one view and nothing else", {"CREATE VIEW answer AS SELECT 42"}, false},
        {"a database of an empty table of another name", {"CREATE TABLE notes (what TEXT)"}, false},
        {"a database created empty", {}, true},
        {"a catalogue with a table of the user's own beside it",
         {catalogueTable, "CREATE TABLE notes (what TEXT)", "INSERT INTO notes VALUES ('mine')"},
         true},
    };
    QTemporaryDir dir;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath(QString("db%1.sqlite").arg(n++));
        ASSERT_TRUE(MakeDatabase(path, c.statements));
        // Taken before Catalogue touches the file. For the first case it holds "table notes" and
        // "row keep me", for the empty database nothing.
        const QStringList before = SchemaOf(path);
        QString error;
        auto catalogue = Catalogue::open(path, Catalogue::Mode::Create, &error);
        if (!c.accepted) {
            EXPECT_FALSE(catalogue);
            EXPECT_EQ(error, "The catalogue " + path +
                                 " cannot be used: it is a database, but not a catalogue of releases.");
            EXPECT_EQ(SchemaOf(path), before);  // not a table more, not a row less
            continue;
        }
        ASSERT_TRUE(catalogue) << error.toStdString();
        ASSERT_TRUE(catalogue->add(entry("a.zip", "ab12"), &error)) << error.toStdString();
        catalogue.reset();
        auto again = Catalogue::open(path, Catalogue::Mode::ReadOnly, &error);
        ASSERT_TRUE(again) << error.toStdString();
        const auto found = again->findByHash("ab12", &error);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->name, "a.zip");
        // An accepted file may gain tables, so the old lines need only still be there: for the
        // last case "table notes", "table releases" and "row mine".
        for (const QString& kept : before) EXPECT_TRUE(SchemaOf(path).contains(kept)) << kept.toStdString();
    }
}

// "Add to Catalogue" with one worker on a file of 384 MiB and a small archive after it:
// "Abort" a few blocks into the large file's hash. The window is slow to draw after the click
// (10 ms a block), so the hash had its time to finish by itself long before its end: it must
// have been stopped inside, and nothing of it, nor of the archive after it, recorded.
TEST(Catalogue, AbortStopsTheHashOfALargeArchiveAndRecordsNothingOfIt) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString big = dir.filePath("BIG.ZIP");
    {
        QFile file(big);
        // resize() sets the length without the test writing any data: 384 << 20 is 402653184
        // bytes. The file need not be a real ZIP, as the run is stopped while still hashing it.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(qint64(384) << 20));
    }
    const QString next = dir.filePath("NEXT.ZIP");
    ASSERT_TRUE(MakeZip(next, {{"file_id.diz", "Next\r\n"}}));

    AppState state;
    FakeUi ui;
    ui.state = &state;
    // Both folders lead to the temporary directory, so the catalogue is made there as
    // catalogue.sqlite.
    state.HomeDir = state.ConfigDir = dir.path();
    state.BatchJobs = 1;
    state.Dolist = {big, next};
    int percentAtAbort = -1, percentMost = 0;
    // Plays the user from inside the event processing. The first progress strictly between 0 and
    // 100 sets AbortFlag; later calls note the highest percentage shown and sleep. At 100 the hash
    // is over and at 0 no progress shows yet, so neither would prove a stop inside the file.
    ui.onProcessEvents = [&] {
        if (state.AbortFlag == 0 && ui.fileProgress > 0 && ui.fileProgress < 100) {
            state.AbortFlag = 1;
            percentAtAbort = percentMost = ui.fileProgress;
        } else if (state.AbortFlag == 1) {
            percentMost = std::max(percentMost, ui.fileProgress);
            QThread::msleep(10);
        }
    };
    auto engine = createZipEngine();
    Session session(state, ui, *engine);
    QString summary;
    DoAddToCatalogue(session, [&](const QString& text) { summary = text; });

    ASSERT_GT(percentAtAbort, 0) << "Abort never came inside the large file";
    // The bound leaves room for blocks already under way when the flag was set; a hash that
    // ignored the flag would run on past it.
    EXPECT_LT(percentMost, 50);
    const QString db = dir.filePath("catalogue.sqlite");
    EXPECT_EQ(summary, "Aborted: 0 archives added to the catalogue " + db + ".");
    EXPECT_EQ(state.statusOfFiles.messages,
              QStringList{"Add to Catalogue was stopped: not every archive was added."});
    EXPECT_EQ(ui.overallValue, 0);
    EXPECT_FALSE(ui.statusFrameVisible);
    EXPECT_TRUE(ui.controlsEnabled);
    QString error;
    // ReadOnly refuses a missing file, so this open also shows that the catalogue had been
    // created; the empty set of sizes then shows that neither archive was recorded.
    auto catalogue = Catalogue::open(db, Catalogue::Mode::ReadOnly, &error);
    ASSERT_TRUE(catalogue) << error.toStdString();
    EXPECT_EQ(catalogue->sizes(&error), QSet<qint64>{});
}

}  // namespace

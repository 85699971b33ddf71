// quarrow-cli check, sfv and catalog, run as the built program on real archives.

#include <gtest/gtest.h>

#include "batch/ReleaseFactsReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "support/ZipFixtures.h"

using namespace quarrow::test;

namespace {

// What one run of the program left behind. exitCode is -1 when the program crashed, a value that
// no test expects.
struct Result {
    int exitCode = -1;
    QStringList out;  // the lines of standard output
    QString err;
};

// Each test gets a fresh config directory and a fresh work directory side by side, so files such
// as a catalogue can be kept out of the folder with the archives. nfo.cfg names release.nfo, which
// is the NFO entry that release() puts into its archives.
class CheckCli : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        config = dir.filePath("config");
        work = dir.filePath("work");
        QDir().mkpath(config);
        QDir().mkpath(work);
        ASSERT_TRUE(WriteAll(config + "/nfo.cfg", "release.nfo\r\n"));
    }

    // Runs the program to its end with the test's own configuration. HOME points into the
    // temporary directory, which keeps the user's real home out of the test, and the working
    // directory is the one release() writes to.
    Result run(const QStringList& args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", dir.path());
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(work);
        p.start(QStringLiteral(QUARROW_BIN_DIR "/quarrow-cli"), QStringList{"--config-dir", config} + args);
        p.waitForFinished(120000);
        QString out = QString::fromUtf8(p.readAllStandardOutput());
        // Removes just the last line end, because splitting "a\nb\n" as it is would give a third,
        // empty line. Blank lines inside the output stay and would make a comparison fail.
        if (out.endsWith('\n')) out.chop(1);
        // Splitting an empty string gives a list with one empty string, so no output is turned
        // into an empty list here. That lets the tests use isEmpty() and exact counts of lines.
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                out.isEmpty() ? QStringList() : out.split('\n'), QString::fromUtf8(p.readAllStandardError())};
    }

    // A release that passes every check: description, NFO, a good archive.
    QString release(const QString& name, const QByteArray& diz = "Cool Tool 2.0\r\nby GRP\r\n",
                    const QByteArray& payload = "MZ tool") {
        const QString path = work + "/" + name;
        QVector<FixtureEntry> entries{{"TOOL.EXE", payload}, {"release.nfo", "nfo\r\n"}};
        // A null QByteArray leaves the description out. An empty one that is not null would still
        // be stored, as an entry of zero bytes.
        if (!diz.isNull()) entries.prepend({"file_id.diz", diz});
        EXPECT_TRUE(MakeZip(path, entries));
        return path;
    }

    QTemporaryDir dir;
    QString config, work;
};

TEST_F(CheckCli, CheckPrintsOneLinePerFindingAndExitsOneWhenThereIsAny) {
    // The control case: an archive from release() with its defaults gives no output and exit code
    // 0, so the findings below come from what is changed in each archive.
    const QString clean = release("clean.zip");
    Result r = run({"check", clean});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty()) << r.out.join('\n').toStdString();

    const QString bare = release("bare.zip", QByteArray(), "other");
    // The descriptions say volumes 1 and 3 of 3, so the set lacks volume 2. The set's name in the
    // output, grp-set, is the file name without its number and extension.
    const QString v1 = release("grp-set01.zip", "Set by GRP\r\n[01/03]\r\n", "one");
    const QString v3 = release("grp-set03.zip", "Set by GRP\r\n[03/03]\r\n", "three");
    r = run({"check", bare, v1, v3});
    EXPECT_EQ(r.exitCode, 1);
    // Findings on single archives name the full path and come before findings on sets, which name
    // the set. The two volumes have no line of their own, as each is fine by itself.
    EXPECT_EQ(r.out, (QStringList{bare + "  no description (file_id.diz, FILE_ID.ANS, DESC.SDI, DESCRIPT.ION)",
                                  "grp-set  missing volumes: 2"}));
}

TEST_F(CheckCli, CheckJsonGivesAnObjectPerArchiveAndPerSet) {
    const QString clean = release("clean.zip");
    const QString v1 = release("grp-set01.zip", "Set by GRP\r\n[01/02]\r\n", "one");
    // One line of 46 characters, which is enough for the diz-too-wide finding.
    const QString wide = release("wide.zip", QByteArray(46, 'w') + "\r\n", "wide");
    const Result r = run({"check", "--json", clean, v1, wide});
    EXPECT_EQ(r.exitCode, 1);
    // Three archives and one set give four lines. The archives come in the order of the command
    // line, so index 0 is clean.zip, index 2 is wide.zip and index 3 is the set.
    ASSERT_EQ(r.out.size(), 4) << r.out.join('\n').toStdString();
    QVector<QJsonObject> objects;
    for (const QString& line : r.out) {
        QJsonParseError error;
        objects << QJsonDocument::fromJson(line.toUtf8(), &error).object();
        // Every line is parsed alone, so an object that ran over two lines would fail here.
        ASSERT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
    }
    EXPECT_EQ(objects[0]["archive"].toString(), clean);
    // With --json an archive without findings still gets its object, with an empty array, where
    // the text form prints nothing.
    EXPECT_TRUE(objects[0]["findings"].toArray().isEmpty());
    EXPECT_EQ(objects[2]["findings"].toArray()[0].toObject()["kind"].toString(), "diz-too-wide");
    EXPECT_EQ(objects[3]["set"].toString(), "grp-set");
    // The set holds just v1, since the names of the other two archives carry no volume number.
    // With [01/02] and only volume 1 given, the missing one is 2.
    EXPECT_EQ(objects[3]["archives"].toArray(), QJsonArray{v1});
    EXPECT_EQ(objects[3]["findings"].toArray()[0].toObject(),
              (QJsonObject{{"kind", "set-missing"}, {"detail", "2"}}));
}

// An archive nothing here reads is a note of its own, never a bad archive: the check of a
// file area holding one still passes.
TEST_F(CheckCli, AnUnsupportedArchiveIsANoteNotABadArchive) {
    const QString ultra = work + "/ultra.zip";
    ASSERT_TRUE(WriteAll(ultra, QByteArray("UC2\x1a", 4) + QByteArray(300, 'u')));
    const Result r = run({"check", "--json", ultra});
    EXPECT_EQ(r.exitCode, 0) << r.out.join('\n').toStdString();
    ASSERT_FALSE(r.out.isEmpty());
    const QJsonObject o = QJsonDocument::fromJson(r.out[0].toUtf8()).object();
    QStringList kinds;
    for (const QJsonValue& f : o["findings"].toArray()) kinds << f.toObject()["kind"].toString();
    EXPECT_TRUE(kinds.contains("unsupported-archive")) << r.out[0].toStdString();
    EXPECT_FALSE(kinds.contains("bad-archive")) << r.out[0].toStdString();
    EXPECT_EQ(o["verdict"].toString(), "unsupported");
}

TEST_F(CheckCli, UsageErrorsExitWithTwo) {
    // In order: no archive, an unknown option, an option without its value, sfv without a mode,
    // sfv with both modes, create without archives, add without archives, and an action that
    // catalog does not know. Code 2 keeps a wrong command line apart from code 1, which means
    // findings or a failure.
    for (const QStringList& args :
         {QStringList{"check"}, QStringList{"check", "--bogus", "a.zip"}, QStringList{"check", "--catalog"},
          QStringList{"sfv", "a.zip"}, QStringList{"sfv", "--verify", "a.sfv", "--create", "b.sfv", "a.zip"},
          QStringList{"sfv", "--create", "b.sfv"}, QStringList{"catalog", "add"},
          QStringList{"catalog", "remove", "a.zip"}}) {
        const Result r = run(args);
        EXPECT_EQ(r.exitCode, 2) << args.join(' ').toStdString();
        // The usage text goes to standard error, so a script reading standard output does not take
        // it for results.
        EXPECT_TRUE(r.err.contains("usage:")) << args.join(' ').toStdString();
    }
}

TEST_F(CheckCli, SfvCreateThenVerify) {
    const QString a = release("a.zip", "A\r\n", "a");
    const QString b = release("b.zip", "B\r\n", "b");
    const QString sfv = work + "/rel.sfv";
    // The archives are given by full path, yet verify below reports them by bare name.
    Result r = run({"sfv", "--create", sfv, a, b});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    r = run({"sfv", "--verify", sfv});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, (QStringList{"a.zip  OK", "b.zip  OK"}));

    // rel.sfv was written before these three changes and is not updated. So a.zip is listed but
    // gone, b.zip is listed with the checksum of its earlier content, and c.zip is there but not
    // listed.
    release("b.zip", "B\r\n", "b changed");
    QFile::remove(a);
    release("c.zip", "C\r\n", "c");
    r = run({"sfv", "--verify", sfv});
    EXPECT_EQ(r.exitCode, 1);
    // c.zip was not named on the command line, so verify also looks for archives in the folder
    // that the list leaves out.
    EXPECT_EQ(r.out, (QStringList{"a.zip  MISSING", "b.zip  BAD", "c.zip  not listed"}));

    // A list that cannot be read is a failure of the run, code 1, and not a wrong command line,
    // code 2. The message must name the file.
    r = run({"sfv", "--verify", work + "/none.sfv"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("none.sfv")) << r.err.toStdString();
}

TEST_F(CheckCli, SfvVerifyReadsNothingOutsideTheSfvsFolder) {
    const QString a = release("a.zip", "A\r\n", "a");
    const QString sfv = work + "/rel.sfv";
    ASSERT_EQ(run({"sfv", "--create", sfv, a}).exitCode, 0);
    ASSERT_TRUE(WriteAll(dir.filePath("secret.bin"), "123456789"));
    QByteArray lines = ReadAll(sfv);
    lines += "../secret.bin cbf43926\r\n" + dir.filePath("secret.bin").toUtf8() + " cbf43926\r\n";
    ASSERT_TRUE(WriteAll(sfv, lines));
    const Result r = run({"sfv", "--verify", sfv});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, (QStringList{"a.zip  OK", "../secret.bin  outside the SFV's folder, not read",
                                  dir.filePath("secret.bin") + "  outside the SFV's folder, not read"}));

    const Result create = run({"sfv", "--create", sfv, a, dir.filePath("secret.bin")});
    EXPECT_EQ(create.exitCode, 1);
    EXPECT_TRUE(create.err.contains("outside the folder of")) << create.err.toStdString();
    EXPECT_EQ(ReadAll(sfv), lines);
}

TEST_F(CheckCli, CatalogAddFindAndARenamedRelease) {
    // The database does not exist yet and add creates it. A check with a missing catalogue fails
    // instead, as the next test shows.
    const QString db = dir.filePath("releases.sqlite");
    const QString a = release("grp-tool.zip");
    const QString b = release("other.zip", "Other\r\n", "other");
    Result r = run({"catalog", "--catalog", db, "add", a});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringList{a + "  added to the catalogue"});
    // The messages give the day of the first add in ISO form, year, month and day, so the expected
    // text is built from today's date.
    const QString today = QDate::currentDate().toString(Qt::ISODate);

    // the same content again is not recorded twice
    r = run({"catalog", "--catalog", db, "add", a});
    EXPECT_EQ(r.out, QStringList{a + "  already released as grp-tool.zip on " + today});

    const QString renamed = work + "/renamed.zip";
    // Only the file's name changes here. That find still knows the archive, and answers with the
    // old name grp-tool.zip, shows that releases are matched by content.
    ASSERT_TRUE(QFile::rename(a, renamed));
    r = run({"catalog", "--catalog", db, "find", renamed, b});
    EXPECT_EQ(r.exitCode, 1);  // other.zip is new
    // Each archive gets its own line in the order given, and one that is not in the catalogue does
    // not stop the rest.
    EXPECT_EQ(r.out, (QStringList{renamed + "  already released as grp-tool.zip on " + today,
                                  b + "  not in the catalogue"}));

    // The archive passes the other checks, so the exit code 1 comes from the catalogue alone:
    // under check, an earlier release counts as a finding.
    r = run({"check", "--json", "--catalog", db, renamed});
    EXPECT_EQ(r.exitCode, 1);
    ASSERT_EQ(r.out.size(), 1);
    // Compared as raw text and not as a parsed object, so the order of the two keys, kind and then
    // detail, is checked as well.
    EXPECT_TRUE(r.out[0].contains("{\"kind\":\"catalogued\",\"detail\":\"already released as grp-tool.zip on " +
                                  today + "\"}"))
        << r.out[0].toStdString();
}

// catalog add on eight workers: the lines in the order given, a copy of an earlier archive
// found as already released, the same catalogue as one worker makes.
TEST_F(CheckCli, CatalogAddOnManyWorkersRecordsInTheOrderGiven) {
    QStringList archives;
    for (int i = 0; i < 12; ++i)
        archives << release(QStringLiteral("rel%1.zip").arg(i), "Release\r\n", QByteArray(1000 + i, char('a' + i)));
    const QString copy = work + "/copy-of-rel3.zip";
    ASSERT_TRUE(QFile::copy(archives[3], copy));
    archives << copy;
    QStringList lines[2];
    for (int jobs : {1, 8}) {
        const QString db = dir.filePath(QStringLiteral("cat%1.sqlite").arg(jobs));
        const Result r = run(QStringList{"catalog", "--catalog", db, "--jobs", QString::number(jobs), "add"} + archives);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        lines[jobs == 8] = r.out;
    }
    ASSERT_EQ(lines[1].size(), 13);
    EXPECT_EQ(lines[0], lines[1]);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(lines[1][i], archives[i] + "  added to the catalogue");
    EXPECT_TRUE(lines[1][12].startsWith(copy + "  already released as rel3.zip on ")) << lines[1][12].toStdString();
}

// Two teams without a server: each exports its catalogue as a plain list, and merging the
// other's list makes one catalogue that knows every release once; the list is sorted, so two
// exports of the same releases are the same bytes. A damaged list merges nothing.
TEST_F(CheckCli, CatalogExportAndImportMergeTwoCatalogues) {
    const QString r1 = release("r1.zip", "First\r\nline two\r\n", "one");
    const QString r2 = release("r2.zip", "Second\r\n", "two");
    const QString r3 = release("r3.zip", QByteArray(), "three");
    const QString a = dir.filePath("a.sqlite"), b = dir.filePath("b.sqlite");
    ASSERT_EQ(run({"catalog", "--catalog", a, "add", r1, r2}).exitCode, 0);
    ASSERT_EQ(run({"catalog", "--catalog", b, "add", r3, r2}).exitCode, 0);
    const QString listA = dir.filePath("a.txt");
    Result r = run({"catalog", "--catalog", a, "export", listA});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringList{listA + "  2 releases written"});
    QFile exported(listA);
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = exported.readAll().split('\n');
    ASSERT_EQ(lines.size(), 4);  // the comment, two releases, the end
    EXPECT_TRUE(lines[0].startsWith("#"));
    for (const QString& path : {r1, r2}) {
        const QString sha = quarrow::Sha256OfFile(path);
        const QByteArray* found = nullptr;
        for (const QByteArray& line : lines)
            if (line.startsWith(sha.toLatin1())) found = &line;
        ASSERT_TRUE(found) << path.toStdString();
        const QList<QByteArray> fields = found->split('\t');
        ASSERT_EQ(fields.size(), 5);
        EXPECT_EQ(fields[1].size(), 8);
        EXPECT_EQ(fields[2].toLongLong(), QFileInfo(path).size());
        EXPECT_EQ(QString::fromUtf8(fields[3]), QFileInfo(path).fileName());
        EXPECT_EQ(fields[4], path == r1 ? "First" : "Second");
    }
    EXPECT_LT(lines[1], lines[2]);  // sorted

    r = run({"catalog", "--catalog", b, "import", listA});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringList{listA + "  1 release added, 1 known already"});
    r = run({"catalog", "--catalog", b, "find", r1, r2, r3});
    EXPECT_EQ(r.exitCode, 0) << r.out.join('\n').toStdString();
    // Merged the other way as well, both catalogues write the same list.
    const QString listB = dir.filePath("b.txt"), listA2 = dir.filePath("a2.txt");
    ASSERT_EQ(run({"catalog", "--catalog", b, "export", listB}).exitCode, 0);
    ASSERT_EQ(run({"catalog", "--catalog", a, "import", listB}).exitCode, 0);
    ASSERT_EQ(run({"catalog", "--catalog", a, "export", listA2}).exitCode, 0);
    QFile one(listB), two(listA2);
    ASSERT_TRUE(one.open(QIODevice::ReadOnly) && two.open(QIODevice::ReadOnly));
    EXPECT_EQ(one.readAll(), two.readAll());

    const QString damaged = dir.filePath("damaged.txt");
    ASSERT_TRUE(WriteAll(damaged, QByteArray(64, 'a') + "\t-\t10\tnew.zip\tNew\nnot a line\n"));
    const QString c = dir.filePath("c.sqlite");
    r = run({"catalog", "--catalog", c, "import", damaged});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("line 2: not a line of a catalogue list")) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(c));  // read whole before anything is written
    ASSERT_EQ(run({"catalog", "--catalog", c, "add", r3}).exitCode, 0);
    EXPECT_EQ(run({"catalog", "--catalog", c, "import", damaged}).exitCode, 1);
    r = run({"catalog", "--catalog", c, "export", dir.filePath("c.txt")});
    EXPECT_EQ(r.out, QStringList{dir.filePath("c.txt") + "  1 release written"});
}

TEST_F(CheckCli, ADamagedCatalogueIsNamedAndTheCommandFails) {
    const QString db = dir.filePath("damaged.sqlite");
    ASSERT_TRUE(WriteAll(db, QByteArray("SQLite format 3\0", 16) + QByteArray(4000, '\x5a')));
    const QString a = release("a.zip");
    const QString message = "The catalogue " + db + " cannot be used: the file is damaged or is not a database.";
    for (const QStringList& args : {QStringList{"catalog", "--catalog", db, "add", a},
                                    QStringList{"catalog", "--catalog", db, "find", a},
                                    QStringList{"check", "--catalog", db, a}}) {
        const Result r = run(args);
        EXPECT_EQ(r.exitCode, 1) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(message)) << r.err.toStdString();
    }
    // The first check against a catalogue not made yet: nothing was released before, the
    // catalogue is made, and a later add and check use it.
    const QString none = dir.filePath("none.sqlite");
    Result r = run({"check", "--catalog", none, a});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty()) << r.out.join('\n').toStdString();
    EXPECT_TRUE(QFileInfo(none).isFile());
    ASSERT_EQ(run({"catalog", "--catalog", none, "add", a}).exitCode, 0);
    r = run({"check", "--catalog", none, a});
    EXPECT_EQ(r.exitCode, 1);
    ASSERT_EQ(r.out.size(), 1);
    EXPECT_TRUE(r.out[0].contains("already released as a.zip")) << r.out[0].toStdString();
}

TEST_F(CheckCli, CatalogAddLeavesAnotherProgramsDatabaseAlone) {
    const QString db = dir.filePath("notes.sqlite");
    {
        QSqlDatabase notes = QSqlDatabase::addDatabase("QSQLITE", "notes");
        notes.setDatabaseName(db);
        ASSERT_TRUE(notes.open());
        ASSERT_TRUE(QSqlQuery(notes).exec("CREATE TABLE notes (what TEXT)"));
        notes.close();
    }
    QSqlDatabase::removeDatabase("notes");
    const QByteArray before = ReadAll(db);
    const QString a = release("a.zip");
    const Result r = run({"catalog", "--catalog", db, "add", a});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("The catalogue " + db +
                               " cannot be used: it is a database, but not a catalogue of releases."))
        << r.err.toStdString();
    EXPECT_FALSE(r.out.join('\n').contains("added to the catalogue"));
    EXPECT_EQ(ReadAll(db), before);
}

}  // namespace

namespace {

// Good, bad, skipped and vanished archives among releases of a set: the same lines for one
// worker and for eight, and each archive's object carries its test's verdict, code and
// messages after its archive and findings.
TEST_F(CheckCli, OneAndEightJobsGiveTheSameOutputAndTheJsonCarriesTheTest) {
    const QString clean = release("clean.zip");
    const QString bare = release("bare.zip", QByteArray(), "other");
    const QString v1 = release("grp-set01.zip", "Set by GRP\r\n[01/03]\r\n", "one");
    const QString v3 = release("grp-set03.zip", "Set by GRP\r\n[03/03]\r\n", "three");
    const QString broken = work + "/broken.zip";
    const QString crypt = work + "/crypt.zip";
    ASSERT_TRUE(QFile::copy(Corpus("libzip-regress/broken.zip"), broken));
    ASSERT_TRUE(QFile::copy(Corpus("libzip-regress/encrypt.zip"), crypt));
    const QString gone = work + "/gone.zip";
    const QStringList archives{clean, broken, bare, v1, crypt, gone, v3};

    for (const bool json : {false, true}) {
        SCOPED_TRACE(json ? "--json" : "text");
        const QStringList options = json ? QStringList{"--json"} : QStringList{};
        const Result one = run(QStringList{"--jobs", "1", "check"} + options + archives);
        const Result eight = run(QStringList{"--jobs", "8", "check"} + options + archives);
        // --jobs after the command name works too.
        const Result after = run(QStringList{"check", "--jobs", "8"} + options + archives);
        EXPECT_EQ(one.exitCode, 1) << one.err.toStdString();
        EXPECT_EQ(eight.exitCode, 1);
        EXPECT_EQ(after.exitCode, 1);
        EXPECT_EQ(one.out, eight.out);
        EXPECT_EQ(one.out, after.out);
        EXPECT_TRUE(one.out.join('\n').contains("grp-set  missing volumes: 2") || json)
            << one.out.join('\n').toStdString();
        if (!json) continue;

        ASSERT_EQ(one.out.size(), archives.size() + 1) << one.out.join('\n').toStdString();
        QHash<QString, QJsonObject> byArchive;
        for (int i = 0; i < archives.size(); ++i) {
            const QString& line = one.out[i];
            // The keys in their order: archive, findings, then the test's.
            const qsizetype a = line.indexOf("\"archive\":"), f = line.indexOf(",\"findings\":"),
                            v = line.indexOf(",\"verdict\":"), c = line.indexOf(",\"code\":"),
                            m = line.indexOf(",\"messages\":");
            EXPECT_TRUE(a == 1 && a < f && f < v && v < c && c < m) << line.toStdString();
            QJsonParseError error;
            const QJsonObject o = QJsonDocument::fromJson(line.toUtf8(), &error).object();
            ASSERT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
            byArchive.insert(o["archive"].toString(), o);
        }
        EXPECT_EQ(byArchive.size(), archives.size());
        struct Expect {
            QString archive, verdict;
            bool codeZero;
            const char* message;  // a part of one of the messages, or none
        };
        for (const Expect& e : {Expect{clean, "good", true, nullptr}, Expect{bare, "good", true, nullptr},
                                Expect{broken, "bad", false, nullptr}, Expect{gone, "bad", false, nullptr},
                                Expect{crypt, "encrypted", false, "Some files were skipped"}}) {
            SCOPED_TRACE(e.archive.toStdString());
            const QJsonObject o = byArchive.value(e.archive);
            EXPECT_EQ(o["verdict"].toString(), e.verdict);
            EXPECT_EQ(o["code"].toInt() == 0, e.codeZero) << o["code"].toInt();
            const QStringList messages = o["messages"].toVariant().toStringList();
            if (e.verdict == "good") EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
            if (e.message) EXPECT_TRUE(messages.join('|').contains(e.message)) << messages.join('|').toStdString();
            // No message repeats the archive's path in front.
            for (const QString& message : messages) EXPECT_FALSE(message.startsWith(e.archive));
        }
        EXPECT_EQ(byArchive.value(crypt)["code"].toInt(), 40);
        const QJsonArray brokenFindings = byArchive.value(broken)["findings"].toArray();
        EXPECT_TRUE(QJsonDocument(brokenFindings).toJson().contains("bad-archive"));
        // The set's object is as before.
        EXPECT_TRUE(one.out.last().startsWith("{\"set\":\"grp-set\"")) << one.out.last().toStdString();
    }
}

TEST_F(CheckCli, CheckAndProcessUseTheJunkAndKeepListsBesideTheSettings) {
    const auto make = [&](const QString& name) {
        const QString path = work + "/" + name;
        EXPECT_TRUE(MakeZip(path, {{"file_id.diz", "Cool Tool 2.0\r\nby GRP\r\n"},
                                   {"TOOL.EXE", "MZ tool"},
                                   {"release.nfo", "nfo\r\n"},
                                   {"site-elite.nfo", "ad"},
                                   {"Visit Us.url", "[InternetShortcut]"},
                                   {"Thumbs.db", "x"}}));
        return path;
    };
    // A first start: the junk list a new user gets is written and used at once.
    const QString first = make("first.zip");
    Result r = run({"check", "--json", first});
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    ASSERT_EQ(r.out.size(), 1);
    EXPECT_TRUE(r.out[0].contains("{\"kind\":\"junk\",\"detail\":\"unwanted files that Process removes: "
                                  "Thumbs.db, Visit Us.url, site-elite.nfo\"}"))
        << r.out[0].toStdString();
    EXPECT_TRUE(QFileInfo::exists(config + "/junklist.cfg"));
    EXPECT_TRUE(QFileInfo::exists(config + "/keeplist.cfg"));

    // The user's own lists: every NFO is junk but the group's, thumbs.db is kept.
    ASSERT_TRUE(QFile::remove(first));
    ASSERT_TRUE(WriteAll(dir.filePath("comment.txt"), "our comment\r\n"));
    ASSERT_TRUE(WriteAll(dir.filePath("grp.nfo"), "our nfo\r\n"));
    ASSERT_TRUE(WriteAll(config + "/quarrow.cfg", (dir.filePath("tmp") + "\r\n" + dir.filePath("comment.txt") + "\r\n" +
                                                   dir.filePath("grp.nfo") + "\r\n\r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n")
                                                      .toUtf8()));
    ASSERT_TRUE(WriteAll(config + "/shitlist.cfg", "pattern:*.nfo\r\n"));
    ASSERT_TRUE(WriteAll(config + "/junklist.cfg", "pattern:*.URL\r\nthumbs.db\r\n"));
    ASSERT_TRUE(WriteAll(config + "/keeplist.cfg", "release.nfo\r\nTHUMBS.DB\r\n"));
    const QString own = make("own.zip");
    r = run({"check", own});
    EXPECT_EQ(r.out, QStringList{own + "  unwanted files that Process removes: Visit Us.url, site-elite.nfo"});
    r = run({"process", own});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(ZipEntryNames(own), (QStringList{"file_id.diz", "TOOL.EXE", "release.nfo", "Thumbs.db", "grp.nfo"}))
        << r.err.toStdString() << r.out.join('\n').toStdString();
}

}  // namespace

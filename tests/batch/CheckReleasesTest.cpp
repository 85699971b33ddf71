// "Check Releases" on real archives through the libzip engine: a directory of sets with a
// volume missing, one doubled and one beyond the count, descriptions that break the rules,
// missing parts, duplicates and the directory's SFV file.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "batch/CheckReleases.h"
#include "batch/ReleaseFactsReader.h"
#include "archive/Crc32.h"
#include "batch/SfvFiles.h"
#include "support/ZipFixtures.h"
#include "archive/LibzipEngine.h"

using namespace quarrow;
using namespace quarrow::test;

namespace {

// Builds small ZIPs in a temporary directory, hands some of them to CheckReleases and compares the
// findings. release() and volume() write the archives, options() gives the settings the checks
// start from, and archive() and kinds() pick one file's findings out of the report. An archive
// that merely lies in the directory can count towards sets and duplicates without being passed in,
// so an extra file may change another assertion. Hex() writes a CRC as eight upper-case digits
// padded with zeros, the form the SFV texts and the expected findings use. Directory and engine
// are new for each test.
QString Hex(const QByteArray& bytes) {
    return QString::number(Crc32(0, bytes.constData(), size_t(bytes.size())), 16).toUpper().rightJustified(8, u'0');
}

class CheckReleasesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid() && engine); }

    // Returns the full path of the archive; a second call with the same name replaces the file.
    // The entries are stored as description, GAME.EXE, release.nfo. The result is checked with
    // EXPECT because a fatal ASSERT cannot stand in a function that returns a value.
    QString release(const QString& name, const QByteArray& diz, const QByteArray& payload,
                    const QString& dizName = QStringLiteral("file_id.diz"), bool nfo = true) {
        QVector<FixtureEntry> entries{{QStringLiteral("GAME.EXE"), payload}};
        // Null leaves the description out altogether; an empty but non-null array would add an
        // entry of zero bytes.
        if (!diz.isNull()) entries.prepend({dizName, diz});
        if (nfo) entries << FixtureEntry{QStringLiteral("release.nfo"), "nfo\r\n"};
        const QString path = dir.filePath(name);
        EXPECT_TRUE(MakeZip(path, entries));
        return path;
    }
    // For volume 2 of 4 the description holds "[02/04]" and the payload is 302 bytes of 'c'. The
    // payload changes with n, so that different volumes are not duplicates in content.
    QString volume(const QString& name, int n, int total) {
        return release(name, QStringLiteral("Super Game by Foo\r\n[%1/%2]\r\n")
                                 .arg(n, 2, 10, QLatin1Char('0'))
                                 .arg(total, 2, 10, QLatin1Char('0'))
                                 .toLatin1(),
                       QByteArray(300 + n, char('a' + n)));
    }
    // Points into the report, which must therefore outlive the result; null when the file has no
    // record of its own.
    const ArchiveFindings* archive(const CheckReport& report, const QString& name) const {
        for (const ArchiveFindings& a : report.archives)
            if (a.path == dir.filePath(name)) return &a;
        return nullptr;
    }
    // Keeps the findings in the report's order, which the comparisons depend on. A file without a
    // record gives the same empty list as one with nothing to say.
    QVector<FindingKind> kinds(const CheckReport& report, const QString& name) const {
        QVector<FindingKind> out;
        if (const ArchiveFindings* a = archive(report, name))
            for (const Finding& f : a->findings) out << f.kind;
        return out;
    }
    CheckOptions options() const {
        CheckOptions o;
        o.nfoList = {QStringLiteral("release.nfo")};
        return o;
    }

    QTemporaryDir dir;
    std::unique_ptr<ZipEngine> engine = createZipEngine();
};

TEST_F(CheckReleasesTest, ADirectoryOfSetsWithAVolumeMissingOneDoubledAndOneBeyondTheCount) {
    QStringList checked;
    for (int v : {1, 2, 4}) checked << volume(QStringLiteral("grp-game%1.zip").arg(v, 2, 10, QLatin1Char('0')), v, 4);
    // the same volume 2 once more under another name: its set gets it twice
    checked << release("grp-game02b.zip", "Super Game by Foo\r\n[02/04]\r\n", "other bytes");
    // volume 5 of a set of 4
    checked << volume("grp-game05.zip", 5, 4);
    // grp-game03.zip is missing; an unchecked archive of the directory still counts
    volume("grp-game01-repack.zip", 1, 4);

    const CheckOutcome outcome = CheckReleases(*engine, checked, options());
    EXPECT_TRUE(outcome.errors.isEmpty()) << outcome.errors.join("; ").toStdString();
    ASSERT_EQ(outcome.report.sets.size(), 1);
    const SetFindings& set = outcome.report.sets[0];
    EXPECT_EQ(set.name, "grp-game");
    EXPECT_EQ(set.total, 4);
    EXPECT_EQ(set.archives.size(), 6);
    // A second finding of a kind replaces the first in this table, so it serves only the kinds
    // that occur once here; the two SetDuplicate findings are looked up in the list itself.
    QHash<FindingKind, QString> found;
    for (const Finding& f : set.findings) found.insert(f.kind, f.detail);
    EXPECT_EQ(found.value(FindingKind::SetMissing), "3");
    EXPECT_TRUE(set.findings.contains(Finding{FindingKind::SetDuplicate,
                                              "volume 1 more than once: grp-game01.zip, grp-game01-repack.zip"}));
    EXPECT_TRUE(set.findings.contains(
        Finding{FindingKind::SetDuplicate, "volume 2 more than once: grp-game02.zip, grp-game02b.zip"}));
    EXPECT_TRUE(found.value(FindingKind::SetExcess).contains("volume 5 beyond the count of 4: grp-game05.zip"));
    // volumes 1 and 2 both doubled: two set-duplicate findings
    EXPECT_EQ(std::count_if(set.findings.begin(), set.findings.end(),
                            [](const Finding& f) { return f.kind == FindingKind::SetDuplicate; }),
              2);
    // only the checked archives get records of their own
    EXPECT_EQ(outcome.report.archives.size(), checked.size());
    // Reads as volume 4 of 4, with volume 3 of its set missing.
    EXPECT_EQ(outcome.report.marks.value(dir.filePath("grp-game04.zip")).set, "4/4, 3 missing");
    EXPECT_TRUE(HasFindings(outcome.report));
}

// The NFO the checks read is the one the preview shows first: of several, the one at the
// archive's top level named like it, whatever the archive's order; a set's disk count comes
// from its disk line when no description gives one. A lone read-me .txt is no NFO: "no NFO"
// stays and it is not read, unless the NFO list names it.
TEST_F(CheckReleasesTest, TheRankedNfoIsReadAndALoneTextIsNoNfo) {
    const QString first = dir.filePath("disktool01.zip");
    // Each NFO states another count, 9, 7 and 4, so the set's total shows which one was read. The
    // one that must win is stored last of the three; taking the first in archive order would give
    // 9.
    ASSERT_TRUE(MakeZip(first, {{"file_id.diz", "Disk Tool\r\n"},
                                {"docs/disktool.nfo", "Disks ....: 09\r\n"},
                                {"aaa.nfo", "Disks ....: 07\r\n"},
                                {"disktool.nfo", "Title ....: Disk Tool\r\nDisks ....: 04\r\n"},
                                {"TOOL.EXE", "MZ one"}}));
    const QString second = dir.filePath("disktool02.zip");
    ASSERT_TRUE(MakeZip(second, {{"file_id.diz", "Disk Tool\r\n"},
                                 {"readme.txt", "Disks ....: 2 x 1.44 MB\r\n"},
                                 {"TOOL.OVL", "two"}}));

    // Reading the facts directly, with the same NFO list as the check, shows a wrong choice of NFO
    // here and not only later as a wrong total.
    FactsOptions read;
    read.nfoList = options().nfoList;
    const ReleaseFacts several = ReadReleaseFacts(*engine, first, read);
    EXPECT_TRUE(several.hasNfo);
    EXPECT_EQ(several.nfoEntry, "disktool.nfo");
    EXPECT_EQ(several.nfo, "Title ....: Disk Tool\r\nDisks ....: 04\r\n");
    const ReleaseFacts lone = ReadReleaseFacts(*engine, second, read);
    EXPECT_FALSE(lone.hasNfo);
    EXPECT_TRUE(lone.nfoEntry.isEmpty());
    EXPECT_TRUE(lone.nfo.isEmpty());

    CheckOutcome outcome = CheckReleases(*engine, {first, second}, options());
    EXPECT_FALSE(kinds(outcome.report, "disktool01.zip").contains(FindingKind::NfoMissing));
    EXPECT_TRUE(kinds(outcome.report, "disktool02.zip").contains(FindingKind::NfoMissing));
    ASSERT_EQ(outcome.report.sets.size(), 1);
    EXPECT_EQ(outcome.report.sets[0].total, 4) << "the ranked NFO's count, not 9 or 7";
    // The descriptions hold no volume numbers, so 1 and 2 come from the file names and the total
    // of 4 from the NFO, which leaves 3 and 4 missing.
    EXPECT_TRUE(outcome.report.sets[0].findings.contains(Finding{FindingKind::SetMissing, "3,4"}));
    EXPECT_EQ(outcome.report.marks.value(second).set, "2/4, 3,4 missing");
    EXPECT_EQ(outcome.report.marks.value(second).nfo, "no");

    // Named by the NFO list, the .txt is the archive's NFO, read like any: the two counts
    // disagree and the larger is the set's.
    CheckOptions listed = options();
    listed.nfoList << QStringLiteral("readme.txt");
    outcome = CheckReleases(*engine, {first, second}, listed);
    EXPECT_FALSE(kinds(outcome.report, "disktool02.zip").contains(FindingKind::NfoMissing));
    ASSERT_EQ(outcome.report.sets.size(), 1);
    EXPECT_EQ(outcome.report.sets[0].total, 4);
    EXPECT_TRUE(outcome.report.sets[0].findings.contains(
        Finding{FindingKind::SetDisagree, "the NFOs' disk counts disagree: 2 (disktool02.zip), 4 (disktool01.zip)"}));

    // A description's count outweighs the NFOs'.
    ASSERT_TRUE(MakeZip(second, {{"file_id.diz", "Disk Tool [02/03]\r\n"}, {"TOOL.OVL", "two"}}));
    // The second archive was written again under the same path, so this run has to read it anew;
    // the 3 of [02/03] then stands against the NFO's 4.
    outcome = CheckReleases(*engine, {first, second}, options());
    ASSERT_EQ(outcome.report.sets.size(), 1);
    EXPECT_EQ(outcome.report.sets[0].total, 3);
}

TEST_F(CheckReleasesTest, MissingPartsBadDescriptionsAndABrokenArchive) {
    const QString bare = release("bare.zip", QByteArray(), "bare", "file_id.diz", false);
    // The first line is 50 columns wide against a limit of 45, an empty line follows, and the last
    // line ends in a space. One DizTooWide and two DizBlankLine findings are expected for this
    // text.
    const QString wide = release("wide.zip", QByteArray(50, 'w') + "\r\n\r\nby Foo \r\n", "wide");
    // The ESC sequences set colours and 0xDB is the full block of code page 437. The space between
    // \xdb and ART is needed: a hex escape takes in every hex digit that follows, and A is one.
    const QString ans = release("art.zip", "\x1b[1;31m\xdb\xdb ART \xdb\xdb\x1b[0m\r\n", "art", "FILE_ID.ANS");
    const QString sdi = release("sdi.zip", "Plain tool\r\n", "sdi", "DESC.SDI");
    // Description and NFO lie in a folder and the NFO is named neither release.nfo nor after the
    // archive, yet both count: no findings are expected.
    const QString nested = dir.filePath("nested.zip");
    ASSERT_TRUE(MakeZip(nested, {{"docs/FILE_ID.DIZ", "Nested description\r\n"}, {"docs/Readme.NFO", "nfo"}}));
    const QString broken = dir.filePath("broken.zip");
    ASSERT_TRUE(QFile::copy(Corpus("libzip-regress/broken.zip"), broken));
    // This file is never created. A path that leads nowhere gets a record with BadArchive alone,
    // and the other archives are still checked.
    const QString gone = dir.filePath("gone.zip");

    const CheckOutcome outcome = CheckReleases(*engine, {bare, wide, ans, sdi, nested, broken, gone}, options());
    const CheckReport& r = outcome.report;
    EXPECT_EQ(kinds(r, "bare.zip"), (QVector<FindingKind>{FindingKind::DizMissing, FindingKind::NfoMissing}));
    EXPECT_EQ(kinds(r, "wide.zip"),
              (QVector<FindingKind>{FindingKind::DizTooWide, FindingKind::DizBlankLine, FindingKind::DizBlankLine}));
    EXPECT_EQ(archive(r, "wide.zip")->findings[0].detail, "wider than 45 columns: line 1 (50)");
    // FILE_ID.ANS counts as the description; its art and colours are notes only
    EXPECT_EQ(kinds(r, "art.zip"), (QVector<FindingKind>{FindingKind::DizNote, FindingKind::DizNote}));
    EXPECT_TRUE(kinds(r, "sdi.zip").isEmpty());
    EXPECT_TRUE(kinds(r, "nested.zip").isEmpty());
    ASSERT_FALSE(kinds(r, "broken.zip").isEmpty());
    // Whatever else is found in a broken archive, BadArchive has to come first, and with a reason.
    EXPECT_EQ(kinds(r, "broken.zip").first(), FindingKind::BadArchive);
    EXPECT_FALSE(archive(r, "broken.zip")->findings.first().detail.isEmpty());
    EXPECT_EQ(kinds(r, "gone.zip"), QVector<FindingKind>{FindingKind::BadArchive});
    // The marks are a short form of the findings and are keyed by full path, not by file name.
    EXPECT_EQ(r.marks.value(wide).diz, "too wide, blanks");
    EXPECT_EQ(r.marks.value(bare).nfo, "no");
}

TEST_F(CheckReleasesTest, DuplicatesAmongTheCheckedArchivesAndTheShownDirectory) {
    const QString tool = release("tool.zip", "Tool 1.0 by Foo\r\n", "the tool itself");
    // another archive of the directory, not checked: the same files and description
    QVector<FixtureEntry> reordered{{"release.nfo", "nfo\r\n"}, {"GAME.EXE", "the tool itself"},
                                    {"file_id.diz", "Tool 1.0 by Foo\r\n"}};
    ASSERT_TRUE(MakeZip(dir.filePath("tool-again.zip"), reordered, "another comment"));
    // This name differs from tool.zip in case alone, so the test needs a file system that keeps
    // the two as separate files.
    release("TOOL.ZIP", "Different\r\n", "different");
    // Two spaces before the line end and another payload: the descriptions must still be taken as
    // the same although the content is not.
    release("renamed.zip", "Tool 1.0 by Foo  \r\n", "changed payload");

    const CheckOutcome outcome = CheckReleases(*engine, {tool}, options());
    ASSERT_EQ(outcome.report.archives.size(), 1);
    const QVector<Finding>& f = outcome.report.archives[0].findings;
    EXPECT_TRUE(f.contains(Finding{FindingKind::Duplicate, "same content as tool-again.zip"}));
    EXPECT_TRUE(f.contains(Finding{FindingKind::DuplicateName, "same name as TOOL.ZIP in another case"}));
    EXPECT_TRUE(f.contains(Finding{FindingKind::DuplicateDiz, "same description as renamed.zip"}));
}

TEST_F(CheckReleasesTest, TheDirectorysSfvFileIsVerified) {
    const QString a = release("a.zip", "A\r\n", "aaa");
    const QString b = release("b.zip", "B\r\n", "bbb");
    const QString c = release("c.zip", "C\r\n", "ccc");
    QString error;
    // The CRCs are taken at this point, so the changes to b.zip and c.zip have to come afterwards
    // to be noticed.
    ASSERT_TRUE(CreateSfv(dir.filePath("rel.sfv"), {a, b, dir.filePath("c.zip")}, &error)) << error.toStdString();
    // b changes after the SFV was made, c goes away, d comes unlisted
    release("b.zip", "B\r\n", "bbb changed");
    QFile::remove(c);
    const QString d = release("d.zip", "D\r\n", "ddd");

    // c.zip is gone and not passed in; its absence is found through the SFV's list and reported on
    // a record for rel.sfv itself.
    const CheckOutcome outcome = CheckReleases(*engine, {a, b, d}, options());
    EXPECT_TRUE(kinds(outcome.report, "a.zip").isEmpty());
    EXPECT_EQ(kinds(outcome.report, "b.zip"), QVector<FindingKind>{FindingKind::SfvBad});
    EXPECT_TRUE(archive(outcome.report, "b.zip")->findings[0].detail.contains("rel.sfv lists"));
    // d is no volume of anything the SFV lists: none of its business.
    EXPECT_TRUE(kinds(outcome.report, "d.zip").isEmpty());
    EXPECT_EQ(kinds(outcome.report, "rel.sfv"), QVector<FindingKind>{FindingKind::SfvMissing});
    EXPECT_EQ(archive(outcome.report, "rel.sfv")->findings[0].detail, "c.zip is listed but not there");

    // A line that leads out of the folder is named, and what it names is not read.
    QByteArray lines = ReadAll(dir.filePath("rel.sfv"));
    // The new line goes after the existing ones. c.zip is still missing, so its finding is
    // expected first and the one for this line second.
    ASSERT_TRUE(WriteAll(dir.filePath("rel.sfv"), lines + "../elsewhere.zip 00000000\r\n"));
    const CheckOutcome outside = CheckReleases(*engine, {a}, options());
    EXPECT_EQ(kinds(outside.report, "rel.sfv"),
              (QVector<FindingKind>{FindingKind::SfvMissing, FindingKind::SfvOutside}));
    EXPECT_EQ(archive(outside.report, "rel.sfv")->findings[1].detail,
              "../elsewhere.zip is outside the SFV's folder, not read");
    EXPECT_EQ(FindingKindName(FindingKind::SfvOutside), "sfv-outside");
}

TEST_F(CheckReleasesTest, AnSfvSpeaksForItsOwnSetsVolumesOnly) {
    // BIGGAME.SFV lists volumes 1 and 2 of big; volume 3 came later. Two unrelated releases
    // and another set lie beside them.
    const QString b1 = volume("big01.zip", 1, 3), b2 = volume("big02.zip", 2, 3), b3 = volume("big03.zip", 3, 3);
    // tool and util belong to no set and other is complete with two volumes, so a finding on one
    // of these could only come from the SFV.
    const QString tool = release("tool.zip", "Tool\r\n", "tool");
    const QString util = release("util.zip", "Util\r\n", "util");
    const QString o1 = release("other01.zip", "Other\r\n[01/02]\r\n", "o1");
    const QString o2 = release("other02.zip", "Other\r\n[02/02]\r\n", "o2");
    QString error;
    ASSERT_TRUE(CreateSfv(dir.filePath("BIGGAME.SFV"), {b1, b2}, &error)) << error.toStdString();

    const CheckOutcome outcome = CheckReleases(*engine, {b1, b2, b3, tool, util, o1, o2}, options());
    EXPECT_EQ(kinds(outcome.report, "big03.zip"), QVector<FindingKind>{FindingKind::SfvUnlisted});
    EXPECT_EQ(archive(outcome.report, "big03.zip")->findings[0].detail, "not listed in BIGGAME.SFV");
    // The two listed volumes have no findings because their CRCs still match, the other four
    // because no volume of theirs is listed.
    for (const QString name : {"big01.zip", "big02.zip", "tool.zip", "util.zip", "other01.zip", "other02.zip"})
        EXPECT_TRUE(kinds(outcome.report, name).isEmpty()) << name.toStdString();
}

TEST_F(CheckReleasesTest, AnSfvInsideTheArchiveIsCheckedAgainstItsEntries) {
    const QByteArray game = "the game", readme = "read me";
    // details holds the expected findings in order. The first list shows that a comment line is
    // skipped and that docs\readme.txt means docs/readme.txt. The second shows that game.exe
    // matches GAME.EXE, and that an entry the SFV leaves out, such as docs/readme.txt, brings no
    // finding.
    struct Case {
        const char* name;
        QByteArray sfv;
        QStringList details;
    } cases[] = {
        {"all entries as listed",
         ("; made by hand\r\nGAME.EXE " + Hex(game) + "\r\ndocs\\readme.txt " + Hex(readme) + "\r\n").toLatin1(), {}},
        {"a wrong CRC and an entry that is not there",
         ("game.exe 12345678\r\nMISSING.DAT " + Hex(game) + "\r\n").toLatin1(),
         {"game.exe: CRC " + Hex(game) + ", but inner.sfv lists 12345678",
          "MISSING.DAT is listed in inner.sfv but not in the archive"}},
    };
    for (const Case& c : cases) {
        // Both cases use this path, so the second archive replaces the first.
        const QString path = dir.filePath("sfv-inside.zip");
        ASSERT_TRUE(MakeZip(path, {{"file_id.diz", "Game\r\n"}, {"release.nfo", "nfo\r\n"}, {"GAME.EXE", game},
                                   {"docs/readme.txt", readme}, {"inner.sfv", c.sfv}}));
        const CheckOutcome outcome = CheckReleases(*engine, {path}, options());
        QStringList details;
        for (const Finding& f : archive(outcome.report, "sfv-inside.zip")->findings) {
            EXPECT_EQ(f.kind, FindingKind::SfvInner) << f.detail.toStdString();
            details << f.detail;
        }
        EXPECT_EQ(details, c.details) << c.name;
    }
}

TEST_F(CheckReleasesTest, VolumesWhoseDescriptionsDifferBeyondTheDiskNumber) {
    const QString v1 = volume("game01.zip", 1, 3), v2 = volume("game02.zip", 2, 3);
    // Bar in place of Foo is the only difference in the description apart from the number in
    // brackets, which the comparison leaves out.
    const QString v3 = release("game03.zip", "Super Game by Bar\r\n[03/03]\r\n", "three");
    const CheckOutcome outcome = CheckReleases(*engine, {v1, v2, v3}, options());
    ASSERT_EQ(outcome.report.sets.size(), 1);
    const QVector<Finding>& set = outcome.report.sets[0].findings;
    ASSERT_EQ(set.size(), 1);
    EXPECT_EQ(set[0].kind, FindingKind::SetDizDiffers);
    // The first volume is the measure here, and only the volume that differs from it is named.
    EXPECT_EQ(set[0].detail, "the description differs beyond the disk number from game01.zip's: game03.zip");
    // Alike but for the number, or one volume leaving it out: no finding.
    release("game03.zip", "Super Game by Foo\r\n", QByteArray(303, 'd'));
    // game03.zip now has no number in its description and is placed by its file name. Its payload
    // is what volume() would write for 3, 303 bytes of 'd'. The outcome is a temporary that lives
    // until the end of this statement, so its findings must not be kept by reference.
    EXPECT_TRUE(CheckReleases(*engine, {v1, v2, dir.filePath("game03.zip")}, options()).report.sets[0].findings.isEmpty());
}

TEST_F(CheckReleasesTest, LinesForTheConsole) {
    const QString bare = release("bare.zip", QByteArray(), "x", "file_id.diz", false);
    const QString one = volume("one01.zip", 1, 3);
    const CheckOutcome outcome = CheckReleases(*engine, {bare, one}, options());
    const QStringList text = CheckTextLines(outcome.report);
    // A line about an archive starts with its full path and a line about a set with the set's
    // name, each followed by two spaces.
    EXPECT_TRUE(text.contains(bare + "  no description (file_id.diz, FILE_ID.ANS, DESC.SDI, DESCRIPT.ION)"));
    EXPECT_TRUE(text.contains(bare + "  no NFO"));
    EXPECT_TRUE(text.contains("one  missing volumes: 2,3"));

    const QStringList json = CheckJsonLines(outcome.report);
    ASSERT_EQ(json.size(), 3);  // two archives, one set
    for (const QString& line : json) EXPECT_FALSE(line.contains('\n'));
    // the keys in the documented order, whatever a JSON library would sort them to
    EXPECT_TRUE(json[0].startsWith("{\"archive\":")) << json[0].toStdString();
    EXPECT_TRUE(json[0].contains("\"findings\":[{\"kind\":\"diz-missing\",\"detail\":\"no description"));
    EXPECT_TRUE(json[2].startsWith("{\"set\":\"one\",\"archives\":[")) << json[2].toStdString();
    // The checks on the raw text cannot prove that a line is valid JSON or that its strings decode
    // to the right values; parsing it does.
    const QJsonObject first = QJsonDocument::fromJson(json[0].toUtf8()).object();
    EXPECT_EQ(first["archive"].toString(), bare);
    EXPECT_EQ(first["findings"].toArray()[0].toObject()["kind"].toString(), "diz-missing");
    const QJsonObject set = QJsonDocument::fromJson(json[2].toUtf8()).object();
    EXPECT_EQ(set["set"].toString(), "one");
    EXPECT_EQ(set["archives"].toArray()[0].toString(), one);
    EXPECT_EQ(set["findings"].toArray()[0].toObject()["kind"].toString(), "set-missing");
    EXPECT_EQ(set["findings"].toArray()[0].toObject()["detail"].toString(), "2,3");
}

TEST_F(CheckReleasesTest, JsonLinesStayValidForAnyName) {
    // The quotes, the backslash and the tab need escaping in JSON. %1 and %2 matter to
    // QString::arg: a line filled in by chained arg() calls would put later values into the path.
    // The file system has to allow such a name.
    const QString odd = release("we\"ird\\ %1 %2\tname.zip", QByteArray(), "x");
    const QStringList json = CheckJsonLines(CheckReleases(*engine, {odd}, options()).report);
    ASSERT_EQ(json.size(), 1);
    QJsonParseError error;
    const QJsonObject object = QJsonDocument::fromJson(json[0].toUtf8(), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << json[0].toStdString();
    EXPECT_EQ(object["archive"].toString(), odd);
    EXPECT_FALSE(json[0].contains('\t'));
}

TEST_F(CheckReleasesTest, TheEnginesEventsAreHandedBack) {
    int listings = 0;
    // The check lists archives through this same engine, so it has to keep its own events away
    // from this handler and leave the handler in place when it returns.
    engine->Listing = [&listings](const ListingEntry&) { ++listings; };
    const QString a = release("a.zip", "A\r\n", "aaa");
    CheckReleases(*engine, {a}, options());
    EXPECT_EQ(listings, 0);  // the check's own listing went elsewhere
    // These fields tell ListContents what to list, so they are set for this call. The three
    // entries, file_id.diz, GAME.EXE and release.nfo, each reach the handler once.
    engine->ArchivePath = a;
    engine->FileSpec = "*.*";
    engine->ListContents();
    EXPECT_EQ(listings, 3);
}

TEST_F(CheckReleasesTest, EntriesProcessWouldRemoveAreJunkUnlessKept) {
    const QString grp = dir.filePath("grp.zip");
    // Thumbs.db is stored in two folders and two spellings, to show that a name is reported once,
    // in the spelling met first. grp.nfo and site-rules.nfo give the keep list something to
    // separate.
    ASSERT_TRUE(MakeZip(grp, {{"file_id.diz", "Tool 1.0 by Grp\r\n"},
                              {"grp.nfo", "our nfo"},
                              {"TOOL.EXE", "the tool"},
                              {"Visit Us.URL", "[InternetShortcut]"},
                              {"docs/Thumbs.db", "x"},
                              {"more/thumbs.db", "y"},
                              {"site-rules.nfo", "ad"}}));
    const QString clean = release("clean.zip", "Clean 1.0 by Grp\r\n", "clean payload");
    // In the second row pattern:*.nfo takes both NFOs and the keep list saves grp.nfo, which
    // leaves site-rules.nfo. In the third, *.url lacks the pattern: prefix, so it is compared as a
    // literal name and Visit Us.URL is not reported. In the last, the profile's rule covers the
    // .url and thumbs.db entries, and Junk is left with site-rules.nfo.
    struct Row {
        const char* why;
        QStringList remove, keep;
        bool withProfile;
        QString detail;  // of grp.zip's junk finding; empty: none
    } rows[] = {
        {"patterns and whole names, each name once, found in any folder",
         {"pattern:*.url", "THUMBS.DB", "pattern:site*.nfo"}, {}, false,
         "unwanted files that Process removes: Visit Us.URL, Thumbs.db, site-rules.nfo"},
        {"the keep list wins", {"pattern:*.nfo"}, {"grp.nfo", "pattern:rel*.nfo"}, false,
         "unwanted files that Process removes: site-rules.nfo"},
        {"a stored name with * is no pattern", {"*.url"}, {}, false, ""},
        {"nothing on the lists, nothing found", {}, {}, false, ""},
        {"what the profile's no-debris rule names is left to it", {"pattern:*.url", "thumbs.db", "pattern:site*.nfo"},
         {}, true, "unwanted files that Process removes: site-rules.nfo"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // Fresh options for each row keep the lists and the profile of one row out of the next.
        CheckOptions o = options();
        o.cleanup.remove = r.remove;
        o.cleanup.keep = r.keep;
        if (r.withProfile) o.profile = *FindProfile({}, "BBS file area");
        const CheckOutcome outcome = CheckReleases(*engine, {grp, clean}, o);
        QStringList junk;
        // The file name goes in front of each detail, so a Junk finding on clean.zip would break
        // the comparison too.
        for (const ArchiveFindings& a : outcome.report.archives)
            for (const Finding& f : a.findings)
                if (f.kind == FindingKind::Junk) junk << QFileInfo(a.path).fileName() + ": " + f.detail;
        EXPECT_EQ(junk, r.detail.isEmpty() ? QStringList{} : QStringList{"grp.zip: " + r.detail});
        if (r.withProfile) {
            const QStringList lines = CheckTextLines(outcome.report);
            // The rule has to show up in exactly one line: what Junk leaves to the profile is
            // still reported, and not twice.
            EXPECT_EQ(lines.filter("no debris or ads").size(), 1) << lines.join("\n").toStdString();
        }
    }
    // The console's JSON names the kind.
    CheckOptions o = options();
    o.cleanup.remove = {"pattern:*.url"};
    const QStringList json = CheckJsonLines(CheckReleases(*engine, {grp}, o).report);
    ASSERT_FALSE(json.isEmpty());
    // Only the .url pattern is given, so the detail must end after one name; the closing brace in
    // the expected text makes sure of that.
    EXPECT_TRUE(json.first().contains("{\"kind\":\"junk\",\"detail\":\"unwanted files that Process removes: Visit Us.URL\"}"))
        << json.first().toStdString();
}

}  // namespace

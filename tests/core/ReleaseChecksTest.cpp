// Sets, disk counts, missing parts and duplicates over facts as the archive reader gathers
// them.

#include <gtest/gtest.h>

#include "core/ReleaseChecks.h"
#include "support/QtPrinters.h"

using namespace quarrow;

namespace {

// Facts of a listed and tested archive without faults, which the tests then alter. A null
// description means there is no such entry; one of blanks only still counts as present.
ReleaseFacts release(const QString& path, const QByteArray& diz, QVector<ContentEntry> contents = {},
                     bool nfo = true) {
    ReleaseFacts f;
    f.path = path;
    f.listed = true;
    f.tested = true;
    f.descriptionEntry = diz.isNull() ? QString() : QStringLiteral("file_id.diz");
    f.description = diz;
    f.hasNfo = nfo;
    // Without given contents an entry is made up from the path's length and hash, so that
    // unrelated archives don't pass for copies of each other. An empty list therefore can't ask
    // for an empty archive; clear the contents afterwards for that.
    f.contents = contents.isEmpty() ? QVector<ContentEntry>{{qint64(path.size()), quint32(qHash(path))}}
                                    : contents;
    return f;
}

QVector<FindingKind> kindsOf(const QVector<Finding>& findings) {
    QVector<FindingKind> kinds;
    for (const Finding& f : findings) kinds << f.kind;
    return kinds;
}

// The reference points into the report, which must outlive it. For an unknown path the failure is
// recorded and an empty static result returned, so the caller's remaining checks still run.
const ArchiveFindings& findingsFor(const CheckReport& report, const QString& path) {
    for (const ArchiveFindings& a : report.archives)
        if (a.path == path) return a;
    static const ArchiveFindings none;
    ADD_FAILURE() << "no findings for " << path.toStdString();
    return none;
}

// disk(3, 5) ends in "[03/05]". The title line is the same for every volume, so descriptions of
// one set differ only in the count.
QByteArray disk(int n, int total) {
    return QStringLiteral("Super Game by Foo\r\n[%1/%2]\r\n")
        .arg(n, 2, 10, QLatin1Char('0'))
        .arg(total, 2, 10, QLatin1Char('0'))
        .toLatin1();
}

TEST(ReleaseSets, ADirectoryWithOneVolumeMissingOneDoubledAndOneBeyondTheCount) {
    // grp-rel: volumes 1, 2, 4 and 5 of 5 (3 missing); other: 1 and 2 of 2, volume 2 twice
    // under two names; third: 1 and 2 of 2 plus a volume 3.
    QVector<ReleaseFacts> facts;
    for (int v : {1, 2, 4, 5}) facts << release(QStringLiteral("/up/grp-rel%1.zip").arg(v, 2, 10, QLatin1Char('0')), disk(v, 5));
    // Used for both othr-b and othr-c, which makes them two archives claiming volume 2.
    const QByteArray other = "Other Tool 2.0\r\nDisk 2 of 2\r\n";
    facts << release("/up/othr-a.zip", "Other Tool 2.0\r\nDisk 1 of 2\r\n") << release("/up/othr-b.zip", other)
          << release("/up/othr-c.zip", other);
    for (int v : {1, 2, 3})
        facts << release(QStringLiteral("/up/third%1.zip").arg(v, 2, 10, QLatin1Char('0')),
                         QStringLiteral("Third thing\r\n(%1/2)\r\n").arg(v).toLatin1());

    const CheckReport report = EvaluateReleases(facts, {});
    ASSERT_EQ(report.sets.size(), 3);
    // Keyed by name, so that the checks don't depend on the order in which the sets are reported.
    QHash<QString, SetFindings> sets;
    for (const SetFindings& s : report.sets) sets.insert(s.name, s);

    // Must come before the lookups below: operator[] on a QHash inserts an empty set for a missing
    // key.
    ASSERT_TRUE(sets.contains("grp-rel"));
    EXPECT_EQ(sets["grp-rel"].archives.size(), 4);
    EXPECT_EQ(sets["grp-rel"].findings, (QVector<Finding>{{FindingKind::SetMissing, "3"}}));
    EXPECT_EQ(sets["grp-rel"].total, 5);

    // The file names hold no volume numbers; the set is called by what othr-a, othr-b and othr-c
    // share before the last dash.
    ASSERT_TRUE(sets.contains("othr"));
    EXPECT_EQ(kindsOf(sets["othr"].findings), QVector<FindingKind>{FindingKind::SetDuplicate});
    EXPECT_TRUE(sets["othr"].findings[0].detail.contains("volume 2 more than once: othr-b.zip, othr-c.zip"));

    ASSERT_TRUE(sets.contains("third"));
    // Volumes 1 and 2 complete the count of 2, so volume 3 is reported as excess and nothing as
    // missing.
    EXPECT_EQ(kindsOf(sets["third"].findings), QVector<FindingKind>{FindingKind::SetExcess});
    EXPECT_TRUE(sets["third"].findings[0].detail.contains("volume 3 beyond the count of 2: third03.zip"));

    // Volumes of a set share their wording: that is no duplicate description.
    for (const ArchiveFindings& a : report.archives)
        EXPECT_FALSE(kindsOf(a.findings).contains(FindingKind::DuplicateDiz)) << a.path.toStdString();
    // The volume, the count, then which volumes are missing: the 3 is a volume's number, not how
    // many are absent.
    EXPECT_EQ(report.marks["/up/grp-rel04.zip"].set, "4/5, 3 missing");
}

TEST(ReleaseSets, CountsThatDisagreeAndVolumesTakenFromTheNames) {
    QVector<ReleaseFacts> facts{release("/up/big01.zip", "Big [01/03]"), release("/up/big02.zip", "Big [02/04]"),
                                // no count of its own: its volume comes from the name
                                release("/up/big03.zip", "Big")};
    // The counts 3 and 4 are claimed once each. Taking 4 leaves volume 4 missing, since big03
    // supplies volume 3 by its name; taking 3 would have left no gap to report.
    const CheckReport report = EvaluateReleases(facts, {});
    ASSERT_EQ(report.sets.size(), 1);
    const SetFindings& set = report.sets[0];
    EXPECT_EQ(set.name, "big");
    // The order is part of the check, as the details below are read by index.
    EXPECT_EQ(kindsOf(set.findings), (QVector<FindingKind>{FindingKind::SetDisagree, FindingKind::SetMissing}));
    EXPECT_EQ(set.findings[0].detail, "disk counts disagree: 3 (big01.zip), 4 (big02.zip)");
    EXPECT_EQ(set.findings[1].detail, "4");  // the larger count wins a tie
    EXPECT_EQ(set.archives, (QStringList{"/up/big01.zip", "/up/big02.zip", "/up/big03.zip"}));
}

// Each group resembles a set in one way only: a shared stem with numbers, as in doom2 and doom3,
// or a fraction, as in the 12/25 of the date. None of that may be enough.
TEST(ReleaseSets, WhatIsNoSet) {
    QVector<ReleaseFacts> facts{
        // two games with a bare number in their names and no disk counts
        release("/up/doom2.zip", "Doom II"), release("/up/doom3.zip", "Doom 3"),
        // the same stem in another directory
        release("/a/pack01.zip", "Pack"), release("/b/pack02.zip", "Pack two"),
        // a date in the description
        release("/up/news.zip", "News of 12/25/1999")};
    const CheckReport report = EvaluateReleases(facts, {});
    EXPECT_TRUE(report.sets.isEmpty());
}

TEST(ReleaseSets, ASingleVolumeIsASetMissingTheRest) {
    const CheckReport report = EvaluateReleases({release("/up/only.zip", "Game [01/04]")}, {});
    ASSERT_EQ(report.sets.size(), 1);
    // The detail holds only the bare numbers, without the leading zeros of the description;
    // FindingText puts the words in front.
    EXPECT_EQ(report.sets[0].findings, (QVector<Finding>{{FindingKind::SetMissing, "2,3,4"}}));
    EXPECT_EQ(FindingText(report.sets[0].findings[0]), "missing volumes: 2,3,4");
}

TEST(ReleaseSets, DescriptionsAlikeButForTheCountMakeASetWhateverTheNames) {
    QVector<ReleaseFacts> facts{release("/up/alpha.zip", "Game X\r\n1 of 3"),
                                release("/up/beta.zip", "Game X\r\n2 of 3"),
                                release("/up/gamma.zip", "Game X\r\n3 of 3")};
    // Directory peers count for the set but get no findings of their own.
    facts[2].checked = false;
    // The unchecked gamma still supplies volume 3, so the set is complete with three archives,
    // while only alpha and beta are listed in the report's own archives.
    const CheckReport report = EvaluateReleases(facts, {});
    ASSERT_EQ(report.sets.size(), 1);
    EXPECT_TRUE(report.sets[0].findings.isEmpty());
    EXPECT_EQ(report.sets[0].archives.size(), 3);
    EXPECT_EQ(report.archives.size(), 2);
}

TEST(ReleaseDuplicates, SameContentSameNameInAnotherCaseSameDescription) {
    const QVector<ContentEntry> content{{100, 0xdeadbeef}, {20, 0x1234}};
    // tool.zip meets each of the other three in one respect only: the first shares its contents,
    // the second its name but for case, the third its description. The made-up contents of the
    // last two keep them from matching by content as well.
    QVector<ReleaseFacts> facts{release("/up/tool.zip", "Tool 1.0", content),
                                release("/up/tool-copy.zip", "Copied tool", content),
                                release("/up/TOOL.ZIP", "Another tool"),
                                release("/up/renamed.zip", "Tool 1.0")};
    const CheckReport report = EvaluateReleases(facts, {});
    const auto kinds = kindsOf(findingsFor(report, "/up/tool.zip").findings);
    // Content, name, description: the indexes below rely on this order.
    EXPECT_EQ(kinds, (QVector<FindingKind>{FindingKind::Duplicate, FindingKind::DuplicateName,
                                           FindingKind::DuplicateDiz}));
    const QVector<Finding> f = findingsFor(report, "/up/tool.zip").findings;
    EXPECT_EQ(f[0].detail, "same content as tool-copy.zip");
    EXPECT_EQ(f[1].detail, "same name as TOOL.ZIP in another case");
    EXPECT_EQ(f[2].detail, "same description as renamed.zip");
    // The mark names the archive with the same content, not those alike in name or description.
    EXPECT_EQ(report.marks["/up/tool.zip"].dupe, "tool-copy.zip");
    EXPECT_TRUE(findingsFor(report, "/up/renamed.zip").findings.contains(
        Finding{FindingKind::DuplicateDiz, "same description as tool.zip"}));
}

TEST(ReleaseDuplicates, AnEmptyArchiveOrAnEmptyDescriptionIsNoDuplicate) {
    QVector<ReleaseFacts> facts{release("/up/a.zip", "  \r\n"), release("/up/b.zip", "\r\n")};
    // Undoes the contents release() made up. Both archives now have equal, empty lists and
    // descriptions of blanks only, which a plain comparison would report as duplicates.
    facts[0].contents.clear();
    facts[1].contents.clear();
    const CheckReport report = EvaluateReleases(facts, {});
    for (const ArchiveFindings& a : report.archives)
        for (const Finding& f : a.findings)
            EXPECT_FALSE(f.kind == FindingKind::Duplicate || f.kind == FindingKind::DuplicateDiz);
}

TEST(ReleaseMissingParts, NoDescriptionNoNfoAndABadArchive) {
    // The null QByteArray leaves the description entry unnamed, which is what DizMissing needs.
    ReleaseFacts bare = release("/up/bare.zip", QByteArray(), {}, false);
    ReleaseFacts bad = release("/up/bad.zip", "Fine", {}, true);
    bad.bad = true;
    bad.testDetail = "Test failed - Errors in the archive.";
    // Not made by release(), so it isn't marked as listed and has neither description nor NFO.
    // Only the bad archive may be reported, not those two as missing.
    ReleaseFacts unreadable;
    unreadable.path = "/up/junk.zip";
    unreadable.tested = true;
    unreadable.bad = true;
    unreadable.testDetail = "The archive is corrupt.";
    // Twenty lines of 44 characters. release() calls the entry file_id.diz, so the name is changed
    // below for the art's limits to apply.
    ReleaseFacts ans = release("/up/art.zip", (QByteArray(44, 'x') + "\r\n").repeated(20));
    ans.descriptionEntry = "FILE_ID.ANS";

    const CheckReport report = EvaluateReleases({bare, bad, unreadable, ans}, {});
    EXPECT_EQ(kindsOf(findingsFor(report, "/up/bare.zip").findings),
              (QVector<FindingKind>{FindingKind::DizMissing, FindingKind::NfoMissing}));
    // The test's own message becomes the finding's detail unchanged.
    EXPECT_EQ(findingsFor(report, "/up/bad.zip").findings,
              (QVector<Finding>{{FindingKind::BadArchive, "Test failed - Errors in the archive."}}));
    // Nothing is known of an archive that cannot be listed but that it is bad.
    EXPECT_EQ(kindsOf(findingsFor(report, "/up/junk.zip").findings), QVector<FindingKind>{FindingKind::BadArchive});
    // FILE_ID.ANS art has its own, larger box.
    EXPECT_TRUE(findingsFor(report, "/up/art.zip").findings.isEmpty());
    EXPECT_EQ(report.marks["/up/bare.zip"].diz, "missing");
    EXPECT_EQ(report.marks["/up/bare.zip"].nfo, "no");
    EXPECT_EQ(report.marks["/up/art.zip"].diz, "OK");
}

TEST(ReleaseNames, TrailingVolumeNumbers) {
    struct Sample {
        const char* name;
        // Null where the name must yield no volume; the volume beside it is then not looked at.
        const char* stem;
        // One or two digits at the end count, in "disk7" as in "grp-rel15". The four of "game2000"
        // do not, nor does "123", which leaves no stem.
        int volume;
    } samples[] = {{"grp-rel01.zip", "grp-rel", 1}, {"grp-rel15.ZIP", "grp-rel", 15},
                   {"disk7.zip", "disk", 7},        {"game2000.zip", nullptr, 0},
                   {"readme.zip", nullptr, 0},      {"123.zip", nullptr, 0}};
    for (const Sample& s : samples) {
        const auto v = ReadNameVolume(QString::fromLatin1(s.name));
        if (!s.stem) {
            EXPECT_FALSE(v.has_value()) << s.name;
            continue;
        }
        // Stops the test before the empty optional would be dereferenced.
        ASSERT_TRUE(v.has_value()) << s.name;
        EXPECT_EQ(v->stem, QString::fromLatin1(s.stem));
        EXPECT_EQ(v->volume, s.volume);
    }
}

}  // namespace

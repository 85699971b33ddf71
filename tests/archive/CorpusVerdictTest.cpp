// Every archive of the corpus through TestArchive and VerifyArchive, compared with what
// Info-ZIP's unzip -t says of it in the corpus notes. Where the engine deliberately judges
// otherwise, the table below says why.

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QTextStream>

#include "support/ZipFixtures.h"
#include "archive/LibzipEngine.h"

using namespace quarrow;

namespace {

// Brings two numeric scales, unzip's exit codes and the engine's result codes, down to one
// three-valued verdict so that they can be compared. UnzipColumn reads the expected codes from the
// tables in the corpus notes, keyed by path relative to the corpus; kDifferences holds, under the
// same kind of key, the archives on which the engine must reach another verdict. The test walks
// the corpus directory, runs a fresh engine on each archive and looks its path up in both maps.
// Verdict mismatches are gathered and reported together at the end, whereas an archive without a
// row in the notes stops the test at once.
enum class Verdict { Good, SomeSkipped, Bad };

// The switch has no default, so a compiler that checks enum switches can point at a value added
// later without a text here. The return after it serves only a value outside the enumerators.
const char* Name(Verdict v) {
    switch (v) {
        case Verdict::Good:
            return "good";
        case Verdict::SomeSkipped:
            return "some skipped";
        case Verdict::Bad:
            return "bad";
    }
    return "?";
}

// unzip's exit codes: 0 ok and 1 warnings only (the data tested fine); 5 (no password) and
// 81 (unsupported method or encryption) skipped entries; the rest are errors.
Verdict FromUnzip(int rc) {
    if (rc == 0 || rc == 1) return Verdict::Good;
    if (rc == 5 || rc == 81) return Verdict::SomeSkipped;
    return Verdict::Bad;
}

// Why the engine judges an archive otherwise than unzip -t.
const char* const kLocalCentral =
    "libzip's consistency check finds local headers that disagree with the central directory "
    "(name, sizes, CRC, method, date, extra fields); a release tester must not call that good, "
    "and unzip only warns or says nothing";
const char* const kUnreadable =
    "libzip 1.7.3 cannot open it at all (bad extra fields, a comment length past the end, "
    "offsets not counting prepended bytes, Zip64-like bytes taken for Zip64 records), so the "
    "engine can neither list nor extract it; unzip works around the damage";
const char* const kJunk =
    "bytes after the end record or between the parts: libzip's consistency check refuses "
    "them, and a rewrite would drop them, so the archive is not clean";
const char* const kDuplicate =
    "two entries of one name: extraction and removal by name are ambiguous";
// Code 50 is neither 0 nor 40, so the test maps it to Bad, while unzip's warning (exit code 1)
// counts as Good. The 410 of a split archive ends up as Bad in the same way.
const char* const kEmpty = "no entries: the engine reports an empty archive (50), unzip warns";
const char* const kSplit = "split archive: refused with 410, unzip only warns";
const char* const kReadFails =
    "an entry cannot be read back as declared (stored sizes that differ, sizes that overflow); "
    "7-Zip fails it too, unzip lets it through";
// Both of these exit codes map to SomeSkipped, so a row that expects Bad is still a difference,
// although neither side calls the archive good.
const char* const kUnzipMisreports =
    "the archive is damaged; unzip's exit code 81 or 5 says skipped only because it stopped "
    "at an encrypted or unsupported entry first (its first line reports the damage)";
const char* const kDescriptor =
    "the data descriptor of a streamed entry disagrees with its local header or the central "
    "directory: the structure check refuses it (newer libzip does too), unzip does not look";
// A reason for expecting Good where unzip does not: the engine has to return 0 from the test and
// less than 1 from the verification for such a row to hold.
const char* const kGap =
    "one unused byte between the central directory and the end record: every header agrees "
    "and every entry checks out, libzip and the structure check accept it";
const char* const kNewMethods =
    "LZMA, XZ and Zstandard entries are decoded here (liblzma, libzstd) and check out; "
    "Info-ZIP's unzip 6.0 has none of these methods and skips them";
const char* const kNewMethodBad =
    "the LZMA entry decodes but fails its CRC; unzip cannot decode LZMA and only skips it";
const char* const kVersion =
    "'version needed' 12.0 alone is no fault: the data reads and its CRC checks out";

// One exception to unzip's judgement. The archive path must be spelled exactly as the key built
// from the notes, folder first and with forward slashes, or the row is not found for its archive.
// The engine field replaces unzip's verdict as the expected one.
struct Difference {
    const char* archive;
    Verdict engine;
    const char* why;
};

// A row belongs here only while the two verdicts differ: the test fails for a listed archive on
// which unzip's code already gives the same verdict. Paths are to be unique, since a later row
// would replace an earlier one in the lookup map.
const Difference kDifferences[] = {
    {"libzip-regress/incons-central-compression-method.zip", Verdict::Bad, kLocalCentral},
    {"libzip-regress/incons-central-compsize-larger.zip", Verdict::Bad, kLocalCentral},
    {"libzip-regress/incons-central-compsize-larger-toolarge.zip", Verdict::Bad, kLocalCentral},
    {"libzip-regress/incons-central-compsize-smaller.zip", Verdict::Bad, kLocalCentral},
    {"libzip-regress/incons-central-crc.zip", Verdict::Bad, kLocalCentral},
    {"libzip-regress/incons-central-date.zip", Verdict::Bad, kLocalCentral},
    {"libzip-regress/incons-central-size-larger.zip", Verdict::Bad, kLocalCentral},
    {"libzip-regress/incons-ef-local-dupe-utf8name.zip", Verdict::Bad, kLocalCentral},
    {"libzip-regress/incons-ef-local-utf8name-ascii.zip", Verdict::Bad, kLocalCentral},
    {"libzip-regress/incons-local-filename.zip", Verdict::Bad, kLocalCentral},
    {"libzip-regress/incons-local-filename-missing.zip", Verdict::Bad, kLocalCentral},
    {"libzip-regress/incons-local-size-larger.zip", Verdict::Bad, kLocalCentral},
    {"libzip-regress/incons-streamed.zip", Verdict::Bad, kDescriptor},
    {"libzip-regress/incons-streamed-2.zip", Verdict::Bad, kDescriptor},
    {"libzip-regress/incons-gap-before-eocd.zip", Verdict::Good, kGap},
    {"libzip-regress/extra_field_align_1-ef_ff.zip", Verdict::Bad, kUnreadable},
    {"libzip-regress/extra_field_align_1-ff.zip", Verdict::Bad, kUnreadable},
    {"libzip-regress/extra_field_align_2-ef_ff.zip", Verdict::Bad, kUnreadable},
    {"libzip-regress/extra_field_align_2-ff.zip", Verdict::Bad, kUnreadable},
    {"libzip-regress/extra_field_align_3-ef_ff.zip", Verdict::Bad, kUnreadable},
    {"libzip-regress/extra_field_align_3-ff.zip", Verdict::Bad, kUnreadable},
    {"libzip-regress/incons-archive-comment-longer.zip", Verdict::Bad, kUnreadable},
    {"libzip-regress/incons-central-file-comment-shorter.zip", Verdict::Bad, kUnreadable},
    {"libzip-regress/incons-ef-central-size-wrong.zip", Verdict::Bad, kUnreadable},
    {"libzip-regress/junk-at-start.zip", Verdict::Bad, kUnreadable},
    {"go-archive-zip/test-prefix.zip", Verdict::Bad, kUnreadable},
    {"go-archive-zip/inline/TestIssue12449.zip", Verdict::Bad, kUnreadable},
    {"libzip-regress/junk-at-end.zip", Verdict::Bad, kJunk},
    {"libzip-regress/testextrabytes.zip", Verdict::Bad, kJunk},
    {"libzip-regress/incons-archive-comment-shorter.zip", Verdict::Bad, kJunk},
    {"go-archive-zip/readme.zip", Verdict::Bad, kJunk},
    {"go-archive-zip/test-trailing-junk.zip", Verdict::Bad, kJunk},
    {"libzip-regress/filename_duplicate.zip", Verdict::Bad, kDuplicate},
    {"libzip-regress/filename_duplicate_empty.zip", Verdict::Bad, kDuplicate},
    {"libzip-regress/testempty.zip", Verdict::Bad, kEmpty},
    {"libzip-regress/multidisk.zip", Verdict::Bad, kSplit},
    {"libzip-regress/incons-stored-size.zip", Verdict::Bad, kReadFails},
    {"libzip-regress/incons-zip64-checkcons-overflow.zip", Verdict::Bad, kReadFails},
    {"libzip-regress/broken.zip", Verdict::Bad, kUnzipMisreports},
    {"go-archive-zip/inline/TestIssue10957.zip", Verdict::Bad, kUnzipMisreports},
    {"go-archive-zip/inline/TestIssue11146.zip", Verdict::Bad, kUnzipMisreports},
    {"cpython-zipfile/inline/test_unsupported_version.zip", Verdict::Good, kVersion},
    {"libzip-regress/testfile-lzma.zip", Verdict::Good, kNewMethods},
    {"libzip-regress/lzma-no-eos.zip", Verdict::Good, kNewMethods},
    {"libzip-regress/testfile-xz.zip", Verdict::Good, kNewMethods},
    {"libzip-regress/testfile-zstd.zip", Verdict::Good, kNewMethods},
    {"cpython-zipfile/inline/LzmaBadCrcTests.zip_with_bad_crc.zip", Verdict::Bad, kNewMethodBad},
};

// archive path relative to the corpus -> unzip exit code, from the tables of SOURCES.md.
QMap<QString, int> UnzipColumn() {
    // Stays empty if the notes cannot be opened; the caller's check on the number of rows turns
    // that into a failure.
    QMap<QString, int> rows;
    QFile notes(test::Corpus(QStringLiteral("SOURCES.md")));
    if (!notes.open(QIODevice::ReadOnly | QIODevice::Text)) return rows;
    QString folder;
    QTextStream in(&notes);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.startsWith(QLatin1String("## libzip")))
            folder = QStringLiteral("libzip-regress");
        else if (line.startsWith(QLatin1String("## Go")))
            folder = QStringLiteral("go-archive-zip");
        else if (line.startsWith(QLatin1String("## CPython")))
            folder = QStringLiteral("cpython-zipfile");
        // The folder set by the last recognised heading applies to the rows after it, so tables
        // ahead of the first such heading are passed over. Only rows whose first cell opens with a
        // backquote are taken, which leaves out column titles and separator lines.
        if (folder.isEmpty() || !line.startsWith(QLatin1String("| `"))) continue;
        // A row "| `a.zip` | 22 | x | y | z | 81 |" splits into eight parts, with the file in
        // cols[1] and 81 in cols[6]. A bar inside an earlier cell would shift the exit code out of
        // place.
        const QStringList cols = line.split(QLatin1Char('|'));
        // cols[0] is empty (before the first bar): file, bytes, origin, licence, what is odd,
        // unzip rc, ...
        if (cols.size() < 7) continue;
        QString file = cols[1].trimmed();
        file.remove(QLatin1Char('`'));
        bool ok = false;
        const int rc = cols[6].trimmed().toInt(&ok);
        // A cell that is not a plain integer adds no row, and the archive then fails the test's
        // lookup in the notes. Under the Go heading, `inline/a.zip` becomes
        // go-archive-zip/inline/a.zip.
        if (ok) rows.insert(folder + QLatin1Char('/') + file, rc);
    }
    return rows;
}

TEST(CorpusVerdict, EveryArchiveAgreesWithUnzipOrTheTableSaysWhy) {
    const QMap<QString, int> unzip = UnzipColumn();
    // Stops here if the notes are missing or their layout no longer parses, instead of blaming the
    // first archive for having no row.
    ASSERT_GT(unzip.size(), 200) << "the corpus notes could not be read";
    QMap<QString, const Difference*> differences;
    // The map points into the static table, so the pointers stay valid for the whole test.
    for (const Difference& d : kDifferences) differences.insert(QString::fromUtf8(d.archive), &d);

    const QDir corpus(test::Corpus(QString()));
    QDirIterator it(corpus.path(), QDir::Files, QDirIterator::Subdirectories);
    int seen = 0;
    QStringList mismatches;
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = corpus.relativeFilePath(path);
        if (relative == QLatin1String("SOURCES.md")) continue;
        SCOPED_TRACE(relative.toStdString());
        ++seen;
        // A new engine for each archive, so that no settings or results carry over from the one
        // before.
        const auto engine = createZipEngine();
        int skips = 0;
        engine->SkippingFile = [&](const QString&, qint16) { ++skips; };
        engine->ArchivePath = path;
        engine->FileSpec = QStringLiteral("*.*");
        const qint16 tested = engine->TestArchive(0);
        const qint16 verified = engine->VerifyArchive();
        // Bad is the starting value, so every test code other than 0 and 40 ends there. A clean
        // test is not enough for Good: test 0 with verify 0 is Good, test 0 with verify 1 is Bad.
        // With code 40 the result of the verification plays no part.
        Verdict verdict = Verdict::Bad;
        if (tested == 0) {
            verdict = verified < 1 ? Verdict::Good : Verdict::Bad;
        } else if (tested == 40) {
            verdict = Verdict::SomeSkipped;
        }
        if (tested == 40) {
            EXPECT_GT(skips, 0) << "code 40 without a skip report";
        }

        // Must come before the lookup below: value() gives 0 for a missing key, which FromUnzip
        // would take for a good archive.
        ASSERT_TRUE(unzip.contains(relative)) << "no row in the corpus notes";
        const Verdict expected = FromUnzip(unzip.value(relative));
        const Difference* d = differences.value(relative, nullptr);
        if (d) {
            // Keeps the table free of needless rows: once unzip's code gives the listed verdict,
            // the row has to go.
            EXPECT_NE(d->engine, expected) << "listed as a difference but unzip agrees";
            // The two-argument arg fills %1 and %2 together, and each later call fills the lowest
            // marker left, so the order of the calls must follow the numbering.
            if (verdict != d->engine)
                mismatches << QStringLiteral("%1: engine %2 (test %3, verify %4), table says %5")
                                  .arg(relative, Name(verdict))
                                  .arg(tested)
                                  .arg(verified)
                                  .arg(Name(d->engine));
        } else if (verdict != expected) {
            mismatches << QStringLiteral("%1: engine %2 (test %3, verify %4), unzip %5 (rc %6)")
                              .arg(relative, Name(verdict))
                              .arg(tested)
                              .arg(verified)
                              .arg(Name(expected))
                              .arg(unzip.value(relative));
        }
    }
    // Each file counted in the loop had a row of its own, so equal counts mean that no row is left
    // without a file. A file deleted from the corpus shows up here.
    EXPECT_EQ(seen, unzip.size()) << "every archive of the notes is in the corpus";
    EXPECT_TRUE(mismatches.isEmpty()) << mismatches.join(QLatin1Char('\n')).toStdString();
}

}  // namespace

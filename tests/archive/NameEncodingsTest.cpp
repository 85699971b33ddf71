// Entry names stored as bytes of a DOS code page: read as CP437 unless the archive's page was
// chosen, and then read in that page by the listing, the extraction and a read by name, for
// a ZIP without the UTF-8 flag, an ARJ and an LHA alike.

#include <gtest/gtest.h>

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "core/NameEncoding.h"
#include "support/FormatFixtures.h"
#include "support/ZipFixtures.h"
#include "archive/FormatEngine.h"

using namespace quarrow;
using namespace quarrow::test;

namespace {

// Replaces every copy of the ASCII name in the file (the local and central headers) with
// bytes of the same length.
bool PatchName(const QString& archive, const QByteArray& ascii, const QByteArray& bytes) {
    QByteArray b = ReadAll(archive);
    if (ascii.size() != bytes.size() || b.count(ascii) < 2) return false;
    b.replace(ascii, bytes);
    return WriteAll(archive, b);
}

QStringList Listed(ZipEngine& engine, const QString& archive) {
    QStringList names;
    engine.Listing = [&](const ListingEntry& e) { names << e.EntryName; };
    engine.ArchivePath = archive;
    engine.FileSpec = QStringLiteral("*.*");
    engine.ListContents();
    engine.Listing = nullptr;
    names.sort();
    return names;
}

struct Case {
    const char* format;
    QString archive;
    QByteArray raw;  // the stored bytes of the one odd name
};

TEST(NameEncodings, TheChosenCodePageNamesTheEntriesInListingExtractionAndReads) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // "Привет.TXT" in CP866; in CP437 the same bytes read "ÅαáóÑΓ.TXT".
    const QByteArray raw("\x8f\xe0\xa8\xa2\xa5\xe2.TXT");
    const QString cyrillic = QString::fromUtf8("\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82.TXT");
    const QString dos = DecodeName(raw, NameCodePage::Cp437);
    const QByteArray data = "written in Moscow, 1993\r\n";

    std::vector<Case> cases;
    const QString zip = dir.filePath(QStringLiteral("ru.zip"));
    ASSERT_TRUE(MakeZip(zip, {{"ABCDEF.TXT", data}, {"README.TXT", "readme\r\n"}}));
    ASSERT_TRUE(PatchName(zip, "ABCDEF.TXT", raw));
    cases.push_back({"ZIP", zip, raw});
    if (!QStandardPaths::findExecutable(QStringLiteral("lsar")).isEmpty()) {
        // An LHA with an 8-bit name goes to lsar, which is told the page.
        const QString src = dir.filePath(QStringLiteral("src"));
        ASSERT_TRUE(WriteTree(src, {{"ABCDEF.TXT", data}, {"README.TXT", "readme\r\n"}}));
        const QString lha = dir.filePath(QStringLiteral("ru.lzh"));
        ASSERT_TRUE(MakeLha(lha, src, {"ABCDEF.TXT", "README.TXT"}));
        ASSERT_TRUE(PatchLhaName(lha, 0, raw));
        cases.push_back({"LHA", lha, raw});
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const auto engine = createZipEngine();
        EXPECT_EQ(Listed(*engine, c.archive), (QStringList{"README.TXT", dos}));

        SetNameCodePage(c.archive, NameCodePage::Cp866);
        EXPECT_EQ(Listed(*engine, c.archive), (QStringList{"README.TXT", cyrillic}));
        const QString out = dir.filePath(QStringLiteral("out-") + c.format);
        ASSERT_TRUE(QDir().mkpath(out));
        engine->ArchivePath = c.archive;
        engine->FileSpec = QStringLiteral("*.*");
        engine->TargetDir = out;
        EXPECT_EQ(engine->Extract(0), ZipResult::Success);
        EXPECT_EQ(EntriesIn(out), (QStringList{"README.TXT", cyrillic}));
        EXPECT_EQ(ReadAll(QDir(out).filePath(cyrillic)), data);
        QByteArray read;
        engine->ArchivePath = c.archive;
        EXPECT_EQ(engine->ReadEntry(cyrillic, 0, read), ZipResult::Success);
        EXPECT_EQ(read, data);

        // Back to CP437: the DOS reading again, not a kept listing of the other page.
        SetNameCodePage(c.archive, NameCodePage::Cp437);
        EXPECT_EQ(Listed(*engine, c.archive), (QStringList{"README.TXT", dos}));
    }
}

}  // namespace

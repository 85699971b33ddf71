// Test, verify, list and extract an archive of one of the other formats (7z, RAR, LHA, CAB,
// ISO 9660, tar, cpio through libarchive; ARJ through the arj program; ARC, PAK, ZOO, LBR,
// old RAR and LHA through lsar and unar), chosen by its first
// bytes as the program chooses; and arj's listing and report readers on the same bytes.
// Whatever the input, nothing is written outside the target folder, no link is made inside
// it and the archive is unchanged.

#include <QDirIterator>
#include <memory>
#include <vector>

#include "FuzzSupport.h"
#include "archive/ArchiveKind.h"
#include "archive/ArjOutput.h"
#include "archive/FormatEngine.h"
#include "archive/LibzipEngine.h"

using namespace quarrow;
using namespace quarrow::fuzz;

namespace {

// arj's readers take text of any shape; whatever they accept must hold together.
void ReadAsArjText(const QByteArray& input) {
    std::vector<ArjEntry> entries;
    if (ParseArjListing(input, entries)) {
        for (size_t i = 0; i < entries.size(); ++i) {
            FUZZ_CHECK(entries[i].number == int(i) + 1);
            FUZZ_CHECK(entries[i].size >= 0 && entries[i].packedSize >= 0);
        }
    }
    FUZZ_CHECK(ParseArjReport(input, entries).size() == entries.size());
    FUZZ_CHECK(ParseArjReport(input, entries, QByteArrayLiteral("out/")).size() == entries.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxArchiveInput) return 0;
    const QByteArray input = Bytes(data, size);
    ReadAsArjText(input);
    // ZIP archives are the other targets' work.
    const ArchiveKind kind = DetectArchiveKind(input);
    if (kind == ArchiveKind::Zip) return 0;

    const QString dir = FreshDir();
    const QString path = dir + QStringLiteral("/a.bin");
    const QString target = dir + QStringLiteral("/out");
    FUZZ_CHECK(QDir().mkdir(target));
    WriteFile(path, input);

    FormatEngine engine(std::make_unique<LibzipEngine>());
    // A bomb decompresses to the bound: what matters is where the bytes go, not how many.
    engine.libarchive().MaxUnpackedBytes = qint64(64) << 20;
    engine.arj().MaxUnpackedBytes = qint64(64) << 20;
    engine.arj().TimeLimitMs = 20000;
    engine.unar().MaxUnpackedBytes = qint64(64) << 20;
    engine.unar().TimeLimitMs = 20000;
    int listed = 0;
    engine.Listing = [&](const ListingEntry& e) {
        ++listed;
        FUZZ_CHECK(e.EntrySize >= 0);
    };
    engine.Replace = [](const QString&) { return ReplaceReply::Replace; };
    engine.ArchivePath = path;
    engine.FileSpec = QStringLiteral("*.*");
    engine.TestArchive(0);
    FUZZ_CHECK(engine.lastKind() == kind);
    engine.VerifyArchive();
    engine.ListContents();

    engine.TargetDir = target;
    engine.KeepPaths = true;
    engine.OverwriteMode = Overwrite::Always;
    engine.ExtractLimit = 4 * 1024 * 1024;
    engine.Extract(0);
    // Under the bound and whole, as the preview and the extract command read.
    engine.ExtractLimit = 0;
    engine.OverwriteMode = Overwrite::Never;
    engine.Extract(0);

    CheckConfined(dir, path, input, target);
    return 0;
}

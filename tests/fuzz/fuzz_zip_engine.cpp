// Test, verify, list and extract through the libzip engine on one archive. Whatever the
// archive holds, nothing is written outside the target folder and the archive is unchanged.

#include <QDirIterator>
#include <memory>

#include "FuzzSupport.h"
#include "archive/LibzipEngine.h"

using namespace quarrow;
using namespace quarrow::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxArchiveInput) return 0;
    const QString dir = FreshDir();
    const QString path = dir + QStringLiteral("/a.zip");
    const QString target = dir + QStringLiteral("/out");
    FUZZ_CHECK(QDir().mkdir(target));
    const QByteArray input = Bytes(data, size);
    WriteFile(path, input);

    std::unique_ptr<ZipEngine> engine = createZipEngine();
    int listed = 0;
    engine->Listing = [&](const ListingEntry&) { ++listed; };
    engine->Replace = [](const QString&) { return ReplaceReply::Replace; };
    engine->ArchivePath = path;
    engine->FileSpec = QStringLiteral("*.*");
    engine->TestArchive(0);
    engine->VerifyArchive();
    engine->ListContents();

    engine->TargetDir = target;
    engine->KeepPaths = true;
    engine->OverwriteMode = Overwrite::Always;
    // A bomb inflates to gigabytes; what matters is where the bytes go, not how many.
    engine->ExtractLimit = 4 * 1024 * 1024;
    engine->Extract(0);

    CheckConfined(dir, path, input, target);
    return 0;
}

// The byte-level reader, the structure check and the rewriter on one archive. A rewrite of
// an archive the check passed must pass the check again and hold what was asked for.

#include "FuzzSupport.h"
#include <fcntl.h>

#include "archive/ArchiveRewriter.h"
#include "archive/ZipFormat.h"
#include "archive/ZipStructure.h"

using namespace quarrow;
using namespace quarrow::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxArchiveInput) return 0;
    const QString dir = FreshDir();
    const QString path = dir + QStringLiteral("/a.zip");
    const QByteArray input = Bytes(data, size);
    WriteFile(path, input);

    ZipLayout layout;
    if (ReadLayout(path, layout) != 0) return 0;
    FUZZ_CHECK(layout.entries.size() == layout.entryCount);
    std::vector<EntryRange> ranges;
    const qint16 checked = CheckStructure(path, layout, ranges);
    {
        // Reading the headers through windows of any size judges as a read per header does.
        zipformat::Fd fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
        FUZZ_CHECK(fd.valid());
        std::vector<EntryRange> byHeader;
        StructureProblem reference;
        FUZZ_CHECK(zipformat::CheckStructureOn(fd.get(), layout, byHeader, &reference, 0) ==
                   checked);
        for (qint64 window : {qint64(37), qint64(4096)}) {
            std::vector<EntryRange> other;
            StructureProblem problem;
            FUZZ_CHECK(zipformat::CheckStructureOn(fd.get(), layout, other, &problem, window) ==
                       checked);
            FUZZ_CHECK(problem.entry == reference.entry && problem.what == reference.what);
            if (checked != 0) continue;
            FUZZ_CHECK(other.size() == byHeader.size());
            for (size_t i = 0; i < other.size(); ++i)
                FUZZ_CHECK(other[i].start == byHeader[i].start && other[i].end == byHeader[i].end &&
                           other[i].dataStart == byHeader[i].dataStart);
        }
    }
    if (checked != 0) {
        // A damaged archive is never rewritten, and stays as it was.
        RewriteRequest request;
        request.keep = KeepAll(layout);
        request.comment = QByteArray("x");
        FUZZ_CHECK(RewriteArchive(path, layout, request) != 0);
        FUZZ_CHECK(ReadFile(path) == input);
        return 0;
    }
    FUZZ_CHECK(ranges.size() == layout.entries.size());

    // Every other entry dropped and a new comment: the copy must read back and pass the check.
    RewriteRequest request;
    for (int i = 0; i < int(layout.entries.size()); i += 2) request.keep.push_back(i);
    // Any bytes but a signature: a comment holding an end record is ambiguous in any reader.
    const QByteArray comment = input.left(64).replace('P', 'p');
    request.comment = comment;
    const qint16 rewritten = RewriteArchive(path, layout, request);
    if (rewritten != 0) {
        FUZZ_CHECK(ReadFile(path) == input);
        return 0;
    }
    ZipLayout after;
    FUZZ_CHECK(ReadLayout(path, after) == 0);
    FUZZ_CHECK(CheckStructure(path, after) == 0);
    FUZZ_CHECK(after.comment == comment);
    FUZZ_CHECK(after.entries.size() == request.keep.size());
    for (size_t i = 0; i < request.keep.size(); ++i) {
        const ZipCentralEntry& before = layout.entries[size_t(request.keep[i])];
        FUZZ_CHECK(after.entries[i].name == before.name);
        FUZZ_CHECK(after.entries[i].crc == before.crc);
        FUZZ_CHECK(after.entries[i].compressedSize == before.compressedSize);
    }
    return 0;
}

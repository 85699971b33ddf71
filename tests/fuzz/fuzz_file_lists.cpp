// The description lists a file area keeps (FILES.BBS in its layouts, DESCRIPT.ION) read back
// from hostile bytes: the layout told from the name and the lines, and the entries read in
// every layout; a line read never holds a line break.

#include "FuzzSupport.h"
#include "core/FileLists.h"

using namespace quarrow;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > fuzz::kMaxArchiveInput) return 0;
    const QByteArray bytes = fuzz::Bytes(data, size);
    for (const QString& name : {QStringLiteral("FILES.BBS"), QStringLiteral("DESCRIPT.ION"),
                                QStringLiteral("files.txt")}) {
        const ListLayout detected = DetectListLayout(name, bytes);
        FUZZ_CHECK(DetectListLayout(name, bytes) == detected);
    }
    for (const ListLayoutChoice& choice : ListLayoutChoices()) {
        for (const ListedFile& file : ReadList(bytes, choice.layout)) {
            for (const QByteArray& line : file.lines) FUZZ_CHECK(!line.contains('\n') && !line.contains('\r'));
            WithoutPlaceholders(file.lines);
        }
    }
    ShortDescription(ListDescriptionLines(bytes));
    return 0;
}

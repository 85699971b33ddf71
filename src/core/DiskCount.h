#pragma once

// The disk count a release description carries ("[01/15]", "Disk 1 of 15", "xx/15"), read so
// that dates, version numbers, phone numbers and fractions are never taken for one.

#include <QString>
#include <optional>

namespace quarrow {

struct DiskCount {
    int number = 0;  // 0: a placeholder ("xx/15"), the volume is not told
    int total = 0;
    // Where the count stands in the text, so descriptions can be compared without it.
    qsizetype position = 0;
    qsizetype length = 0;

    bool operator==(const DiskCount& other) const {
        return number == other.number && total == other.total;
    }
};

// The first disk count of the text. A count in brackets or after a disk word ("disk",
// "disc", "vol", "cd", ...) is taken in any of its forms; a bare "01/15" only when its
// volume is written as wide as the total with a leading zero or a placeholder ("o1", "xx"),
// or when it stands alone on its line; a bare "1 of 15" only at the end of its line.
std::optional<DiskCount> ReadDiskCount(const QString& text);

// The text with its disk count (if any) taken out, for telling descriptions that differ
// only in their disk number.
QString WithoutDiskCount(const QString& text);

}  // namespace quarrow

#pragma once

// Extraction for the read-only engines, under the rules of the ZIP engine's: entries chosen
// by FileSpec, names that could reach outside TargetDir refused, links and special files
// never created, folders entered without following links, every file written under a
// temporary name and renamed into place when complete, existing files kept, replaced or
// asked about by OverwriteMode. Each refusal is a SkippingFile report. Stale temporary files
// of a killed extraction are removed from the folders written into (LeftoverRemoved).

#include <sys/types.h>

#include <ctime>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "zip/FileSpec.h"
#include "zip/ZipEngine.h"

namespace quarrow {

struct ExtractEntry {
    QString name;  // as stored; '/' or '\' between folders
    qint64 size = 0;
    bool isDirectory = false;
    bool isSpecial = false;  // a symbolic or hard link, a device, a pipe: never created
    bool encrypted = false;
    time_t modified = 0;
    unsigned mode = 0;  // Unix permission bits, 0 when the archive has none
};

// How reading one entry's data ended. Refused: the entry turned out extreme while it was read
// and ExtremeEntry did not confirm it.
enum class ReadVerdict {
    Done, BadCrc, CorruptData, Unsupported, Encrypted, WriteFailed, Refused, Stop
};

// Feeds the entry's data, block after block, to the sink; the sink returns false when the
// data cannot be written (the reader then stops and answers WriteFailed). On Stop the reader
// sets the code that ends the whole extraction.
using EntryReader =
    std::function<ReadVerdict(const std::function<bool(const char*, size_t)>& sink, qint16& code)>;

class ConfinedExtractor {
public:
    explicit ConfinedExtractor(ZipEngine& engine);

    // 0 when TargetDir is a folder that can be entered, else the code.
    qint16 checkTarget() const;
    // Whether FileSpec chooses the entry; remembers which patterns found something.
    bool selects(const QString& name);
    // Extracts one chosen entry. Returns a code that ends the extraction (disk full,
    // cancelled, a read that cannot go on), else 0.
    qint16 extract(const ExtractEntry& entry, const EntryReader& read);
    // Reports the patterns that chose nothing; then the method's result.
    qint16 finish();

    void skip(const QString& name, qint16 reason);

private:
    // Removes the stale temporary files of a folder written into, once per folder.
    void sweep(int folderFd, const QStringList& folders);

    ZipEngine& engine_;
    FileSpecMatcher spec_;
    std::vector<bool> patternUsed_;
    bool skipped_ = false;
    bool failed_ = false;
    std::set<std::pair<dev_t, ino_t>> swept_;
};

}  // namespace quarrow

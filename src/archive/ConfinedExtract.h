#pragma once

// The one extraction loop's per-entry half, shared by every engine: entries chosen by
// FileSpec, names that could reach outside TargetDir refused, links and special files never
// created, folders entered without following links, every file written under a temporary
// name and renamed into place when complete, existing files kept, replaced or asked about by
// OverwriteMode. Each refusal is a SkippingFile report. Stale temporary files of a killed
// extraction are removed from the folders written into (LeftoverRemoved).
//
// An engine keeps what only it knows (how to walk its archive, which entries it can unpack,
// the preflight of extreme entries and free space) and drives the loop like this:
//
//     ConfinedExtractor out(*this);               // clears CutFiles and FilesWritten
//     if (const qint16 code = out.checkTarget()) return code;
//     for (each entry of the archive) {
//         if (!out.selects(name)) continue;        // FileSpec
//         ExtractEntry e = ...;                    // the facts; skipReason if already refused
//         if (const qint16 code = out.extract(e, reader)) return code;
//     }
//     return out.finish();                         // names that found nothing, the result
//
// The reader is the engine's only part in writing: it feeds the entry's data to the sink and
// says how the read ended (ReadVerdict). It is called at most once per entry, only when a
// file is to be written (not for folders, refused names, kept files or skipped entries).

#include <sys/types.h>

#include <ctime>
#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "archive/FileSpec.h"
#include "archive/ZipEngine.h"

namespace quarrow {

class ConfinedFile;

struct ExtractEntry {
    QString name;  // as stored; '/' or '\' between folders
    qint64 size = 0;
    bool isDirectory = false;
    bool isSpecial = false;  // a device, a pipe, a link of another kind: never created
    bool isSymlink = false;  // a symbolic link: never created, and said so
    // A hard link: the stored name of the entry whose content it shares. Written as a file of
    // that content when this extraction wrote that entry, else skipped.
    QString hardLinkTarget;
    bool encrypted = false;
    time_t modified = 0;
    unsigned mode = 0;  // Unix permission bits, 0 when the archive has none
    // A reason the engine found before anything was written (SkipReason::UnknownCompression
    // for a method it cannot unpack, NotConfirmed for an extreme entry the user did not
    // take): the entry is skipped with it once its name is found sound. -1: none.
    qint16 skipReason = -1;
    // A file the engine's tool has already written whole and checked: the file preparedName
    // in the folder preparedDir, open as preparedFd (both stay the engine's). It is moved
    // into place when it lies on the target's file system; else the reader copies it.
    int preparedDir = -1;
    int preparedFd = -1;
    QByteArray preparedName;
};

// How reading one entry's data ended. Refused: the entry turned out extreme while it was read
// and ExtremeEntry did not confirm it.
enum class ReadVerdict {
    Done,         // every byte given to the sink and checked
    BadCrc,       // the data did not match its checksum: the archive fails (200)
    CorruptData,  // the data could not be unpacked: the archive fails (200)
    Unsupported,  // a method the engine cannot unpack: skipped
    Encrypted,    // it needs a password: skipped
    WriteFailed,  // the sink returned false (the reader stops at once)
    Refused,      // grew extreme while read, not confirmed: skipped
    Stop,         // the whole extraction ends with the code the reader set
};

// Takes one block of the entry's data; false when it cannot be written (or the entry was
// cut at ExtractLimit): the reader then stops and answers WriteFailed.
using EntrySink = std::function<bool(const char* data, size_t size)>;
// Feeds the entry's data, block after block, to the sink. On Stop the reader sets stop to
// the code that ends the whole extraction (out of memory, cancelled, an unreadable archive).
using EntryReader = std::function<ReadVerdict(const EntrySink& sink, qint16& stop)>;

class ConfinedExtractor {
public:
    explicit ConfinedExtractor(ZipEngine& engine);

    // 0 when TargetDir is a folder that can be entered, else the code.
    qint16 checkTarget() const;
    // Whether FileSpec chooses the entry; remembers which patterns found something.
    bool selects(const QString& name);
    // Forgets what selects found, for an engine that starts its walk again another way.
    void forgetSelection();
    // Removes the stale temporary files of a folder below TargetDir (folders empty: TargetDir
    // itself), once per folder however often it is asked; extract asks for each folder it
    // writes into.
    void sweep(int folderFd, const QStringList& folders);
    // Extracts one chosen entry. Returns a code that ends the extraction (disk full,
    // cancelled, a read that cannot go on), else 0.
    qint16 extract(const ExtractEntry& entry, const EntryReader& read);
    // Reports the patterns that chose nothing; then the method's result: 200 when an entry
    // failed its check, else 40 when anything was skipped, else 0.
    qint16 finish();

    // A SkippingFile report that counts towards finish's 40.
    void skip(const QString& name, qint16 reason);

    // What one archive unpacks to in all is asked about once (ExtremeArchive), when it is
    // extreme for the archive's own size (IsExtreme): an engine that knows the declared total
    // asks before anything is written; the rest is asked as the files grow. False when the
    // user declined: every file not yet written is then skipped.
    bool confirmTotal(qint64 total);
    // An extreme entry of this archive was confirmed: its total is not asked about as well.
    void extremeConfirmed() { totalAsked_ = true; }

private:
    // A hard link's entry: the content of the file this extraction wrote for its target.
    qint16 extractHardLink(const ExtractEntry& e);
    // The part of extract after the name and the existing file are settled.
    qint16 write(const ExtractEntry& e, int folderFd, const QStringList& folders,
                 const QString& leaf, const EntryReader& read);
    // The finished file put in place and counted.
    qint16 commit(const ExtractEntry& e, ConfinedFile& out, const QStringList& folders,
                  const QString& leaf);
    // A write or commit that failed with err: the code that stops, else a skip.
    qint16 writeFailed(const ExtractEntry& e, int err);

    ZipEngine& engine_;
    FileSpecMatcher spec_;
    std::vector<bool> patternUsed_;
    bool skipped_ = false;
    bool failed_ = false;
    std::set<std::pair<dev_t, ino_t>> swept_;
    qint64 archiveBytes_ = 0;
    qint64 unpacked_ = 0;  // written from this archive so far
    bool totalAsked_ = false;
    bool totalRefused_ = false;
    // The files written, by their entry's name (folders and leaf, '/' between them), for the
    // hard links that follow: where each went.
    std::map<QString, std::pair<QStringList, QString>> written_;
};

}  // namespace quarrow

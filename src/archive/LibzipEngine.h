#pragma once

// The zip engine on libzip 1.7.3, with the reader and rewriter of this folder for what
// libzip does not check or does slowly.
//
// Result codes, from what libzip or the file system reports:
//
//   0    success
//   40   some entries or files were skipped (encrypted, unsupported method, a name that
//        would reach outside TargetDir, a symbolic link entry, an existing file kept,
//        a name of FileSpec that matched nothing) and nothing failed
//   50   TestArchive: the archive holds no entry
//   100  the archive does not exist (ZIP_ER_NOENT, ENOENT, ENOTDIR)
//   110  the archive is damaged: not a zip or cut off (ZIP_ER_NOZIP, ZIP_ER_EOF), its central
//        directory inconsistent (ZIP_ER_INCONS under ZIP_CHECKCONS, which also finds junk
//        around the archive), two entries of one name (ZIP_ER_EXISTS); for VerifyArchive and
//        the changes, an end record or central directory the structure reader cannot read;
//        EIO
//   160  VerifyArchive and the changes: the central directory reads but the entries do not
//        agree with it (local header mismatch, overlapping entries, data outside the file).
//        A change refused with 110 or 160 leaves the archive byte for byte as it was.
//   120  out of memory (ZIP_ER_MEMORY, ENOMEM)
//   150  disk full (ENOSPC, EDQUOT, EFBIG)
//   180  busy (ZIP_ER_INUSE, EBUSY, ETXTBSY, EAGAIN); a change of an archive that another
//        change (in this process or another) still held locked after LockWaitMs; a change
//        whose archive was replaced or written to by someone else meanwhile (the new copy
//        is discarded, the file found there kept)
//   190  CancelOperation was set, by the Replace or Status handler (ZIP_ER_CANCELLED)
//   200  TestArchive or Extract: an entry failed its CRC (ZIP_ER_CRC) or its data is corrupt
//        (ZIP_ER_ZLIB, ZIP_ER_COMPRESSED_DATA, ZIP_ER_INCONS or ZIP_ER_EOF while reading, or
//        it inflates to more or fewer bytes than declared)
//   280  the temporary file could not be made or renamed (ZIP_ER_TMPOPEN, ZIP_ER_RENAME)
//   370  AddFiles: two of the files would be stored under one name (folders dropped);
//        nothing is changed
//   400  access: EACCES, EPERM, EROFS, ELOOP, a directory given as the archive, ZIP_ER_RDONLY,
//        ZIP_ER_OPEN/READ/SEEK/TELL/WRITE/CLOSE/REMOVE with any other errno; a target
//        folder that cannot be written; a change to an archive the user may not write
//   410  a split archive (ZIP_ER_MULTIDISK, a disk number other than 0)
//   500  anything else (ZIP_ER_INVAL, ZIP_ER_INTERNAL, ZIP_ER_OPNOTSUPP, ...): the general
//        message; 520 the rewriter refused the request (a comment over 65535 bytes)
//
// Skip reasons: 0 a name of FileSpec matched nothing; 1 unsupported compression method;
// 2 CRC error; 3 Extract kept an existing file (OverwriteMode 1); 4 the entry cannot be
// written: a name reaching outside TargetDir, a symbolic link, a folder or a link in the way,
// a file that cannot be created; 5 encrypted; 6 corrupt data; 20 an extreme entry (over
// ExtremeSize bytes at more than ExtremeRatio:1) not confirmed through ExtremeEntry.
//
// Extract first checks the archive's structure as VerifyArchive does (110/160 write
// nothing) and the free space of the target against the declared sizes of what it is to
// write (150 writes nothing). The changes hold an exclusive lock on the archive from before
// they read it until the new copy is in place, and each change and extraction first removes
// the stale temporary files of its folder (LeftoverRemoved).
//
// 210 (nothing tested) is not returned: an archive whose entries are all skipped tests as 40.
// CloseBeforeTest and MultidiskMode read false: every method opens and closes its archive,
// and split archives are refused. CancelOperation is cleared when a method starts.

#include <sys/stat.h>

#include <QByteArray>
#include <vector>

#include "archive/ArchiveAccess.h"
#include "archive/ArchiveRewriter.h"
#include "archive/EntryFacts.h"
#include "archive/EntryInflate.h"
#include "archive/EntryStream.h"
#include "archive/FileLock.h"
#include "archive/FileSpec.h"
#include "archive/ZipEngine.h"

#include <functional>
#include <memory>
#include <optional>

struct zip;

namespace quarrow {

class ConfinedExtractor;

// What the thirteenth Status value says the engine is doing.
namespace StatusOperation {
constexpr qint16 Testing = 1;
constexpr qint16 Verifying = 2;
constexpr qint16 Listing = 3;
constexpr qint16 Extracting = 4;
constexpr qint16 Adding = 5;
constexpr qint16 Removing = 6;
constexpr qint16 Commenting = 7;
}  // namespace StatusOperation

class LibzipEngine : public ZipEngine {
public:
    LibzipEngine();
    ~LibzipEngine() override;

    // How long a change waits for another change of the same archive before it gives 180.
    int LockWaitMs = 10000;
    // Extract and ListContents read an archive of more entries than this without libzip's
    // open, which holds every entry (some 270 bytes each): its central directory is walked
    // record by record, the named entries read straight from the file. Records that libzip
    // would read otherwise, and damaged archives, still go through libzip.
    qint64 LargeArchiveEntries = 20000;
    // Whether the last Extract or ListContents went that way, or the last TestArchive took its
    // verdict from the structure walk (no libzip open: EngineTest.cpp).
    bool walkedCentral() const { return walkedCentral_; }

    qint16 setCommentText(const QByteArray& comment) override;
    QByteArray commentText() const override { return comment_; }

    bool CloseBeforeTest() const override { return false; }
    bool MultidiskMode() const override { return false; }

    qint16 TestArchive(qint16 option = 0) override;
    qint16 VerifyArchive() override;
    qint16 ListContents() override;
    qint16 Extract(qint16 option = 0) override;
    qint16 AddFiles(qint16 option = 0) override;
    qint16 RemoveFiles() override;
    // One rewrite for all three changes, under one lock; a missing or unreadable archive
    // takes the three methods one by one, which report it as they do alone.
    ChangeCodes ApplyChanges(const ArchiveChanges& changes) override;
    // Right after TestArchive of the same file, the entry is inflated straight from where the
    // test found it, with no second parse of the archive; otherwise through libzip.
    qint16 ReadEntry(const QString& entryName, qint64 limit, QByteArray& bytes) override;
    void releaseArchive() override;

    // TestArchive with every entry read through libzip's decompressor, as a second reader:
    // the one-pass test must give the same codes and reports.
    qint16 TestArchiveThroughLibzip();

    // The archive at path, already opened by the caller (to tell its format), for the next
    // method on that path to read instead of opening it again; dropOpenedFile closes it if
    // no method took it.
    void adoptOpenedFile(const QString& path, zipformat::Fd fd);
    void dropOpenedFile();
    // Whether what the last test, extraction or listing read of path still describes the
    // file as it is (same file, unchanged): the next listing or check reads no more of it.
    bool holdsPassFor(const QString& path) const;

private:
    // What one TestArchive learnt of its archive, for the VerifyArchive and ListContents that
    // usually follow it on the same file: one open and one parse serve all three.
    struct Pass;
    // The pass of the last TestArchive when it describes path as the file now is; nullptr
    // otherwise. Either way the pass is used up.
    std::unique_ptr<Pass> takePass(const QString& path);
    // The adopted file when it is path's, else path opened afresh (invalid when it cannot be).
    zipformat::Fd openArchive(const QString& path);
    // Raises Listing for every entry of an open archive that spec matches.
    qint16 listArchive(zip* za, const FileSpecMatcher& spec);
    // The same from the central directory of ends (end records read from fd); nullopt, with
    // no Listing raised, when a record is one that only libzip can read.
    std::optional<qint16> listCentral(int fd, ZipLayout& ends, const FileSpecMatcher& spec,
                                      bool checked);
    // Extract's halves before writing: the archive opened (or, the large-archive way, its
    // central directory walked and the named entries picked, which also checks its
    // structure); through libzip, the structure checked and the named entries picked; the
    // extreme entries asked about and the free space checked. The entries are then handed one
    // by one to the confined extractor (ConfinedExtract.h), which writes them.
    struct ExtractSource;
    qint16 openForExtract(int fd, ConfinedExtractor& out, ExtractSource& source);
    bool selectFromCentral(int fd, ConfinedExtractor& out, ExtractSource& source);
    qint16 selectThroughLibzip(int fd, ConfinedExtractor& out, ExtractSource& source);
    qint16 preflight(const std::vector<EntryFacts>& selected, int targetFd,
                     std::vector<bool>& refused, ConfinedExtractor& out);

    void skip(const QString& name, qint16 reason);
    void status(const StatusInfo& info);
    // An entry read through the decompressor: its SkippingFile report when the read went
    // wrong, and whether that skips it or fails the archive. Returns the code that stops the
    // whole method (out of memory, unreadable archive, cancelled), else 0.
    qint16 readOutcome(const EntryFacts& entry, const StreamResult& read, bool& skipped,
                       bool& failed);
    qint16 readOutcome(const std::function<QString()>& name, const StreamResult& read,
                       bool& skipped, bool& failed);
    // TestArchive's ways (EngineTest.cpp): the structure walk's where it decides, else
    // through libzip's open; the skip of an entry that is not read (encrypted, a method
    // none reads), false for one to read.
    struct WalkPlan;
    class TestReaders;
    bool planWalk(int fd, WalkPlan& plan);
    std::optional<qint16> testByWalk(int fd, const struct stat& st);
    qint16 testThroughOpen(int fd, const struct stat& st);
    bool skipsUnread(const std::function<QString()>& name, bool encrypted, quint16 method,
                     bool& skipped);
    RewriteRequest rewriteRequest(qint16 operation);
    // The start of every change: the stale temporary files beside the archive removed, the
    // archive locked (lock.exists() false when there is no archive).
    qint16 beginChange(ArchiveLock& lock);
    // Removes the stale temporary files of a folder, raising LeftoverRemoved for each.
    void removeLeftovers(int dirFd, const QByteArray& dirPath);
    void removeLeftovers(const QByteArray& dirPath);

    QByteArray comment_;
    std::unique_ptr<Pass> pass_;
    QString adoptedPath_;
    zipformat::Fd adopted_;
    bool walkedCentral_ = false;
};

struct LibzipEngine::Pass {
    QString path;
    struct stat st {};
    qint16 verify = 0;  // what VerifyArchive says of this file
    bool listed = false;  // entries holds every entry, comment the archive comment
    std::vector<EntryFacts> entries;
    std::vector<qint64> dataStart;  // per entry: where the test inflated it from, else -1
    QByteArray comment;
    // Else the archive as libzip read it, still open, for the listing to go through.
    std::unique_ptr<LibzipArchive> archive;
    // Or, for a large archive, the file and its end records, every record known readable.
    zipformat::Fd file;
    ZipLayout ends;
};


// Whether the end records describe an archive the large-archive way may read (one libzip
// would open).
bool CentralWalkable(const ZipLayout& ends);

// With TZ unset glibc re-reads /etc/localtime on every time conversion, and libzip converts
// once per entry; setting TZ to ":/etc/localtime" keeps local time and drops the cost.
// Called once at program start.
void PrepareTimeZone();

}  // namespace quarrow

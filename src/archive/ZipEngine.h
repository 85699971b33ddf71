#pragma once

// The zip engine interface: properties that keep their values between calls, six
// methods that return 16-bit result codes, and four events raised synchronously inside
// the calls through callbacks the owner connects.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <functional>

#include "archive/FileDigest.h"
#include <optional>

namespace quarrow {

// Result codes. 0 is success; the messages are in ResultMessages.h.
namespace ZipResult {
constexpr qint16 Success = 0;
constexpr qint16 FilesSkipped = 40;
constexpr qint16 EmptyArchive = 50;
constexpr qint16 ArchiveNotFound = 100;
constexpr qint16 Corrupted = 110;
constexpr qint16 OutOfMemory = 120;
constexpr qint16 DiskFull = 150;
constexpr qint16 CorruptedOther = 160;
constexpr qint16 Busy = 180;
constexpr qint16 Aborted = 190;
constexpr qint16 TestFailed = 200;
constexpr qint16 NothingTested = 210;
constexpr qint16 TempFile = 280;
constexpr qint16 RemoveParent = 350;
constexpr qint16 RepeatedNames = 370;
constexpr qint16 CannotUpdateDate = 380;
constexpr qint16 AccessDenied = 400;
constexpr qint16 SplitArchive = 410;
constexpr qint16 WrongDisk = 420;
constexpr qint16 MultidiskUnsupported = 430;
// The read-only engines of the other formats.
constexpr qint16 ToolMissing = 250;   // the arj program is not installed
constexpr qint16 OverLimits = 260;    // more entries or unpacked bytes than the bounds allow
constexpr qint16 ToolTimedOut = 270;  // the arj program did not finish in time
constexpr qint16 NotChangeable = 440; // a change asked of an archive that is not a ZIP
// A format (or a format's method) that Quarrow knows by its signature and cannot read, or
// a reader program that failed on it (crashed, or refused what it could not decode); the
// format and the program's words are in FailureReason.
constexpr qint16 Unsupported = 450;
}  // namespace ZipResult

// Reasons given with SkippingFile.
namespace SkipReason {
constexpr qint16 FileNotFound = 0;
constexpr qint16 UnknownCompression = 1;
constexpr qint16 BadCrc = 2;
constexpr qint16 UpToDate = 3;
constexpr qint16 CannotOpen = 4;
constexpr qint16 Password = 5;
constexpr qint16 CorruptData = 6;
// Reasons of this engine's own, beyond the seven above.
// Extract: an entry that unpacks to an extreme size for what it holds, not confirmed through
// the ExtremeEntry event.
constexpr qint16 NotConfirmed = 20;
// Extract: a symbolic link entry, never created.
constexpr qint16 SymbolicLink = 21;
// Extract: a hard link to an entry this extraction did not write.
constexpr qint16 HardLinkNotWritten = 22;
}  // namespace SkipReason

// The thirteen values of one Listing event, in their order.
struct ListingEntry {
    QString EntryName;      // 1: folders separated by '/', as the archive stores them
    qint64 EntrySize = 0;   // 2
    qint64 PackedSize = 0;  // 3: -1 when the format does not tell it
    quint32 Attributes = 0;     // 4: external attributes
    quint32 Crc = 0;            // 5
    QString EntryDateTime;      // 6: "MM-DD-YY HH:MM"
    quint16 Method = 0;         // 7: compression method number
    qint16 EntryRatio = 0;      // 8: percent saved, negative when the entry grew
    bool Encrypted = false;     // 9
    int Index = 0;              // 10: position in the central directory
    QString Comment;            // 11: the entry's comment
    QDateTime LastModified;     // 12
    bool IsDirectory = false;   // 13
};

// The thirteen values of one Status event; PercentDone is the ninth.
struct StatusInfo {
    QString FileName;          // 1: the entry or file being worked on
    qint64 Size = 0;           // 2
    qint64 CompressedSize = 0; // 3
    qint64 BytesProcessed = 0; // 4: of the current file
    qint64 BytesSkipped = 0;   // 5
    qint16 CompressionRatio = 0;  // 6
    int FilesTotal = 0;        // 7
    int FilesProcessed = 0;    // 8
    qint16 PercentDone = 0;    // 9: 0..100 of the current file
    qint64 BytesTotal = 0;     // 10: of the whole operation
    qint64 BytesTotalProcessed = 0;  // 11
    qint16 TotalPercentDone = 0;     // 12
    qint16 Operation = 0;            // 13: what the method is doing
};

enum class ReplaceReply { Skip, Replace };

// The changes that preparing a release makes to one archive, made together by ApplyChanges.
struct ArchiveChanges {
    QString remove;  // entries to remove, as FileSpec of RemoveFiles; empty removes none
    std::optional<QByteArray> comment;  // the new comment, as for setCommentText; unset keeps it
    QString add;  // files to add, as FileSpec of AddFiles (with its properties); empty adds none
};

// What each change of ApplyChanges gives: the code its own method would have returned
// (0 for a change not asked for).
struct ChangeCodes {
    qint16 remove = 0;
    qint16 comment = 0;
    qint16 add = 0;
};

// What Extract does with a file that exists: asks through Replace, keeps it, replaces it.
enum class Overwrite { Ask, Never, Always };

// The properties an operation sets before it calls the engine; they keep their values between
// calls. Resetting an engine is assigning {} to its options(), configuring one is assigning
// the options the operation chose.
struct EngineOptions {
    QString ArchivePath;
    QString FileSpec;  // names or wildcards, each followed by CR
    QString TargetDir;
    Overwrite OverwriteMode = Overwrite::Ask;
    bool IncludeFolders = false;
    bool Recurse = false;
    bool KeepPaths = false;
    bool SafeMode = false;
    int CompressLevel = 2;  // 9 best, 2 normal, 1 fastest, 0 stored
    // Above 0: Extract writes no more than this many bytes of any entry, so a preview of a
    // tiny archive whose description unpacks to gigabytes costs neither memory nor disk.
    qint64 ExtractLimit = 0;
    // An entry is extreme when it unpacks to more than ExtremeSize bytes at more than
    // ExtremeRatio times what it came from (its packed size, or what the format knows of it).
    qint64 ExtremeSize = qint64(1) << 30;
    qint64 ExtremeRatio = 1000;
    // TestArchive also takes the archive file's SHA-256 / CRC-32 in its own read of the file
    // (an engine that cannot leaves TestDigests empty and the caller reads the file).
    bool DigestSha256 = false;
    bool DigestCrc32 = false;
};

class ZipEngine : public EngineOptions {
public:
    virtual ~ZipEngine() = default;

    EngineOptions& options() { return *this; }
    const EngineOptions& options() const { return *this; }

    bool CancelOperation = false;
    // Set by each Extract: the names, in TargetDir, of the files it cut at ExtractLimit.
    QStringList CutFiles;
    // Set by each Extract: the files it put in place in TargetDir (a cut one too). An entry
    // that failed its check or could not be put in place is not one of them.
    int FilesWritten = 0;
    // Set by each method: the system's or libzip's words for its failure ("Permission
    // denied", "Not a zip archive"); empty after a success or when none were given.
    QString FailureReason;
    // Set by each TestArchive that read the whole file, as DigestSha256 and DigestCrc32 asked.
    FileDigests TestDigests;

    // Setting the comment replaces the comment of ArchivePath at once, with these exact
    // bytes (CP437 art included). Returns the result code.
    virtual qint16 setCommentText(const QByteArray& comment) = 0;
    // The comment last set or read; the bytes of ArchivePath's comment after readComment.
    virtual QByteArray commentText() const = 0;

    virtual bool CloseBeforeTest() const = 0;
    virtual bool MultidiskMode() const = 0;

    virtual qint16 TestArchive(qint16 option = 0) = 0;
    virtual qint16 VerifyArchive() = 0;
    virtual qint16 ListContents() = 0;
    virtual qint16 Extract(qint16 option = 0) = 0;
    virtual qint16 AddFiles(qint16 option = 0) = 0;
    virtual qint16 RemoveFiles() = 0;

    // The first limit bytes (every byte when limit is 0) of ArchivePath's entry entryName, as
    // the archive stores the name, read into bytes without writing any file: 0 when read (cut
    // at limit or whole), 40 with SkippingFile when there is no such entry or it cannot be
    // unpacked (encrypted, unknown method), 200 when its data is corrupt or fails its CRC, the
    // archive's own code when it cannot be read. This one unpacks through Extract into a
    // temporary folder and gives the properties back; an engine that can reads in memory.
    virtual qint16 ReadEntry(const QString& entryName, qint64 limit, QByteArray& bytes);

    // RemoveFiles, setCommentText and AddFiles on ArchivePath, in that order, with the same
    // reports. This one calls the three; an engine that can writes the archive only once.
    // FileSpec is left as the last of the changes asked for set it.
    virtual ChangeCodes ApplyChanges(const ArchiveChanges& changes);

    // Gives up what the engine keeps of its last archive for a next call on the same file
    // (an archive left open, the facts of its entries): a batch worker done with an archive
    // holds nothing of it while other archives start.
    virtual void releaseArchive() {}

    // Events. Replace is raised for a file to be extracted that exists while OverwriteMode
    // is Ask, with the existing file's path; the handler may also set CancelOperation.
    std::function<void(const ListingEntry&)> Listing;
    std::function<ReplaceReply(const QString& existingPath)> Replace;
    std::function<void(const QString& SkippedName, qint16 SkipReason)> SkippingFile;
    std::function<void(const StatusInfo&)> Status;
    // Raised during Extract, before anything is written, for each entry that would unpack to
    // an extreme size for what it holds (a bomb, or a very large file of zeros); true extracts
    // it. Without a handler such an entry is skipped (SkipReason::NotConfirmed).
    std::function<bool(const QString& entryName, qint64 size, qint64 packedSize)> ExtremeEntry;
    // Extract: what the archive unpacks to in all is extreme for its own size (IsExtreme of
    // the total, declared or written so far, against archiveSize): true takes the rest.
    // Asked once an extraction; without a handler the rest is refused (NotConfirmed).
    std::function<bool(qint64 total, qint64 archiveSize)> ExtremeArchive;
    bool IsExtreme(qint64 size, qint64 packedSize) const {
        return size > ExtremeSize && size / std::max<qint64>(packedSize, 1) > ExtremeRatio;
    }
    // Raised for each stale temporary file (of a change or an extraction that was killed)
    // removed beside an archive being changed or in a folder being extracted into.
    std::function<void(const QString& removedPath)> LeftoverRemoved;
};

}  // namespace quarrow

#include <memory>

namespace quarrow {
// The program's engine: libzip for ZIP archives, read-only engines for the other formats,
// chosen by each archive's signature (FormatEngine.h).
std::unique_ptr<ZipEngine> createZipEngine();
}  // namespace quarrow

#pragma once

// The read-only engine on libarchive for 7z, RAR, RAR5, LHA/LZH, CAB, ISO 9660, tar (plain
// or in gzip, bzip2, xz or zstd) and cpio. Only the reader of the format the signature names
// is enabled, so a damaged archive is never taken for another format.
//
// Result codes, as for the ZIP engine where they mean the same:
//   0    success;  40 entries were skipped (encrypted, unsupported method, refused names,
//        links, existing files kept, extreme entries not confirmed, spec names without a
//        match) and nothing failed
//   50   TestArchive: no entry
//   100  the archive does not exist;  400 it cannot be read (or is a folder), or TargetDir
//        cannot be used
//   110  a header cannot be read: not this format, cut off, damaged
//   200  an entry's data failed its CRC or cannot be decompressed (with its SkippingFile
//        report, reason 2 or 6)
//   260  more entries than MaxEntries, or more unpacked data than MaxUnpackedBytes: the
//        method stops there
//   150, 120, 190 disk full, out of memory, cancelled;  440 a change was asked
// An archive whose headers are encrypted is reported with its own name as skipped (reason 5)
// and tests as 40. Packed sizes are not told by libarchive: the listing gives -1 for them
// except where the data is stored as is (tar, cpio, ISO 9660), where it equals the size.

#include <sys/stat.h>

#include "archive/ArchiveKind.h"
#include "archive/ZipEngine.h"

namespace quarrow {

class LibarchiveEngine : public ZipEngine {
public:
    // Bounds against archives made to exhaust the machine: per method, the entries looked
    // at and the bytes decompressed.
    qint64 MaxEntries = 1'000'000;
    qint64 MaxUnpackedBytes = qint64(64) << 30;
    // Extreme entries (IsExtreme): libarchive tells no packed sizes, so the whole archive
    // file stands for them; a tiny archive declaring gigabytes (a bomb, a sparse entry) is
    // asked about through ExtremeEntry before it is written, and an entry that grows so far
    // while it is written is asked about then. Refused, it is skipped with
    // SkipReason::NotConfirmed and nothing of it is left.

    qint16 setCommentText(const QByteArray&) override { return ZipResult::NotChangeable; }
    QByteArray commentText() const override { return {}; }
    bool CloseBeforeTest() const override { return false; }
    bool MultidiskMode() const override { return false; }

    qint16 TestArchive(qint16 option = 0) override;
    qint16 VerifyArchive() override;
    qint16 ListContents() override;
    qint16 Extract(qint16 option = 0) override;
    qint16 AddFiles(qint16) override { return ZipResult::NotChangeable; }
    qint16 RemoveFiles() override { return ZipResult::NotChangeable; }

private:
    void skip(const QString& name, qint16 reason);
    qint16 testArchive();

    // The file a test just read every header of, to its end, as it was then: verifying it
    // again would read them all again (for a compressed tar or a solid 7z, inflate it all).
    QString testedPath_;
    struct ::stat testedStat_ {};
};

}  // namespace quarrow

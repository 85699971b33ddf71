#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <QDir>
#include <cerrno>
#include <vector>

#include "zip/ArchiveAccess.h"
#include "zip/EntryFacts.h"
#include "zip/EntryStream.h"
#include "zip/FileSpec.h"
#include "zip/LibzipEngine.h"
#include "zip/ResultCodes.h"
#include "zip/SafePath.h"

namespace quarrow {

namespace {

constexpr qint64 StatusEvery = 2 * 1024 * 1024;

struct FolderFd {
    int fd = -1;
    ~FolderFd() {
        if (fd >= 0) ::close(fd);
    }
};

// Errors of the target file system that stop the whole extraction rather than one file.
bool StopsExtraction(int error) {
    return error == ENOSPC || error == EDQUOT || error == EFBIG || error == ENOMEM ||
           error == EROFS || error == EIO;
}

}  // namespace

qint16 LibzipEngine::Extract(qint16) {
    CancelOperation = false;
    LibzipArchive archive;
    if (const qint16 code = archive.open(ArchivePath, false)) return code;
    zip_t* za = archive.get();
    if (TargetDir.isEmpty()) return ZipResult::AccessDenied;
    {
        FolderFd target;
        target.fd = OpenConfinedFolder(TargetDir, {}, false);
        // A missing or unusable target is an access problem, not a missing archive.
        if (target.fd < 0)
            return errno == ENOMEM ? ZipResult::OutOfMemory : ZipResult::AccessDenied;
    }

    const FileSpecMatcher spec(FileSpec);
    std::vector<bool> patternUsed(size_t(spec.patternCount()), false);
    const zip_int64_t count = zip_get_num_entries(za, 0);
    bool skipped = false, failed = false;
    StatusInfo info;
    info.Operation = StatusOperation::Extracting;
    info.FilesTotal = int(count);

    for (zip_int64_t i = 0; i < count; ++i) {
        EntryFacts e;
        int error = 0;
        if (!ReadEntryFacts(za, zip_uint64_t(i), e, &error)) return CodeForLibzipError(error, 0);
        bool selected = false;
        for (int p = 0; p < spec.patternCount(); ++p) {
            if (spec.patternMatches(p, e.name)) {
                patternUsed[size_t(p)] = true;
                selected = true;
            }
        }
        if (!selected) continue;

        info.FileName = e.name;
        info.Size = e.size;
        info.CompressedSize = e.packedSize;
        info.CompressionRatio = PercentSaved(e.size, e.packedSize);
        info.BytesProcessed = 0;
        info.PercentDone = 0;
        status(info);
        if (CancelOperation) return ZipResult::Aborted;

        const ConfinedName where = ConfineEntryName(e.name, KeepPaths);
        if (!where.ok || e.isSymlink) {
            skip(e.name, SkipReason::CannotOpen);
            skipped = true;
            continue;
        }
        if (e.isDirectory) {
            if (KeepPaths) {
                FolderFd folder;
                folder.fd = OpenConfinedFolder(TargetDir, where.folders, true);
                if (folder.fd < 0) {
                    if (StopsExtraction(errno)) return CodeForErrno(errno);
                    skip(e.name, SkipReason::CannotOpen);
                    skipped = true;
                }
            }
            continue;
        }
        if (e.encrypted) {
            skip(e.name, SkipReason::Password);
            skipped = true;
            continue;
        }
        if (!zip_compression_method_supported(e.method, 0)) {
            skip(e.name, SkipReason::UnknownCompression);
            skipped = true;
            continue;
        }

        FolderFd folder;
        folder.fd = OpenConfinedFolder(TargetDir, where.folders, true);
        if (folder.fd < 0) {
            if (StopsExtraction(errno)) return CodeForErrno(errno);
            skip(e.name, SkipReason::CannotOpen);
            skipped = true;
            continue;
        }
        const mode_t existing = TypeAt(folder.fd, where.leaf);
        if (existing == S_IFDIR) {
            // A folder is never replaced by a file.
            skip(e.name, SkipReason::CannotOpen);
            skipped = true;
            continue;
        }
        if (existing != 0) {
            if (OverwriteMode == 1) {
                skip(e.name, SkipReason::UpToDate);
                skipped = true;
                continue;
            }
            if (OverwriteMode != 2) {
                const QString path =
                    QDir(TargetDir).filePath((where.folders + QStringList{where.leaf}).join('/'));
                const ReplaceReply reply = Replace ? Replace(path) : ReplaceReply::Skip;
                if (CancelOperation) return ZipResult::Aborted;
                if (reply != ReplaceReply::Replace) continue;
            }
        }

        const unsigned unixMode = e.unixMode() & 0777;
        ConfinedFile out;
        if (!out.open(folder.fd, where.leaf, unixMode ? unixMode | 0600 : 0666)) {
            if (StopsExtraction(out.error())) return CodeForErrno(out.error());
            skip(e.name, SkipReason::CannotOpen);
            skipped = true;
            continue;
        }
        qint64 lastStatus = 0;
        const StreamResult r = StreamEntry(
            za, zip_uint64_t(e.index), e.size,
            [&](const char* data, qint64 n) { return out.write(data, size_t(n)); },
            [&](qint64 done) {
                if (done - lastStatus >= StatusEvery) {
                    lastStatus = done;
                    info.BytesProcessed = done;
                    info.PercentDone = qint16(e.size > 0 ? done * 100 / e.size : 100);
                    status(info);
                }
                return !CancelOperation;
            });
        switch (r.outcome) {
            case StreamOutcome::Done:
                if (!out.commit(e.modified, SafeMode)) {
                    if (StopsExtraction(out.error())) return CodeForErrno(out.error());
                    skip(e.name, SkipReason::CannotOpen);
                    skipped = true;
                }
                break;
            case StreamOutcome::SinkFailed:
                if (StopsExtraction(out.error())) return CodeForErrno(out.error());
                skip(e.name, SkipReason::CannotOpen);
                skipped = true;
                break;
            case StreamOutcome::Unsupported:
                skip(e.name, SkipReason::UnknownCompression);
                skipped = true;
                break;
            case StreamOutcome::Encrypted:
                skip(e.name, SkipReason::Password);
                skipped = true;
                break;
            case StreamOutcome::BadCrc:
                skip(e.name, SkipReason::BadCrc);
                failed = true;
                break;
            case StreamOutcome::CorruptData:
                skip(e.name, SkipReason::CorruptData);
                failed = true;
                break;
            case StreamOutcome::OutOfMemory:
                return ZipResult::OutOfMemory;
            case StreamOutcome::ReadError:
                return r.systemError ? CodeForErrno(r.systemError) : ZipResult::AccessDenied;
            case StreamOutcome::Cancelled:
                return ZipResult::Aborted;
        }
        ++info.FilesProcessed;
        info.BytesProcessed = e.size;
        info.PercentDone = 100;
        status(info);
        if (CancelOperation) return ZipResult::Aborted;
    }

    for (int p = 0; p < spec.patternCount(); ++p) {
        if (!patternUsed[size_t(p)]) {
            skip(spec.patternText(p), SkipReason::FileNotFound);
            skipped = true;
        }
    }
    if (failed) return ZipResult::TestFailed;
    return skipped ? ZipResult::FilesSkipped : ZipResult::Success;
}

}  // namespace quarrow

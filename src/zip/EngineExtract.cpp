#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <QDir>
#include <cerrno>
#include <vector>

#include "zip/ArchiveAccess.h"
#include "zip/EntryFacts.h"
#include "zip/EntryProgress.h"
#include "zip/EntryStream.h"
#include "zip/FileSpec.h"
#include "zip/LibzipEngine.h"
#include "zip/ResultCodes.h"
#include "zip/SafePath.h"

namespace quarrow {

namespace {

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
    CutFiles.clear();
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
    EntryProgress progress(*this, StatusOperation::Extracting, int(count));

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

        if (!progress.start(e)) return ZipResult::Aborted;
        const auto skipEntry = [&](qint16 reason) {
            skip(e.name, reason);
            skipped = true;
        };

        const ConfinedName where = ConfineEntryName(e.name, KeepPaths);
        if (!where.ok || e.isSymlink) {
            skipEntry(SkipReason::CannotOpen);
            continue;
        }
        if (e.isDirectory) {
            if (KeepPaths) {
                FolderFd folder;
                folder.fd = OpenConfinedFolder(TargetDir, where.folders, true);
                if (folder.fd < 0) {
                    if (StopsExtraction(errno)) return CodeForErrno(errno);
                    skipEntry(SkipReason::CannotOpen);
                }
            }
            continue;
        }
        if (e.encrypted) {
            skipEntry(SkipReason::Password);
            continue;
        }
        if (!zip_compression_method_supported(e.method, 0)) {
            skipEntry(SkipReason::UnknownCompression);
            continue;
        }

        FolderFd folder;
        folder.fd = OpenConfinedFolder(TargetDir, where.folders, true);
        if (folder.fd < 0) {
            if (StopsExtraction(errno)) return CodeForErrno(errno);
            skipEntry(SkipReason::CannotOpen);
            continue;
        }
        const mode_t existing = TypeAt(folder.fd, where.leaf);
        if (existing == S_IFDIR) {
            // A folder is never replaced by a file.
            skipEntry(SkipReason::CannotOpen);
            continue;
        }
        if (existing != 0) {
            if (OverwriteMode == 1) {
                skipEntry(SkipReason::UpToDate);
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
            skipEntry(SkipReason::CannotOpen);
            continue;
        }
        // A cut entry ends as a file of its first ExtractLimit bytes; its CRC cannot be
        // checked, which is what a bounded preview accepts.
        bool cut = false;
        qint64 written = 0;
        const auto sink = [&](const char* data, qint64 n) {
            if (ExtractLimit > 0 && written + n > ExtractLimit) {
                cut = true;
                n = ExtractLimit - written;
                if (n > 0 && !out.write(data, size_t(n))) cut = false;
                return false;
            }
            written += n;
            return out.write(data, size_t(n));
        };
        StreamResult r = StreamEntry(za, zip_uint64_t(e.index), e.size, sink,
                                     [&](qint64 done) { return progress.chunk(done); });
        if (cut) {
            r.outcome = StreamOutcome::Done;
            CutFiles << where.leaf;
        }
        if (r.outcome == StreamOutcome::Done || r.outcome == StreamOutcome::SinkFailed) {
            // The archive was read well; writing the file or putting it in place failed.
            if (r.outcome == StreamOutcome::SinkFailed || !out.commit(e.modified, SafeMode)) {
                if (StopsExtraction(out.error())) return CodeForErrno(out.error());
                skipEntry(SkipReason::CannotOpen);
            }
        } else if (const qint16 code = readOutcome(e, r, skipped, failed)) {
            return code;
        }
        if (!progress.finish()) return ZipResult::Aborted;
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

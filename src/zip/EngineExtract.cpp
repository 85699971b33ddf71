#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <zip.h>

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <set>
#include <utility>
#include <vector>

#include "zip/ArchiveAccess.h"
#include "zip/EntryFacts.h"
#include "zip/EntryProgress.h"
#include "zip/EntryStream.h"
#include "zip/FileSpec.h"
#include "zip/LibzipEngine.h"
#include "zip/ResultCodes.h"
#include "zip/SafePath.h"
#include "zip/ZipFormat.h"
#include "zip/ZipStructure.h"

namespace quarrow {

qint16 LibzipEngine::Extract(qint16) {
    CancelOperation = false;
    CutFiles.clear();
    pass_.reset();
    // One open file serves libzip, the structure check and a listing that follows.
    if (const qint16 code = CheckArchiveFile(ArchivePath)) return code;
    zipformat::Fd fd = openArchive(ArchivePath);
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        LibzipArchive failed;  // which reports the failure as it always did
        const qint16 code = failed.open(ArchivePath, false);
        return code ? code : ZipResult::AccessDenied;
    }
    auto archive = std::make_unique<LibzipArchive>();
    if (const qint16 code = archive->openFd(fd.get(), false)) return code;
    zip_t* za = archive->get();
    if (TargetDir.isEmpty()) return ZipResult::AccessDenied;
    FolderFd target;
    target.fd = OpenConfinedFolder(TargetDir, {}, false);
    // A missing or unusable target is an access problem, not a missing archive.
    if (target.fd < 0) return errno == ENOMEM ? ZipResult::OutOfMemory : ZipResult::AccessDenied;

    // The structure check of VerifyArchive first: entries that share their data (an
    // overlapped-entry bomb) or a directory that disagrees with the entries write nothing.
    {
        ZipLayout layout;
        if (const qint16 code = zipformat::ReadLayoutOn(fd.get(), layout)) return code;
        if (layout.split) return ZipResult::SplitArchive;
        std::vector<EntryRange> ranges;
        if (const qint16 code = zipformat::CheckStructureOn(fd.get(), layout, ranges, nullptr))
            return code;
    }
    // Kept for the listing however the extraction ends; held here until then, so that a
    // handler calling into the engine meanwhile cannot close the archive being read.
    struct KeepPass {
        std::unique_ptr<Pass>& slot;
        std::unique_ptr<Pass> pass;
        ~KeepPass() { slot = std::move(pass); }
    } kept{pass_, std::make_unique<Pass>()};
    kept.pass->path = ArchivePath;
    kept.pass->st = st;
    kept.pass->archive = std::move(archive);

    const FileSpecMatcher spec(FileSpec);
    std::vector<bool> patternUsed(size_t(spec.patternCount()), false);
    const zip_int64_t count = zip_get_num_entries(za, 0);
    bool skipped = false, failed = false;

    // Before anything is written: the extreme entries confirmed or refused, and the space
    // the rest declare compared with what the target has.
    std::vector<bool> refused(size_t(std::max<zip_int64_t>(count, 0)), false);
    qint64 declared = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        EntryFacts e;
        int error = 0;
        if (!ReadEntryFacts(za, zip_uint64_t(i), e, &error)) return CodeForLibzipError(error, 0);
        if (!spec.matches(e.name) || e.isDirectory || e.isSymlink || e.encrypted ||
            !zip_compression_method_supported(e.method, 0) ||
            !ConfineEntryName(e.name, KeepPaths).ok)
            continue;
        if (extreme(e.size, e.packedSize)) {
            const bool confirmed = ExtremeEntry && ExtremeEntry(e.name, e.size, e.packedSize);
            if (CancelOperation) return ZipResult::Aborted;
            if (!confirmed) {
                refused[size_t(i)] = true;
                continue;
            }
        }
        declared = SaturatingAdd(declared, e.size);
    }
    struct statvfs space {};
    if (::fstatvfs(target.fd, &space) == 0 &&
        quint64(declared) > quint64(space.f_bavail) * quint64(space.f_frsize))
        return ZipResult::DiskFull;

    removeLeftovers(target.fd, QFile::encodeName(QDir::cleanPath(TargetDir)));
    std::set<std::pair<dev_t, ino_t>> swept;
    const auto sweep = [&](int folderFd, const QStringList& folders) {
        struct stat st {};
        if (folders.isEmpty() || ::fstat(folderFd, &st) != 0 ||
            !swept.insert({st.st_dev, st.st_ino}).second)
            return;
        removeLeftovers(folderFd,
                        QFile::encodeName(QDir::cleanPath(TargetDir + '/' + folders.join('/'))));
    };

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
        if (refused[size_t(i)]) {
            skipEntry(SkipReason::NotConfirmed);
            continue;
        }

        FolderFd folder;
        folder.fd = OpenConfinedFolder(TargetDir, where.folders, true);
        if (folder.fd < 0) {
            if (StopsExtraction(errno)) return CodeForErrno(errno);
            skipEntry(SkipReason::CannotOpen);
            continue;
        }
        sweep(folder.fd, where.folders);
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

bool LibzipEngine::extreme(qint64 size, qint64 packedSize) const {
    return size > ExtremeSize && size / std::max<qint64>(packedSize, 1) > ExtremeRatio;
}

}  // namespace quarrow

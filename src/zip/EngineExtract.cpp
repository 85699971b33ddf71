#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <zip.h>

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "zip/ArchiveAccess.h"
#include "zip/EntryFacts.h"
#include "zip/EntryInflate.h"
#include "zip/EntryProgress.h"
#include "zip/EntryStream.h"
#include "zip/FileSpec.h"
#include "zip/LibzipEngine.h"
#include "zip/ResultCodes.h"
#include "zip/SafePath.h"
#include "zip/ZipFormat.h"
#include "zip/ZipStructure.h"

namespace quarrow {

namespace {

// More entries named than this and the large-archive way gives up for libzip's: the facts
// of each would be held.
constexpr size_t kLargeWaySelected = 1000;

}  // namespace

bool LibzipEngine::selectFromCentral(int fd, ZipLayout& ends, const FileSpecMatcher& spec,
                                     std::vector<bool>& patternUsed,
                                     std::vector<EntryFacts>& selected,
                                     std::vector<EntryData>& data) {
    bool usable = true;
    const qint16 code = zipformat::ScanStructureOn(
        fd, ends, [&](int index, ZipCentralEntry& c, const EntryRange& range) {
            EntryFacts e;
            if (!CentralEntryFacts(c, index, e)) return usable = false;
            bool named = false;
            for (int p = 0; p < spec.patternCount(); ++p) {
                if (spec.patternMatches(p, e.name)) {
                    patternUsed[size_t(p)] = true;
                    named = true;
                }
            }
            if (!named) return true;
            const bool read = !e.isDirectory && !e.isSymlink && !e.encrypted &&
                              zip_compression_method_supported(e.method, 0);
            if (selected.size() >= kLargeWaySelected ||
                (read && !EntryInflater::handles(e.method)))
                return usable = false;
            data.push_back({range.dataStart, c.compressedSize, c.uncompressedSize, c.crc,
                            c.method});
            selected.push_back(std::move(e));
            return true;
        });
    // Anything the walk did not take (a damaged archive, a record libzip reads otherwise)
    // goes the libzip way, which reports it as it always did.
    return code == ZipResult::Success && usable;
}

qint16 LibzipEngine::Extract(qint16) {
    CancelOperation = false;
    CutFiles.clear();
    FilesWritten = 0;
    pass_.reset();
    walkedCentral_ = false;
    // One open file serves libzip, the structure check and a listing that follows.
    if (const qint16 code = CheckArchiveFile(ArchivePath)) return code;
    zipformat::Fd fd = openArchive(ArchivePath);
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        LibzipArchive failed;  // which reports the failure as it always did
        const qint16 code = failed.open(ArchivePath, false);
        return code ? code : ZipResult::AccessDenied;
    }

    const FileSpecMatcher spec(FileSpec);
    std::vector<bool> patternUsed(size_t(spec.patternCount()), false);
    // The entries FileSpec names, in archive order; for the large-archive way also where
    // each one's data lies.
    std::vector<EntryFacts> selected;
    std::vector<EntryData> data;
    // An archive of very many entries is not opened through libzip, which would hold all of
    // them: one walk over its central directory checks its structure and picks the named
    // entries, whose data is then read straight from the file.
    ZipLayout ends;
    bool large = zipformat::ReadEndRecordsOn(fd.get(), ends) == ZipResult::Success &&
                 CentralWalkable(ends) && ends.entryCount > quint64(LargeArchiveEntries) &&
                 selectFromCentral(fd.get(), ends, spec, patternUsed, selected, data);
    walkedCentral_ = large;
    std::unique_ptr<LibzipArchive> archive;
    zip_t* za = nullptr;
    qint64 entryCount = qint64(ends.entryCount);
    if (!large) {
        selected.clear();
        data.clear();
        patternUsed.assign(patternUsed.size(), false);
        archive = std::make_unique<LibzipArchive>();
        if (const qint16 code = archive->openFd(fd.get(), false)) return code;
        za = archive->get();
        entryCount = zip_get_num_entries(za, 0);
    }
    if (TargetDir.isEmpty()) return ZipResult::AccessDenied;
    FolderFd target;
    target.fd = OpenConfinedFolder(TargetDir, {}, false);
    // A missing or unusable target is an access problem, not a missing archive.
    if (target.fd < 0) return errno == ENOMEM ? ZipResult::OutOfMemory : ZipResult::AccessDenied;

    if (!large) {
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
        for (zip_int64_t i = 0; i < entryCount; ++i) {
            EntryFacts e;
            int error = 0;
            if (!ReadEntryFacts(za, zip_uint64_t(i), e, &error)) return CodeForLibzipError(error, 0);
            bool named = false;
            for (int p = 0; p < spec.patternCount(); ++p) {
                if (spec.patternMatches(p, e.name)) {
                    patternUsed[size_t(p)] = true;
                    named = true;
                }
            }
            if (named) selected.push_back(std::move(e));
        }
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
    if (large) {
        kept.pass->file = zipformat::Fd(::fcntl(fd.get(), F_DUPFD_CLOEXEC, 0));
        kept.pass->ends = std::move(ends);
    } else {
        kept.pass->archive = std::move(archive);
    }
    std::optional<EntryInflater> inflater;
    bool skipped = false, failed = false;

    // Before anything is written: the extreme entries confirmed or refused, and the space
    // the rest declare compared with what the target has.
    std::vector<bool> refused(selected.size(), false);
    qint64 declared = 0;
    for (size_t k = 0; k < selected.size(); ++k) {
        const EntryFacts& e = selected[k];
        if (e.isDirectory || e.isSymlink || e.encrypted ||
            !zip_compression_method_supported(e.method, 0) ||
            !ConfineEntryName(e.name, KeepPaths).ok)
            continue;
        if (IsExtreme(e.size, e.packedSize)) {
            const bool confirmed = ExtremeEntry && ExtremeEntry(e.name, e.size, e.packedSize);
            if (CancelOperation) return ZipResult::Aborted;
            if (!confirmed) {
                refused[k] = true;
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

    EntryProgress progress(*this, StatusOperation::Extracting, int(entryCount));
    for (size_t k = 0; k < selected.size(); ++k) {
        const EntryFacts& e = selected[k];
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
        if (refused[k]) {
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
        const auto afterChunk = [&](qint64 done) { return progress.chunk(done); };
        StreamResult r;
        if (large) {
            if (!inflater) inflater.emplace(fd.get());
            r = inflater->read(data[k], afterChunk, sink);
        } else {
            r = StreamEntry(za, zip_uint64_t(e.index), e.size, sink, afterChunk);
        }
        if (cut) {
            r.outcome = StreamOutcome::Done;
            CutFiles << where.leaf;
        }
        if (r.outcome == StreamOutcome::Done || r.outcome == StreamOutcome::SinkFailed) {
            // The archive was read well; writing the file or putting it in place failed.
            if (r.outcome == StreamOutcome::SinkFailed || !out.commit(e.modified, SafeMode)) {
                if (StopsExtraction(out.error())) return CodeForErrno(out.error());
                skipEntry(SkipReason::CannotOpen);
            } else {
                ++FilesWritten;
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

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

#include "core/Handles.h"
#include "archive/ArchiveAccess.h"
#include "archive/ConfinedExtract.h"
#include "archive/EntryFacts.h"
#include "archive/EntryInflate.h"
#include "archive/EntryProgress.h"
#include "archive/EntryStream.h"
#include "archive/FileSpec.h"
#include "archive/LibzipEngine.h"
#include "archive/ResultCodes.h"
#include "archive/SafePath.h"
#include "archive/ZipFormat.h"
#include "archive/ZipStructure.h"

namespace quarrow {

namespace {

// More entries named than this and the large-archive way gives up for libzip's: the facts
// of each would be held.
constexpr size_t kLargeWaySelected = 1000;

}  // namespace

// What Extract reads: the entries FileSpec names, in archive order, and either the archive
// as libzip opened it or, the large-archive way, where each one's data lies in the file.
struct LibzipEngine::ExtractSource {
    std::vector<EntryFacts> selected;
    std::vector<EntryData> data;  // the large-archive way: per selected entry
    ZipLayout ends;
    bool large = false;
    std::unique_ptr<LibzipArchive> archive;
    qint64 entryCount = 0;
};

bool LibzipEngine::selectFromCentral(int fd, ConfinedExtractor& out, ExtractSource& source) {
    bool usable = true;
    const qint16 code = zipformat::ScanStructureOn(
        fd, source.ends, [&](int index, ZipCentralEntry& c, const EntryRange& range) {
            EntryFacts e;
            if (!CentralEntryFacts(c, index, e)) return usable = false;
            if (!out.selects(e.name)) return true;
            const bool read = !e.isDirectory && !e.isSymlink && !e.encrypted &&
                              CanDecompress(e.method);
            if (source.selected.size() >= kLargeWaySelected ||
                (read && !EntryInflater::handles(e.method)))
                return usable = false;
            source.data.push_back({range.dataStart, c.compressedSize, c.uncompressedSize, c.crc,
                                   c.method, c.flags});
            source.selected.push_back(std::move(e));
            return true;
        });
    // Anything the walk did not take (a damaged archive, a record libzip reads otherwise)
    // goes the libzip way, which reports it as it always did.
    return code == ZipResult::Success && usable;
}

qint16 LibzipEngine::openForExtract(int fd, ConfinedExtractor& out, ExtractSource& source) {
    // An archive of very many entries is not opened through libzip, which would hold all of
    // them: one walk over its central directory checks its structure and picks the named
    // entries, whose data is then read straight from the file.
    source.large = zipformat::ReadEndRecordsOn(fd, source.ends) == ZipResult::Success &&
                   CentralWalkable(source.ends) &&
                   source.ends.entryCount > quint64(LargeArchiveEntries) &&
                   selectFromCentral(fd, out, source);
    source.entryCount = qint64(source.ends.entryCount);
    if (source.large) return ZipResult::Success;
    source.selected.clear();
    source.data.clear();
    out.forgetSelection();
    source.archive = std::make_unique<LibzipArchive>();
    if (const qint16 code = source.archive->openFd(fd, false)) return code;
    source.entryCount = zip_get_num_entries(source.archive->get(), 0);
    return ZipResult::Success;
}

qint16 LibzipEngine::selectThroughLibzip(int fd, ConfinedExtractor& out, ExtractSource& source) {
    // The structure check of VerifyArchive first: entries that share their data (an
    // overlapped-entry bomb) or a directory that disagrees with the entries write nothing.
    std::vector<quint16> flags;  // libzip does not tell them
    {
        ZipLayout layout;
        if (const qint16 code = zipformat::ReadLayoutOn(fd, layout)) return code;
        if (layout.split) return ZipResult::SplitArchive;
        std::vector<EntryRange> ranges;
        if (const qint16 code = zipformat::CheckStructureOn(fd, layout, ranges, nullptr))
            return code;
        for (const ZipCentralEntry& c : layout.entries) flags.push_back(c.flags);
    }
    zip_t* za = source.archive->get();
    for (zip_int64_t i = 0; i < source.entryCount; ++i) {
        EntryFacts e;
        int error = 0;
        if (!ReadEntryFacts(za, zip_uint64_t(i), e, &error)) return CodeForLibzipError(error, 0);
        if (size_t(i) < flags.size()) e.flags = flags[size_t(i)];
        if (out.selects(e.name)) source.selected.push_back(std::move(e));
    }
    return ZipResult::Success;
}

namespace {

// Whether Extract would unpack the entry's data into a file (so it counts for the space and
// the extreme-entry question).
bool WouldWrite(const EntryFacts& e, bool keepPaths) {
    return !e.isDirectory && !e.isSymlink && !e.encrypted &&
           CanDecompress(e.method) && ConfineEntryName(e.name, keepPaths).ok;
}

}  // namespace

qint16 LibzipEngine::preflight(const std::vector<EntryFacts>& selected, int targetFd,
                               std::vector<bool>& refused, ConfinedExtractor& out) {
    // Before anything is written: the extreme entries confirmed or refused, the archive's
    // declared total asked about when it is extreme, and the space the rest declare compared
    // with what the target has.
    refused.assign(selected.size(), false);
    qint64 declared = 0, bounded = 0;
    for (size_t k = 0; k < selected.size(); ++k) {
        const EntryFacts& e = selected[k];
        if (!WouldWrite(e, KeepPaths)) continue;
        if (IsExtreme(e.size, e.packedSize)) {
            const bool confirmed = ExtremeEntry && ExtremeEntry(e.name, e.size, e.packedSize);
            if (CancelOperation) return ZipResult::Aborted;
            if (!confirmed) {
                refused[k] = true;
                continue;
            }
            out.extremeConfirmed();
        }
        declared = SaturatingAdd(declared, e.size);
        bounded = SaturatingAdd(bounded, ExtractLimit > 0 ? std::min(e.size, ExtractLimit) : e.size);
    }
    const bool takeAll = out.confirmTotal(bounded);
    if (CancelOperation) return ZipResult::Aborted;
    if (!takeAll) return ZipResult::Success;  // nothing is written: no space needed
    struct statvfs space {};
    if (::fstatvfs(targetFd, &space) == 0 &&
        quint64(declared) > quint64(space.f_bavail) * quint64(space.f_frsize))
        return ZipResult::DiskFull;
    return ZipResult::Success;
}

namespace {

ReadVerdict VerdictOf(const StreamResult& r, qint16& stop) {
    switch (r.outcome) {
        case StreamOutcome::Done: return ReadVerdict::Done;
        case StreamOutcome::SinkFailed: return ReadVerdict::WriteFailed;
        case StreamOutcome::Unsupported: return ReadVerdict::Unsupported;
        case StreamOutcome::Encrypted: return ReadVerdict::Encrypted;
        case StreamOutcome::BadCrc: return ReadVerdict::BadCrc;
        case StreamOutcome::CorruptData: return ReadVerdict::CorruptData;
        case StreamOutcome::OutOfMemory: stop = ZipResult::OutOfMemory; break;
        case StreamOutcome::ReadError:
            stop = r.systemError ? CodeForErrno(r.systemError) : ZipResult::AccessDenied;
            break;
        case StreamOutcome::Cancelled: stop = ZipResult::Aborted; break;
    }
    return ReadVerdict::Stop;
}

ExtractEntry ExtractEntryOf(const EntryFacts& f, bool refused) {
    ExtractEntry e;
    e.name = f.name;
    e.size = f.size;
    e.isDirectory = f.isDirectory;
    e.isSymlink = f.isSymlink;
    e.encrypted = f.encrypted;
    e.modified = f.modified;
    e.mode = f.unixMode();
    if (!CanDecompress(f.method))
        e.skipReason = SkipReason::UnknownCompression;
    else if (refused)
        e.skipReason = SkipReason::NotConfirmed;
    return e;
}

}  // namespace

qint16 LibzipEngine::Extract(qint16) {
    CancelOperation = false;
    pass_.reset();
    walkedCentral_ = false;
    ConfinedExtractor out(*this);
    // One open file serves libzip, the structure check and a listing that follows.
    if (const qint16 code = CheckArchiveFile(ArchivePath)) return code;
    zipformat::Fd fd = openArchive(ArchivePath);
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        LibzipArchive failed;  // which reports the failure as it always did
        const qint16 code = failed.open(ArchivePath, false);
        return code ? code : ZipResult::AccessDenied;
    }
    ExtractSource source;
    if (const qint16 code = openForExtract(fd.get(), out, source)) return code;
    walkedCentral_ = source.large;
    if (TargetDir.isEmpty()) return ZipResult::AccessDenied;
    const Fd target(OpenConfinedFolder(TargetDir, {}, false));
    // A missing or unusable target is an access problem, not a missing archive.
    if (!target.valid()) return errno == ENOMEM ? ZipResult::OutOfMemory : ZipResult::AccessDenied;
    if (!source.large)
        if (const qint16 code = selectThroughLibzip(fd.get(), out, source)) return code;

    // Kept for the listing however the extraction ends; held here until then, so that a
    // handler calling into the engine meanwhile cannot close the archive being read.
    struct KeepPass {
        std::unique_ptr<Pass>& slot;
        std::unique_ptr<Pass> pass;
        ~KeepPass() { slot = std::move(pass); }
    } kept{pass_, std::make_unique<Pass>()};
    kept.pass->path = ArchivePath;
    kept.pass->st = st;
    zip_t* za = source.archive ? source.archive->get() : nullptr;
    if (source.large) {
        kept.pass->file = zipformat::Fd(::fcntl(fd.get(), F_DUPFD_CLOEXEC, 0));
        kept.pass->ends = std::move(source.ends);
    } else {
        kept.pass->archive = std::move(source.archive);
    }

    std::vector<bool> refused;
    if (const qint16 code = preflight(source.selected, target.get(), refused, out)) return code;
    out.sweep(target.get(), {});

    std::optional<EntryInflater> inflater;
    EntryProgress progress(*this, StatusOperation::Extracting, int(source.entryCount));
    for (size_t k = 0; k < source.selected.size(); ++k) {
        const EntryFacts& e = source.selected[k];
        if (!progress.start(e)) return ZipResult::Aborted;
        // Only an entry whose data was read counts as done for the progress.
        bool read = false;
        const qint16 code = out.extract(ExtractEntryOf(e, refused[k]), [&](const EntrySink& sink,
                                                                           qint16& stop) {
            read = true;
            const auto toFile = [&](const char* data, qint64 n) { return sink(data, size_t(n)); };
            const auto afterChunk = [&](qint64 done) { return progress.chunk(done); };
            if (!source.large)
                return VerdictOf(StreamEntry(za, zip_uint64_t(e.index), e.size, toFile, afterChunk, e.flags),
                                 stop);
            if (!inflater) inflater.emplace(fd.get());
            return VerdictOf(inflater->read(source.data[k], afterChunk, toFile), stop);
        });
        if (code) return code;
        if (read && !progress.finish()) return ZipResult::Aborted;
    }
    return out.finish();
}

}  // namespace quarrow

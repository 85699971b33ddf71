#include "archive/LibzipEngine.h"
#include "archive/FileDigest.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <QDateTime>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <optional>
#include <vector>

#include "archive/ArchiveAccess.h"
#include "archive/EntryFacts.h"
#include "archive/EntryInflate.h"
#include "archive/EntryProgress.h"
#include "archive/EntryStream.h"
#include "archive/FileSpec.h"
#include "archive/ResultCodes.h"
#include "archive/ResultMessages.h"
#include "archive/ZipFormat.h"
#include "archive/ZipStructure.h"

namespace quarrow {

using namespace zipformat;

void PrepareTimeZone() {
    if (!std::getenv("TZ")) ::setenv("TZ", ":/etc/localtime", 0);
    ::tzset();
}

void LibzipEngine::skip(const QString& name, qint16 reason) {
    if (SkippingFile) SkippingFile(name, reason);
}

void LibzipEngine::status(const StatusInfo& info) {
    if (Status) Status(info);
}

qint16 LibzipEngine::readOutcome(const EntryFacts& entry, const StreamResult& read, bool& skipped,
                                 bool& failed) {
    switch (read.outcome) {
        case StreamOutcome::Done:
            return ZipResult::Success;
        case StreamOutcome::Unsupported:
            skip(entry.name, SkipReason::UnknownCompression);
            skipped = true;
            return ZipResult::Success;
        case StreamOutcome::Encrypted:
            skip(entry.name, SkipReason::Password);
            skipped = true;
            return ZipResult::Success;
        case StreamOutcome::BadCrc:
            skip(entry.name, SkipReason::BadCrc);
            failed = true;
            return ZipResult::Success;
        case StreamOutcome::CorruptData:
        case StreamOutcome::SinkFailed:
            skip(entry.name, SkipReason::CorruptData);
            failed = true;
            return ZipResult::Success;
        case StreamOutcome::OutOfMemory:
            return ZipResult::OutOfMemory;
        case StreamOutcome::ReadError:
            return read.systemError ? CodeForErrno(read.systemError) : ZipResult::AccessDenied;
        case StreamOutcome::Cancelled:
            return ZipResult::Aborted;
    }
    return GeneralError;
}

namespace {

// An archive with more entries than this is listed by opening it again: the facts of every
// entry kept from its test would cost more memory than the second parse costs time.
constexpr size_t kPassEntriesKept = 20000;

using zipformat::SameFile;

qint64 DeclaredTotal(zip_t* za, zip_int64_t count) {
    qint64 total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        if (zip_stat_index(za, zip_uint64_t(i), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE))
            total = SaturatingAdd(total, qint64(std::min<zip_uint64_t>(st.size, INT64_MAX)));
    }
    return total;
}

// What the test needs of one central record once the structure check has measured it.
struct CentralData {
    EntryData data;  // offset: the first byte of its data
    bool encrypted = false;
};

// ReadLayoutOn and CheckStructureOn in one walk (the code is the one they give), collecting
// every entry's CentralData; central is complete only when the code is 0.
qint16 ScanCentralData(int fd, std::vector<CentralData>& central) {
    ZipLayout ends;
    if (const qint16 code = ReadEndRecordsOn(fd, ends)) return code;
    try {
        central.reserve(size_t(
            std::min<quint64>(ends.entryCount, quint64(ends.centralSize) / kCentralSize)));
    } catch (const std::bad_alloc&) {
        return ZipResult::OutOfMemory;
    }
    return ScanStructureOn(fd, ends, [&](int, ZipCentralEntry& c, const EntryRange& range) {
        central.push_back(
            {{range.dataStart, c.compressedSize, c.uncompressedSize, c.crc, c.method, c.flags},
             c.encrypted()});
        return true;
    });
}

// Whether the structure reader and libzip describe entry i alike, so that its data can be
// read where the structure check found it.
bool SameEntry(const EntryFacts& e, const CentralData& c) {
    return quint64(e.packedSize) == c.data.compressedSize && quint64(e.size) == c.data.size &&
           e.crc == c.data.crc && e.method == c.data.method && !c.encrypted;
}

}  // namespace

LibzipEngine::LibzipEngine() = default;
LibzipEngine::~LibzipEngine() = default;

void LibzipEngine::adoptOpenedFile(const QString& path, Fd fd) {
    adoptedPath_ = path;
    adopted_ = std::move(fd);
}

void LibzipEngine::dropOpenedFile() {
    adopted_.close();
    adoptedPath_.clear();
}

void LibzipEngine::releaseArchive() {
    pass_.reset();
    dropOpenedFile();
}

Fd LibzipEngine::openArchive(const QString& path) {
    if (adopted_.valid() && adoptedPath_ == path) {
        adoptedPath_.clear();
        return std::move(adopted_);
    }
    dropOpenedFile();
    return Fd(::open(EncodePath(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
}

bool LibzipEngine::holdsPassFor(const QString& path) const {
    struct stat now {};
    return pass_ && pass_->path == path && ::stat(EncodePath(path).constData(), &now) == 0 &&
           SameFile(now, pass_->st);
}

std::unique_ptr<LibzipEngine::Pass> LibzipEngine::takePass(const QString& path) {
    std::unique_ptr<Pass> pass = std::move(pass_);
    if (!pass || pass->path != path) return nullptr;
    struct stat now {};
    if (::stat(EncodePath(path).constData(), &now) != 0 || !SameFile(now, pass->st))
        return nullptr;
    return pass;
}

qint16 LibzipEngine::TestArchive(qint16) {
    CancelOperation = false;
    TestDigests = {};
    pass_.reset();
    if (const qint16 code = CheckArchiveFile(ArchivePath)) return code;
    Fd fd = openArchive(ArchivePath);
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return TestArchiveThroughLibzip();  // which reports the failure as it always did

    // libzip's open and consistency check decide, as before, whether the archive can be read
    // at all; the structure reader then measures every entry on the same open file.
    auto archive = std::make_unique<LibzipArchive>();
    if (const qint16 code = archive->openFd(fd.get(), true)) return code;
    zip_t* za = archive->get();
    const zip_int64_t count = zip_get_num_entries(za, 0);
    if (count <= 0) return ZipResult::EmptyArchive;

    auto pass = std::make_unique<Pass>();
    pass->path = ArchivePath;
    pass->st = st;
    // One walk of the central directory checks the structure and keeps of each entry only
    // what the loop below reads: the central records themselves would cost as much memory as
    // libzip's own copy of them (an archive of 100,000 small entries: some 30 MB).
    std::vector<CentralData> central;
    pass->verify = ScanCentralData(fd.get(), central);
    // Where the structure fails, every entry goes through libzip as before.
    const bool direct = pass->verify == ZipResult::Success && central.size() == size_t(count);
    pass->listed = size_t(count) <= kPassEntriesKept;
    if (pass->listed) {
        int length = 0;
        const char* comment = zip_get_archive_comment(za, &length, ZIP_FL_ENC_RAW);
        pass->comment = comment ? QByteArray(comment, length) : QByteArray();
        pass->entries.reserve(size_t(count));
        pass->dataStart.reserve(size_t(count));
    }

    EntryProgress progress(*this, StatusOperation::Testing, int(count), DeclaredTotal(za, count),
                           true);
    std::optional<EntryInflater> inflater;
    // The hashes come from the blocks the inflater reads; the gaps between entries' data
    // are read by the digest itself.
    std::optional<SequentialDigest> digest;
    if (DigestSha256 || DigestCrc32) digest.emplace(fd.get(), DigestSha256, DigestCrc32);
    CentralFlags flags(ArchivePath);
    bool failed = false, skipped = false;
    for (zip_int64_t i = 0; i < count; ++i) {
        EntryFacts e;
        int error = 0;
        if (!ReadEntryFacts(za, zip_uint64_t(i), e, &error)) return CodeForLibzipError(error, 0);
        const CentralData* c = direct ? &central[size_t(i)] : nullptr;
        if (c && SameEntry(e, *c))
            e.flags = c->data.flags;
        else
            flags.fill(e);
        if (!progress.start(e)) return ZipResult::Aborted;
        qint64 dataStart = -1;

        if (e.encrypted) {
            skip(e.name, SkipReason::Password);
            skipped = true;
        } else if (!CanDecompress(e.method)) {
            skip(e.name, SkipReason::UnknownCompression);
            NoteFailureReason(ZipMethodText(e.method));
            skipped = true;
        } else {
            const auto afterChunk = [&](qint64 done) { return progress.chunk(done); };
            StreamResult r;
            if (c && EntryInflater::handles(e.method) && SameEntry(e, *c)) {
                if (!inflater) {
                    inflater.emplace(fd.get());
                    if (digest) inflater->observe(&*digest);
                }
                r = inflater->read(c->data, afterChunk);
                dataStart = c->data.offset;
            } else {
                r = StreamEntry(
                    za, zip_uint64_t(e.index), e.size, [](const char*, qint64) { return true; },
                    afterChunk, e.flags);
            }
            if (const qint16 code = readOutcome(e, r, skipped, failed)) return code;
        }
        if (pass->listed) {
            pass->entries.push_back(std::move(e));
            pass->dataStart.push_back(dataStart);
        }
        if (!progress.finish()) return ZipResult::Aborted;
    }
    // A listing too long to keep goes through the archive as it is open.
    if (!pass->listed) pass->archive = std::move(archive);
    pass_ = std::move(pass);
    if (digest)
        if (auto taken = digest->finish()) TestDigests = *taken;
    if (failed) return ZipResult::TestFailed;
    return skipped ? ZipResult::FilesSkipped : ZipResult::Success;
}

qint16 LibzipEngine::TestArchiveThroughLibzip() {
    CancelOperation = false;
    pass_.reset();
    LibzipArchive archive;
    if (const qint16 code = archive.open(ArchivePath, true)) return code;
    zip_t* za = archive.get();
    const zip_int64_t count = zip_get_num_entries(za, 0);
    if (count <= 0) return ZipResult::EmptyArchive;
    EntryProgress progress(*this, StatusOperation::Testing, int(count), DeclaredTotal(za, count));

    CentralFlags flags(ArchivePath);
    bool failed = false, skipped = false;
    for (zip_int64_t i = 0; i < count; ++i) {
        EntryFacts e;
        int error = 0;
        if (!ReadEntryFacts(za, zip_uint64_t(i), e, &error)) return CodeForLibzipError(error, 0);
        flags.fill(e);
        if (!progress.start(e)) return ZipResult::Aborted;

        if (e.encrypted) {
            skip(e.name, SkipReason::Password);
            skipped = true;
        } else if (!CanDecompress(e.method)) {
            skip(e.name, SkipReason::UnknownCompression);
            NoteFailureReason(ZipMethodText(e.method));
            skipped = true;
        } else {
            const StreamResult r = StreamEntry(
                za, zip_uint64_t(e.index), e.size, [](const char*, qint64) { return true; },
                [&](qint64 done) { return progress.chunk(done); }, e.flags);
            if (const qint16 code = readOutcome(e, r, skipped, failed)) return code;
        }
        if (!progress.finish()) return ZipResult::Aborted;
    }
    if (failed) return ZipResult::TestFailed;
    return skipped ? ZipResult::FilesSkipped : ZipResult::Success;
}

qint16 LibzipEngine::VerifyArchive() {
    CancelOperation = false;
    if (const qint16 code = CheckArchiveFile(ArchivePath)) return code;
    if (std::unique_ptr<Pass> pass = takePass(ArchivePath)) {
        const qint16 code = pass->verify;
        pass_ = std::move(pass);  // the listing may follow
        return code;
    }
    ZipLayout layout;
    if (const qint16 code = ReadLayout(ArchivePath, layout)) return code;
    if (layout.split) return ZipResult::SplitArchive;
    return CheckStructure(ArchivePath, layout);
}

namespace {

// The date texts of the last time listed: an archive's entries share few times, and each
// conversion to local time asks the C library for the time zone again.
class ListingTimes {
public:
    void set(ListingEntry& row, time_t when) {
        if (!known_ || when != when_) {
            known_ = true;
            when_ = when;
            text_ = DosDateTimeText(when);
            dateTime_ = QDateTime::fromSecsSinceEpoch(qint64(when));
        }
        row.EntryDateTime = text_;
        row.LastModified = dateTime_;
    }

private:
    bool known_ = false;
    time_t when_ = 0;
    QString text_;
    QDateTime dateTime_;
};

ListingEntry ListingFor(const EntryFacts& e, ListingTimes& times) {
    ListingEntry row;
    row.EntryName = e.name;
    row.EntrySize = e.size;
    row.PackedSize = e.packedSize;
    row.Attributes = e.attributes;
    row.Crc = e.crc;
    times.set(row, e.modified);
    row.Method = e.method;
    row.EntryRatio = PercentSaved(e.size, e.packedSize);
    row.Encrypted = e.encrypted;
    row.Index = e.index;
    row.Comment = e.comment;
    row.IsDirectory = e.isDirectory;
    return row;
}

}  // namespace

qint16 LibzipEngine::ListContents() {
    CancelOperation = false;
    walkedCentral_ = false;
    const FileSpecMatcher spec(FileSpec);
    if (CheckArchiveFile(ArchivePath) == ZipResult::Success) {
        std::unique_ptr<Pass> pass = takePass(ArchivePath);
        if (pass && pass->listed) {
            comment_ = pass->comment;
            qint16 code = ZipResult::Success;
            ListingTimes times;
            for (const EntryFacts& e : pass->entries) {
                if (!spec.matches(e.name)) continue;
                if (Listing) Listing(ListingFor(e, times));
                if (CancelOperation) {
                    code = ZipResult::Aborted;
                    break;
                }
            }
            pass_ = std::move(pass);
            return code;
        }
        if (pass && pass->archive) {
            const qint16 code = listArchive(pass->archive->get(), spec);
            // The archive is not held open beyond its listing.
            pass->archive.reset();
            pass_ = std::move(pass);
            return code;
        }
        if (pass && pass->file.valid()) {
            const std::optional<qint16> code =
                listCentral(pass->file.get(), pass->ends, spec, true);
            pass->file.close();
            pass_ = std::move(pass);
            if (code) return *code;
        }
    }
    LibzipArchive archive;
    Fd fd = CheckArchiveFile(ArchivePath) == ZipResult::Success ? openArchive(ArchivePath) : Fd();
    if (fd.valid()) {
        ZipLayout ends;
        if (ReadEndRecordsOn(fd.get(), ends) == ZipResult::Success && CentralWalkable(ends) &&
            ends.entryCount > quint64(LargeArchiveEntries)) {
            if (const std::optional<qint16> code = listCentral(fd.get(), ends, spec, false))
                return *code;
        }
    }
    if (const qint16 code = fd.valid() ? archive.openFd(fd.get(), false)
                                       : archive.open(ArchivePath, false))
        return code;
    return listArchive(archive.get(), spec);
}

std::optional<qint16> LibzipEngine::listCentral(int fd, ZipLayout& ends,
                                                const FileSpecMatcher& spec, bool checked) {
    // Nothing is listed before every record is known to read as libzip reads it.
    if (!checked) {
        EntryFacts e;
        const qint16 code = ForEachCentralRecord(fd, ends, [&](int index, ZipCentralEntry& c) {
            return CentralEntryFacts(c, index, e);
        });
        if (code) return std::nullopt;
    }
    comment_ = ends.comment;
    walkedCentral_ = true;
    qint16 result = ZipResult::Success;
    ListingTimes times;
    const qint16 code = ForEachCentralRecord(fd, ends, [&](int index, ZipCentralEntry& c) {
        EntryFacts e;
        if (!CentralEntryFacts(c, index, e)) return false;
        if (!spec.matches(e.name)) return true;
        if (Listing) Listing(ListingFor(e, times));
        if (CancelOperation) {
            result = ZipResult::Aborted;
            return false;
        }
        return true;
    });
    if (result) return result;
    // The file changed under the walk (it was read whole a moment ago).
    return code ? code : ZipResult::Success;
}

bool CentralWalkable(const ZipLayout& ends) {
    // libzip 1.7.3 refuses data before the archive that its offsets do not count.
    return !ends.split && ends.bias == 0;
}

qint16 LibzipEngine::listArchive(zip_t* za, const FileSpecMatcher& spec) {
    int length = 0;
    const char* comment = zip_get_archive_comment(za, &length, ZIP_FL_ENC_RAW);
    comment_ = comment ? QByteArray(comment, length) : QByteArray();

    const zip_int64_t count = zip_get_num_entries(za, 0);
    ListingTimes times;
    for (zip_int64_t i = 0; i < count; ++i) {
        EntryFacts e;
        int error = 0;
        if (!ReadEntryFacts(za, zip_uint64_t(i), e, &error)) return CodeForLibzipError(error, 0);
        if (!spec.matches(e.name)) continue;
        if (Listing) Listing(ListingFor(e, times));
        if (CancelOperation) return ZipResult::Aborted;
    }
    return ZipResult::Success;
}

namespace {

// Why an entry cannot be read here (a password, a method without a reader); none when it can.
std::optional<qint16> UnreadableReason(const EntryFacts& e) {
    if (e.encrypted) return SkipReason::Password;
    if (!CanDecompress(e.method)) return SkipReason::UnknownCompression;
    return std::nullopt;
}

}  // namespace

qint16 LibzipEngine::ReadEntry(const QString& entryName, qint64 limit, QByteArray& bytes) {
    CancelOperation = false;
    bytes.clear();
    if (const qint16 code = CheckArchiveFile(ArchivePath)) return code;
    const qint64 want = limit > 0 ? limit : INT64_MAX;
    const auto sink = [&](const char* data, qint64 n) {
        bytes.append(data, qsizetype(std::min(n, want - qint64(bytes.size()))));
        return qint64(bytes.size()) < want;
    };
    const auto always = [](qint64) { return true; };
    // Stopped at the limit is read; anything else as the test would report it.
    const auto outcome = [&](const EntryFacts& e, const StreamResult& r) -> qint16 {
        if (r.outcome == StreamOutcome::SinkFailed && qint64(bytes.size()) >= want)
            return ZipResult::Success;
        bool skipped = false, failed = false;
        if (const qint16 code = readOutcome(e, r, skipped, failed)) return code;
        return failed ? ZipResult::TestFailed : skipped ? ZipResult::FilesSkipped : ZipResult::Success;
    };
    const auto notFound = [&] {
        skip(entryName, SkipReason::FileNotFound);
        return ZipResult::FilesSkipped;
    };
    const auto through = [&](zip_t* za) -> qint16 {
        const zip_int64_t count = zip_get_num_entries(za, 0);
        for (zip_int64_t i = 0; i < count; ++i) {
            EntryFacts e;
            int error = 0;
            if (!ReadEntryFacts(za, zip_uint64_t(i), e, &error)) return CodeForLibzipError(error, 0);
            if (e.name != entryName) continue;
            CentralFlags(ArchivePath).fill(e);
            if (const std::optional<qint16> reason = UnreadableReason(e)) {
                skip(e.name, *reason);
                return ZipResult::FilesSkipped;
            }
            return outcome(e, StreamEntry(za, zip_uint64_t(e.index), e.size, sink, always, e.flags));
        }
        return notFound();
    };

    if (std::unique_ptr<Pass> pass = takePass(ArchivePath)) {
        // Kept for whatever reads the archive next.
        struct GiveBack {
            std::unique_ptr<Pass>& slot;
            std::unique_ptr<Pass>& pass;
            ~GiveBack() { slot = std::move(pass); }
        } giveBack{pass_, pass};
        if (pass->listed) {
            const auto& entries = pass->entries;
            const auto found = std::find_if(entries.begin(), entries.end(),
                                            [&](const EntryFacts& e) { return e.name == entryName; });
            if (found == entries.end()) return notFound();
            const qint64 start = pass->dataStart[size_t(found - entries.begin())];
            // The same file the test read, checked on the descriptor that reads it.
            Fd fd = start >= 0 ? openArchive(ArchivePath) : Fd();
            struct stat st {};
            if (fd.valid() && ::fstat(fd.get(), &st) == 0 && SameFile(st, pass->st)) {
                const EntryFacts& e = *found;
                const EntryData data{start, quint64(e.packedSize), quint64(e.size), e.crc, e.method,
                                     e.flags};
                EntryInflater inflater(fd.get());
                return outcome(e, inflater.read(data, always, sink));
            }
        } else if (pass->archive) {
            return through(pass->archive->get());
        }
    }

    LibzipArchive archive;
    Fd fd = openArchive(ArchivePath);
    if (const qint16 code = fd.valid() ? archive.openFd(fd.get(), false) : archive.open(ArchivePath, false))
        return code;
    return through(archive.get());
}

}  // namespace quarrow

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
    return readOutcome([&entry] { return entry.name; }, read, skipped, failed);
}

qint16 LibzipEngine::readOutcome(const std::function<QString()>& name, const StreamResult& read,
                                 bool& skipped, bool& failed) {
    switch (read.outcome) {
        case StreamOutcome::Done:
            return ZipResult::Success;
        case StreamOutcome::Unsupported:
            skip(name(), SkipReason::UnknownCompression);
            skipped = true;
            return ZipResult::Success;
        case StreamOutcome::Encrypted:
            skip(name(), SkipReason::Password);
            skipped = true;
            return ZipResult::Success;
        case StreamOutcome::BadCrc:
            skip(name(), SkipReason::BadCrc);
            failed = true;
            return ZipResult::Success;
        case StreamOutcome::CorruptData:
        case StreamOutcome::SinkFailed:
            skip(name(), SkipReason::CorruptData);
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

using zipformat::SameFile;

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

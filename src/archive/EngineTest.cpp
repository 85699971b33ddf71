// TestArchive: every entry read to its end and its CRC checked. The verdict comes from the
// structure walk where every part of the archive is one that libzip reads alike
// (LibzipAlike.h): two walks over the central directory, the first checking, the second
// inflating each entry straight from the file, holding nothing per entry but a hash of its
// name and the length of its local extra field. Anything else goes through libzip's open with
// its consistency check, which decides it as it always did.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <new>
#include <optional>
#include <vector>

#include "archive/ArchiveAccess.h"
#include "archive/EntryFacts.h"
#include "archive/EntryInflate.h"
#include "archive/EntryProgress.h"
#include "archive/EntryStream.h"
#include "archive/FileDigest.h"
#include "archive/LibzipAlike.h"
#include "archive/LibzipEngine.h"
#include "archive/ResultCodes.h"
#include "archive/ResultMessages.h"
#include "archive/ZipFormat.h"
#include "archive/ZipStructure.h"

namespace quarrow {

using namespace zipformat;

namespace {

// An archive with more entries than this is listed by opening it again: the facts of every
// entry kept from its test would cost more memory than the second parse costs time.
constexpr size_t kPassEntriesKept = 20000;

// The local headers of the first walk are read in windows of at most this: a larger one saves
// few reads and would be held beside the hashes of the names.
constexpr qint64 kWalkWindow = 128 << 10;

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

// The inflater of one test, made at its first entry, and the digests taken from the blocks it
// reads (the gaps between entries' data are read by the digest itself).
class LibzipEngine::TestReaders {
public:
    TestReaders(LibzipEngine& engine, int fd) : engine_(engine), fd_(fd) {
        if (engine.DigestSha256 || engine.DigestCrc32)
            digest_.emplace(fd, engine.DigestSha256, engine.DigestCrc32);
    }
    EntryInflater& inflater() {
        if (!inflater_) {
            inflater_.emplace(fd_);
            if (digest_) inflater_->observe(&*digest_);
        }
        return *inflater_;
    }
    void finish() {
        if (digest_)
            if (auto taken = digest_->finish()) engine_.TestDigests = *taken;
    }

private:
    LibzipEngine& engine_;
    int fd_;
    std::optional<EntryInflater> inflater_;
    std::optional<SequentialDigest> digest_;
};

bool LibzipEngine::skipsUnread(const std::function<QString()>& name, bool encrypted,
                               quint16 method, bool& skipped) {
    if (encrypted) {
        skip(name(), SkipReason::Password);
    } else if (!CanDecompress(method)) {
        skip(name(), SkipReason::UnknownCompression);
        NoteFailureReason(ZipMethodText(method));
    } else {
        return false;
    }
    skipped = true;
    return true;
}

// What the first walk found of an archive whose every part libzip reads alike.
struct LibzipEngine::WalkPlan {
    ZipLayout ends;
    std::vector<quint16> localExtra;  // per entry: the length of its local extra field
    qint64 declared = 0;              // the declared sizes of all entries
};

bool LibzipEngine::planWalk(int fd, WalkPlan& plan) {
    if (ReadEndRecordsOn(fd, plan.ends) != ZipResult::Success ||
        !LibzipReadsEndsAlike(fd, plan.ends))
        return false;
    const quint64 count = plan.ends.entryCount;
    if (count > quint64(std::numeric_limits<int>::max()) ||
        count > quint64(plan.ends.centralSize) / kCentralSize)
        return false;
    try {
        plan.localExtra.reserve(size_t(count));
        LibzipNames names(count);
        bool alike = true;
        const qint16 code = ScanStructureOn(
            fd, plan.ends, [&](int, ZipCentralEntry& c, const EntryRange& range) {
                // An entry to be read that only libzip's decompressor reads goes its way.
                const bool read = !c.encrypted() && CanDecompress(c.method);
                if (!LibzipReadsEntryAlike(c, range, plan.ends) ||
                    (read && !EntryInflater::handles(c.method)) || !names.add(c.name))
                    return alike = false;
                plan.localExtra.push_back(range.local.extraLength);
                plan.declared = SaturatingAdd(
                    plan.declared, qint64(std::min<quint64>(c.uncompressedSize, INT64_MAX)));
                return true;
            },
            nullptr, kWalkWindow);
        if (code != ZipResult::Success || !alike || plan.localExtra.size() != count) return false;
        if (names.firstHashed() > 0) {
            const qint16 again =
                ForEachCentralRecord(fd, plan.ends, [&](int index, ZipCentralEntry& c) {
                    if (index >= names.firstHashed()) return false;
                    names.addEarlier(c.name);
                    return true;
                });
            // Stopped where the hashes began; anything else: the file changed meanwhile.
            if (again != ZipResult::Aborted) return false;
        }
        return names.unique();
    } catch (const std::bad_alloc&) {
        return false;  // libzip's way then says what it says
    }
}

std::optional<qint16> LibzipEngine::testByWalk(int fd, const struct stat& st) {
    WalkPlan plan;
    if (!planWalk(fd, plan)) return std::nullopt;
    walkedCentral_ = true;
    const int count = int(plan.ends.entryCount);
    auto pass = std::make_unique<Pass>();
    pass->path = ArchivePath;
    pass->st = st;
    pass->verify = ZipResult::Success;  // the first walk checked the structure
    pass->listed = size_t(count) <= kPassEntriesKept;
    if (pass->listed) {
        pass->comment = plan.ends.comment;
        pass->entries.reserve(size_t(count));
        pass->dataStart.reserve(size_t(count));
    }

    EntryProgress progress(*this, StatusOperation::Testing, count, plan.declared, true);
    const std::function<bool(qint64)> afterChunk = [&](qint64 done) { return progress.chunk(done); };
    TestReaders readers(*this, fd);
    const ZipCentralEntry* current = nullptr;
    // Names are decoded only for what shows them.
    const std::function<QString()> name = [&current] {
        QString decoded;
        CentralEntryName(*current, decoded);
        return decoded;
    };
    bool failed = false, skipped = false;
    qint16 stop = ZipResult::Success;
    const qint16 code = ForEachCentralRecord(fd, plan.ends, [&](int index, ZipCentralEntry& c) {
        current = &c;
        if (!progress.start(qint64(c.uncompressedSize), qint64(c.compressedSize), name)) {
            stop = ZipResult::Aborted;
            return false;
        }
        qint64 dataStart = -1;
        if (!skipsUnread(name, c.encrypted(), c.method, skipped)) {
            dataStart = qint64(c.localOffset) + kLocalSize + c.name.size() +
                        plan.localExtra[size_t(index)];
            const StreamResult r = readers.inflater().read(
                {dataStart, c.compressedSize, c.uncompressedSize, c.crc, c.method, c.flags},
                afterChunk);
            stop = readOutcome(name, r, skipped, failed);
            if (stop) return false;
        }
        if (pass->listed) {
            EntryFacts e;
            CentralEntryFacts(c, index, e);
            pass->entries.push_back(std::move(e));
            pass->dataStart.push_back(dataStart);
        }
        if (progress.finish()) return true;
        stop = ZipResult::Aborted;
        return false;
    });
    if (stop) return stop;
    // The file changed under the walk (it was walked whole a moment ago).
    if (code) return code;
    if (!pass->listed) {
        pass->file = Fd(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
        pass->ends = std::move(plan.ends);
    }
    pass_ = std::move(pass);
    readers.finish();
    if (failed) return ZipResult::TestFailed;
    return skipped ? ZipResult::FilesSkipped : ZipResult::Success;
}

qint16 LibzipEngine::TestArchive(qint16) {
    CancelOperation = false;
    TestDigests = {};
    pass_.reset();
    walkedCentral_ = false;
    if (const qint16 code = CheckArchiveFile(ArchivePath)) return code;
    Fd fd = openArchive(ArchivePath);
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return TestArchiveThroughLibzip();  // which reports the failure as it always did
    if (const std::optional<qint16> code = testByWalk(fd.get(), st)) return *code;
    return testThroughOpen(fd.get(), st);
}

qint16 LibzipEngine::testThroughOpen(int fd, const struct stat& st) {
    // libzip's open and consistency check decide whether the archive can be read at all; the
    // structure reader then measures every entry on the same open file.
    auto archive = std::make_unique<LibzipArchive>();
    if (const qint16 code = archive->openFd(fd, true)) return code;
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
    pass->verify = ScanCentralData(fd, central);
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
    TestReaders readers(*this, fd);
    const std::function<bool(qint64)> afterChunk = [&](qint64 done) { return progress.chunk(done); };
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

        if (!skipsUnread([&e] { return e.name; }, e.encrypted, e.method, skipped)) {
            StreamResult r;
            if (c && EntryInflater::handles(e.method) && SameEntry(e, *c)) {
                r = readers.inflater().read(c->data, afterChunk);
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
    readers.finish();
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

        if (!skipsUnread([&e] { return e.name; }, e.encrypted, e.method, skipped)) {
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

}  // namespace quarrow

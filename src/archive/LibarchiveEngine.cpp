#include "archive/LibarchiveEngine.h"

#include <archive.h>
#include <archive_entry.h>
#include <zlib.h>

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <algorithm>
#include <cerrno>
#include <functional>
#include <memory>

#include "core/Cp437.h"
#include "core/Handles.h"
#include "core/NameEncoding.h"
#include "archive/ConfinedExtract.h"
#include "archive/EntryFacts.h"
#include "archive/EntryProgress.h"
#include "archive/FileSpec.h"
#include "archive/GzipOnce.h"
#include "archive/LibzipEngine.h"
#include "archive/ResultCodes.h"
#include "archive/SafePath.h"
#include "archive/ZipFormat.h"

#include <fcntl.h>

namespace quarrow {

namespace {

using ArchivePtr = CHandle<archive, archive_read_free>;

constexpr size_t kBlockSize = 64 * 1024;

// Enables the one reader the signature asks for.
void EnableReader(archive* a, ArchiveKind kind) {
    switch (kind) {
        case ArchiveKind::SevenZip: archive_read_support_format_7zip(a); break;
        case ArchiveKind::Rar: archive_read_support_format_rar(a); break;
        case ArchiveKind::Rar5: archive_read_support_format_rar5(a); break;
        case ArchiveKind::Lha: archive_read_support_format_lha(a); break;
        case ArchiveKind::Cab: archive_read_support_format_cab(a); break;
        case ArchiveKind::Iso9660: archive_read_support_format_iso9660(a); break;
        case ArchiveKind::Tar: archive_read_support_format_tar(a); break;
        case ArchiveKind::Cpio: archive_read_support_format_cpio(a); break;
        case ArchiveKind::CompressedTar:
            // Only the built-in decompressors: none that runs an outside program.
            archive_read_support_filter_gzip(a);
            archive_read_support_filter_bzip2(a);
            archive_read_support_filter_xz(a);
            archive_read_support_filter_zstd(a);
            archive_read_support_format_tar(a);
            archive_read_support_format_cpio(a);
            break;
        case ArchiveKind::Zip:
        case ArchiveKind::Arj:
        case ArchiveKind::Arc:
        case ArchiveKind::Zoo:
        case ArchiveKind::Lbr:
        case ArchiveKind::Ace:
        case ArchiveKind::Unreadable:
            break;
    }
}

// Data kept as is, whose packed size is its size.
bool StoresAsIs(ArchiveKind kind) {
    return kind == ArchiveKind::Tar || kind == ArchiveKind::Cpio || kind == ArchiveKind::Iso9660;
}

QString ErrorText(archive* a) {
    const char* text = archive_error_string(a);
    return text ? QString::fromUtf8(text) : QString();
}

// What a failed read of entry data means, from libarchive's message (it has no codes for
// these): a checksum, a method it lacks, a password, or anything else wrong with the data.
ReadVerdict VerdictOf(archive* a) {
    if (archive_errno(a) == ENOMEM) return ReadVerdict::Stop;
    const QString text = ErrorText(a).toLower();
    if (text.contains(QLatin1String("crc")) || text.contains(QLatin1String("checksum")))
        return ReadVerdict::BadCrc;
    if (text.contains(QLatin1String("encrypt")) || text.contains(QLatin1String("password")))
        return ReadVerdict::Encrypted;
    if (text.contains(QLatin1String("unsupported")) || text.contains(QLatin1String("not supported")))
        return ReadVerdict::Unsupported;
    return ReadVerdict::CorruptData;
}

QString NameText(const char* raw) {
    if (!raw) return {};
    const QByteArray bytes(raw);
    // Names that are not UTF-8 come from DOS and Windows, in code page 437 here.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(bytes);
    return utf8.hasError() ? DecodeName(bytes, CurrentNameCodePage()) : text;
}

QString EntryName(archive_entry* e) {
    if (const char* utf8 = archive_entry_pathname_utf8(e)) return QString::fromUtf8(utf8);
    return NameText(archive_entry_pathname(e));
}

// The entry a hard link shares its content with, by its stored name; empty for no link.
QString HardLinkTarget(archive_entry* e) {
    if (const char* utf8 = archive_entry_hardlink_utf8(e)) return QString::fromUtf8(utf8);
    return NameText(archive_entry_hardlink(e));
}

bool StartsAsGzip(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray head = file.read(2);
    return head.size() == 2 && quint8(head[0]) == 0x1f && quint8(head[1]) == 0x8b;
}

struct Opened {
    // Declared before the reader, so that the reader is freed first.
    zipformat::Fd fd;
    std::unique_ptr<GzipOnce> gzip;
    ArchivePtr a;
    ArchiveKind kind = ArchiveKind::Zip;
    qint16 code = 0;
};

Opened Open(const QString& path, bool gzipOnce = false) {
    Opened o;
    const QFileInfo info(path);
    if (!info.exists()) {
        o.code = ZipResult::ArchiveNotFound;
        return o;
    }
    if (info.isDir() || !info.isReadable()) {
        o.code = ZipResult::AccessDenied;
        return o;
    }
    o.kind = DetectArchiveKind(path);
    o.a.reset(archive_read_new());
    if (!o.a) {
        o.code = ZipResult::OutOfMemory;
        return o;
    }
    if (gzipOnce && o.kind == ArchiveKind::CompressedTar && StartsAsGzip(path)) {
        o.fd = zipformat::Fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
        if (o.fd.valid()) o.gzip = std::make_unique<GzipOnce>(o.fd.get());
        if (!o.gzip || !o.gzip->ok()) {
            o.code = o.fd.valid() ? ZipResult::OutOfMemory : ZipResult::AccessDenied;
            return o;
        }
        archive_read_support_format_tar(o.a.get());
        archive_read_support_format_cpio(o.a.get());
        if (archive_read_open(o.a.get(), o.gzip.get(), nullptr, &GzipOnce::Read, nullptr) !=
            ARCHIVE_OK)
            o.code = archive_errno(o.a.get()) == ENOMEM ? ZipResult::OutOfMemory
                                                        : ZipResult::Corrupted;
        return o;
    }
    EnableReader(o.a.get(), o.kind);
    if (archive_read_open_filename(o.a.get(), path.toLocal8Bit().constData(), kBlockSize) !=
        ARCHIVE_OK) {
        const int e = archive_errno(o.a.get());
        o.code = (e == EACCES || e == EPERM) ? ZipResult::AccessDenied
                 : e == ENOMEM               ? ZipResult::OutOfMemory
                                             : ZipResult::Corrupted;
    }
    return o;
}

// The entry's facts as the progress display and the listing want them.
EntryFacts FactsOf(archive_entry* e, ArchiveKind kind, int index) {
    EntryFacts f;
    f.index = index;
    f.name = EntryName(e);
    f.size = archive_entry_size_is_set(e) ? archive_entry_size(e) : 0;
    f.packedSize = StoresAsIs(kind) ? f.size : -1;
    f.isDirectory = archive_entry_filetype(e) == AE_IFDIR;
    f.isSymlink = archive_entry_filetype(e) == AE_IFLNK;
    f.encrypted = archive_entry_is_data_encrypted(e) == 1;
    f.modified = archive_entry_mtime_is_set(e) ? archive_entry_mtime(e) : 0;
    f.attributes = quint32(archive_entry_mode(e)) << 16;
    return f;
}

// A non-regular, non-folder entry, or a hard link: written out it could point anywhere.
bool IsSpecial(archive_entry* e) {
    const auto type = archive_entry_filetype(e);
    if (archive_entry_hardlink(e)) return true;
    // No type at all is a plain file: 7-Zip 4.65 stored Unix permissions without one.
    return type != AE_IFREG && type != AE_IFDIR && type != 0;
}

// Reads the current entry's data to its end, handing each block to sink (gaps of a sparse
// entry as zeros). budget is what MaxUnpackedBytes still allows; overBudget is set when the
// entry would pass it.
ReadVerdict ReadData(archive* a, EntryProgress& progress,
                     const std::function<bool(const char*, size_t)>& sink, qint64& budget,
                     bool& overBudget, bool& fatal, qint16& code) {
    static const char zeros[kBlockSize] = {};
    qint64 done = 0;
    bool badCrc = false;
    for (;;) {
        const void* buffer = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        archive_clear_error(a);
        const int r = archive_read_data_block(a, &buffer, &size, &offset);
        if (r == ARCHIVE_EOF) return badCrc ? ReadVerdict::BadCrc : ReadVerdict::Done;
        // The 7z, LHA and CAB readers tell a checksum that does not add up as a warning.
        if (r == ARCHIVE_WARN && VerdictOf(a) == ReadVerdict::BadCrc) badCrc = true;
        if (r < ARCHIVE_WARN) {
            fatal = r == ARCHIVE_FATAL;
            const ReadVerdict v = VerdictOf(a);
            if (v == ReadVerdict::Stop) code = ZipResult::OutOfMemory;
            return v;
        }
        if (offset < done) {
            fatal = true;
            return ReadVerdict::CorruptData;
        }
        const qint64 gap = offset - done;
        if (gap > budget || qint64(size) > budget - gap) {
            overBudget = true;
            return ReadVerdict::Stop;
        }
        budget -= gap + qint64(size);
        for (qint64 left = gap; left > 0;) {
            const size_t n = size_t(std::min<qint64>(left, qint64(kBlockSize)));
            if (!sink(zeros, n)) return ReadVerdict::WriteFailed;
            left -= qint64(n);
        }
        if (size > 0 && !sink(static_cast<const char*>(buffer), size))
            return ReadVerdict::WriteFailed;
        done = offset + qint64(size);
        if (!progress.chunk(done)) {
            code = ZipResult::Aborted;
            return ReadVerdict::Stop;
        }
    }
}

// A header that could not be read: out of memory, or damage.
qint16 HeaderError(archive* a) {
    return archive_errno(a) == ENOMEM ? ZipResult::OutOfMemory : ZipResult::Corrupted;
}

using SkipReport = std::function<void(const QString& name, qint16 reason)>;

// How the entries of a test went so far.
struct TestTally {
    bool failed = false;   // an entry is damaged
    bool skipped = false;  // an entry could not be tested
};

// The skip report and the tally of one entry's read (Stop is the caller's).
void TallyRead(ReadVerdict v, const QString& name, TestTally& tally, const SkipReport& skip) {
    switch (v) {
        case ReadVerdict::Done:
            return;
        case ReadVerdict::BadCrc:
            skip(name, SkipReason::BadCrc);
            tally.failed = true;
            return;
        case ReadVerdict::Unsupported:
            skip(name, SkipReason::UnknownCompression);
            tally.skipped = true;
            return;
        case ReadVerdict::Encrypted:
            skip(name, SkipReason::Password);
            tally.skipped = true;
            return;
        default:
            skip(name, SkipReason::CorruptData);
            tally.failed = true;
            return;
    }
}

// A regular entry's data read to its end for a test: 0, or the code the test ends with.
qint16 TestData(archive* a, EntryProgress& progress, const QString& name, qint64& budget,
                TestTally& tally, const SkipReport& skip) {
    bool overBudget = false, fatal = false;
    qint16 code = 0;
    const ReadVerdict v = ReadData(
        a, progress, [](const char*, size_t) { return true; }, budget, overBudget, fatal, code);
    if (overBudget) return ZipResult::OverLimits;
    if (v == ReadVerdict::Stop) return code ? code : GeneralError;
    TallyRead(v, name, tally, skip);
    return fatal ? ZipResult::TestFailed : 0;
}

// The extractor's view of the entry at the reader's header.
ExtractEntry ExtractEntryOf(archive_entry* entry, const EntryFacts& f) {
    ExtractEntry e;
    e.name = f.name;
    e.size = f.size;
    e.isDirectory = f.isDirectory;
    e.isSymlink = archive_entry_filetype(entry) == AE_IFLNK;
    e.hardLinkTarget = HardLinkTarget(entry);
    e.isSpecial = IsSpecial(entry) && !e.isSymlink && e.hardLinkTarget.isEmpty();
    e.encrypted = f.encrypted;
    e.modified = f.modified;
    e.mode = archive_entry_perm(entry);
    return e;
}

// The question about an extreme entry, asked once an entry: before anything of it is
// written when its size is told, else when what it unpacks grows extreme.
struct ExtremeQuestion {
    // True when the user takes the entry.
    std::function<bool(const QString& name, qint64 size)> confirmed;
    const ZipEngine& engine;  // its extreme bound, its CancelOperation
    qint64 archiveBytes = 0;
    bool asked = false;
    bool refused = false;

    // Whether the read goes on after size bytes; stop tells an abort.
    bool allows(const QString& name, qint64 unpacked, qint16& stop) {
        if (asked || !engine.IsExtreme(unpacked, archiveBytes)) return true;
        asked = true;
        refused = !confirmed(name, unpacked);
        if (engine.CancelOperation) {
            stop = ZipResult::Aborted;
            return false;
        }
        return !refused;
    }
};

// The reader of the entry at the header: its data through ReadData, stopped where the
// extreme question refuses it or the user aborts.
EntryReader GuardedReader(archive* a, EntryProgress& progress, ExtremeQuestion& extreme,
                          const QString& name, qint64& budget, bool& overBudget, bool& fatal) {
    return [=, &progress, &extreme, &budget, &overBudget, &fatal](const EntrySink& sink, qint16& stop) {
        // An entry whose size was not told, or that unpacks past it, is asked about when it
        // grows extreme.
        qint64 unpacked = 0;
        const auto guarded = [&](const char* data, size_t size) {
            unpacked += qint64(size);
            return extreme.allows(name, unpacked, stop) && sink(data, size);
        };
        const ReadVerdict v = ReadData(a, progress, guarded, budget, overBudget, fatal, stop);
        if (stop == ZipResult::Aborted) return ReadVerdict::Stop;
        return extreme.refused ? ReadVerdict::Refused : v;
    };
}

}  // namespace

void LibarchiveEngine::skip(const QString& name, qint16 reason) {
    if (SkippingFile) SkippingFile(name, reason);
}

qint16 LibarchiveEngine::TestArchive(qint16) {
    testedPath_.clear();
    const qint16 code = testArchive();
    // Success means every header was read to the end, which is all a verify reads.
    if (code == ZipResult::Success &&
        ::stat(QFile::encodeName(ArchivePath).constData(), &testedStat_) == 0)
        testedPath_ = ArchivePath;
    return code;
}

qint16 LibarchiveEngine::testArchive() {
    CancelOperation = false;
    Opened o = Open(ArchivePath, true);
    if (o.code) return o.code;
    archive* a = o.a.get();
    EntryProgress progress(*this, StatusOperation::Testing, 0);
    qint64 budget = MaxUnpackedBytes;
    TestTally tally;
    const SkipReport report = [this](const QString& name, qint16 reason) { skip(name, reason); };
    qint64 count = 0;
    for (;;) {
        archive_entry* entry = nullptr;
        const int r = archive_read_next_header(a, &entry);
        if (r == ARCHIVE_EOF) break;
        if (r < ARCHIVE_WARN) {
            if (archive_read_has_encrypted_entries(a) <= 0 && VerdictOf(a) != ReadVerdict::Encrypted)
                return HeaderError(a);
            skip(QFileInfo(ArchivePath).fileName(), SkipReason::Password);
            tally.skipped = true;
            break;
        }
        if (++count > MaxEntries) return ZipResult::OverLimits;
        const EntryFacts facts = FactsOf(entry, o.kind, int(count - 1));
        if (!progress.start(facts)) return ZipResult::Aborted;
        if (facts.encrypted) {
            skip(facts.name, SkipReason::Password);
            tally.skipped = true;
        } else if (archive_entry_filetype(entry) == AE_IFREG) {
            if (const qint16 code = TestData(a, progress, facts.name, budget, tally, report)) return code;
        }
        if (!progress.finish()) return ZipResult::Aborted;
    }
    if (!tally.failed && o.gzip) {
        bool overBudget = false;
        if (!o.gzip->Finish(MaxUnpackedBytes, overBudget)) {
            if (overBudget) return ZipResult::OverLimits;
            skip(QFileInfo(ArchivePath).fileName(), SkipReason::CorruptData);
            tally.failed = true;
        }
    }
    if (tally.failed) return ZipResult::TestFailed;
    if (tally.skipped) return ZipResult::FilesSkipped;
    return count == 0 ? ZipResult::EmptyArchive : ZipResult::Success;
}

qint16 LibarchiveEngine::VerifyArchive() {
    CancelOperation = false;
    if (!testedPath_.isEmpty() && testedPath_ == ArchivePath) {
        testedPath_.clear();
        struct ::stat now {};
        if (::stat(QFile::encodeName(ArchivePath).constData(), &now) == 0 &&
            zipformat::SameFile(now, testedStat_))
            return ZipResult::Success;
    }
    // The headers, read again without the data: every one must be readable to the end.
    Opened o = Open(ArchivePath);
    if (o.code) return o.code;
    qint64 count = 0;
    for (;;) {
        archive_entry* entry = nullptr;
        const int r = archive_read_next_header(o.a.get(), &entry);
        if (r == ARCHIVE_EOF) return ZipResult::Success;
        if (r < ARCHIVE_WARN) {
            if (archive_read_has_encrypted_entries(o.a.get()) > 0) return ZipResult::Success;
            return ZipResult::Corrupted;
        }
        if (++count > MaxEntries) return ZipResult::OverLimits;
        if (CancelOperation) return ZipResult::Aborted;
    }
}

qint16 LibarchiveEngine::ListContents() {
    CancelOperation = false;
    Opened o = Open(ArchivePath);
    if (o.code) return o.code;
    const FileSpecMatcher spec(FileSpec);
    qint64 count = 0;
    for (;;) {
        archive_entry* entry = nullptr;
        const int r = archive_read_next_header(o.a.get(), &entry);
        if (r == ARCHIVE_EOF) return ZipResult::Success;
        if (r < ARCHIVE_WARN) {
            if (archive_read_has_encrypted_entries(o.a.get()) > 0) {
                skip(QFileInfo(ArchivePath).fileName(), SkipReason::Password);
                return ZipResult::FilesSkipped;
            }
            return archive_errno(o.a.get()) == ENOMEM ? ZipResult::OutOfMemory
                                                      : ZipResult::Corrupted;
        }
        if (++count > MaxEntries) return ZipResult::OverLimits;
        const EntryFacts f = FactsOf(entry, o.kind, int(count - 1));
        if (!spec.matches(f.name)) continue;
        ListingEntry row;
        // Folders end with a separator, as ZIP stores them.
        row.EntryName = f.name;
        if (f.isDirectory && !row.EntryName.endsWith(QLatin1Char('/'))) row.EntryName += '/';
        row.EntrySize = f.size;
        row.PackedSize = f.packedSize;
        row.Attributes = f.attributes;
        row.EntryDateTime = DosDateTimeText(f.modified);
        row.EntryRatio = f.packedSize < 0 ? 0 : PercentSaved(f.size, f.packedSize);
        row.Encrypted = f.encrypted;
        row.Index = f.index;
        row.LastModified = QDateTime::fromSecsSinceEpoch(qint64(f.modified));
        row.IsDirectory = f.isDirectory;
        if (Listing) Listing(row);
        if (CancelOperation) return ZipResult::Aborted;
    }
}

qint16 LibarchiveEngine::Extract(qint16) {
    CancelOperation = false;
    Opened o = Open(ArchivePath);
    if (o.code) return o.code;
    archive* a = o.a.get();
    ConfinedExtractor out(*this);
    if (const qint16 code = out.checkTarget()) return code;
    EntryProgress progress(*this, StatusOperation::Extracting, 0);
    qint64 budget = MaxUnpackedBytes;
    qint64 count = 0;
    bool failed = false;
    const qint64 archiveBytes = QFileInfo(ArchivePath).size();
    // True when the user takes an extreme entry; without a handler it is refused.
    const auto confirmed = [&](const QString& name, qint64 size) {
        const bool yes = ExtremeEntry && ExtremeEntry(name, size, archiveBytes);
        if (yes) out.extremeConfirmed();
        return yes;
    };
    for (;;) {
        archive_entry* entry = nullptr;
        const int r = archive_read_next_header(a, &entry);
        if (r == ARCHIVE_EOF) break;
        if (r < ARCHIVE_WARN) {
            if (archive_read_has_encrypted_entries(a) <= 0) return HeaderError(a);
            out.skip(QFileInfo(ArchivePath).fileName(), SkipReason::Password);
            break;
        }
        if (++count > MaxEntries) return ZipResult::OverLimits;
        const EntryFacts f = FactsOf(entry, o.kind, int(count - 1));
        if (!out.selects(f.name)) continue;
        if (!progress.start(f)) return ZipResult::Aborted;
        ExtractEntry e = ExtractEntryOf(entry, f);
        ExtremeQuestion extreme{confirmed, *this, archiveBytes};
        // Asked before anything of it is written, as the ZIP engine asks, for an entry that
        // would be written.
        if (!e.isDirectory && !e.isSpecial && !e.encrypted &&
            ConfineEntryName(e.name, KeepPaths).ok && archive_entry_size_is_set(entry) &&
            IsExtreme(e.size, archiveBytes)) {
            extreme.asked = true;
            const bool yes = confirmed(e.name, e.size);
            if (CancelOperation) return ZipResult::Aborted;
            if (!yes) e.skipReason = SkipReason::NotConfirmed;
        }
        bool overBudget = false, fatal = false;
        const qint16 code =
            out.extract(e, GuardedReader(a, progress, extreme, e.name, budget, overBudget, fatal));
        if (overBudget) return ZipResult::OverLimits;
        if (code) return code;
        if (fatal) {
            failed = true;
            break;
        }
        if (!progress.finish()) return ZipResult::Aborted;
    }
    const qint16 result = out.finish();
    return failed ? ZipResult::TestFailed : result;
}

}  // namespace quarrow

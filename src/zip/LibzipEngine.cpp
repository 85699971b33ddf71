#include "zip/LibzipEngine.h"

#include <zip.h>

#include <cstdlib>
#include <vector>

#include "zip/ArchiveAccess.h"
#include "zip/EntryFacts.h"
#include "zip/EntryStream.h"
#include "zip/FileSpec.h"
#include "zip/ResultCodes.h"
#include "zip/ZipStructure.h"

namespace quarrow {

namespace {

// Status at least this often inside one entry, so the bar moves and "Abort" gets through.
constexpr qint64 StatusEvery = 2 * 1024 * 1024;

qint16 Percent(qint64 done, qint64 total) {
    if (total <= 0) return 100;
    return qint16(std::min<qint64>(100, done * 100 / total));
}

}  // namespace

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

qint16 LibzipEngine::TestArchive(qint16) {
    CancelOperation = false;
    LibzipArchive archive;
    if (const qint16 code = archive.open(ArchivePath, true)) return code;
    zip_t* za = archive.get();
    const zip_int64_t count = zip_get_num_entries(za, 0);
    if (count <= 0) return ZipResult::EmptyArchive;

    StatusInfo info;
    info.Operation = StatusOperation::Testing;
    info.FilesTotal = int(count);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        if (zip_stat_index(za, zip_uint64_t(i), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE))
            info.BytesTotal += qint64(std::min<zip_uint64_t>(st.size, INT64_MAX / 2));
    }

    bool failed = false, skipped = false;
    for (zip_int64_t i = 0; i < count; ++i) {
        EntryFacts e;
        int error = 0;
        if (!ReadEntryFacts(za, zip_uint64_t(i), e, &error)) return CodeForLibzipError(error, 0);
        info.FileName = e.name;
        info.Size = e.size;
        info.CompressedSize = e.packedSize;
        info.CompressionRatio = PercentSaved(e.size, e.packedSize);
        info.BytesProcessed = 0;
        info.PercentDone = 0;
        status(info);
        if (CancelOperation) return ZipResult::Aborted;

        if (e.encrypted) {
            skip(e.name, SkipReason::Password);
            skipped = true;
        } else if (!zip_compression_method_supported(e.method, 0)) {
            skip(e.name, SkipReason::UnknownCompression);
            skipped = true;
        } else {
            const qint64 totalBefore = info.BytesTotalProcessed;
            qint64 lastStatus = 0;
            const StreamResult r = StreamEntry(
                za, zip_uint64_t(e.index), e.size, [](const char*, qint64) { return true; },
                [&](qint64 done) {
                    if (done - lastStatus >= StatusEvery) {
                        lastStatus = done;
                        info.BytesProcessed = done;
                        info.PercentDone = Percent(done, e.size);
                        info.BytesTotalProcessed = totalBefore + done;
                        info.TotalPercentDone = Percent(info.BytesTotalProcessed, info.BytesTotal);
                        status(info);
                    }
                    return !CancelOperation;
                });
            info.BytesTotalProcessed = totalBefore + e.size;
            switch (r.outcome) {
                case StreamOutcome::Done:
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
                case StreamOutcome::OutOfMemory:
                    return ZipResult::OutOfMemory;
                case StreamOutcome::ReadError:
                    return r.systemError ? CodeForErrno(r.systemError) : ZipResult::AccessDenied;
                case StreamOutcome::Cancelled:
                    return ZipResult::Aborted;
                case StreamOutcome::CorruptData:
                case StreamOutcome::SinkFailed:
                    skip(e.name, SkipReason::CorruptData);
                    failed = true;
                    break;
            }
        }
        ++info.FilesProcessed;
        info.BytesProcessed = e.size;
        info.PercentDone = 100;
        info.TotalPercentDone = Percent(info.BytesTotalProcessed, info.BytesTotal);
        status(info);
        if (CancelOperation) return ZipResult::Aborted;
    }
    if (failed) return ZipResult::TestFailed;
    return skipped ? ZipResult::FilesSkipped : ZipResult::Success;
}

qint16 LibzipEngine::VerifyArchive() {
    CancelOperation = false;
    if (const qint16 code = CheckArchiveFile(ArchivePath)) return code;
    ZipLayout layout;
    if (const qint16 code = ReadLayout(ArchivePath, layout)) return code;
    if (layout.split) return ZipResult::SplitArchive;
    return CheckStructure(ArchivePath, layout);
}

qint16 LibzipEngine::ListContents() {
    CancelOperation = false;
    LibzipArchive archive;
    if (const qint16 code = archive.open(ArchivePath, false)) return code;
    zip_t* za = archive.get();
    int length = 0;
    const char* comment = zip_get_archive_comment(za, &length, ZIP_FL_ENC_RAW);
    comment_ = comment ? QByteArray(comment, length) : QByteArray();

    const FileSpecMatcher spec(FileSpec);
    const zip_int64_t count = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        EntryFacts e;
        int error = 0;
        if (!ReadEntryFacts(za, zip_uint64_t(i), e, &error)) return CodeForLibzipError(error, 0);
        if (!spec.matches(e.name)) continue;
        ListingEntry row;
        row.EntryName = e.name;
        row.EntrySize = e.size;
        row.PackedSize = e.packedSize;
        row.Attributes = e.attributes;
        row.Crc = e.crc;
        row.EntryDateTime = DosDateTimeText(e.modified);
        row.Method = e.method;
        row.EntryRatio = PercentSaved(e.size, e.packedSize);
        row.Encrypted = e.encrypted;
        row.Index = e.index;
        row.Comment = e.comment;
        row.LastModified = QDateTime::fromSecsSinceEpoch(qint64(e.modified));
        row.IsDirectory = e.isDirectory;
        if (Listing) Listing(row);
        if (CancelOperation) return ZipResult::Aborted;
    }
    return ZipResult::Success;
}

std::unique_ptr<ZipEngine> createZipEngine() {
    return std::make_unique<LibzipEngine>();
}

}  // namespace quarrow

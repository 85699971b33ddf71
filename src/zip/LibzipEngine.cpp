/*
 * Tests, checks and lists ZIP archives, reporting through callbacks and returning one result code.
 * TestArchive adds up the sizes first, then streams the entries that can be decompressed and lets
 * readOutcome sort the results into skips, failures and codes that end the run. VerifyArchive
 * works from the file's path and layout instead of a libzip handle. Each of these runs clears
 * CancelOperation at its start, so a cancel counts only if it is set while the run is under way.
 */
#include "zip/LibzipEngine.h"

#include <zip.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "zip/ArchiveAccess.h"
#include "zip/EntryFacts.h"
#include "zip/EntryProgress.h"
#include "zip/EntryStream.h"
#include "zip/FileSpec.h"
#include "zip/ResultCodes.h"
#include "zip/ZipStructure.h"

namespace quarrow {

void PrepareTimeZone() {
    // A TZ that is already set stays. setenv must not run while another thread reads the
    // environment, so this belongs before threads start.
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
    // Success here means go on with the next entry, not that this one was good. The verdict stays
    // in skipped and failed, which are set but never cleared here, so one bad entry among many is
    // remembered. Other codes end the caller's run.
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
    // Reached only by a value outside the enum. The switch has no default, so a compiler can warn
    // when an outcome is added without a case.
    return GeneralError;
}

qint16 LibzipEngine::TestArchive(qint16) {
    CancelOperation = false;
    LibzipArchive archive;
    if (const qint16 code = archive.open(ArchivePath, true)) return code;
    zip_t* za = archive.get();
    const zip_int64_t count = zip_get_num_entries(za, 0);
    if (count <= 0) return ZipResult::EmptyArchive;

    qint64 bytesTotal = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        // An entry counts only if libzip knows its size. The size is unsigned, so without the
        // clamp a value above INT64_MAX would turn negative as qint64 and pull the total down.
        if (zip_stat_index(za, zip_uint64_t(i), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE))
            bytesTotal =
                SaturatingAdd(bytesTotal, qint64(std::min<zip_uint64_t>(st.size, INT64_MAX)));
    }
    EntryProgress progress(*this, StatusOperation::Testing, int(count), bytesTotal);

    bool failed = false, skipped = false;
    for (zip_int64_t i = 0; i < count; ++i) {
        EntryFacts e;
        int error = 0;
        if (!ReadEntryFacts(za, zip_uint64_t(i), e, &error)) return CodeForLibzipError(error, 0);
        // Entries skipped below pass through start and finish as well, so their sizes enter the
        // processed bytes and progress keeps step with bytesTotal.
        if (!progress.start(e)) return ZipResult::Aborted;

        if (e.encrypted) {
            skip(e.name, SkipReason::Password);
            skipped = true;
        } else if (!zip_compression_method_supported(e.method, 0)) {
            skip(e.name, SkipReason::UnknownCompression);
            skipped = true;
        } else {
            // The sink drops the data: reading to the end is what gets the CRC checked.
            const StreamResult r = StreamEntry(
                za, zip_uint64_t(e.index), e.size, [](const char*, qint64) { return true; },
                [&](qint64 done) { return progress.chunk(done); });
            if (const qint16 code = readOutcome(e, r, skipped, failed)) return code;
        }
        if (!progress.finish()) return ZipResult::Aborted;
    }
    // A failure outranks a skip: one encrypted entry and one with a bad CRC give TestFailed, not
    // FilesSkipped.
    if (failed) return ZipResult::TestFailed;
    return skipped ? ZipResult::FilesSkipped : ZipResult::Success;
}

qint16 LibzipEngine::VerifyArchive() {
    CancelOperation = false;
    if (const qint16 code = CheckArchiveFile(ArchivePath)) return code;
    ZipLayout layout;
    if (const qint16 code = ReadLayout(ArchivePath, layout)) return code;
    // A split archive ends here, before CheckStructure is given its layout.
    if (layout.split) return ZipResult::SplitArchive;
    return CheckStructure(ArchivePath, layout);
}

qint16 LibzipEngine::ListContents() {
    CancelOperation = false;
    LibzipArchive archive;
    if (const qint16 code = archive.open(ArchivePath, false)) return code;
    zip_t* za = archive.get();
    int length = 0;
    // The raw flag returns the stored bytes unconverted. The text belongs to libzip and goes with
    // the archive, hence the copy, made by length because the comment may hold zero bytes.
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
        // Checked after the callback, so Listing itself can stop the run; a cancel set on the last
        // row still gives Aborted.
        if (CancelOperation) return ZipResult::Aborted;
    }
    return ZipResult::Success;
}

std::unique_ptr<ZipEngine> createZipEngine() {
    return std::make_unique<LibzipEngine>();
}

}  // namespace quarrow

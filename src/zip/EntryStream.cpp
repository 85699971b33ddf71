/*
 * Pulls one archive entry through zip_fread into a single buffer and pushes each piece to the
 * sink, turning whatever ends the loop into a StreamResult. Failures from opening and from reading
 * both go through FromError, which folds libzip's codes into the outcomes callers tell apart. The
 * byte count serves both as the running total for the size check and as the caller's record of
 * what was delivered.
 */
#include "zip/EntryStream.h"

#include <zip.h>

#include <memory>

namespace quarrow {

namespace {

StreamResult FromError(zip_error_t* error, qint64 bytes) {
    StreamResult r;
    r.bytes = bytes;
    switch (zip_error_code_zip(error)) {
        case ZIP_ER_COMPNOTSUPP:
            r.outcome = StreamOutcome::Unsupported;
            break;
        case ZIP_ER_NOPASSWD:
        case ZIP_ER_WRONGPASSWD:
        case ZIP_ER_ENCRNOTSUPP:
            r.outcome = StreamOutcome::Encrypted;
            break;
        case ZIP_ER_CRC:
            r.outcome = StreamOutcome::BadCrc;
            break;
        case ZIP_ER_MEMORY:
            r.outcome = StreamOutcome::OutOfMemory;
            break;
        case ZIP_ER_READ:
        case ZIP_ER_SEEK:
        case ZIP_ER_OPEN:
            r.outcome = StreamOutcome::ReadError;
            r.systemError = zip_error_code_system(error);
            break;
        default:
            // ZIP_ER_ZLIB, ZIP_ER_COMPRESSED_DATA, ZIP_ER_INCONS, ZIP_ER_EOF, ...
            r.outcome = StreamOutcome::CorruptData;
            break;
    }
    return r;
}

}  // namespace

StreamResult StreamEntry(zip_t* archive, quint64 index, qint64 declaredSize,
                         const std::function<bool(const char*, qint64)>& sink,
                         const std::function<bool(qint64)>& afterChunk) {
    zip_file_t* file = zip_fopen_index(archive, index, 0);
    if (!file) return FromError(zip_get_error(archive), 0);
    // The nothrow form turns a failed allocation into an outcome; an exception here would leave
    // the entry open.
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[StreamChunkSize]);
    StreamResult result;
    if (!buffer) {
        zip_fclose(file);
        result.outcome = StreamOutcome::OutOfMemory;
        return result;
    }
    for (;;) {
        const zip_int64_t n = zip_fread(file, buffer.get(), zip_uint64_t(StreamChunkSize));
        if (n < 0) {
            // FromError starts a fresh result, so the count so far is handed in or it would fall
            // back to 0.
            result = FromError(zip_file_get_error(file), result.bytes);
            break;
        }
        if (n == 0) {
            // libzip has checked the CRC by now; the size must match too.
            if (result.bytes != declaredSize) result.outcome = StreamOutcome::CorruptData;
            break;
        }
        // Tested before the sink sees the chunk: with 300000 declared, 262144 bytes pass, then a
        // further 40000 would make 302144 and are refused, leaving bytes at 262144.
        if (result.bytes + n > declaredSize) {
            result.outcome = StreamOutcome::CorruptData;
            break;
        }
        if (!sink(buffer.get(), n)) {
            result.outcome = StreamOutcome::SinkFailed;
            break;
        }
        result.bytes += n;
        if (!afterChunk(result.bytes)) {
            result.outcome = StreamOutcome::Cancelled;
            break;
        }
    }
    zip_fclose(file);
    return result;
}

}  // namespace quarrow

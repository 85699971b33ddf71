/*
 * Decompresses one entry in chunks, giving each chunk to a sink and then the running byte count to
 * a progress callback, and reports how it ended in a StreamResult. StreamEntry lets libzip
 * decompress where libzip supports the method. Otherwise, if a MethodDecoder exists for it,
 * StreamOwnMethod has libzip deliver the compressed bytes and StreamDecoded runs them through that
 * decoder. StreamDecoded sees its input only as a CompressedSource, so EntryInflater feeds it from
 * its own read blocks too. On both paths a chunk that would pass the declared size is refused
 * before the sink sees it.
 */
#include "archive/EntryStream.h"

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "core/Handles.h"
#include "archive/Crc32.h"
#include "archive/methods/MethodDecoders.h"

namespace quarrow {

namespace {

using ZipFile = CHandle<zip_file_t, zip_fclose>;

// bytes is what was handed on before the failure, kept so the caller still learns how far the
// entry got. Only the read group carries a system error.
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

// An entry's compressed bytes as libzip reads them.
class LibzipSource final : public CompressedSource {
public:
    // The handle is borrowed: the ZipFile in StreamOwnMethod must outlive this source.
    explicit LibzipSource(zip_file_t* file) : file_(file) {}
    // data points into buffer_, so a piece is valid only until the following call. False means
    // either the end or a failure, and failed() tells them apart.
    bool next(const unsigned char*& data, size_t& length) override {
        if (failed_ || !buffer_) return false;
        const zip_int64_t n = zip_fread(file_, buffer_.get(), zip_uint64_t(StreamChunkSize));
        if (n < 0) {
            failed_ = true;
            return false;
        }
        data = buffer_.get();
        length = size_t(n);
        return n > 0;
    }
    // A buffer that could not be allocated counts as a failure, or the entry would look as if it
    // had no data.
    bool failed() const override { return failed_ || !buffer_; }
    zip_file_t* file() const { return file_; }

private:
    zip_file_t* file_;
    std::unique_ptr<unsigned char[]> buffer_{new (std::nothrow) unsigned char[StreamChunkSize]};
    bool failed_ = false;
};

StreamResult StreamOwnMethod(zip_t* archive, quint64 index, const zip_stat_t& st, qint64 declaredSize,
                             quint16 flags, const std::function<bool(const char*, qint64)>& sink,
                             const std::function<bool(qint64)>& afterChunk) {
    // With ZIP_FL_COMPRESSED libzip neither decompresses nor checks the CRC, so StreamDecoded has
    // to do both.
    const ZipFile file(zip_fopen_index(archive, index, ZIP_FL_COMPRESSED));
    if (!file) return FromError(zip_get_error(archive), 0);
    LibzipSource source(file.get());
    MethodParams params;
    params.method = st.comp_method;
    params.flags = flags;
    params.size = quint64(declaredSize);
    StreamResult r = StreamDecoded(params, (st.valid & ZIP_STAT_CRC) ? st.crc : 0, source, sink,
                                   afterChunk);
    // StreamDecoded knows only that the source failed, so the cause is fetched from the libzip
    // handle. A read, seek or open error stays a ReadError with its system error; another code,
    // such as ZIP_ER_EOF, becomes CorruptData.
    if (r.outcome == StreamOutcome::ReadError && r.systemError == 0) {
        const StreamResult e = FromError(zip_file_get_error(file.get()), r.bytes);
        r.outcome = e.outcome == StreamOutcome::ReadError ? e.outcome : StreamOutcome::CorruptData;
        r.systemError = e.systemError;
    }
    return r;
}

}  // namespace

bool CanDecompress(quint16 method) {
    return zip_compression_method_supported(method, 0) || HasMethodDecoder(method);
}

// Both callbacks are called unconditionally and must not be empty; EntryInflater::decode passes a
// sink that accepts everything when it was given none.
StreamResult StreamDecoded(const MethodParams& params, quint32 crc, CompressedSource& source,
                           const std::function<bool(const char*, qint64)>& sink,
                           const std::function<bool(qint64)>& afterChunk) {
    StreamResult result;
    std::unique_ptr<MethodDecoder> decoder = MakeMethodDecoder(params, source);
    std::unique_ptr<unsigned char[]> out(new (std::nothrow) unsigned char[StreamChunkSize]);
    if (!decoder || !out) {
        result.outcome = StreamOutcome::OutOfMemory;
        return result;
    }
    // Held at the largest qint64: a declared size of 2^63 would otherwise turn negative and make
    // the first output byte look like too many.
    const qint64 declared = qint64(std::min<quint64>(params.size, quint64(INT64_MAX)));
    quint32 sum = 0;
    for (;;) {
        size_t made = 0;
        const DecodeStatus status = decoder->read(out.get(), size_t(StreamChunkSize), made);
        // Output is handled before the status, because a decoder may return its last bytes
        // together with End or an error.
        if (made > 0) {
            // With 10 bytes declared and 8 delivered, a chunk of 4 gives 12 and stops here;
            // result.bytes stays 8.
            if (result.bytes + qint64(made) > declared) {
                result.outcome = StreamOutcome::CorruptData;  // decodes beyond its size
                return result;
            }
            sum = Crc32(sum, out.get(), made);
            result.bytes += qint64(made);
            if (!sink(reinterpret_cast<const char*>(out.get()), qint64(made))) {
                result.outcome = StreamOutcome::SinkFailed;
                return result;
            }
            if (!afterChunk(result.bytes)) {
                result.outcome = StreamOutcome::Cancelled;
                return result;
            }
        }
        switch (status) {
            case DecodeStatus::More:
                if (made == 0) {  // a decoder that gives nothing must not be asked for ever
                    result.outcome = StreamOutcome::CorruptData;
                    return result;
                }
                continue;
            case DecodeStatus::End:
                // Leaves only the switch; the break after it ends the loop, while More continues
                // past that one.
                break;
            case DecodeStatus::Corrupt:
                result.outcome = StreamOutcome::CorruptData;
                return result;
            case DecodeStatus::OutOfMemory:
                result.outcome = StreamOutcome::OutOfMemory;
                return result;
            case DecodeStatus::TooLarge:
                result.outcome = StreamOutcome::Unsupported;
                return result;
            case DecodeStatus::ReadFailed:
                // systemError is left for the caller to fill in, from errno or from libzip.
                result.outcome = StreamOutcome::ReadError;
                return result;
        }
        break;
    }
    // The CRC goes first, as in EntryInflater: an entry that ends short with a differing sum is
    // BadCrc, and the size decides only when the sums agree.
    if (sum != crc)
        result.outcome = StreamOutcome::BadCrc;
    else if (result.bytes != declared)
        result.outcome = StreamOutcome::CorruptData;
    return result;
}

StreamResult StreamEntry(zip_t* archive, quint64 index, qint64 declaredSize,
                         const std::function<bool(const char*, qint64)>& sink,
                         const std::function<bool(qint64)>& afterChunk, quint16 flags) {
    zip_stat_t st;
    // When the stat fails, the entry goes on to zip_fopen_index below, whose error is then
    // reported.
    if (zip_stat_index(archive, index, 0, &st) == 0 && (st.valid & ZIP_STAT_COMP_METHOD) &&
        !zip_compression_method_supported(st.comp_method, 0) && HasMethodDecoder(st.comp_method)) {
        // StreamOwnMethod has no step for passwords, so an encrypted entry ends here before the
        // sink is called.
        if (st.valid & ZIP_STAT_ENCRYPTION_METHOD && st.encryption_method != ZIP_EM_NONE) {
            StreamResult r;
            r.outcome = StreamOutcome::Encrypted;
            return r;
        }
        return StreamOwnMethod(archive, index, st, declaredSize, flags, sink, afterChunk);
    }
    const ZipFile file(zip_fopen_index(archive, index, 0));
    if (!file) return FromError(zip_get_error(archive), 0);
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[StreamChunkSize]);
    StreamResult result;
    if (!buffer) {
        result.outcome = StreamOutcome::OutOfMemory;
        return result;
    }
    for (;;) {
        const zip_int64_t n = zip_fread(file.get(), buffer.get(), zip_uint64_t(StreamChunkSize));
        if (n < 0) {
            // FromError builds a fresh result, so the count so far is passed in to survive.
            result = FromError(zip_file_get_error(file.get()), result.bytes);
            break;
        }
        if (n == 0) {
            // libzip has checked the CRC by now; the size must match too.
            if (result.bytes != declaredSize) result.outcome = StreamOutcome::CorruptData;
            break;
        }
        if (result.bytes + n > declaredSize) {
            result.outcome = StreamOutcome::CorruptData;
            break;
        }
        if (!sink(buffer.get(), n)) {
            result.outcome = StreamOutcome::SinkFailed;
            break;
        }
        // Counted once the sink has accepted the chunk, so a SinkFailed result leaves the refused
        // chunk out; StreamDecoded counts it before calling its sink.
        result.bytes += n;
        if (!afterChunk(result.bytes)) {
            result.outcome = StreamOutcome::Cancelled;
            break;
        }
    }
    return result;
}

}  // namespace quarrow

// LZMA (14) and XZ (95) through liblzma, Zstandard (93) through libzstd.

#include <lzma.h>
#include <zstd.h>
#include <zstd_errors.h>

#include <algorithm>
#include <cstring>

#include "archive/methods/MethodDecoders.h"
#include "archive/methods/PieceInput.h"

namespace quarrow {

namespace {

class LzmaDecoder final : public MethodDecoder {
public:
    // xz: a whole .xz stream; otherwise ZIP's LZMA: a 4-byte header, 5 property bytes and
    // raw LZMA data up to the declared size (an end mark may follow).
    LzmaDecoder(const MethodParams& params, CompressedSource& source, bool xz)
        : input_(source), size_(params.size), xz_(xz), endMark_(xz || (params.flags & 0x0002)) {}
    ~LzmaDecoder() override {
        if (ready_) lzma_end(&z_);
    }

    DecodeStatus read(unsigned char* out, size_t room, size_t& made) override {
        made = 0;
        if (!ready_) {
            const DecodeStatus s = start();
            if (s != DecodeStatus::More) return s;
        }
        if (done_ >= size_) return endMark_ ? finishStream() : DecodeStatus::End;
        // LZMA without an end mark stops at the declared size; past it XZ is corrupt.
        const size_t want = size_t(std::min<quint64>(room, size_ - done_));
        z_.next_out = out;
        z_.avail_out = want;
        DecodeStatus status = DecodeStatus::More;
        while (z_.avail_out > 0) {
            if (z_.avail_in == 0) {
                input_.fill();
                z_.next_in = input_.data();
                z_.avail_in = input_.length();
            }
            const size_t inBefore = z_.avail_in, outBefore = z_.avail_out;
            const lzma_ret r = lzma_code(&z_, input_.ended() ? LZMA_FINISH : LZMA_RUN);
            input_.used(inBefore - z_.avail_in);
            if (r == LZMA_STREAM_END) {
                status = DecodeStatus::End;
                break;
            }
            if (r == LZMA_MEM_ERROR) return DecodeStatus::OutOfMemory;
            if (r == LZMA_MEMLIMIT_ERROR) return DecodeStatus::TooLarge;
            const bool stuck = z_.avail_in == inBefore && z_.avail_out == outBefore && input_.ended();
            if (r != LZMA_OK || stuck) {
                // What came out so far is handed on; the next call reports the failure.
                if (z_.avail_out < want) break;
                return input_.failed() ? DecodeStatus::ReadFailed : DecodeStatus::Corrupt;
            }
        }
        made = want - z_.avail_out;
        done_ += made;
        return status;
    }

private:
    DecodeStatus start() {
        ready_ = true;
        if (xz_) {
            const lzma_ret r = lzma_stream_decoder(&z_, kDecoderMemoryLimit, 0);
            if (r == LZMA_MEM_ERROR) return DecodeStatus::OutOfMemory;
            return r == LZMA_OK ? DecodeStatus::More : DecodeStatus::Corrupt;
        }
        unsigned char header[9];
        size_t have = 0;
        while (have < sizeof header) {
            if (!input_.fill()) return input_.failed() ? DecodeStatus::ReadFailed : DecodeStatus::Corrupt;
            const size_t n = std::min(sizeof header - have, input_.length());
            std::memcpy(header + have, input_.data(), n);
            input_.used(n);
            have += n;
        }
        // Bytes 2-3: the length of the properties, 5 for LZMA1.
        if (header[2] != 5 || header[3] != 0) return DecodeStatus::Corrupt;
        lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
        if (lzma_properties_decode(&filters[0], nullptr, header + 4, 5) != LZMA_OK)
            return DecodeStatus::Corrupt;
        auto* options = static_cast<lzma_options_lzma*>(filters[0].options);
        // No match reaches further back than the entry is long: a window of its size does.
        options->dict_size = std::max<quint64>(
            LZMA_DICT_SIZE_MIN, std::min<quint64>(options->dict_size, std::max<quint64>(size_, 1)));
        lzma_ret r = LZMA_MEMLIMIT_ERROR;
        if (options->dict_size <= kDecoderMemoryLimit) r = lzma_raw_decoder(&z_, filters);
        free(options);
        if (r == LZMA_MEMLIMIT_ERROR) return DecodeStatus::TooLarge;
        if (r == LZMA_MEM_ERROR) return DecodeStatus::OutOfMemory;
        return r == LZMA_OK ? DecodeStatus::More : DecodeStatus::Corrupt;
    }

    // The declared size is out: an XZ stream must end here (index, footer, checks), and so
    // must an LZMA stream flagged to carry an end mark.
    DecodeStatus finishStream() {
        unsigned char spare;
        for (;;) {
            if (z_.avail_in == 0) {
                input_.fill();
                z_.next_in = input_.data();
                z_.avail_in = input_.length();
            }
            const size_t before = z_.avail_in;
            z_.next_out = &spare;
            z_.avail_out = 1;
            const lzma_ret r = lzma_code(&z_, input_.ended() ? LZMA_FINISH : LZMA_RUN);
            input_.used(before - z_.avail_in);
            if (r == LZMA_STREAM_END) return z_.avail_out == 0 ? DecodeStatus::Corrupt : DecodeStatus::End;
            if (r != LZMA_OK || z_.avail_out == 0)
                return input_.failed() ? DecodeStatus::ReadFailed : DecodeStatus::Corrupt;
            if (input_.ended() && before == 0) return DecodeStatus::Corrupt;
        }
    }

    PieceInput input_;
    lzma_stream z_ = LZMA_STREAM_INIT;
    quint64 size_;
    quint64 done_ = 0;
    bool xz_;
    bool endMark_;
    bool ready_ = false;
};

class ZstdDecoder final : public MethodDecoder {
public:
    ZstdDecoder(const MethodParams& params, CompressedSource& source)
        : input_(source), size_(params.size) {}
    ~ZstdDecoder() override { ZSTD_freeDCtx(z_); }

    DecodeStatus read(unsigned char* out, size_t room, size_t& made) override {
        made = 0;
        if (!z_) {
            z_ = ZSTD_createDCtx();
            if (!z_) return DecodeStatus::OutOfMemory;
            // Frames asking for a larger window than this are refused, not allocated.
            int log = 10;
            while ((size_t(1) << (log + 1)) <= kDecoderMemoryLimit) ++log;
            ZSTD_DCtx_setParameter(z_, ZSTD_d_windowLogMax, log);
        }
        ZSTD_outBuffer o{out, room, 0};
        while (o.pos < o.size) {
            if (!input_.fill()) {
                if (input_.failed()) return DecodeStatus::ReadFailed;
                // The bytes are used up: complete only at the end of a frame.
                if (frameDone_) break;
                // Output still held in the decoder is flushed with no input.
            }
            ZSTD_inBuffer i{input_.data(), input_.length(), 0};
            const size_t before = o.pos;
            const size_t r = ZSTD_decompressStream(z_, &o, &i);
            input_.used(i.pos);
            if (ZSTD_isError(r)) {
                const ZSTD_ErrorCode code = ZSTD_getErrorCode(r);
                if (code == ZSTD_error_memory_allocation) return DecodeStatus::OutOfMemory;
                if (code == ZSTD_error_frameParameter_windowTooLarge) return DecodeStatus::TooLarge;
                return DecodeStatus::Corrupt;
            }
            frameDone_ = r == 0;
            done_ += o.pos - before;
            if (done_ > size_) return DecodeStatus::Corrupt;
            if (input_.ended() && i.pos == 0 && o.pos == before) {
                made = o.pos;
                return frameDone_ ? DecodeStatus::End : DecodeStatus::Corrupt;
            }
        }
        made = o.pos;
        if (input_.ended() && frameDone_) return DecodeStatus::End;
        return DecodeStatus::More;
    }

private:
    PieceInput input_;
    ZSTD_DCtx* z_ = nullptr;
    quint64 size_;
    quint64 done_ = 0;
    bool frameDone_ = false;
};

}  // namespace

std::unique_ptr<MethodDecoder> MakeLzmaDecoder(const MethodParams& params,
                                               CompressedSource& source, bool xz) {
    return std::make_unique<LzmaDecoder>(params, source, xz);
}

std::unique_ptr<MethodDecoder> MakeZstdDecoder(const MethodParams& params,
                                               CompressedSource& source) {
    return std::make_unique<ZstdDecoder>(params, source);
}

}  // namespace quarrow

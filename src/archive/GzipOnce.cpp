#include "archive/GzipOnce.h"

#include <archive.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quarrow {

namespace {
constexpr size_t kInput = 256 * 1024;
constexpr size_t kOutput = 256 * 1024;

// Finish drains without a reader to tell.
void Fail(archive* a, int code, const char* text) {
    if (a) archive_set_error(a, code, "%s", text);
}
}  // namespace

GzipOnce::GzipOnce(int fd) : fd_(fd), in_(kInput), out_(kOutput) {
    // 16 + window bits: a gzip header and trailer around each member.
    ready_ = inflateInit2(&z_, 16 + MAX_WBITS) == Z_OK;
}

GzipOnce::~GzipOnce() {
    if (ready_) inflateEnd(&z_);
}

la_ssize_t GzipOnce::Read(archive* a, void* self, const void** buffer) {
    return static_cast<GzipOnce*>(self)->fill(a, buffer);
}

bool GzipOnce::refill() {
    if (inputEnded_) return false;
    for (;;) {
        const ssize_t n = ::read(fd_, in_.data(), in_.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            inputEnded_ = true;
            return false;
        }
        z_.next_in = in_.data();
        z_.avail_in = uInt(n);
        return true;
    }
}

la_ssize_t GzipOnce::fill(archive* a, const void** buffer) {
    *buffer = out_.data();
    if (failed_) {
        Fail(a, EIO, "gzip decompression failed");
        return ARCHIVE_FATAL;
    }
    z_.next_out = out_.data();
    z_.avail_out = uInt(out_.size());
    while (!ended_ && z_.avail_out == out_.size()) {
        if (z_.avail_in == 0 && !refill()) {
            // Cut off before the member's end: whatever the reader already has stands,
            // and the stream as a whole is unsound.
            ended_ = unsound_ = true;
            break;
        }
        const int r = inflate(&z_, Z_NO_FLUSH);
        if (r == Z_STREAM_END) {
            // Another member may follow; anything else after a member is ignored, as gzip does.
            if (z_.avail_in == 0) refill();
            if (z_.avail_in >= 2 && z_.next_in[0] == 0x1f && z_.next_in[1] == 0x8b) {
                inflateReset(&z_);
            } else {
                ended_ = true;
            }
        } else if (r == Z_DATA_ERROR) {
            const bool trailer =
                z_.msg && (std::strcmp(z_.msg, "incorrect data check") == 0 ||
                           std::strcmp(z_.msg, "incorrect length check") == 0);
            if (trailer) {
                // All of the member's data is out; only its checksum failed.
                ended_ = unsound_ = true;
            } else {
                failed_ = true;
                break;
            }
        } else if (r == Z_MEM_ERROR) {
            Fail(a, ENOMEM, "out of memory");
            return ARCHIVE_FATAL;
        } else if (r != Z_OK && r != Z_BUF_ERROR) {
            failed_ = true;
            break;
        }
    }
    const size_t produced = out_.size() - z_.avail_out;
    inflated_ += qint64(produced);
    if (produced == 0 && failed_) {
        Fail(a, EIO, "gzip decompression failed");
        return ARCHIVE_FATAL;
    }
    return la_ssize_t(produced);
}

bool GzipOnce::Finish(qint64 budget, bool& overBudget) {
    while (!ended_ && !failed_) {
        if (inflated_ > budget) break;
        const void* ignored = nullptr;
        if (fill(nullptr, &ignored) <= 0 && !ended_) break;
    }
    if (inflated_ > budget) {
        overBudget = true;
        return false;
    }
    return ended_ && !unsound_ && !failed_;
}

}  // namespace quarrow

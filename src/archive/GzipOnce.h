#pragma once

#include <QtGlobal>
#include <archive.h>
#include <vector>
#include <zlib.h>


namespace quarrow {

// A gzip stream inflated once, for libarchive's tar and cpio readers to read from. The tar
// reader stops at its end-of-archive blocks and libarchive's gzip reader skips the stream's
// trailer, so checking that trailer took a second inflate of the whole file; inflated here,
// the trailer (CRC-32 and length of every member) is checked in the same read.
class GzipOnce {
public:
    explicit GzipOnce(int fd);
    ~GzipOnce();
    GzipOnce(const GzipOnce&) = delete;
    GzipOnce& operator=(const GzipOnce&) = delete;

    bool ok() const { return ready_; }
    // The read callback of archive_read_open; self is this object.
    static la_ssize_t Read(archive* a, void* self, const void** buffer);
    // Inflates what the reader left (padding after the end blocks) and tells whether the
    // whole stream was sound: every member's trailer matched, nothing cut off. budget bounds
    // all the bytes inflated from the start; overBudget is set when the stream passes it.
    bool Finish(qint64 budget, bool& overBudget);

private:
    la_ssize_t fill(archive* a, const void** buffer);
    bool refill();

    int fd_;
    z_stream z_{};
    std::vector<unsigned char> in_, out_;
    bool ready_ = false;
    bool ended_ = false;    // the last member ended (or the input did)
    bool unsound_ = false;  // a trailer that does not match, or the input cut off
    bool failed_ = false;   // the deflate data itself is damaged
    bool inputEnded_ = false;
    qint64 inflated_ = 0;
};

}  // namespace quarrow

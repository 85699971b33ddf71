/*
 * Computes SHA-256 and CRC-32 over a file strictly from first byte to last, although the blocks
 * handed in may leave gaps or overlap. done_ marks how far both sums have come: seen passes over
 * bytes before it, has readUpTo fetch a gap from the file, and gives the rest to take, which moves
 * the mark. finish reads whatever remains and closes the sums. A failure is remembered in failed_
 * and makes finish return nullopt.
 */
#include "archive/FileDigest.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <system_error>
#include <vector>

#include "archive/Crc32.h"

namespace quarrow {

namespace {

constexpr qint64 kBlock = qint64(1) << 20;

QString hexOf(const unsigned char* digest, unsigned length) {
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex());
}

}  // namespace

struct SequentialDigest::Context {
    // May be null when allocation fails; the constructor checks for that before the first use.
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    ~Context() { EVP_MD_CTX_free(md); }
};

SequentialDigest::SequentialDigest(int fd, bool sha256, bool crc32) : fd_(fd), crcWanted_(crc32) {
    if (sha256) {
        sha_ = std::make_unique<Context>();
        if (!sha_->md || EVP_DigestInit_ex(sha_->md, EVP_sha256(), nullptr) != 1) failed_ = true;
    }
}

// Defined here because unique_ptr needs the complete Context to destroy it, and the header only
// declares it.
SequentialDigest::~SequentialDigest() = default;

void SequentialDigest::take(const unsigned char* data, qint64 length) {
    if (length <= 0 || failed_) return;
    if (sha_ && EVP_DigestUpdate(sha_->md, data, size_t(length)) != 1) failed_ = true;
    if (crcWanted_) crc_ = Crc32(crc_, data, size_t(length));
    done_ += length;
}

// Returns true at the end of the file even when offset was not reached, so a caller that needs the
// bytes must compare done_ itself.
bool SequentialDigest::readUpTo(qint64 offset) {
    if (buffer_.empty()) buffer_.resize(static_cast<size_t>(kBlock));
    std::vector<unsigned char>& buffer = buffer_;
    while (!failed_ && (offset < 0 || done_ < offset)) {
        // With done_ at 0 and an offset of 1.5 MiB this asks for 1 MiB, then for 0.5 MiB, never
        // going past offset.
        const qint64 want = offset < 0 ? kBlock : std::min(kBlock, offset - done_);
        // pread leaves the descriptor's file position alone, so a reader sharing fd_ is not
        // disturbed.
        const ssize_t n = ::pread(fd_, buffer.data(), size_t(want), off_t(done_));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) failed_ = true;
        if (n <= 0) break;
        take(buffer.data(), n);
    }
    return !failed_;
}

void SequentialDigest::seen(qint64 offset, const unsigned char* data, qint64 length) {
    if (failed_ || offset + length <= done_) return;
    if (offset > done_ && !readUpTo(offset)) return;
    if (done_ < offset) return;  // the file ended before: the reader saw bytes that are gone
    // With done_ at 100, a block at offset 60 of length 100 has 40 bytes already summed; the other
    // 60 are taken and done_ becomes 160.
    const qint64 skip = done_ - offset;
    take(data + skip, length - skip);
}

std::optional<FileDigests> SequentialDigest::finish() {
    if (!readUpTo(-1)) return std::nullopt;
    FileDigests digests;
    if (sha_) {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned length = 0;
        if (EVP_DigestFinal_ex(sha_->md, digest, &length) != 1) return std::nullopt;
        digests.sha256 = hexOf(digest, length);
    }
    if (crcWanted_) digests.crc32 = crc_;
    return digests;
}

std::optional<FileDigests> DigestFile(const QString& path, bool sha256, bool crc32, QString* error,
                                      const std::function<bool(qint64 done, qint64 total)>& goOn) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) *error = file.errorString();
        return std::nullopt;
    }
    const int fd = file.handle();
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    SequentialDigest digest(fd, sha256, crc32);
    const qint64 total = file.size();
    std::vector<unsigned char> buffer(static_cast<size_t>(kBlock));
    qint64 done = 0;
    for (;;) {
        const ssize_t n = ::pread(fd, buffer.data(), buffer.size(), off_t(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // std::error_code's message is safe on a worker thread, strerror is not.
            if (error) *error = QString::fromStdString(std::generic_category().message(errno));
            return std::nullopt;
        }
        if (n == 0) break;
        // The blocks come without gaps, so seen takes each one whole and reads nothing itself.
        digest.seen(done, buffer.data(), n);
        done += n;
        // A stop requested by goOn leaves error untouched, which tells it apart from a failed
        // read.
        if (goOn && !goOn(done, total)) return std::nullopt;
    }
    auto digests = digest.finish();
    if (!digests && error) *error = QStringLiteral("the file could not be read to its end");
    return digests;
}

}  // namespace quarrow

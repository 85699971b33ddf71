#pragma once

// The SHA-256 and CRC-32 of a whole archive file, taken from blocks that a reader of the file
// reads anyway (the test): what it skips (headers, the central directory) is read here, so
// the file is read once. OpenSSL's libcrypto does the SHA-256 (the CPU's SHA instructions).

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quarrow {

struct FileDigests {
    QString sha256;  // lower-case hex; empty when not asked for
    std::optional<quint32> crc32;
};

class SequentialDigest {
public:
    // fd stays owned by the caller and open until finish.
    SequentialDigest(int fd, bool sha256, bool crc32);
    ~SequentialDigest();
    SequentialDigest(const SequentialDigest&) = delete;
    SequentialDigest& operator=(const SequentialDigest&) = delete;

    // Bytes at offset that the reader read. What lies before them and was not seen is read
    // from the file first; what was taken already is passed over.
    void seen(qint64 offset, const unsigned char* data, qint64 length);
    // The rest of the file read, the digests; nullopt when the file cannot be read (or
    // OpenSSL fails).
    std::optional<FileDigests> finish();

private:
    bool readUpTo(qint64 offset);  // from done_ to offset (or the end: -1)
    void take(const unsigned char* data, qint64 length);

    int fd_;
    bool crcWanted_;
    struct Context;
    std::unique_ptr<Context> sha_;
    quint32 crc_ = 0;
    qint64 done_ = 0;
    bool failed_ = false;
    std::vector<unsigned char> buffer_;  // for what the reader did not see
};

// The file's digests in one read of it; goOn(done, total) is asked between blocks and stops
// the read (nullopt, *error empty). nullopt with *error set when it cannot be read.
std::optional<FileDigests> DigestFile(const QString& path, bool sha256, bool crc32, QString* error = nullptr,
                                      const std::function<bool(qint64 done, qint64 total)>& goOn = {});

}  // namespace quarrow

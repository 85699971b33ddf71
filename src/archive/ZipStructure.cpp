#include "archive/ZipStructure.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "archive/ZipEngine.h"
#include "archive/ZipFormat.h"

namespace quarrow {

using namespace zipformat;

namespace {

// Records are small (46 bytes plus three fields of at most 64 KiB), so the central
// directory is read through a buffer that refills from the file; one that keeps what it read
// ends up holding the whole directory, read the same way.
class RangeReader {
public:
    RangeReader(int fd, qint64 start, qint64 end, bool keep)
        : fd_(fd), next_(start), end_(end), keep_(keep) {}

    // Makes n bytes available at data(); false on a read error (error() tells which) or the
    // end of range (error() 0). Moves the bytes already read unless the reader keeps them.
    bool ensure(qint64 n) {
        error_ = 0;
        if (qint64(buffer_.size()) - pos_ >= n) return true;
        if (!keep_ && pos_ > 0) {
            // In place: the buffer keeps its capacity, as a vector's erase does.
            const qsizetype rest = buffer_.size() - qsizetype(pos_);
            std::memmove(buffer_.data(), buffer_.constData() + pos_, size_t(rest));
            buffer_.resize(rest);
            pos_ = 0;
        }
        while (qint64(buffer_.size()) - pos_ < n) {
            if (next_ >= end_) return false;
            const qint64 chunk = std::min<qint64>(kChunk, end_ - next_);
            const qsizetype old = buffer_.size();
            buffer_.resize(old + qsizetype(chunk));
            if (!ReadAt(fd_, buffer_.data() + old, size_t(chunk), next_)) {
                error_ = errno;  // taken at once: anything later may change errno
                buffer_.resize(old);
                return false;
            }
            next_ += chunk;
        }
        return true;
    }
    // The errno of the read that made the last ensure fail; 0 when it met the end of range.
    int error() const { return error_; }
    const char* data() const { return buffer_.constData() + pos_; }
    void skip(qint64 n) { pos_ += n; }
    qint64 consumed(qint64 start) const { return next_ - (qint64(buffer_.size()) - pos_) - start; }
    // What a keeping reader read, from the start of its range on.
    QByteArray take() {
        buffer_.squeeze();
        return std::move(buffer_);
    }

private:
    // Small enough that walking a huge directory holds little, large enough for few reads.
    static constexpr qint64 kChunk = 256 << 10;
    int fd_;
    qint64 next_;
    qint64 end_;
    bool keep_;
    QByteArray buffer_;
    qint64 pos_ = 0;
    int error_ = 0;
};

struct EndRecord {
    qint64 offset = -1;
    int score = -1;  // higher is a better explanation of the file; -1 unusable
    QString why;     // what is wrong with it when unusable
    quint32 diskNumber = 0;
    quint32 diskWithCentral = 0;
    quint64 entries = 0;
    quint64 centralSize = 0;
    quint64 centralOffset = 0;  // as stored
    qint64 bias = 0;
    bool zip64 = false;
    qint64 locatorOffset = -1;
    qint64 zip64Offset = -1;
    quint32 totalDisks = 1;
    quint16 commentLength = 0;
};

bool SignatureAt(int fd, qint64 offset, qint64 fileSize, quint32 signature) {
    char b[4];
    if (offset < 0 || offset + 4 > fileSize) return false;
    return ReadAt(fd, b, 4, offset) && Get32(b) == signature;
}

// Reads the Zip64 end record found through the locator just before the end record.
// Returns false with why set when the records are there but unusable.
bool ReadZip64(int fd, qint64 fileSize, EndRecord& r, const char* eocd) {
    const qint64 locator = r.offset - kZip64LocatorSize;
    char loc[kZip64LocatorSize];
    if (locator < 0 || !ReadAt(fd, loc, sizeof loc, locator) || Get32(loc) != kZip64LocatorSig)
        return true;  // no Zip64 records
    const bool saturated = Get16(eocd + 4) == kMax16 || Get16(eocd + 6) == kMax16 ||
                           Get16(eocd + 8) == kMax16 || Get16(eocd + 10) == kMax16 ||
                           Get32(eocd + 12) == kMax32 || Get32(eocd + 16) == kMax32;
    const quint64 stored = Get64(loc + 8);
    qint64 at = -1;
    if (stored <= quint64(locator - kZip64EocdSize) &&
        SignatureAt(fd, qint64(stored), fileSize, kZip64EocdSig))
        at = qint64(stored);
    else if (SignatureAt(fd, locator - kZip64EocdSize, fileSize, kZip64EocdSig))
        at = locator - kZip64EocdSize;  // data before the archive shifted it
    if (at < 0) {
        // Bytes that merely look like a locator (in the last record's comment, say) are
        // not Zip64 unless the end record says it needs it.
        if (!saturated) return true;
        r.why = "the Zip64 end record is missing";
        return false;
    }
    char z[kZip64EocdSize];
    if (!ReadAt(fd, z, sizeof z, at)) {
        r.why = "the Zip64 end record is cut short";
        return false;
    }
    const quint64 recordSize = Get64(z + 4);
    if (recordSize > quint64(locator - at - 12)) {
        r.why = "the Zip64 end record overlaps its locator";
        return false;
    }
    const quint32 disk = Get32(z + 16), diskCd = Get32(z + 20);
    const quint64 onDisk = Get64(z + 24), total = Get64(z + 32);
    const quint64 size = Get64(z + 40), offset = Get64(z + 48);
    // A field the end record does not saturate must say the same as the Zip64 record.
    const bool agrees = (Get16(eocd + 4) == kMax16 || Get16(eocd + 4) == disk) &&
                        (Get16(eocd + 6) == kMax16 || Get16(eocd + 6) == diskCd) &&
                        (Get16(eocd + 8) == kMax16 || Get16(eocd + 8) == onDisk) &&
                        (Get16(eocd + 10) == kMax16 || Get16(eocd + 10) == total) &&
                        (Get32(eocd + 12) == kMax32 || Get32(eocd + 12) == size) &&
                        (Get32(eocd + 16) == kMax32 || Get32(eocd + 16) == offset);
    if (!agrees) {
        r.why = "the end record and the Zip64 end record disagree";
        return false;
    }
    r.zip64 = true;
    r.locatorOffset = locator;
    r.zip64Offset = at;
    r.totalDisks = Get32(loc + 16);
    r.diskNumber = std::max(disk, Get32(loc + 4));
    r.diskWithCentral = diskCd;
    r.entries = total;
    r.centralSize = size;
    r.centralOffset = offset;
    return true;
}

// Judges the end record candidate at offset: where its central directory lies, and how
// well that explains the file.
EndRecord Evaluate(int fd, qint64 fileSize, qint64 offset, const char* eocd) {
    EndRecord r;
    r.offset = offset;
    r.commentLength = Get16(eocd + 20);
    if (offset + kEocdSize + r.commentLength > fileSize) {
        r.why = "the archive comment runs past the end of the file";
        return r;
    }
    r.diskNumber = Get16(eocd + 4);
    r.diskWithCentral = Get16(eocd + 6);
    r.entries = Get16(eocd + 10);
    r.centralSize = Get32(eocd + 12);
    r.centralOffset = Get32(eocd + 16);
    if (!ReadZip64(fd, fileSize, r, eocd)) return r;
    const bool atEnd = offset + kEocdSize + r.commentLength == fileSize;
    if (r.diskNumber != 0 || r.diskWithCentral != 0 || r.totalDisks > 1) {
        r.score = atEnd ? 3 : 1;  // a split archive: the caller refuses it
        return r;
    }
    const qint64 centralEnd = r.zip64 ? r.zip64Offset : offset;
    if (r.centralSize > quint64(centralEnd)) {
        r.why = "the central directory is larger than the archive";
        return r;
    }
    if (r.entries > 0 && r.centralSize == 0) {
        r.why = "the central directory size does not fit its count of entries";
        return r;
    }
    // A count of 0 with a central directory is a count of 65536 or more kept modulo 65536.
    if (r.centralSize == 0) {
        if (r.centralOffset > quint64(centralEnd)) {
            r.why = "the central directory offset lies outside the file";
            return r;
        }
        r.bias = centralEnd - qint64(r.centralOffset);
        r.score = atEnd ? 3 : 1;
        return r;
    }
    // Where the directory must start to end at centralEnd. The stored offset is any 64-bit
    // value a hostile Zip64 record holds: compare it with this before any arithmetic on it.
    const quint64 start = quint64(centralEnd) - r.centralSize;
    if (r.centralOffset <= start &&
        SignatureAt(fd, qint64(r.centralOffset), fileSize, kCentralSig)) {
        r.bias = 0;
        r.score = atEnd ? 3 : 1;
        return r;
    }
    if (r.centralOffset < start && SignatureAt(fd, qint64(start), fileSize, kCentralSig)) {
        r.bias = qint64(start - r.centralOffset);  // data before the archive, not counted
        r.score = atEnd ? 2 : 0;
        return r;
    }
    r.why = "the central directory is not where the end record says";
    return r;
}

// Reads one central record at the reader; false with why when it is not one. readError is
// the errno of a read that failed, 0 when the record itself is damaged.
bool ReadCentralRecord(RangeReader& in, qint64 recordOffset, qint64 bias, ZipCentralEntry& e,
                       QString& why, int& readError) {
    readError = 0;
    if (!in.ensure(kCentralSize)) {
        readError = in.error();
        why = readError ? "the central directory cannot be read" : "a central record is damaged";
        return false;
    }
    if (Get32(in.data()) != kCentralSig) {
        why = "a central record is damaged";
        return false;
    }
    const char* p = in.data();
    const int n = Get16(p + 28), m = Get16(p + 30), k = Get16(p + 32);
    if (!in.ensure(kCentralSize + n + m + k)) {
        readError = in.error();
        why = readError ? "the central directory cannot be read"
                        : "a central record runs past the central directory";
        return false;
    }
    p = in.data();
    // Views of the reader's bytes, never copies (a walk of a million records would copy
    // each): a keeping reader's caller places them again where the bytes end up, the others
    // are valid until the next record is read.
    e.record = QByteArray::fromRawData(p, kCentralSize + n + m + k);
    in.skip(e.record.size());
    e.versionMadeBy = Get16(p + 4);
    e.versionNeeded = Get16(p + 6);
    e.flags = Get16(p + 8);
    e.utf8 = e.flags & 0x0800;
    e.method = Get16(p + 10);
    e.dosTime = Get16(p + 12);
    e.dosDate = Get16(p + 14);
    e.crc = Get32(p + 16);
    e.compressedSize = Get32(p + 20);
    e.uncompressedSize = Get32(p + 24);
    e.extraLength = quint16(m);
    e.commentLength = quint16(k);
    e.diskStart = Get16(p + 34);
    e.internalAttributes = Get16(p + 36);
    e.externalAttributes = Get32(p + 38);
    quint64 localOffset = Get32(p + 42);
    e.name = QByteArray::fromRawData(p + kCentralSize, n);
    e.recordOffset = recordOffset;

    const bool needU = e.uncompressedSize == kMax32, needC = e.compressedSize == kMax32;
    const bool needO = localOffset == kMax32, needD = e.diskStart == kMax16;
    if (needU || needC || needO || needD) {
        const QByteArray extra = e.extra();
        for (const ExtraBlock& b : ParseExtra(extra)) {
            if (b.id != kZip64ExtraId) continue;
            const char* q = extra.constData() + b.dataOffset;
            const int want = 8 * (needU + needC + needO) + 4 * needD;
            if (b.size < want) {
                why = "a Zip64 extra field is too short";
                return false;
            }
            if (needU) e.uncompressedSize = Get64(q), q += 8;
            if (needC) e.compressedSize = Get64(q), q += 8;
            if (needO) localOffset = Get64(q), q += 8;
            if (needD) e.diskStart = Get32(q);
            e.zip64 = true;
            break;
        }
    }
    if (localOffset > quint64(std::numeric_limits<qint64>::max() - bias)) {
        why = "a local header offset lies outside the file";
        return false;
    }
    e.localOffset = localOffset + quint64(bias);
    return true;
}

}  // namespace

void zipformat::SetProblem(StructureProblem* problem, int entry, const QString& what) {
    if (problem) *problem = {entry, what};
}

qint64 ZipLayout::firstDataOffset() const {
    qint64 first = centralOffset;
    for (const ZipCentralEntry& e : entries) first = std::min(first, qint64(e.localOffset));
    return std::max<qint64>(first, 0);
}

qint16 ReadLayout(const QString& path, ZipLayout& layout, StructureProblem* problem) {
    layout = ZipLayout();
    SetProblem(problem, -1, QString());
    const QByteArray name = EncodePath(path);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0) return OpenErrorCode(errno);
    if (!S_ISREG(st.st_mode)) {
        SetProblem(problem, -1, "not a regular file");
        return ZipResult::AccessDenied;
    }
    Fd fd(::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.valid()) return OpenErrorCode(errno);
    return zipformat::ReadLayoutOn(fd.get(), layout, problem);
}

namespace {

// ForEachCentralRecord through in.
qint16 WalkCentral(RangeReader& in, ZipLayout& layout,
                   const std::function<bool(int, ZipCentralEntry&)>& each,
                   StructureProblem* problem) {
    try {
        qint64 consumed = 0;
        quint64 count = 0;
        while (consumed < layout.centralSize) {
            ZipCentralEntry e;
            QString why;
            int readError = 0;
            if (!ReadCentralRecord(in, layout.centralOffset + consumed, layout.bias, e, why,
                                   readError)) {
                SetProblem(problem, int(count), why);
                return readError ? OpenErrorCode(readError) : ZipResult::Corrupted;
            }
            consumed = in.consumed(layout.centralOffset);
            if (e.diskStart != 0) {
                layout.split = true;
                SetProblem(problem, int(count), "a split archive");
                return ZipResult::SplitArchive;
            }
            if (!each(int(count++), e)) return ZipResult::Aborted;
        }
        // Writers without Zip64 store the count of an archive of 65536 or more entries
        // modulo 65536.
        const bool countAgrees =
            count == layout.entryCount ||
            (!layout.zip64 && count > kMax16 && (count & kMax16) == layout.entryCount);
        if (!countAgrees) {
            SetProblem(problem, -1, "the count of entries in the end record is wrong");
            return ZipResult::Corrupted;
        }
    } catch (const std::bad_alloc&) {
        return ZipResult::OutOfMemory;
    }
    return ZipResult::Success;
}

}  // namespace

qint16 zipformat::ReadLayoutOn(int fd, ZipLayout& layout, StructureProblem* problem) {
    if (const qint16 code = ReadEndRecordsOn(fd, layout, problem)) return code;
    try {
        layout.entries.reserve(size_t(
            std::min<quint64>(layout.entryCount, quint64(layout.centralSize) / kCentralSize)));
        RangeReader in(fd, layout.centralOffset, layout.centralOffset + layout.centralSize, true);
        const qint16 code = WalkCentral(
            in, layout,
            [&layout](int, ZipCentralEntry& e) {
                layout.entries.push_back(e);
                return true;
            },
            problem);
        // The views were made as the buffer grew: they are placed on its final bytes, the
        // record at its offset in the directory, the name after its fixed fields.
        layout.central = std::make_shared<const QByteArray>(in.take());
        const char* bytes = layout.central->constData();
        for (ZipCentralEntry& e : layout.entries) {
            const char* record = bytes + (e.recordOffset - layout.centralOffset);
            e.record = QByteArray::fromRawData(record, e.record.size());
            e.name = QByteArray::fromRawData(record + kCentralSize, e.name.size());
        }
        return code;
    } catch (const std::bad_alloc&) {
        layout.entries.clear();  // their views may point into bytes that moved
        return ZipResult::OutOfMemory;
    }
}

qint16 zipformat::ReadEndRecordsOn(int fd, ZipLayout& layout, StructureProblem* problem) {
    layout = ZipLayout();
    SetProblem(problem, -1, QString());
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return ZipResult::AccessDenied;
    layout.fileSize = st.st_size;
    if (layout.fileSize < kEocdSize) {
        SetProblem(problem, -1, "too short to be a zip archive");
        return ZipResult::Corrupted;
    }

    try {
        // The end record lies within the last 64 KiB + 22 bytes, its comment after it.
        const qint64 tailLength = std::min<qint64>(layout.fileSize, kMaxComment + kEocdSize);
        const qint64 tailStart = layout.fileSize - tailLength;
        std::vector<char> tail(static_cast<size_t>(tailLength));
        if (!ReadAt(fd, tail.data(), tail.size(), tailStart)) return OpenErrorCode(errno);

        EndRecord best;
        QString firstWhy;
        int tried = 0;
        for (qint64 p = tailLength - kEocdSize; p >= 0 && tried < 64; --p) {
            if (Get32(tail.data() + p) != kEocdSig) continue;
            ++tried;
            EndRecord r = Evaluate(fd, layout.fileSize, tailStart + p, tail.data() + p);
            if (r.score < 0 && firstWhy.isEmpty()) firstWhy = r.why;
            if (r.score > best.score) best = r;  // the later one wins a tie
        }
        if (best.score < 0) {
            SetProblem(problem, -1,
                       firstWhy.isEmpty() ? "no end of central directory record" : firstWhy);
            return ZipResult::Corrupted;
        }

        layout.eocdOffset = best.offset;
        layout.eocdEnd = best.offset + kEocdSize + best.commentLength;
        layout.comment =
            QByteArray(tail.data() + (best.offset - tailStart) + kEocdSize, best.commentLength);
        layout.zip64 = best.zip64;
        layout.zip64LocatorOffset = best.locatorOffset;
        layout.zip64EocdOffset = best.zip64Offset;
        layout.entryCount = best.entries;
        layout.centralSize = qint64(best.centralSize);
        layout.bias = best.bias;
        layout.centralOffset = qint64(best.centralOffset) + best.bias;
        if (best.diskNumber != 0 || best.diskWithCentral != 0 || best.totalDisks > 1) {
            layout.split = true;
            SetProblem(problem, -1, "a split archive");
            return ZipResult::SplitArchive;
        }

    } catch (const std::bad_alloc&) {
        return ZipResult::OutOfMemory;
    }
    return ZipResult::Success;
}

qint16 zipformat::ForEachCentralRecord(int fd, ZipLayout& layout,
                                       const std::function<bool(int, ZipCentralEntry&)>& each,
                                       StructureProblem* problem) {
    try {
        RangeReader in(fd, layout.centralOffset, layout.centralOffset + layout.centralSize,
                       false);
        return WalkCentral(in, layout, each, problem);
    } catch (const std::bad_alloc&) {
        return ZipResult::OutOfMemory;
    }
}

}  // namespace quarrow

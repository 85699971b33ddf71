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
    bool keeps() const { return keep_; }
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

void SetProblem(StructureProblem* problem, int entry, const QString& what) {
    if (problem) *problem = {entry, what};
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
    // A keeping reader's bytes stay: the record views them (and its reader places the views
    // again where the bytes end up).
    e.record = in.keeps() ? QByteArray::fromRawData(p, kCentralSize + n + m + k)
                          : QByteArray(p, kCentralSize + n + m + k);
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
    e.name = in.keeps() ? QByteArray::fromRawData(p + kCentralSize, n)
                        : e.record.mid(kCentralSize, n);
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

namespace zipformat {

namespace {

struct Region {
    qint64 start;
    qint64 end;
    int entry;  // -2 central directory, -3 end records
};

QString RegionName(int entry) {
    if (entry == -2) return "the central directory";
    if (entry == -3) return "the end records";
    return QString("entry %1").arg(entry);
}

// The sizes a local header's Zip64 extra gives, in either of the two orders writers use.
void LocalZip64Sizes(const QByteArray& extra, bool needU, bool needC, quint64& u, quint64& c,
                     quint64& altU, quint64& altC) {
    altU = u;
    altC = c;
    for (const ExtraBlock& b : ParseExtra(extra)) {
        if (b.id != kZip64ExtraId) continue;
        const char* q = extra.constData() + b.dataOffset;
        const int values = b.size / 8;
        int i = 0;
        if (needU && i < values) u = Get64(q + 8 * i++);
        if (needC && i < values) c = Get64(q + 8 * i++);
        // The format asks for both sizes whenever either is saturated.
        if (values >= 2) {
            if (needU) altU = Get64(q);
            if (needC) altC = Get64(q + 8);
        }
        return;
    }
}

// The length of the data descriptor at offset that agrees with e, or -1.
int DescriptorLength(HeaderReader& in, qint64 offset, qint64 fileSize, const ZipCentralEntry& e) {
    char d[24] = {};
    const qint64 available = std::min<qint64>(24, fileSize - offset);
    if (available < 12) return -1;
    const char* read = in.at(offset, available);
    if (!read) return -1;
    std::memcpy(d, read, size_t(available));
    const bool signature = Get32(d) == kDescriptorSig;
    // With the signature first (as most writers do), then without it; 32-bit sizes before
    // 64-bit ones unless the entry needs Zip64.
    for (int skip : {signature ? 4 : -1, 0}) {
        if (skip < 0) continue;
        const char* p = d + skip;
        if (Get32(p) != e.crc) continue;
        const bool wide = e.compressedSize >= kMax32 || e.uncompressedSize >= kMax32;
        for (bool use64 : {wide, !wide}) {
            const int length = skip + (use64 ? 20 : 12);
            if (length > available) continue;
            const quint64 c = use64 ? Get64(p + 4) : Get32(p + 4);
            const quint64 u = use64 ? Get64(p + 12) : Get32(p + 8);
            if (c == e.compressedSize && u == e.uncompressedSize) return length;
        }
    }
    return -1;
}


// Checks entry index against its local header and measures its byte range.
qint16 CheckEntryOn(HeaderReader& in, qint64 fileSize, const ZipCentralEntry& e, int index,
                    EntryRange& range, StructureProblem* problem) {
    const auto fail = [&](int entry, const QString& what) {
        SetProblem(problem, entry, what);
        return ZipResult::CorruptedOther;
    };
    const qint64 start = qint64(e.localOffset);
    if (start > fileSize - kLocalSize) return fail(index, "local header outside the file");
    // One request usually covers the header, its name and a short extra field. The two
    // requests are those a read per header makes, so that a file cut short while it is
    // checked gives the same code.
    const qint64 guess = kLocalSize + e.name.size() + e.extraLength + 64;
    const qint64 first = std::min<qint64>(guess, fileSize - start);
    const char* h = in.at(start, first);
    if (!h) return OpenErrorCode(errno);
    if (Get32(h) != kLocalSig) return fail(index, "bad local header signature");
    const quint16 flags = Get16(h + 6);
    const quint16 method = Get16(h + 8);
    const quint32 crc = Get32(h + 14);
    quint64 c = Get32(h + 18), u = Get32(h + 22);
    const int n = Get16(h + 26), m = Get16(h + 28);
    const qint64 dataStart = start + kLocalSize + n + m;
    if (dataStart > fileSize)
        return fail(index, "local header runs past the end of the file");
    if (first < kLocalSize + n + m) {
        h = in.at(start, kLocalSize + n + m);
        if (!h) return OpenErrorCode(errno);
    }
    if (QByteArray::fromRawData(h + kLocalSize, n) != e.name)
        return fail(index, "local name differs from the central directory");
    if (method != e.method)
        return fail(index, "local compression method differs from the central directory");
    // The encryption bits decide how the data is read; the others may differ
    // harmlessly (a descriptor the local header does not announce is optional).
    if ((flags ^ e.flags) & 0x0041)
        return fail(index, "local flags differ from the central directory");

    const QByteArray extra = QByteArray::fromRawData(h + kLocalSize + n, m);
    bool malformed = false;
    ParseExtra(extra, &malformed);
    if (malformed) return fail(index, "local extra field is malformed");
    ParseExtra(e.extra(), &malformed);
    if (malformed) return fail(index, "central extra field is malformed");
    quint64 altU = u, altC = c;
    LocalZip64Sizes(extra, u == kMax32, c == kMax32, u, c, altU, altC);
    const bool sizesAgree = (u == e.uncompressedSize && c == e.compressedSize) ||
                            (altU == e.uncompressedSize && altC == e.compressedSize);
    if (!(flags & 0x0008)) {
        if (crc != e.crc)
            return fail(index, "local CRC differs from the central directory");
        if (!sizesAgree)
            return fail(index, "local sizes differ from the central directory");
    } else {
        // A streamed entry may leave its header's values zero; any it gives must agree.
        if (crc != 0 && crc != e.crc)
            return fail(index, "local CRC differs from the central directory");
        const auto okU = [&](quint64 v) { return v == 0 || v == e.uncompressedSize; };
        const auto okC = [&](quint64 v) { return v == 0 || v == e.compressedSize; };
        if (!sizesAgree && !((okU(u) || okU(altU)) && (okC(c) || okC(altC))))
            return fail(index, "local sizes differ from the central directory");
    }
    if (e.method == 0 && !e.encrypted() && e.compressedSize != e.uncompressedSize)
        return fail(index, "stored entry with differing sizes");

    if (e.compressedSize > quint64(fileSize - dataStart))
        return fail(index, "entry data runs past the end of the file");
    qint64 end = dataStart + qint64(e.compressedSize);
    if ((flags | e.flags) & 0x0008) {
        // The last use of the reader: h and extra point into its buffer.
        const int length = DescriptorLength(in, end, fileSize, e);
        if (length < 0 && (flags & 0x0008))
            return fail(index,
                        "data descriptor missing or differs from the central directory");
        if (length > 0) end += length;
    }
    range = {start, end, dataStart};
    return ZipResult::Success;
}

}  // namespace

namespace {
constexpr qint64 kPage = 4096;
}

HeaderReader::HeaderReader(int fd, qint64 fileSize, qint64 maxWindow)
    : fd_(fd), fileSize_(fileSize), maxWindow_(maxWindow), window_(std::min(kPage, maxWindow)) {}

const char* HeaderReader::at(qint64 offset, qint64 n) {
    if (offset >= start_ && n <= length_ && offset - start_ <= length_ - n)
        return buffer_.data() + (offset - start_);
    if (maxWindow_ > 0 && offset >= 0 && n <= fileSize_ - offset) {
        // Forward from the last window (or across its end) is a run of nearby headers:
        // larger windows; anything else is a header on its own.
        const bool run = length_ > 0 && offset >= start_ && offset - (start_ + length_) < window_;
        window_ = run ? std::min(window_ * 2, maxWindow_) : std::min(kPage, maxWindow_);
        const qint64 align = std::min(kPage, maxWindow_);
        const qint64 from = offset - offset % align;
        const qint64 length = std::min(std::max(window_, offset + n - from), fileSize_ - from);
        if (load(from, length)) return buffer_.data() + (offset - from);
    }
    if (!load(offset, n)) return nullptr;
    return buffer_.data();
}

bool HeaderReader::load(qint64 start, qint64 length) {
    length_ = 0;
    // Never shrunk: one buffer of the largest window for the whole check.
    if (qint64(buffer_.size()) < length) buffer_.resize(size_t(length));
    if (!ReadAt(fd_, buffer_.data(), size_t(length), start)) return false;
    start_ = start;
    length_ = length;
    return true;
}

namespace {

// The entries, the central directory and the end records must not overlap.
qint16 CheckRegions(const ZipLayout& layout, std::vector<Region>& regions,
                    StructureProblem* problem) {
    regions.push_back({layout.centralOffset, layout.centralOffset + layout.centralSize, -2});
    const qint64 endRecords = layout.zip64 ? layout.zip64EocdOffset : layout.eocdOffset;
    regions.push_back({endRecords, layout.eocdEnd, -3});
    std::sort(regions.begin(), regions.end(), [](const Region& a, const Region& b) {
        return a.start != b.start ? a.start < b.start : a.end < b.end;
    });
    // Compare each region with the one reaching furthest before it.
    size_t reach = 0;
    for (size_t i = 1; i < regions.size(); ++i) {
        if (regions[i].start < regions[reach].end) {
            const Region& a = regions[reach];
            const Region& b = regions[i];
            const int entry = a.entry >= 0 ? a.entry : b.entry;
            SetProblem(problem, entry,
                       RegionName(a.entry) + " and " + RegionName(b.entry) + " overlap");
            return ZipResult::CorruptedOther;
        }
        if (regions[i].end > regions[reach].end) reach = i;
    }
    return ZipResult::Success;
}

// The file must still be the one the layout was read from.
qint16 CheckFileSize(int fd, const ZipLayout& layout, StructureProblem* problem) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return OpenErrorCode(errno);
    if (st.st_size != layout.fileSize || layout.eocdOffset < 0) {
        SetProblem(problem, -1, "the file changed since its layout was read");
        return ZipResult::CorruptedOther;
    }
    return ZipResult::Success;
}

}  // namespace

qint16 CheckStructureOn(int fd, const ZipLayout& layout, std::vector<EntryRange>& ranges,
                        StructureProblem* problem, qint64 maxWindow) {
    SetProblem(problem, -1, QString());
    if (layout.split) return ZipResult::SplitArchive;
    if (const qint16 code = CheckFileSize(fd, layout, problem)) return code;
    try {
        ranges.assign(layout.entries.size(), EntryRange());
        std::vector<Region> regions;
        regions.reserve(layout.entries.size() + 2);
        HeaderReader in(fd, layout.fileSize, maxWindow);
        for (size_t i = 0; i < layout.entries.size(); ++i) {
            if (const qint16 code = CheckEntryOn(in, layout.fileSize, layout.entries[i], int(i),
                                                 ranges[i], problem))
                return code;
            regions.push_back({ranges[i].start, ranges[i].end, int(i)});
        }
        return CheckRegions(layout, regions, problem);
    } catch (const std::bad_alloc&) {
        return ZipResult::OutOfMemory;
    }
}

qint16 ScanStructureOn(int fd, ZipLayout& layout,
                       const std::function<bool(int, ZipCentralEntry&, const EntryRange&)>& each,
                       StructureProblem* problem, qint64 maxWindow) {
    SetProblem(problem, -1, QString());
    if (layout.split) return ZipResult::SplitArchive;
    if (const qint16 code = CheckFileSize(fd, layout, problem)) return code;
    try {
        std::vector<Region> regions;
        regions.reserve(size_t(std::min<quint64>(layout.entryCount,
                                                 quint64(layout.centralSize) / kCentralSize)) +
                        2);
        HeaderReader in(fd, layout.fileSize, maxWindow);
        // A damaged central directory is reported before any entry that disagrees with its
        // local header, as reading the layout first and checking it then would.
        qint16 entryCode = ZipResult::Success;
        StructureProblem entryProblem;
        const qint16 code = ForEachCentralRecord(
            fd, layout,
            [&](int index, ZipCentralEntry& e) {
                if (entryCode) return true;
                EntryRange range;
                entryCode = CheckEntryOn(in, layout.fileSize, e, index, range, &entryProblem);
                if (entryCode) return true;
                regions.push_back({range.start, range.end, index});
                return each(index, e, range);
            },
            problem);
        if (code) return code;
        if (entryCode) {
            if (problem) *problem = entryProblem;
            return entryCode;
        }
        return CheckRegions(layout, regions, problem);
    } catch (const std::bad_alloc&) {
        return ZipResult::OutOfMemory;
    }
}

}  // namespace zipformat

qint16 CheckStructure(const QString& path, const ZipLayout& layout, std::vector<EntryRange>& ranges,
                      StructureProblem* problem) {
    const QByteArray name = EncodePath(path);
    Fd fd(::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.valid()) return OpenErrorCode(errno);
    return CheckStructureOn(fd.get(), layout, ranges, problem);
}

qint16 CheckStructure(const QString& path, const ZipLayout& layout, StructureProblem* problem) {
    std::vector<EntryRange> ranges;
    return CheckStructure(path, layout, ranges, problem);
}

}  // namespace quarrow

#include "archive/LibzipAlike.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "archive/EntryFacts.h"
#include "archive/ZipFormat.h"

namespace quarrow {

using namespace zipformat;

namespace {

// How far from its end libzip looks for the end record: the record, a comment of the most
// bytes, a Zip64 locator.
constexpr qint64 kEndSearch = kEocdSize + kMaxComment + kZip64LocatorSize;

// A field of the end record holds its value or, when that does not fit, all ones.
bool Fits16(quint16 stored, quint64 value) { return stored == kMax16 || stored == value; }
bool Fits32(quint32 stored, quint64 value) { return stored == kMax32 || stored == value; }

bool Zip64RecordsAlike(int fd, const ZipLayout& ends, const char* eocd) {
    if (ends.zip64LocatorOffset != ends.eocdOffset - kZip64LocatorSize ||
        ends.zip64EocdOffset != ends.zip64LocatorOffset - kZip64EocdSize)
        return false;
    char loc[kZip64LocatorSize];
    char z[kZip64EocdSize];
    if (!ReadAt(fd, loc, sizeof loc, ends.zip64LocatorOffset) ||
        !ReadAt(fd, z, sizeof z, ends.zip64EocdOffset))
        return false;
    const quint64 count = ends.entryCount;
    const quint64 size = quint64(ends.centralSize), offset = quint64(ends.centralOffset);
    return Get32(loc) == kZip64LocatorSig && Get32(loc + 4) == 0 &&
           Get64(loc + 8) == quint64(ends.zip64EocdOffset) && Get32(loc + 16) == 1 &&
           Get32(z) == kZip64EocdSig && Get64(z + 4) == kZip64EocdSize - 12 &&
           Get32(z + 16) == 0 && Get32(z + 20) == 0 && Get64(z + 24) == count &&
           Get64(z + 32) == count && Get64(z + 40) == size && Get64(z + 48) == offset &&
           Get16(eocd + 4) == 0 && Get16(eocd + 6) == 0 && Fits16(Get16(eocd + 8), count) &&
           Fits16(Get16(eocd + 10), count) && Fits32(Get32(eocd + 12), size) &&
           Fits32(Get32(eocd + 16), offset);
}

// A quick hash of 8 bytes at a time. Names crafted to meet in it only send their archive
// through libzip, which tells a duplicate from a collision.
quint64 NameHash(const char* p, qsizetype n) {
    const auto mix = [](quint64 h) {
        h ^= h >> 32;
        h *= 0xd6e8feb86659fd93ull;
        return h ^ (h >> 32);
    };
    quint64 h = 0x9e3779b97f4a7c15ull ^ quint64(n);
    for (; n >= 8; p += 8, n -= 8) {
        quint64 w;
        std::memcpy(&w, p, 8);
        h = mix(h ^ w) * 0xbf58476d1ce4e5b9ull;
    }
    quint64 w = 0;
    std::memcpy(&w, p, size_t(n));
    return mix(mix(h ^ w) ^ quint64(n) << 56);
}

}  // namespace

bool LibzipReadsEndsAlike(int fd, const ZipLayout& ends) {
    if (ends.split || ends.bias != 0 || ends.eocdOffset < 0 || ends.trailingBytes() != 0 ||
        ends.entryCount == 0 ||
        ends.centralOffset + ends.centralSize != (ends.zip64 ? ends.zip64EocdOffset : ends.eocdOffset))
        return false;
    const qint64 length = std::min(ends.fileSize, kEndSearch);
    const qint64 start = ends.fileSize - length;
    std::vector<char> tail(static_cast<size_t>(length));
    if (!ReadAt(fd, tail.data(), tail.size(), start)) return false;
    // One end record only: of several, libzip may take another than the structure reader.
    for (qint64 p = 0; p + 4 <= length; ++p)
        if (Get32(tail.data() + p) == kEocdSig && start + p != ends.eocdOffset) return false;
    const char* eocd = tail.data() + (ends.eocdOffset - start);
    if (ends.zip64) return Zip64RecordsAlike(fd, ends, eocd);
    // Bytes that look like a Zip64 locator send libzip looking for Zip64 records.
    if (ends.eocdOffset >= start + kZip64LocatorSize &&
        Get32(eocd - kZip64LocatorSize) == kZip64LocatorSig)
        return false;
    return Get16(eocd + 4) == 0 && Get16(eocd + 6) == 0 && Get16(eocd + 8) == ends.entryCount &&
           Get16(eocd + 10) == ends.entryCount && Get32(eocd + 12) == quint64(ends.centralSize) &&
           Get32(eocd + 16) == quint64(ends.centralOffset);
}

bool LibzipReadsEntryAlike(const ZipCentralEntry& c, const EntryRange& range,
                           const ZipLayout& ends) {
    // The central record: no WinZip AES, nothing in Zip64 fields, a name of no NUL (libzip
    // takes names as C strings), names and comments flagged UTF-8 that are.
    const char* record = c.record.constData();
    if (c.method == 99 || c.zip64 || c.compressedSize >= kMax32 ||
        c.uncompressedSize >= kMax32 || Get32(record + 42) == kMax32 || c.diskStart != 0 ||
        c.name.contains('\0'))
        return false;
    const ExtraSummary extra = SummarizeExtra(record + kCentralSize + c.name.size(), c.extraLength);
    if (extra.malformed || !extra.exact || extra.zip64 || extra.unicode) return false;
    if (c.utf8 &&
        (!LibzipUtf8(c.name) ||
         !LibzipUtf8(QByteArray::fromRawData(
             record + kCentralSize + c.name.size() + c.extraLength, c.commentLength))))
        return false;

    // The local header as libzip compares it: version, method, time and name as the central
    // record's, and its CRC and sizes too unless a data descriptor carries them all.
    const LocalHeaderFields& l = range.local;
    if (l.versionNeeded > c.versionNeeded || l.dosTime != c.dosTime || l.dosDate != c.dosDate ||
        ((l.flags ^ c.flags) & 0x0800) || !l.extraExact || l.extraZip64 || l.extraUnicode ||
        l.compressedSize == kMax32 || l.uncompressedSize == kMax32)
        return false;
    const bool same = l.crc == c.crc && l.compressedSize == c.compressedSize &&
                      l.uncompressedSize == c.uncompressedSize;
    const bool streamed = (l.flags & 0x0008) && l.crc == 0 && l.compressedSize == 0 &&
                          l.uncompressedSize == 0;
    // libzip takes an entry that reaches into the central directory for no archive.
    return (same || streamed) && range.end <= ends.centralOffset;
}

bool LibzipNames::add(const QByteArray& raw) {
    if (!LibzipAscii(raw)) {
        if (LibzipUtf8(raw))
            keptUnicode_ = true;
        else
            converted_ = true;
        if (keptUnicode_ && converted_) return false;
    }
    if (firstHashed_ < 0 && (count_ == 0 || last_ < raw)) {
        // A copy into the bytes kept: raw views a buffer that the next record overwrites.
        last_.resize(raw.size());
        std::memcpy(last_.data(), raw.constData(), size_t(raw.size()));
        ++count_;
        return true;
    }
    if (firstHashed_ < 0) {
        firstHashed_ = count_;
        last_ = QByteArray();
        hashes_.reserve(size_t(std::min<quint64>(expected_, quint64(1) << 20)));
    }
    hashes_.push_back(NameHash(raw.constData(), raw.size()));
    ++count_;
    return true;
}

void LibzipNames::addEarlier(const QByteArray& raw) {
    hashes_.push_back(NameHash(raw.constData(), raw.size()));
}

bool LibzipNames::unique() {
    if (firstHashed_ < 0) return true;
    // Sorted in place in two steps: spread by the top byte (each hash moved into its bucket
    // once), then each bucket, small enough to sort in the cache.
    std::vector<quint64>& h = hashes_;
    size_t end[256] = {};
    for (const quint64 x : h) ++end[x >> 56];
    size_t next[256];
    size_t sum = 0;
    for (int b = 0; b < 256; ++b) {
        next[b] = sum;
        sum += end[b];
        end[b] = sum;
    }
    for (int b = 0; b < 256; ++b) {
        while (next[b] < end[b]) {
            const quint64 x = h[next[b]];
            const int to = int(x >> 56);
            if (to == b)
                ++next[b];
            else
                std::swap(h[next[b]], h[next[to]++]);
        }
    }
    size_t from = 0;
    for (int b = 0; b < 256; ++b) {
        std::sort(h.begin() + qsizetype(from), h.begin() + qsizetype(end[b]));
        from = end[b];
    }
    return std::adjacent_find(h.begin(), h.end()) == h.end();
}

}  // namespace quarrow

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

// The structure check: every local header against its central record, every entry's byte
// range measured, and the ranges checked for overlaps.

namespace quarrow {

using namespace zipformat;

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


// What is wrong with the CRC and sizes of a local header against its central record e, or
// nullptr; extra is the local extra field (a Zip64 block gives sizes that do not fit 32 bits).
const char* LocalValuesDiffer(const LocalHeaderFields& local, const QByteArray& extra,
                              const ZipCentralEntry& e) {
    quint64 c = local.compressedSize, u = local.uncompressedSize;
    quint64 altU = u, altC = c;
    if (u == kMax32 || c == kMax32)
        LocalZip64Sizes(extra, u == kMax32, c == kMax32, u, c, altU, altC);
    const bool sizesAgree = (u == e.uncompressedSize && c == e.compressedSize) ||
                            (altU == e.uncompressedSize && altC == e.compressedSize);
    const char* const crcDiffers = "local CRC differs from the central directory";
    const char* const sizesDiffer = "local sizes differ from the central directory";
    if (!(local.flags & 0x0008)) {
        if (local.crc != e.crc) return crcDiffers;
        return sizesAgree ? nullptr : sizesDiffer;
    }
    // A streamed entry may leave its header's values zero; any it gives must agree.
    if (local.crc != 0 && local.crc != e.crc) return crcDiffers;
    const auto okU = [&](quint64 v) { return v == 0 || v == e.uncompressedSize; };
    const auto okC = [&](quint64 v) { return v == 0 || v == e.compressedSize; };
    if (!sizesAgree && !((okU(u) || okU(altU)) && (okC(c) || okC(altC)))) return sizesDiffer;
    return nullptr;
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
    const quint32 c = Get32(h + 18), u = Get32(h + 22);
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

    const ExtraSummary localExtra = SummarizeExtra(h + kLocalSize + n, m);
    if (localExtra.malformed) return fail(index, "local extra field is malformed");
    const qsizetype centralExtra = std::clamp<qsizetype>(
        e.record.size() - kCentralSize - e.name.size(), 0, e.extraLength);
    if (SummarizeExtra(e.record.constData() + kCentralSize + e.name.size(), int(centralExtra))
            .malformed)
        return fail(index, "central extra field is malformed");
    const LocalHeaderFields local{Get16(h + 4), flags, Get16(h + 10), Get16(h + 12), crc, c, u,
                                  quint16(m), localExtra.exact, localExtra.zip64,
                                  localExtra.unicode};
    if (const char* what = LocalValuesDiffer(local, QByteArray::fromRawData(h + kLocalSize + n, m), e))
        return fail(index, what);
    if (e.method == 0 && !e.encrypted() && e.compressedSize != e.uncompressedSize)
        return fail(index, "stored entry with differing sizes");

    if (e.compressedSize > quint64(fileSize - dataStart))
        return fail(index, "entry data runs past the end of the file");
    qint64 end = dataStart + qint64(e.compressedSize);
    if ((flags | e.flags) & 0x0008) {
        // The last use of the reader: h points into its buffer.
        const int length = DescriptorLength(in, end, fileSize, e);
        if (length < 0 && (flags & 0x0008))
            return fail(index,
                        "data descriptor missing or differs from the central directory");
        if (length > 0) end += length;
    }
    range = {start, end, dataStart, local};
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

namespace {

// The overlap check of one walk. Entries that lie in order one after another, clear of the
// central directory and the end records, overlap nothing: only the end of the last is kept.
// From the first entry out of that order on, every range is kept, and the ranges of the
// entries before it are measured again at the end, for CheckRegions to judge them all.
class WalkRegions {
public:
    explicit WalkRegions(const ZipLayout& layout)
        : central_{layout.centralOffset, layout.centralOffset + layout.centralSize, -2},
          ends_{layout.zip64 ? layout.zip64EocdOffset : layout.eocdOffset, layout.eocdEnd, -3} {}

    void add(const EntryRange& range, int index) {
        const Region r{range.start, range.end, index};
        if (firstKept_ < 0 && r.start >= lastEnd_ && !Overlap(r, central_) && !Overlap(r, ends_)) {
            lastEnd_ = r.end;
            return;
        }
        if (firstKept_ < 0) firstKept_ = index;
        kept_.push_back(r);
    }

    qint16 finish(int fd, ZipLayout& layout, HeaderReader& in, StructureProblem* problem) {
        if (firstKept_ < 0 && !Overlap(central_, ends_)) return ZipResult::Success;
        std::vector<Region> regions;
        regions.reserve(size_t(std::max(firstKept_, 0)) + kept_.size() + 2);
        qint16 entryCode = ZipResult::Success;
        if (firstKept_ > 0) {
            ForEachCentralRecord(fd, layout, [&](int index, ZipCentralEntry& e) {
                if (index >= firstKept_) return false;
                EntryRange range;
                entryCode = CheckEntryOn(in, layout.fileSize, e, index, range, problem);
                regions.push_back({range.start, range.end, index});
                return entryCode == ZipResult::Success;
            });
        }
        if (entryCode) return entryCode;  // the file changed since the first walk
        regions.insert(regions.end(), kept_.begin(), kept_.end());
        return CheckRegions(layout, regions, problem);
    }

private:
    // As CheckRegions judges two regions: an empty one overlaps only what it lies inside.
    static bool Overlap(const Region& a, const Region& b) {
        return a.start < b.end && b.start < a.end;
    }

    Region central_;
    Region ends_;
    qint64 lastEnd_ = std::numeric_limits<qint64>::min();
    int firstKept_ = -1;
    std::vector<Region> kept_;
};

}  // namespace

qint16 ScanStructureOn(int fd, ZipLayout& layout,
                       const std::function<bool(int, ZipCentralEntry&, const EntryRange&)>& each,
                       StructureProblem* problem, qint64 maxWindow) {
    SetProblem(problem, -1, QString());
    if (layout.split) return ZipResult::SplitArchive;
    if (const qint16 code = CheckFileSize(fd, layout, problem)) return code;
    try {
        WalkRegions regions(layout);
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
                regions.add(range, index);
                return each(index, e, range);
            },
            problem);
        if (code) return code;
        if (entryCode) {
            if (problem) *problem = entryProblem;
            return entryCode;
        }
        return regions.finish(fd, layout, in, problem);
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

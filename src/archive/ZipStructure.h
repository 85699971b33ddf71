#pragma once

// The byte-level layout of a ZIP file, read without libzip: the end records, the central
// directory as plain structs, the comment bytes, and a structure check that catches what
// libzip 1.7.3 lets through (local headers that disagree with the central directory,
// entries that overlap, ranges outside the file).
//
// Result codes (ZipResult):
//   0    success
//   100  the file does not exist
//   400  it cannot be opened or read (permissions, a directory given as the archive)
//   110  no end-of-central-directory record, or the central directory cannot be read
//        (not a zip, truncated, bad signatures, counts or sizes that do not fit the file)
//   160  CheckStructure: the central directory reads but the entries do not agree with it
//        (local header mismatch, overlapping entries, data outside the file)
//   410  a split / multi-disk archive (a disk number other than 0); the end record is read
//        and layout.split is set, the entries are not
//   120  out of memory

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <vector>

namespace quarrow {

// One central-directory record. Offsets are positions in the file, with any bias from data
// before the archive (a self-extractor stub) already added.
//
// In a ZipLayout, record and name are views into the layout's copy of the central directory
// (ZipLayout::central): valid while that layout or a copy of it lives, not NUL-terminated.
// Bytes kept beyond the layout must be copied out (QByteArray(v.constData(), v.size()));
// QByteArray's own functions that change a view copy it first. An entry handed to a
// ForEachCentralRecord or ScanStructureOn callback views the walk's buffer: valid during
// the call only.
struct ZipCentralEntry {
    QByteArray record;  // the whole central record: 46 fixed bytes, name, extra, comment
    QByteArray name;    // raw name bytes as stored
    quint64 compressedSize = 0;  // Zip64 extra applied
    quint64 uncompressedSize = 0;
    quint64 localOffset = 0;  // of the local header, in the file
    qint64 recordOffset = 0;  // of this central record, in the file
    quint32 crc = 0;
    quint32 diskStart = 0;
    quint32 externalAttributes = 0;  // Unix mode in the high 16 bits when made on Unix
    quint16 versionMadeBy = 0;
    quint16 versionNeeded = 0;
    quint16 flags = 0;  // general-purpose bits
    quint16 method = 0;
    quint16 dosTime = 0;
    quint16 dosDate = 0;
    quint16 internalAttributes = 0;
    quint16 extraLength = 0;
    quint16 commentLength = 0;
    bool utf8 = false;   // general-purpose bit 11: the name is UTF-8, else CP437
    bool zip64 = false;  // a Zip64 extra field supplied at least one value

    bool encrypted() const { return flags & 0x0001; }
    bool hasDataDescriptor() const { return flags & 0x0008; }
    bool isDirectory() const { return name.endsWith('/'); }
    QByteArray extra() const { return record.mid(46 + name.size(), extraLength); }
    QByteArray comment() const { return record.mid(46 + name.size() + extraLength); }
};

struct ZipLayout {
    qint64 fileSize = 0;
    // Bytes before the archive that its stored offsets do not count (a stub prepended
    // without adjusting offsets); 0 for a plain archive.
    qint64 bias = 0;
    qint64 eocdOffset = -1;          // of the end-of-central-directory record
    qint64 eocdEnd = -1;             // just past the end record and its comment
    qint64 zip64LocatorOffset = -1;  // -1 when there is none
    qint64 zip64EocdOffset = -1;     // -1 when there is none
    bool zip64 = false;              // the archive has Zip64 end records
    bool split = false;              // a disk number other than 0: refuse with 410
    qint64 centralOffset = 0;        // in the file
    qint64 centralSize = 0;
    quint64 entryCount = 0;                // as the end record(s) declare
    QByteArray comment;                    // archive comment bytes, exactly as stored
    std::vector<ZipCentralEntry> entries;  // central-directory order
    // The central directory's bytes as read (as far as they were read when reading failed),
    // which the entries view: held once, not in a copy per entry, and never changed.
    std::shared_ptr<const QByteArray> central;

    // Bytes after the end record and its comment (junk, transfer padding).
    qint64 trailingBytes() const { return eocdEnd < 0 ? 0 : fileSize - eocdEnd; }
    // Where the first entry (or the central directory, when there are none) starts: the
    // bytes before it are a prefix that a rewrite keeps.
    qint64 firstDataOffset() const;
};

// The first problem ReadLayout or CheckStructure found, for messages and tests.
struct StructureProblem {
    int entry = -1;  // index into layout.entries, -1 for the archive as a whole
    QString what;    // short English description
};

// Reads the end records, the central directory and the comment of path into layout.
// Streams the file; the entries' data is never read.
qint16 ReadLayout(const QString& path, ZipLayout& layout, StructureProblem* problem = nullptr);

// Checks path against layout (from ReadLayout on the same file): every local header agrees
// with its central record (signature, name, method, flags; CRC and sizes unless a data
// descriptor carries them, whose values then must agree), every offset and length lies
// inside the file, no two entries' byte ranges (local header, data, data descriptor)
// overlap, and the central directory overlaps no entry. Returns 0 or 160 (also when the file
// changed since layout was read), 100 when it went away, 400 when it cannot be read;
// problem, when given, says what failed.
qint16 CheckStructure(const QString& path, const ZipLayout& layout,
                      StructureProblem* problem = nullptr);

// The byte range [start, end) of one entry: local header, data and data descriptor, as the
// check measured it. Filled by CheckStructure when ranges is given.
// With the local header's fields that the check reads without holding them to the central
// record (or holds to it leniently), for callers that ask more of an entry.
struct LocalHeaderFields {
    quint16 versionNeeded = 0;
    quint16 flags = 0;
    quint16 dosTime = 0;
    quint16 dosDate = 0;
    quint32 crc = 0;
    quint32 compressedSize = 0;  // as stored: 32 bits, before any Zip64 extra
    quint32 uncompressedSize = 0;
    quint16 extraLength = 0;
    bool extraExact = false;    // its blocks fill the extra field to the byte
    bool extraZip64 = false;    // it holds a Zip64 block
    bool extraUnicode = false;  // it holds an Info-ZIP Unicode name or comment block
};
struct EntryRange {
    qint64 start = 0;
    qint64 end = 0;
    qint64 dataStart = 0;  // the first byte of the entry's data, after its local header
    LocalHeaderFields local;
};
qint16 CheckStructure(const QString& path, const ZipLayout& layout, std::vector<EntryRange>& ranges,
                      StructureProblem* problem = nullptr);

}  // namespace quarrow

// The structure reader on an open descriptor, for the engines that hold the file open.
namespace quarrow::zipformat {

// *problem = {entry, what} when problem is given.
void SetProblem(StructureProblem* problem, int entry, const QString& what);

// ReadLayout on an open descriptor (a regular file).
qint16 ReadLayoutOn(int fd, ZipLayout& layout, StructureProblem* problem = nullptr);

// The small reads of one structure check (local headers, data descriptors) served from one
// buffer of the file: an archive of many small entries costs a read per window, not a read
// per header. The window starts at a page below the offset asked for; it doubles up to
// maxWindow while the reads go forward through the file, and falls back to a page for a
// header far from the last one. When a window cannot be read (the file was cut short, a bad
// sector past the header), exactly the range asked for is read, so the outcome is the one a
// read per header gives.
class HeaderReader {
public:
    static constexpr qint64 kMaxWindow = 512 << 10;
    // maxWindow 0 reads exactly each range asked for, one read each.
    HeaderReader(int fd, qint64 fileSize, qint64 maxWindow = kMaxWindow);
    // The n bytes at offset (inside the file's size), valid until the next call; nullptr on a
    // read error (errno set) or when the file ends before them (errno 0).
    const char* at(qint64 offset, qint64 n);

private:
    bool load(qint64 start, qint64 length);

    int fd_;
    qint64 fileSize_;
    qint64 maxWindow_;
    qint64 window_;
    std::vector<char> buffer_;
    qint64 start_ = 0;
    qint64 length_ = 0;  // bytes of the file held from start_
};

// CheckStructure on an open descriptor: measures every entry's byte range and checks it.
// maxWindow is HeaderReader's; the verdict is the same whatever it is.
qint16 CheckStructureOn(int fd, const ZipLayout& layout, std::vector<EntryRange>& ranges,
                        StructureProblem* problem, qint64 maxWindow = HeaderReader::kMaxWindow);

// ReadLayoutOn in two steps, for archives too large to hold every central record: the end
// records (layout.entries left empty), then each central record in turn, checked as
// ReadLayoutOn checks them (split archive, count of entries). each returning false stops
// the walk (190).
qint16 ReadEndRecordsOn(int fd, ZipLayout& layout, StructureProblem* problem = nullptr);
qint16 ForEachCentralRecord(int fd, ZipLayout& layout,
                            const std::function<bool(int, ZipCentralEntry&)>& each,
                            StructureProblem* problem = nullptr);
// ReadLayoutOn's records and CheckStructureOn's check in one walk over the central directory
// of layout (from ReadEndRecordsOn), holding nothing per entry while the entries lie in
// order one after another (as writers put them; else each one's byte range, to find
// overlaps): each sees every entry once its local header agrees. The result is the code the two would give; only when
// it is 0 were all the entries sound.
qint16 ScanStructureOn(int fd, ZipLayout& layout,
                       const std::function<bool(int, ZipCentralEntry&, const EntryRange&)>& each,
                       StructureProblem* problem = nullptr,
                       qint64 maxWindow = HeaderReader::kMaxWindow);

}  // namespace quarrow::zipformat

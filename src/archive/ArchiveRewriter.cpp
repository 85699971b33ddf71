#include "archive/ArchiveRewriter.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <zlib.h>

#include <QFileInfo>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "core/Handles.h"
#include "archive/Crc32.h"
#include "archive/RewriteRecords.h"
#include "archive/TempReplace.h"
#include "archive/ZipEngine.h"
#include "archive/ZipFormat.h"

namespace quarrow {

using namespace zipformat;

namespace {

// Data moves in blocks; progress and the cancel check come after each.
constexpr qint64 kBlock = qint64(1) << 20;
// Raw copies go in pieces this large: few calls, and still a progress report and a cancel
// check every few milliseconds.
constexpr qint64 kCopyPiece = qint64(8) << 20;
// Files this large get Zip64 sizes in their local header up front: the header is
// written before the data, and deflate may grow incompressible data slightly.
constexpr qint64 kZip64Threshold = 0xff000000LL;

// Progress at each entry and after every block of it; the cancel check more often.
class Tracker {
public:
    explicit Tracker(const RewriteRequest& request) : request_(request) {}
    void setTotal(qint64 total) { p_.bytesTotal = total; }
    bool startEntry(const QString& name, qint64 size) {
        flush();
        p_.fileName = name;
        p_.fileDone = 0;
        p_.fileTotal = size;
        report();
        return !cancelled();
    }
    bool advance(qint64 bytes) {
        p_.bytesDone += bytes;
        p_.fileDone += bytes;
        unreported_ += bytes;
        if (unreported_ >= kBlock) report();
        return !cancelled();
    }
    // Reports what the last blocks of an entry added.
    void flush() {
        if (unreported_ > 0) report();
    }
    bool cancelled() const { return request_.cancelled && request_.cancelled(); }

private:
    void report() {
        unreported_ = 0;
        if (request_.progress) request_.progress(p_);
    }
    const RewriteRequest& request_;
    RewriteProgress p_;
    qint64 unreported_ = 0;
};

// A page-aligned block: the kernel copies into and out of it several times faster than
// into a malloc'd one (on this machine a misaligned 1 MiB pread ran at a fifth of the speed).
class Block {
public:
    explicit Block(size_t size) : data_(static_cast<char*>(std::aligned_alloc(4096, size))) {
        if (!data_) throw std::bad_alloc();
    }
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    ~Block() { std::free(data_); }
    char* data() const { return data_; }

private:
    char* data_;
};

// The temporary file: buffered writes, raw copies from the original, and patches of what
// was written. Errors become result codes.
class Output {
public:
    explicit Output(int fd) : fd_(fd) {}

    qint64 pos() const { return pos_; }

    qint16 write(const char* data, size_t len) {
        while (len > 0) {
            const size_t n = std::min(size_t(kBlock) - used_, len);
            std::memcpy(buffer_.data() + used_, data, n);
            used_ += n;
            data += n;
            len -= n;
            pos_ += qint64(n);
            if (used_ == size_t(kBlock)) {
                if (const qint16 code = flush()) return code;
            }
        }
        return 0;
    }
    qint16 write(const QByteArray& bytes) { return write(bytes.constData(), size_t(bytes.size())); }

    qint16 flush() {
        const qint16 code = writeOut(buffer_.data(), used_);
        used_ = 0;
        return code;
    }

    // Copies length bytes of in at offset, in pieces, between which progress is raised.
    // The kernel copies between the two files itself (as cp does): no pass through this
    // process's memory. A file system that cannot do that gets reads and writes.
    qint16 copy(int in, qint64 offset, qint64 length, Tracker& tracker) {
        if (const qint16 code = flush()) return code;
        while (length > 0) {
            const qint64 chunk = std::min(length, kCopyPiece);
            qint64 done = 0;
            if (kernelCopy_) {
                loff_t from = loff_t(offset);
                const ssize_t n = ::copy_file_range(in, &from, fd_, nullptr, size_t(chunk), 0);
                if (n > 0) {
                    done = qint64(n);
                } else if (n < 0 && errno == EINTR) {
                    continue;
                } else if (n < 0 && (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)) {
                    return WriteErrorCode(errno);
                } else {
                    // Not supported here, or the original ended early: the plain path says
                    // which, from the same place.
                    kernelCopy_ = false;
                    continue;
                }
            } else {
                const qint64 piece = std::min(chunk, kBlock);
                if (!ReadAt(in, block_.data(), size_t(piece), offset)) return OpenErrorCode(errno);
                if (const qint16 code = writeOut(block_.data(), size_t(piece))) return code;
                done = piece;
            }
            offset += done;
            length -= done;
            pos_ += done;
            if (!tracker.advance(done)) return ZipResult::Aborted;
        }
        return 0;
    }

    qint16 patch(qint64 offset, const QByteArray& bytes) {
        if (const qint16 code = flush()) return code;
        const ssize_t n = ::pwrite(fd_, bytes.constData(), size_t(bytes.size()), off_t(offset));
        if (n != bytes.size()) return n < 0 ? WriteErrorCode(errno) : ZipResult::TempFile;
        return 0;
    }

    // Reserves the blocks of what is known to come: a full disk shows before anything is
    // copied, and ext4 writes the copy much faster into blocks allocated at once.
    qint16 reserve(qint64 length) {
        if (length <= 0 || ::fallocate(fd_, FALLOC_FL_KEEP_SIZE, 0, off_t(length)) == 0) return 0;
        if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG) return WriteErrorCode(errno);
        return 0;  // a file system without fallocate: the writes allocate
    }

    qint16 truncate(qint64 length) {
        if (const qint16 code = flush()) return code;
        if (::ftruncate(fd_, off_t(length)) != 0 || ::lseek(fd_, off_t(length), SEEK_SET) < 0)
            return WriteErrorCode(errno);
        pos_ = length;
        return 0;
    }

private:
    qint16 writeOut(const char* p, size_t left) {
        while (left > 0) {
            const ssize_t n = ::write(fd_, p, left);
            if (n < 0) {
                if (errno == EINTR) continue;
                return WriteErrorCode(errno);
            }
            p += n;
            left -= size_t(n);
        }
        return 0;
    }

    int fd_;
    qint64 pos_ = 0;
    Block buffer_{size_t(kBlock)};
    size_t used_ = 0;
    Block block_{size_t(kBlock)};
    bool kernelCopy_ = true;
};

struct Source {
    Fd fd;
    struct stat st {};
    bool directory = false;
};

// Opens a file to add; a FIFO or device is refused rather than read.
qint16 OpenSource(const NewEntry& entry, Source& source) {
    if (entry.sourcePath.isEmpty()) {
        source.directory = true;
        source.st.st_mode = S_IFDIR | 0755;
        source.st.st_mtime = ::time(nullptr);
        return 0;
    }
    const QByteArray path = EncodePath(entry.sourcePath);
    source.fd = Fd(::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!source.fd.valid()) return ZipResult::AccessDenied;
    if (::fstat(source.fd.get(), &source.st) != 0) return ZipResult::AccessDenied;
    if (S_ISDIR(source.st.st_mode)) {
        source.directory = true;
        source.fd.close();
        return 0;
    }
    if (!S_ISREG(source.st.st_mode)) return ZipResult::AccessDenied;
    return 0;
}

// Reads the source from its start, deflating (level 1..9) or storing (level 0) it.
// A second pass over the same file (counted false) only polls the cancel check.
qint16 StreamSource(Source& source, int level, Output& out, Tracker& tracker, bool counted,
                    quint32& crc, quint64& c, quint64& u) {
    if (::lseek(source.fd.get(), 0, SEEK_SET) < 0) return ZipResult::AccessDenied;
    crc = 0;
    c = u = 0;
    Block in(static_cast<size_t>(kBlock));
    std::unique_ptr<Block> deflated;
    z_stream z{};
    if (level > 0) {
        if (deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            return ZipResult::OutOfMemory;
        deflated = std::make_unique<Block>(size_t(kBlock));
    }
    const CHandle<z_stream, deflateEnd> ender(level > 0 ? &z : nullptr);
    const qint64 startPos = out.pos();
    for (bool end = false; !end;) {
        const ssize_t n = ::read(source.fd.get(), in.data(), size_t(kBlock));
        if (n < 0) {
            if (errno == EINTR) continue;
            return ZipResult::AccessDenied;
        }
        end = n == 0;
        u += quint64(n);
        crc = Crc32(crc, in.data(), size_t(n));
        if (level == 0) {
            if (const qint16 code = out.write(in.data(), size_t(n))) return code;
        } else {
            z.next_in = reinterpret_cast<Bytef*>(in.data());
            z.avail_in = uInt(n);
            do {
                z.next_out = reinterpret_cast<Bytef*>(deflated->data());
                z.avail_out = uInt(kBlock);
                if (deflate(&z, end ? Z_FINISH : Z_NO_FLUSH) == Z_STREAM_ERROR)
                    return ZipResult::TempFile;
                const size_t have = size_t(kBlock) - z.avail_out;
                if (const qint16 code = out.write(deflated->data(), have)) return code;
            } while (z.avail_out == 0);
        }
        if (n > 0 && !(counted ? tracker.advance(n) : !tracker.cancelled()))
            return ZipResult::Aborted;
    }
    c = quint64(out.pos() - startPos);
    return 0;
}

// The stored name of an added entry, a folder's ending with '/'; empty when it cannot be
// stored.
QByteArray StoredName(const NewEntry& entry, bool directory) {
    QByteArray name = entry.name.toUtf8();
    if (directory && !name.endsWith('/')) name += '/';
    if (!directory && name.endsWith('/')) return {};
    if (name == "/" || name.size() > kMax16) return {};
    return name;
}

quint16 NeededVersion(const AddedRecord& r, bool directory) {
    return quint16(r.zip64 ? 45 : (r.method == 8 || directory) ? 20 : 10);
}

// The records of an added file before its data is written: name, flags, time, method and
// attributes.
AddedRecord RecordOf(const Source& source, QByteArray name, int level) {
    AddedRecord r;
    const bool ascii =
        std::all_of(name.begin(), name.end(), [](char ch) { return uchar(ch) < 0x80; });
    r.name = std::move(name);
    r.flags = ascii ? 0 : 0x0800;  // names are UTF-8
    DosDateTime(source.st.st_mtime, r.dosTime, r.dosDate);
    r.zip64 = !source.directory && source.st.st_size >= kZip64Threshold;
    r.method = source.directory || source.st.st_size == 0 || level <= 0 ? 0 : 8;
    r.needed = NeededVersion(r, source.directory);
    r.external = quint32(source.st.st_mode & 0xffff) << 16;
    if (source.directory) r.external |= 0x10;
    if (!(source.st.st_mode & 0222)) r.external |= 0x01;  // DOS read-only
    return r;
}

// The file's data after its local header, deflated; stored instead where deflate did not
// help, as other zip writers do. r gets the CRC, the sizes and the method.
qint16 WriteData(Source& source, int level, Output& out, Tracker& tracker, AddedRecord& r) {
    const qint64 dataPos = out.pos();
    if (const qint16 code = StreamSource(source, r.method == 8 ? std::clamp(level, 1, 9) : 0, out,
                                         tracker, true, r.crc, r.compressed, r.uncompressed))
        return code;
    if (r.method == 8 && r.compressed >= r.uncompressed) {
        r.method = 0;
        if (const qint16 code = out.truncate(dataPos)) return code;
        if (const qint16 code =
                StreamSource(source, 0, out, tracker, false, r.crc, r.compressed, r.uncompressed))
            return code;
    }
    if (!r.zip64 && (r.compressed >= kMax32 || r.uncompressed >= kMax32))
        return RewriteResult::InvalidRequest;  // the file grew past 4 GiB while read
    return 0;
}

// Writes one added file (local header, data) and appends its central record.
qint16 WriteNewEntry(const NewEntry& entry, int level, Output& out, Tracker& tracker,
                     QByteArray& central) {
    Source source;
    if (const qint16 code = OpenSource(entry, source)) return code;
    QByteArray name = StoredName(entry, source.directory);
    if (name.isEmpty()) return RewriteResult::InvalidRequest;
    AddedRecord r = RecordOf(source, std::move(name), level);
    if (!tracker.startEntry(entry.name, source.directory ? 0 : source.st.st_size))
        return ZipResult::Aborted;
    const qint64 headerPos = out.pos();
    if (const qint16 code = out.write(LocalHeader(r))) return code;
    if (!source.directory) {
        if (const qint16 code = WriteData(source, level, out, tracker, r)) return code;
        r.needed = NeededVersion(r, source.directory);
    }
    if (const qint16 code = out.patch(headerPos, LocalHeader(r))) return code;
    AppendCentralRecord(r, quint64(headerPos), central);
    return 0;
}

// Whether the request keeps every entry in its place and adds none: only the comment
// changes.
bool KeepsAll(const ZipLayout& layout, const RewriteRequest& request) {
    return request.add.empty() && request.keep.size() == layout.entries.size() &&
           std::is_sorted(request.keep.begin(), request.keep.end()) &&
           (request.keep.empty() || request.keep.back() == int(request.keep.size()) - 1);
}

// Everything up to the end record copied as it is, then the end record with comment.
qint16 CopyWithComment(int original, const ZipLayout& layout, const QByteArray& comment,
                       Output& out, Tracker& tracker) {
    if (const qint16 code = out.reserve(layout.eocdOffset + kEocdSize + comment.size()))
        return code;
    tracker.setTotal(layout.eocdOffset);
    if (!tracker.startEntry(QString(), layout.eocdOffset)) return ZipResult::Aborted;
    if (const qint16 code = out.copy(original, 0, layout.eocdOffset, tracker)) return code;
    QByteArray eocd(kEocdSize, '\0');
    if (!ReadAt(original, eocd.data(), size_t(eocd.size()), layout.eocdOffset))
        return OpenErrorCode(errno);
    Set16(eocd.data() + 20, quint16(comment.size()));
    return out.write(eocd + comment);
}

// Reserves what the kept entries and the records take and sets the progress total; added
// files are not reserved: deflated, they may need far less than their size.
qint16 PlanSpace(const ZipLayout& layout, const std::vector<EntryRange>& ranges,
                 const RewriteRequest& request, qint64 prefix, qint64 commentSize, Output& out,
                 Tracker& tracker) {
    qint64 copied = prefix, records = kEocdSize + commentSize;
    for (int i : request.keep) {
        copied += ranges[size_t(i)].end - ranges[size_t(i)].start;
        records += layout.entries[size_t(i)].record.size();
    }
    if (const qint16 code = out.reserve(copied + records)) return code;
    qint64 total = copied;
    for (const NewEntry& e : request.add) {
        const QFileInfo source(e.sourcePath);
        if (source.isFile()) total += source.size();  // a folder entry has no data
    }
    tracker.setTotal(total);
    return 0;
}

// The kept entries copied and their central records appended with their new offsets.
// Entries that lie one after the other in the original are copied as one run: an archive
// of many small entries costs a few large copies, not one per entry. The bytes written are
// the same.
qint16 CopyKept(int original, const ZipLayout& layout, const std::vector<EntryRange>& ranges,
                const std::vector<int>& keep, Output& out, Tracker& tracker, QByteArray& central) {
    for (size_t k = 0; k < keep.size();) {
        size_t end = k + 1;
        qint64 runEnd = ranges[size_t(keep[k])].end;
        while (end < keep.size() && ranges[size_t(keep[end])].start == runEnd)
            runEnd = ranges[size_t(keep[end++])].end;
        const qint64 runStart = ranges[size_t(keep[k])].start;
        const qint64 shift = out.pos() - runStart;
        const ZipCentralEntry& first = layout.entries[size_t(keep[k])];
        if (!tracker.startEntry(QString::fromUtf8(first.name), runEnd - runStart))
            return ZipResult::Aborted;
        if (const qint16 code = out.copy(original, runStart, runEnd - runStart, tracker))
            return code;
        for (; k < end; ++k) {
            const int i = keep[k];
            const quint64 offset = quint64(ranges[size_t(i)].start + shift);
            if (!AppendKeptCentralRecord(layout.entries[size_t(i)], offset, central))
                return RewriteResult::InvalidRequest;
        }
    }
    return 0;
}

// Writes the whole new archive to out.
qint16 WriteArchive(int original, const ZipLayout& layout, const std::vector<EntryRange>& ranges,
                    const RewriteRequest& request, Output& out, Tracker& tracker) {
    const QByteArray& comment = request.comment ? *request.comment : layout.comment;
    if (original >= 0 && KeepsAll(layout, request))
        return CopyWithComment(original, layout, comment, out, tracker);

    const qint64 prefix = original >= 0 ? layout.firstDataOffset() : 0;
    if (const qint16 code = PlanSpace(layout, ranges, request, prefix, comment.size(), out, tracker))
        return code;
    // Data before the archive (a self-extractor) stays; the new offsets count it.
    if (prefix > 0) {
        if (!tracker.startEntry(QString(), prefix)) return ZipResult::Aborted;
        if (const qint16 code = out.copy(original, 0, prefix, tracker)) return code;
    }
    QByteArray central;
    if (const qint16 code = CopyKept(original, layout, ranges, request.keep, out, tracker, central))
        return code;
    for (const NewEntry& e : request.add) {
        if (const qint16 code = WriteNewEntry(e, request.level, out, tracker, central)) return code;
    }
    const qint64 centralOffset = out.pos();
    if (const qint16 code = out.write(central)) return code;
    const quint64 count = request.keep.size() + request.add.size();
    // Info-ZIP refuses an empty archive after a stub whose end record counts the stub, and
    // with no entries no offset depends on it.
    return out.write(EndRecords(count, count == 0 ? centralOffset - prefix : centralOffset,
                                qint64(central.size()), out.pos(), comment));
}

qint16 ValidateRequest(const ZipLayout* layout, const RewriteRequest& request) {
    if (request.comment && request.comment->size() > kMaxComment)
        return RewriteResult::InvalidRequest;
    if (layout) {
        std::vector<bool> seen(layout->entries.size(), false);
        for (int i : request.keep) {
            // An index twice would make two entries share their bytes.
            if (i < 0 || size_t(i) >= seen.size() || seen[size_t(i)])
                return RewriteResult::InvalidRequest;
            seen[size_t(i)] = true;
        }
    } else if (!request.keep.empty()) {
        return RewriteResult::InvalidRequest;
    }
    for (const NewEntry& e : request.add)
        if (e.name.isEmpty()) return RewriteResult::InvalidRequest;
    return 0;
}

// Writes the new archive beside target and renames it over target.
qint16 Replace(const ReplaceTarget& target, int original, const struct stat* originalStat,
               const ZipLayout& layout, const std::vector<EntryRange>& ranges,
               const RewriteRequest& request) {
    TempFile temp;
    if (const qint16 code = temp.create(target, originalStat)) return code;
    Tracker tracker(request);
    Output out(temp.fd());
    try {
        if (const qint16 code = WriteArchive(original, layout, ranges, request, out, tracker))
            return code;
        tracker.flush();
    } catch (const std::bad_alloc&) {
        return ZipResult::OutOfMemory;
    }
    if (const qint16 code = out.truncate(out.pos())) return code;  // frees unused reserve
    if (const qint16 code = temp.finish(request.safeMode)) return code;
    if (tracker.cancelled()) return ZipResult::Aborted;
    if (!originalStat) return temp.renameOver(target, nullptr, request.safeMode);
    // What was copied must be what the original still holds: not written to meanwhile.
    const FileIdentity read = FileIdentity::of(*originalStat);
    struct stat now {};
    if (original >= 0 && (::fstat(original, &now) != 0 || FileIdentity::of(now) != read))
        return ZipResult::Busy;
    return temp.renameOver(target, &read, request.safeMode);
}

}  // namespace

std::vector<int> KeepAll(const ZipLayout& layout) {
    std::vector<int> all(layout.entries.size());
    for (size_t i = 0; i < all.size(); ++i) all[i] = int(i);
    return all;
}

qint16 RewriteArchive(const QString& path, const ZipLayout& layout, const RewriteRequest& request) {
    if (layout.split) return ZipResult::SplitArchive;
    if (const qint16 code = ValidateRequest(&layout, request)) return code;
    const ReplaceTarget target = ResolveTarget(path);
    Fd original(::open(target.path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!original.valid()) return OpenErrorCode(errno);
    struct stat st {};
    if (::fstat(original.get(), &st) != 0) return OpenErrorCode(errno);
    if (!S_ISREG(st.st_mode)) return ZipResult::AccessDenied;
    if (request.expected && FileIdentity::of(st) != *request.expected) return ZipResult::Busy;
    if (st.st_size != layout.fileSize) return RewriteResult::InvalidRequest;  // not this layout
    std::vector<EntryRange> ranges;
    if (const qint16 code = CheckStructureOn(original.get(), layout, ranges, nullptr)) return code;
    return Replace(target, original.get(), &st, layout, ranges, request);
}

qint16 CreateArchive(const QString& path, const RewriteRequest& request) {
    if (const qint16 code = ValidateRequest(nullptr, request)) return code;
    const ReplaceTarget target = ResolveTarget(path);
    // A file that appeared since the caller looked was made by another change, which holds
    // or held its lock: replacing it with only our files would lose that change's.
    struct stat st {};
    if (::lstat(target.path.constData(), &st) == 0) return ZipResult::Busy;
    return Replace(target, -1, nullptr, ZipLayout(), {}, request);
}

}  // namespace quarrow

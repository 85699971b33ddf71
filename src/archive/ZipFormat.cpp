/*
 * Walks zip extra fields, reads exact byte ranges and turns errno values into result codes. ReadAt
 * and OpenErrorCode work as a pair: a read that meets the end of the file leaves errno at 0, which
 * becomes Corrupted instead of AccessDenied. Nothing that may change errno can come between the
 * two.
 */
#include "archive/ZipFormat.h"

#include <errno.h>
#include <unistd.h>

#include <QFile>

#include "archive/ResultCodes.h"
#include "archive/ZipEngine.h"

namespace quarrow::zipformat {

std::vector<ExtraBlock> ParseExtra(const QByteArray& extra, bool* malformed) {
    std::vector<ExtraBlock> blocks;
    if (malformed) *malformed = false;
    int pos = 0;
    while (extra.size() - pos >= 4) {
        const quint16 id = Get16(extra.constData() + pos);
        const int size = Get16(extra.constData() + pos + 2);
        // The size comes from the file, so it is checked before the block is taken: in a 10-byte
        // field, a first block claiming 8 bytes gives 0 + 4 + 8 > 10 and ends the walk.
        if (pos + 4 + size > extra.size()) {
            if (malformed) *malformed = true;
            break;
        }
        blocks.push_back({id, pos + 4, size});
        pos += 4 + size;
    }
    return blocks;
}

ExtraSummary SummarizeExtra(const char* extra, int length) {
    ExtraSummary s;
    int pos = 0;
    while (length - pos >= 4) {
        const quint16 id = Get16(extra + pos);
        const int size = Get16(extra + pos + 2);
        if (pos + 4 + size > length) {
            s.malformed = true;
            break;
        }
        s.zip64 |= id == kZip64ExtraId;
        s.unicode |= id == 0x7075 || id == 0x6375;
        pos += 4 + size;
    }
    // False after a malformed block or when one to three bytes trail the last block; an empty
    // field is exact.
    s.exact = pos == length;
    return s;
}

// Size and times are compared too, since a file rewritten in place keeps its device and inode.
bool SameFile(const struct ::stat& a, const struct ::stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

bool ReadAt(int fd, void* buffer, size_t len, qint64 offset) {
    auto* p = static_cast<char*>(buffer);
    // pread may return fewer bytes than asked, so the loop goes on from where it stopped.
    while (len > 0) {
        const ssize_t n = ::pread(fd, p, len, off_t(offset));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {
            errno = 0;
            return false;
        }
        p += n;
        len -= size_t(n);
        offset += n;
    }
    return true;
}

qint16 OpenErrorCode(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
            return ZipResult::ArchiveNotFound;
        case ENOMEM:
            return ZipResult::OutOfMemory;
        case 0:  // a read that met the end of the file early
            return ZipResult::Corrupted;
        default:
            return ZipResult::AccessDenied;
    }
}

qint16 WriteErrorCode(int error) {
    NoteSystemError(error);
    switch (error) {
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return ZipResult::DiskFull;
        case EACCES:
        case EPERM:
        case EROFS:
            return ZipResult::AccessDenied;
        case ENOMEM:
            return ZipResult::OutOfMemory;
        // Other errors, such as EIO, end here, while OpenErrorCode answers AccessDenied for them.
        default:
            return ZipResult::TempFile;
    }
}

QByteArray EncodePath(const QString& path) {
    return QFile::encodeName(path);
}

}  // namespace quarrow::zipformat

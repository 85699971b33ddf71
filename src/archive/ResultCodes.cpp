#include "archive/ResultCodes.h"

#include <zip.h>

#include <cerrno>
#include <utility>

#include "archive/ZipEngine.h"

namespace quarrow {

namespace {
thread_local QString tFailureReason;
}

void NoteFailureReason(const QString& reason) { tFailureReason = reason; }

void NoteSystemError(int error) {
    if (error != 0) tFailureReason = qt_error_string(error);
}

QString TakeFailureReason() { return std::exchange(tFailureReason, QString()); }

qint16 CodeForErrno(int error) {
    NoteSystemError(error);
    switch (error) {
        case 0:
            return ZipResult::Success;
        case ENOENT:
        case ENOTDIR:
            return ZipResult::ArchiveNotFound;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return ZipResult::DiskFull;
        case ENOMEM:
            return ZipResult::OutOfMemory;
        case EBUSY:
        case ETXTBSY:
        case EAGAIN:
            return ZipResult::Busy;
        case EIO:
            return ZipResult::Corrupted;
        default:
            // EACCES, EPERM, EROFS, EISDIR, ELOOP and the rest: the file cannot be used.
            return ZipResult::AccessDenied;
    }
}

qint16 CodeForLibzipError(int zipError, int systemError) {
    if (zipError != ZIP_ER_OK) {
        zip_error_t error;
        zip_error_init(&error);
        zip_error_set(&error, zipError, systemError);
        if (zip_error_system_type(&error) == ZIP_ET_SYS && systemError != 0) {
            NoteSystemError(systemError);
        } else {
            // Without its system error libzip would add ": Success" to a system failure.
            const QString text = QString::fromUtf8(zip_error_strerror(&error));
            NoteFailureReason(zip_error_system_type(&error) == ZIP_ET_SYS
                                  ? text.section(QStringLiteral(": "), 0, 0)
                                  : text);
        }
        zip_error_fini(&error);
    }
    switch (zipError) {
        case ZIP_ER_OK:
            return ZipResult::Success;
        case ZIP_ER_MULTIDISK:
            return ZipResult::SplitArchive;
        case ZIP_ER_NOENT:
            return ZipResult::ArchiveNotFound;
        case ZIP_ER_MEMORY:
            return ZipResult::OutOfMemory;
        case ZIP_ER_NOZIP:
        case ZIP_ER_INCONS:
        case ZIP_ER_EOF:
        case ZIP_ER_EXISTS:  // two entries of one name: lookups and rewrites are ambiguous
            return ZipResult::Corrupted;
        case ZIP_ER_CRC:
        case ZIP_ER_ZLIB:
        case ZIP_ER_COMPRESSED_DATA:
            return ZipResult::TestFailed;
        case ZIP_ER_TMPOPEN:
        case ZIP_ER_RENAME:
            return systemError == ENOSPC ? ZipResult::DiskFull : ZipResult::TempFile;
        case ZIP_ER_SEEK:
            // Only an offset read from the archive takes a seek past what a file can hold:
            // the archive is damaged, the disk is not full.
            if (systemError == EFBIG || systemError == EINVAL || systemError == EOVERFLOW)
                return ZipResult::Corrupted;
            return systemError ? CodeForErrno(systemError) : ZipResult::AccessDenied;
        case ZIP_ER_OPEN:
        case ZIP_ER_READ:
        case ZIP_ER_TELL:
        case ZIP_ER_WRITE:
        case ZIP_ER_CLOSE:
        case ZIP_ER_REMOVE:
            return systemError ? CodeForErrno(systemError) : ZipResult::AccessDenied;
        case ZIP_ER_RDONLY:
            return ZipResult::AccessDenied;
        case ZIP_ER_INUSE:
            return ZipResult::Busy;
        case ZIP_ER_CANCELLED:
            return ZipResult::Aborted;
        default:
            // ZIP_ER_INVAL, ZIP_ER_INTERNAL, ZIP_ER_OPNOTSUPP, ZIP_ER_CHANGED, ZIP_ER_DELETED,
            // ZIP_ER_ZIPCLOSED, ZIP_ER_COMPNOTSUPP, ZIP_ER_ENCRNOTSUPP, ZIP_ER_NOPASSWD,
            // ZIP_ER_WRONGPASSWD outside an entry: the general error.
            return GeneralError;
    }
}

}  // namespace quarrow

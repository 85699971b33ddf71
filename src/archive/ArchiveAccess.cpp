/*
 * Checks that a path can serve as an archive, and opens it read-only through libzip. Both ways of
 * opening, by path or by descriptor, build a libzip source and hand it to one shared step, which
 * settles who owns the source and turns libzip's error into a result code. The object holds at
 * most one archive, and opening again discards the one before.
 */
#include "archive/ArchiveAccess.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <QFile>
#include <cerrno>
#include <cstdio>

#include "archive/ResultCodes.h"
#include "archive/ZipEngine.h"

namespace quarrow {

qint16 CheckArchiveFile(const QString& path) {
    if (path.isEmpty()) return ZipResult::ArchiveNotFound;
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return CodeForErrno(errno);
    if (!S_ISREG(st.st_mode)) {
        // stat succeeded here, so errno says nothing useful and a fitting error is noted by hand.
        NoteSystemError(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
        return ZipResult::AccessDenied;
    }
    return ZipResult::Success;
}

qint16 CheckChangeableArchive(const QString& path) {
    if (const qint16 code = CheckArchiveFile(path)) return code;
    if (::access(QFile::encodeName(path).constData(), W_OK) != 0) return CodeForErrno(errno);
    return ZipResult::Success;
}

LibzipArchive::~LibzipArchive() {
    if (archive_) zip_discard(archive_);
}

qint16 LibzipArchive::open(const QString& path, bool checkConsistency) {
    if (archive_) zip_discard(archive_);
    archive_ = nullptr;
    if (const qint16 code = CheckArchiveFile(path)) return code;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_file_create(QFile::encodeName(path).constData(), 0, -1, &error);
    return openSource(source, checkConsistency, &error);
}

qint16 LibzipArchive::openFd(int fd, bool checkConsistency) {
    if (archive_) zip_discard(archive_);
    archive_ = nullptr;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = nullptr;
    // Closing the duplicate leaves fd open, but the two share one file offset: the rewind and
    // libzip's reads move the caller's position too.
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    FILE* file = own >= 0 ? ::fdopen(own, "rb") : nullptr;
    if (!file) {
        // errno is stored before close, which could overwrite it.
        zip_error_set(&error, ZIP_ER_OPEN, errno);
        if (own >= 0) ::close(own);
    } else {
        ::rewind(file);
        source = zip_source_filep_create(file, 0, -1, &error);  // takes the FILE
        // Closes the duplicated descriptor as well, since the FILE owns it.
        if (!source) ::fclose(file);
    }
    return openSource(source, checkConsistency, &error);
}

// Accepts a null source, in which case error must already say why it could not be made.
qint16 LibzipArchive::openSource(zip_source_t* source, bool checkConsistency, zip_error_t* error) {
    if (source) {
        archive_ = zip_open_from_source(source, ZIP_RDONLY | (checkConsistency ? ZIP_CHECKCONS : 0),
                                        error);
        // libzip takes over the source only when the open succeeds; after a failure it must be
        // freed here.
        if (!archive_) zip_source_free(source);
    }
    qint16 code = ZipResult::Success;
    if (!archive_) {
        openError_ = zip_error_code_zip(error);
        code = CodeForLibzipError(openError_, zip_error_code_system(error));
        // Keeps a failed open from being returned as success when the error maps to no code.
        if (code == ZipResult::Success) code = GeneralError;
    }
    zip_error_fini(error);
    return code;
}

}  // namespace quarrow

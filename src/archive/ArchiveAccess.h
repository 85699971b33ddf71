#pragma once

// Opening an archive through libzip with the engine's result codes.

#include <QString>

struct zip;
struct zip_source;
struct zip_error;

namespace quarrow {

// 0 when path is a regular file (a link to one included); 100 when nothing is there, 400
// for a folder, a device or a pipe (which could block a read for ever).
qint16 CheckArchiveFile(const QString& path);
// CheckArchiveFile, and for a change also that the user may write the archive: 400 for a
// read-only one, which is never replaced by a changed copy (a rename beside it would do so
// whatever the archive's own mode says).
qint16 CheckChangeableArchive(const QString& path);

class LibzipArchive {
public:
    LibzipArchive() = default;
    ~LibzipArchive();
    LibzipArchive(const LibzipArchive&) = delete;
    LibzipArchive& operator=(const LibzipArchive&) = delete;

    // Read-only open; checkConsistency adds ZIP_CHECKCONS. Returns the result code.
    qint16 open(const QString& path, bool checkConsistency);
    // The same on a file already open (fd stays the caller's): what libzip reads is the file
    // the caller reads, even if the name is given to another one meanwhile.
    qint16 openFd(int fd, bool checkConsistency);
    zip* get() const { return archive_; }
    // The libzip error of the failed open, for tests and reports.
    int openError() const { return openError_; }

private:
    qint16 openSource(zip_source* source, bool checkConsistency, zip_error* error);

    zip* archive_ = nullptr;
    int openError_ = 0;
};

}  // namespace quarrow

#pragma once

// Putting a new file in place of an old one safely: the new contents go to a temporary file
// beside the target, which is renamed over it only when complete and removed otherwise.

#include <sys/stat.h>

#include <QByteArray>
#include <QString>

#include "zip/ZipFormat.h"

namespace quarrow {

struct ReplaceTarget {
    QByteArray path;  // the file to replace: the archive, or what its link points to
    QByteArray dir;
    QByteArray base;
};

// A symbolic link is kept: the file it points to is the one replaced.
ReplaceTarget ResolveTarget(const QString& path);

// The temporary file beside the target, removed unless it was renamed into place. Errors
// are result codes (ZipResult).
class TempFile {
public:
    TempFile() = default;
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile();

    // Creates a file with a unique name beside target; mode as the umask allows, or the
    // original's permissions (and owner, where allowed) when original is given.
    qint16 create(const ReplaceTarget& target, const struct stat* original);
    int fd() const { return fd_.get(); }
    // Closes the file, synced to disk first under safeMode.
    qint16 finish(bool safeMode);
    // Renames the finished file over target; with originalExisted, a target that vanished
    // meanwhile is not recreated. Under safeMode the rename itself is made durable.
    qint16 renameOver(const ReplaceTarget& target, bool originalExisted, bool safeMode);

private:
    qint16 createIn(const QByteArray& dir, const QByteArray& base);

    zipformat::Fd fd_;
    QByteArray path_;
};

}  // namespace quarrow

#pragma once

// Putting a new file in place of an old one safely: the new contents go to a temporary file
// beside the target, which is renamed over it only when complete and removed otherwise.

#include <sys/stat.h>

#include <QByteArray>
#include <QString>

#include "archive/FileLock.h"
#include "archive/ZipFormat.h"

namespace quarrow {

struct ReplaceTarget {
    QByteArray path;  // the file to replace: the archive, or what its link points to
    QByteArray dir;
    QByteArray base;
};

// A symbolic link is kept: the file it points to is the one replaced.
ReplaceTarget ResolveTarget(const QString& path);

// The temporary file beside the target (".NAME.qtmp-..."), locked from its creation until it
// is renamed into place or removed, so that a sweep for stale ones never takes it. Errors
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
    // Renames the finished file over target, which must still be the original that was
    // read: 100 when it vanished meanwhile, 180 when another file is there now (moved into
    // place, rewritten or touched by someone else); the new copy is then discarded. Without
    // an original, a file that appeared at target meanwhile is never replaced (180). Under
    // safeMode the rename itself is made durable.
    qint16 renameOver(const ReplaceTarget& target, const FileIdentity* original, bool safeMode);

private:
    qint16 createIn(const QByteArray& dir, const QByteArray& base);

    zipformat::Fd fd_;
    zipformat::Fd lock_;  // the same open file: holds the lock after fd_ is closed
    QByteArray path_;
};

}  // namespace quarrow

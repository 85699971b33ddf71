#pragma once

// Keeping two changes of one file apart: an exclusive advisory lock (flock, which belongs
// to one open file description, so two threads of one process exclude each other as two
// processes do), and what tells whether the file at a path is still the one that was read.

#include <sys/stat.h>

#include <QByteArray>
#include <functional>
#include <mutex>

#include "archive/ZipFormat.h"

namespace quarrow {

// Device, inode, size and modification time: a file replaced, rewritten or touched since
// it was read no longer has the same identity.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    struct timespec modified {};

    static FileIdentity of(const struct stat& st);
    bool sameFile(const struct stat& st) const {
        return st.st_dev == device && st.st_ino == inode;
    }
    bool operator==(const FileIdentity& o) const {
        return device == o.device && inode == o.inode && size == o.size &&
               modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
    }
    bool operator!=(const FileIdentity& o) const { return !(*this == o); }
};

enum class LockTry {
    Locked,
    Held,         // another open file (here or in another process) holds it
    Unsupported,  // the file system takes no locks
};
// An exclusive lock on fd, without waiting.
LockTry TryLockExclusive(int fd);

// The lock a change holds on its archive from before it reads the archive until after the
// changed copy is in place. A waiting change that gets the lock on a file that was
// meanwhile replaced (by the change it waited for) takes the new file instead.
class ArchiveLock {
public:
    // Opens the file at path (a resolved target, no link) and locks it, waiting up to waitMs
    // while another change holds it. Returns 0 when locked or when nothing is at path
    // (exists() then reads false), 180 when the wait ran out, 190 when cancelled returned
    // true during the wait, the access codes otherwise. A file system without locks is
    // changed without one, guarded by the identity check alone.
    qint16 acquire(const QByteArray& path, int waitMs, const std::function<bool()>& cancelled);
    bool exists() const { return fd_.valid(); }
    // The file as it was when locked.
    const FileIdentity& identity() const { return identity_; }

private:
    zipformat::Fd fd_;
    FileIdentity identity_;
};

// A new file name in dirFd, created exclusively and locked, so that a sweep for stale
// temporary files never takes it. Returns the descriptor, or -1 with errno set (EEXIST when
// the name is taken or was taken over while it was being locked: try another name).
// Where the file system allows, the file is locked before it has a name.
int CreateLockedFile(int dirFd, const QByteArray& name, int flags, mode_t mode);
// Whether CreateLockedFile in dirFd names only files already locked.
bool NewFilesAppearLocked(int dirFd);

// Held by CreateLockedFile from the creation of a file until it is locked, and by a sweep
// around each candidate's lock test and removal: a new file of another thread is then
// either not there yet or already locked, never caught in between.
std::mutex& NewFileMutex();

}  // namespace quarrow

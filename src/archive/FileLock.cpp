#include "archive/FileLock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>

#include "archive/ZipEngine.h"

namespace quarrow {

using namespace zipformat;

FileIdentity FileIdentity::of(const struct stat& st) {
    FileIdentity id;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    id.size = st.st_size;
    id.modified = st.st_mtim;
    return id;
}

LockTry TryLockExclusive(int fd) {
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return LockTry::Locked;
        if (errno == EINTR) continue;
        return errno == EWOULDBLOCK ? LockTry::Held : LockTry::Unsupported;
    }
}

namespace {

void Sleep(int ms) {
    struct timespec t {
        ms / 1000, long(ms % 1000) * 1000000L
    };
    while (::nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

qint64 NowMs() {
    struct timespec t {};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

}  // namespace

qint16 ArchiveLock::acquire(const QByteArray& path, int waitMs,
                            const std::function<bool()>& cancelled) {
    fd_.close();
    const qint64 deadline = NowMs() + std::max(waitMs, 0);
    int pause = 2;
    for (;;) {
        Fd fd(::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
        if (!fd.valid()) return errno == ENOENT ? ZipResult::Success : OpenErrorCode(errno);
        struct stat st {};
        if (::fstat(fd.get(), &st) != 0) return OpenErrorCode(errno);
        if (!S_ISREG(st.st_mode)) return ZipResult::AccessDenied;
        const LockTry lock = TryLockExclusive(fd.get());
        if (lock != LockTry::Held) {
            // Locked: the file may have been replaced while we opened it (by the change
            // that held it), so the path must still lead here.
            struct stat now {};
            if (lock == LockTry::Unsupported ||
                (::stat(path.constData(), &now) == 0 && FileIdentity::of(st).sameFile(now))) {
                // The identity is taken once locked: the change that held the lock may have
                // written in place up to the moment it let go.
                if (::fstat(fd.get(), &st) != 0) return OpenErrorCode(errno);
                identity_ = FileIdentity::of(st);
                fd_ = std::move(fd);
                return ZipResult::Success;
            }
            // Replaced meanwhile: lock the file now at the path.
            if (NowMs() > deadline) return ZipResult::Busy;
            continue;
        }
        if (cancelled && cancelled()) return ZipResult::Aborted;
        const qint64 left = deadline - NowMs();
        if (left <= 0) return ZipResult::Busy;
        Sleep(int(std::min<qint64>(pause, left)));
        pause = std::min(pause * 2, 50);
    }
}

std::mutex& NewFileMutex() {
    static std::mutex mutex;
    return mutex;
}

namespace {

// The folder part of name ("." when it has none), where an unnamed file for it is made.
QByteArray FolderOf(const QByteArray& name) {
    const qsizetype slash = name.lastIndexOf('/');
    if (slash < 0) return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : name.left(slash);
}

// Gives the unnamed file fd the name; false with errno set. Through /proc no privilege is
// needed; AT_EMPTY_PATH is the way without /proc.
bool LinkUnnamed(int fd, int dirFd, const QByteArray& name) {
    const QByteArray proc = "/proc/self/fd/" + QByteArray::number(fd);
    if (::linkat(AT_FDCWD, proc.constData(), dirFd, name.constData(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    if (errno != ENOENT) return false;
    return ::linkat(fd, "", dirFd, name.constData(), AT_EMPTY_PATH) == 0;
}

// The file made unnamed, locked, and only then given its name: no sweep of any process ever
// sees it unlocked. -1 with errno EEXIST when the name is taken, with another errno when the
// file system cannot do it this way.
int CreateLockedUnnamed(int dirFd, const QByteArray& name, int flags, mode_t mode) {
    Fd fd(::openat(dirFd, FolderOf(name).constData(), (flags & O_ACCMODE) | O_TMPFILE | O_CLOEXEC,
                   mode));
    if (!fd.valid()) return -1;
    if (TryLockExclusive(fd.get()) != LockTry::Locked) {
        errno = EOPNOTSUPP;
        return -1;
    }
    if (!LinkUnnamed(fd.get(), dirFd, name)) return -1;
    return fd.release();
}

}  // namespace

bool NewFilesAppearLocked(int dirFd) {
    Fd probe(::openat(dirFd, ".", O_WRONLY | O_TMPFILE | O_CLOEXEC, 0600));
    if (!probe.valid()) return false;
    const QByteArray proc = "/proc/self/fd/" + QByteArray::number(probe.get());
    return ::access(proc.constData(), F_OK) == 0;
}

int CreateLockedFile(int dirFd, const QByteArray& name, int flags, mode_t mode) {
    const int unnamed = CreateLockedUnnamed(dirFd, name, flags, mode);
    if (unnamed >= 0 || errno == EEXIST) return unnamed;

    // A file system without unnamed files: created by name, then locked. Another process's
    // sweep may come in between; it leaves young empty files alone (Leftovers.cpp).
    const std::lock_guard<std::mutex> guard(NewFileMutex());
    Fd fd(::openat(dirFd, name.constData(), flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                   mode));
    if (!fd.valid()) return -1;
    if (TryLockExclusive(fd.get()) == LockTry::Held) {
        // A sweep of another process found the new file before it was locked.
        errno = EEXIST;
        return -1;
    }
    struct stat mine {}, there {};
    if (::fstat(fd.get(), &mine) != 0) return -1;
    if (::fstatat(dirFd, name.constData(), &there, AT_SYMLINK_NOFOLLOW) != 0 ||
        !FileIdentity::of(mine).sameFile(there)) {
        errno = EEXIST;  // swept away before the lock was taken
        return -1;
    }
    return fd.release();
}

}  // namespace quarrow

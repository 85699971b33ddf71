/*
 * Turns entry names into folder and file parts, walks those folders by directory descriptor, and
 * writes each file under a temporary name that is renamed at the end. A caller passes the folders
 * of an accepted name to OpenConfinedFolder and the descriptor it gets to ConfinedFile::open, then
 * writes blocks or adopts a finished file, and ends with commit. ConfinedFile borrows that
 * directory descriptor and never closes it, while a second descriptor of its own holds the lock
 * across the rename.
 */
#include "archive/SafePath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>

#include "archive/FileLock.h"
#include "archive/Leftovers.h"

namespace quarrow {

namespace {

bool IsDrivePrefix(const QString& part) {
    return part.size() >= 2 && part[1] == QLatin1Char(':') && part[0].isLetter();
}

int OpenDirNoFollow(int at, const QByteArray& name) {
    return ::openat(at, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

}  // namespace

ConfinedName ConfineEntryName(const QString& entryName, bool keepPaths) {
    ConfinedName result;
    if (entryName.isEmpty() || entryName.contains(QChar(0))) return result;
    // Tested before the split, which drops empty parts and would turn "/etc/x" into the relative
    // path "etc/x".
    if (entryName.startsWith(QLatin1Char('/')) || entryName.startsWith(QLatin1Char('\\')))
        return result;
    QString normal = entryName;
    normal.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const bool isFolder = normal.endsWith(QLatin1Char('/'));
    QStringList parts;
    for (const QString& part : normal.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("..")) return result;
        if (part == QLatin1String(".")) continue;
        parts << part;
    }
    if (parts.isEmpty() || IsDrivePrefix(parts.first())) return result;
    // "a\./b//c.txt" gives the folders a and b and the leaf c.txt. A folder entry such as "a/b/"
    // has no leaf, and without keepPaths it comes back ok with both fields empty.
    if (!isFolder) result.leaf = parts.takeLast();
    if (keepPaths) result.folders = parts;
    result.ok = true;
    return result;
}

int OpenConfinedFolder(const QString& targetDir, const QStringList& folders, bool create) {
    // The target itself is the user's choice and may be reached through a link.
    int fd = ::open(QFile::encodeName(targetDir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    for (const QString& folder : folders) {
        const QByteArray name = QFile::encodeName(folder);
        // An existing name passes here whatever it is; the open below then refuses a link or a
        // plain file.
        if (create && ::mkdirat(fd, name.constData(), 0777) != 0 && errno != EEXIST) {
            const int e = errno;
            ::close(fd);
            errno = e;
            return -1;
        }
        const int next = OpenDirNoFollow(fd, name);
        // Kept because close may overwrite errno.
        const int e = errno;
        ::close(fd);
        if (next < 0) {
            errno = e;
            return -1;
        }
        fd = next;
    }
    return fd;
}

mode_t TypeAt(int dirFd, const QString& name) {
    struct stat st;
    if (::fstatat(dirFd, QFile::encodeName(name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return 0;
    return st.st_mode & S_IFMT;
}

ConfinedFile::~ConfinedFile() {
    discard();
}

bool ConfinedFile::open(int dirFd, const QString& leaf, mode_t mode) {
    discard();
    dirFd_ = dirFd;
    finalName_ = QFile::encodeName(leaf);
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Cut to 64 bytes so that a long final name leaves room for the suffix. A name already
        // taken draws another suffix, up to 100 times.
        tempName_ = "." + finalName_.left(64) + TempSuffix(TempKind::Extract);
        fd_ = CreateLockedFile(dirFd, tempName_, O_WRONLY, mode);
        if (fd_ >= 0) {
            lockFd_ = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
            if (lockFd_ >= 0) return true;
            error_ = errno;
            discard();
            return false;
        }
        if (errno != EEXIST) break;
    }
    error_ = errno;
    tempName_.clear();
    return false;
}

bool ConfinedFile::write(const char* data, size_t size) {
    while (size > 0) {
        // write may take only part of the data: when 4 of 10 bytes are taken, the next round sends
        // the other 6.
        const ssize_t n = ::write(fd_, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            error_ = errno;
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

bool ConfinedFile::adopt(int srcDirFd, const QByteArray& srcName, int srcFd) {
    if (fd_ < 0) return false;
    struct stat made {}, src {}, dir {};
    if (::fstat(fd_, &made) != 0 || ::fstat(srcFd, &src) != 0 || ::fstat(dirFd_, &dir) != 0) {
        error_ = errno;
        return false;
    }
    // Compared before the lock and the mode change, so that EXDEV leaves the source as it was and
    // its data can still be copied.
    if (src.st_dev != dir.st_dev) {
        error_ = EXDEV;
        return false;
    }
    // Locked before it takes the temporary name, so that a sweep for stale temporary files
    // never finds that name on an unlocked file.
    const int lock = ::fcntl(srcFd, F_DUPFD_CLOEXEC, 0);
    if (lock < 0 || TryLockExclusive(lock) == LockTry::Held ||
        ::fchmod(srcFd, made.st_mode & 07777) != 0) {
        error_ = errno;
        if (lock >= 0) ::close(lock);
        return false;
    }
    if (::renameat(srcDirFd, srcName.constData(), dirFd_, tempName_.constData()) != 0) {
        error_ = errno;
        ::close(lock);
        return false;
    }
    // The empty file made by open is gone with its name.
    ::close(fd_);
    ::close(lockFd_);
    // A descriptor of its own, since the caller keeps srcFd and commit closes fd_.
    fd_ = ::fcntl(srcFd, F_DUPFD_CLOEXEC, 0);
    lockFd_ = lock;
    if (fd_ < 0) {
        error_ = errno;
        discard();
        return false;
    }
    return true;
}

bool ConfinedFile::commit(time_t modified, bool sync) {
    if (fd_ < 0) return false;
    if (modified > 0) {
        struct timespec times[2];
        times[0].tv_sec = modified;
        times[0].tv_nsec = 0;
        times[1] = times[0];
        ::futimens(fd_, times);
    }
    if ((sync && ::fsync(fd_) != 0) || ::close(fd_) != 0) {
        error_ = errno;
        fd_ = -1;
        discard();
        return false;
    }
    fd_ = -1;
    if (::renameat(dirFd_, tempName_.constData(), dirFd_, finalName_.constData()) != 0) {
        error_ = errno;
        discard();
        return false;
    }
    // With the name cleared, a later discard has nothing to unlink and the file in place stays.
    tempName_.clear();
    ::close(lockFd_);
    lockFd_ = -1;
    if (sync) ::fsync(dirFd_);
    return true;
}

void ConfinedFile::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    // Unlinked before the lock is released, so that the temporary name is not left on an unlocked
    // file.
    if (!tempName_.isEmpty()) ::unlinkat(dirFd_, tempName_.constData(), 0);
    tempName_.clear();
    if (lockFd_ >= 0) ::close(lockFd_);
    lockFd_ = -1;
}

}  // namespace quarrow

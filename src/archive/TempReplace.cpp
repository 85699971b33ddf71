#include "archive/TempReplace.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <climits>

#include "archive/Leftovers.h"
#include "archive/ZipEngine.h"

namespace quarrow {

using namespace zipformat;

namespace {

// The longest file name the directory's file system takes, at most NAME_MAX.
size_t NameMax(const QByteArray& dir) {
    const long max = ::pathconf(dir.constData(), _PC_NAME_MAX);
    return max > 0 ? std::min<size_t>(size_t(max), NAME_MAX) : NAME_MAX;
}

// The first bytes of name, at most room of them, never ending inside a UTF-8 character.
QByteArray Shortened(const QByteArray& name, qsizetype room) {
    if (room <= 0) return {};
    if (name.size() <= room) return name;
    qsizetype cut = room;
    while (cut > 0 && (uchar(name[cut]) & 0xC0) == 0x80) --cut;
    return name.left(cut);
}

}  // namespace

ReplaceTarget ResolveTarget(const QString& path) {
    QFileInfo info(path);
    QString file = info.absoluteFilePath();
    for (int hops = 0; hops < 40 && QFileInfo(file).isSymLink(); ++hops) {
        const QString link = QFileInfo(file).symLinkTarget();
        if (link.isEmpty()) break;
        file = link;
    }
    const QFileInfo resolved(file);
    ReplaceTarget t;
    t.path = EncodePath(resolved.absoluteFilePath());
    t.dir = EncodePath(resolved.absolutePath());
    t.base = EncodePath(resolved.fileName());
    return t;
}

TempFile::~TempFile() {
    if (!path_.isEmpty()) {
        fd_.close();
        ::unlink(path_.constData());
    }
    lock_.close();
}

qint16 TempFile::create(const ReplaceTarget& target, const struct stat* original) {
    if (const qint16 code = createIn(target.dir, target.base)) return code;
    if (original) {
        if (::fchmod(fd(), original->st_mode & 07777) != 0) return WriteErrorCode(errno);
        if (::fchown(fd(), original->st_uid, original->st_gid) != 0) {
            // Not permitted for another owner: the file is then the caller's, as with any edit.
        }
    }
    return 0;
}

qint16 TempFile::createIn(const QByteArray& dir, const QByteArray& base) {
    const size_t nameMax = NameMax(dir);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray suffix = TempSuffix(TempKind::Change);
        // The random suffix makes the name unique; of the archive's name only as much is
        // kept as leaves room for it, so that an archive whose name is as long as the file
        // system allows can still be changed.
        const qsizetype room = qsizetype(nameMax) - 1 - suffix.size();
        const QByteArray path = dir + "/." + Shortened(base, room) + suffix;
        const int fd = CreateLockedFile(AT_FDCWD, path, O_WRONLY, 0666);
        if (fd >= 0) {
            fd_ = Fd(fd);
            lock_ = Fd(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
            path_ = path;
            if (!lock_.valid()) return WriteErrorCode(errno);
            return 0;
        }
        if (errno != EEXIST) return WriteErrorCode(errno);
    }
    return ZipResult::TempFile;
}

qint16 TempFile::finish(bool safeMode) {
    if (safeMode && ::fsync(fd()) != 0) return WriteErrorCode(errno);
    if (const int error = fd_.close()) return WriteErrorCode(error);
    return 0;
}

qint16 TempFile::renameOver(const ReplaceTarget& target, const FileIdentity* original,
                            bool safeMode) {
    if (original) {
        struct stat now {};
        if (::stat(target.path.constData(), &now) != 0)
            return ZipResult::ArchiveNotFound;  // the original vanished while we wrote
        if (FileIdentity::of(now) != *original) return ZipResult::Busy;
        if (::rename(path_.constData(), target.path.constData()) != 0)
            return WriteErrorCode(errno);
    } else if (::renameat2(AT_FDCWD, path_.constData(), AT_FDCWD, target.path.constData(),
                           RENAME_NOREPLACE) != 0) {
        if (errno == EEXIST) return ZipResult::Busy;  // created by someone else meanwhile
        // A file system without the flag: the plain rename.
        if ((errno != EINVAL && errno != ENOSYS) ||
            ::rename(path_.constData(), target.path.constData()) != 0)
            return WriteErrorCode(errno);
    }
    path_.clear();
    lock_.close();
    if (safeMode) {
        // Makes the rename itself durable.
        Fd dir(::open(target.dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!dir.valid() || ::fsync(dir.get()) != 0) return WriteErrorCode(errno);
    }
    return 0;
}

}  // namespace quarrow

/*
 * Makes, removes and sweeps up private work folders, using a lock on the folder itself to tell a
 * live one from a leftover. The constructor takes the lock and the object holds it until after its
 * destructor has removed the tree; the sweep removes only folders whose lock it can take. Both
 * remove through RemoveTreeAt, which works from open folder descriptors and raw byte names.
 */
#include "archive/Workspace.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstdlib>

namespace quarrow {

namespace {

constexpr char kPrefix[] = "quarrow-work-";
// Made, not yet locked and named: only one older than this is a leftover.
constexpr char kNewPrefix[] = "quarrow-new-";
constexpr time_t kUnfinishedSeconds = 3600;

QString TempDirOr(const QString& dir) { return dir.isEmpty() ? QDir::tempPath() : dir; }

}  // namespace

PrivateWorkspace::PrivateWorkspace(const QString& tempDir, bool hidden) {
    // Made under a name the sweep leaves alone, locked, then given its name: a sweep by another
    // run never sees it unlocked.
    const QByteArray base = QFile::encodeName(TempDirOr(tempDir));
    const QByteArray dot = hidden ? "." : "";
    QByteArray made = base + '/' + dot + kNewPrefix + "XXXXXX";
    // mkdtemp writes the final letters over the X's in place. On failure the object stays without
    // a lock, which is what isValid() reports.
    if (!::mkdtemp(made.data())) return;
    // The lock lives as long as this open descriptor; O_CLOEXEC keeps a program started later from
    // carrying it on past its owner.
    Fd folder(::open(made.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    // /tmp/quarrow-new-Ab12Cd gives Ab12Cd, and so the name /tmp/quarrow-work-Ab12Cd.
    const QByteArray suffix = made.mid(made.lastIndexOf('-') + 1);
    const QByteArray named = base + '/' + dot + kPrefix + suffix;
    // The lock must come before the rename. It belongs to the open folder, not to its name, so it
    // survives the rename.
    if (!folder.valid() || ::flock(folder.get(), LOCK_EX | LOCK_NB) != 0 ||
        ::rename(made.constData(), named.constData()) != 0) {
        RemoveTree(QFile::decodeName(made));
        return;
    }
    path_ = QFile::decodeName(named);
    lock_ = std::move(folder);
}

PrivateWorkspace::~PrivateWorkspace() {
    // Members are destroyed after this body, so the lock is still held while the tree goes.
    if (isValid()) RemoveTree(path_);
}

bool RemoveTreeAt(int dirFd, const QByteArray& name) {
    struct stat st {};
    // A name that is already gone counts as removed. A link is looked at itself, so below it is
    // unlinked and its target left alone.
    if (::fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
    if (!S_ISDIR(st.st_mode)) return ::unlinkat(dirFd, name.constData(), 0) == 0 || errno == ENOENT;
    bool ok = true;
    {
        const int fd = ::openat(dirFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return false;
        // From here the stream owns fd and closedir() closes it; only a failed fdopendir leaves it
        // to be closed by hand.
        DIR* dir = ::fdopendir(fd);
        if (!dir) {
            ::close(fd);
            return false;
        }
        // The names first: removing while reading may make readdir skip some.
        QList<QByteArray> names;
        while (const dirent* entry = ::readdir(dir)) {
            const QByteArray child(entry->d_name);
            if (child != "." && child != "..") names << child;
        }
        // The call stands before "&& ok" so that one failure does not keep the remaining children
        // from being tried.
        for (const QByteArray& child : names) ok = RemoveTreeAt(::dirfd(dir), child) && ok;
        ::closedir(dir);
    }
    if (::unlinkat(dirFd, name.constData(), AT_REMOVEDIR) != 0 && errno != ENOENT) return false;
    return ok;
}

bool RemoveTree(const QString& path) {
    const QByteArray bytes = QFile::encodeName(QDir::cleanPath(path));
    const qsizetype slash = bytes.lastIndexOf('/');
    // "/tmp/x" gives the parent "/tmp", "/x" gives "/", and a bare "x" gives ".".
    const QByteArray parent = slash > 0 ? bytes.left(slash) : QByteArray(slash == 0 ? "/" : ".");
    const Fd dir(::open(parent.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid()) return false;
    return RemoveTreeAt(dir.get(), bytes.mid(slash + 1));
}

QStringList RemoveStaleWorkspaces(const QString& tempDir, bool hidden) {
    QStringList removed;
    const QString base = TempDirOr(tempDir);
    const Fd dir(::open(QFile::encodeName(base).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid()) return removed;
    // closedir() closes the descriptor it was given, so the stream gets a duplicate and dir stays
    // open for the calls below.
    DIR* list = ::fdopendir(::dup(dir.get()));
    if (!list) return removed;
    QList<QByteArray> candidates;
    while (const dirent* entry = ::readdir(list)) {
        QByteArray name(entry->d_name);
        if (hidden != name.startsWith('.')) continue;
        if (hidden) name.remove(0, 1);
        if (name.startsWith(kPrefix) || name.startsWith(kNewPrefix)) candidates << entry->d_name;
    }
    ::closedir(list);
    const time_t now = ::time(nullptr);
    for (const QByteArray& name : candidates) {
        const Fd folder(::openat(dir.get(), name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!folder.valid()) continue;
        struct stat st {};
        if (::fstat(folder.get(), &st) != 0 || st.st_uid != ::geteuid()) continue;  // not ours
        const QByteArray bare = name.startsWith('.') ? name.mid(1) : name;
        // A folder still under the new name may be in use before its lock is taken, so one changed
        // 600 seconds ago stays. The work name needs no such wait, being given only under the
        // lock.
        if (bare.startsWith(kNewPrefix) && now - st.st_mtime < kUnfinishedSeconds) continue;
        // A live run holds its folder locked; the lock is held while the folder goes.
        if (::flock(folder.get(), LOCK_EX | LOCK_NB) != 0) continue;
        if (RemoveTreeAt(dir.get(), name) || errno == ENOENT)
            removed << QDir(base).filePath(QFile::decodeName(name));
    }
    return removed;
}

}  // namespace quarrow

#include "archive/Leftovers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <QFile>
#include <QRandomGenerator>

#include "core/Handles.h"
#include "archive/FileLock.h"
#include "archive/ZipFormat.h"

namespace quarrow {

using namespace zipformat;

namespace {

constexpr int kDigits = 13;  // a 64-bit number in base 36
constexpr time_t kYoungSeconds = 5;

// Our own word: names of the old form (fewer digits) are recognised too. ".part-" is a
// common word, so there only the full form counts.
constexpr char kChangeWord[] = ".qtmp-";
constexpr char kExtractWord[] = ".part-";

bool Base36(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z');
}

bool EndsWithTemp(const QByteArray& name, const char* word, int minDigits) {
    const qsizetype at = name.lastIndexOf(word);
    if (at < 2) return false;  // a dot and at least one character of the name before
    const qsizetype digits = name.size() - at - qsizetype(qstrlen(word));
    if (digits < minDigits || digits > kDigits) return false;
    for (qsizetype i = name.size() - digits; i < name.size(); ++i)
        if (!Base36(name[i])) return false;
    return true;
}

}  // namespace

QByteArray TempSuffix(TempKind kind) {
    const QByteArray digits =
        QByteArray::number(QRandomGenerator::system()->generate64(), 36).rightJustified(kDigits,
                                                                                        '0');
    return (kind == TempKind::Change ? kChangeWord : kExtractWord) + digits;
}

bool IsTempName(const QByteArray& name) {
    if (!name.startsWith('.')) return false;
    return EndsWithTemp(name, kChangeWord, 1) || EndsWithTemp(name, kExtractWord, kDigits);
}

QStringList RemoveStaleTemps(int dirFd, const QByteArray& dirPath) {
    QStringList removed;
    Fd listFd(::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!listFd.valid()) return removed;
    QList<QByteArray> candidates;
    {
        const CHandle<DIR, ::closedir> dir(::fdopendir(listFd.get()));
        if (!dir) return removed;
        listFd.release();  // the stream's now
        while (const dirent* e = ::readdir(dir.get())) {
            const QByteArray name(e->d_name);
            if (IsTempName(name)) candidates << name;
        }
    }

    // Where new files get their names only once locked, an unlocked one is stale at once.
    // Elsewhere a new file of another process has a moment between its creation and its lock,
    // empty: such a file is left alone until it is a few seconds old.
    const bool bornLocked = NewFilesAppearLocked(dirFd);
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    for (const QByteArray& name : candidates) {
        const std::lock_guard<std::mutex> guard(NewFileMutex());
        Fd fd(::openat(dirFd, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (!fd.valid()) continue;
        struct stat st {}, there {};
        if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (!bornLocked && st.st_size == 0 && now.tv_sec - st.st_mtim.tv_sec < kYoungSeconds)
            continue;
        // In use, or no telling on this file system: left alone.
        if (TryLockExclusive(fd.get()) != LockTry::Locked) continue;
        // Still the file that was locked (its owner may have renamed it into place).
        if (::fstatat(dirFd, name.constData(), &there, AT_SYMLINK_NOFOLLOW) != 0 ||
            !FileIdentity::of(st).sameFile(there))
            continue;
        if (::unlinkat(dirFd, name.constData(), 0) == 0)
            removed << QFile::decodeName(dirPath + '/' + name);
    }
    return removed;
}

QStringList RemoveStaleTemps(const QByteArray& dirPath) {
    Fd dir(::open(dirPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid()) return {};
    return RemoveStaleTemps(dir.get(), dirPath);
}

}  // namespace quarrow

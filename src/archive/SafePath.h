#pragma once

// Keeping extraction inside the target folder: entry names that could reach outside it are
// refused, folders are created and entered without ever passing through a symbolic link,
// and files are written under a temporary name and renamed into place only when complete,
// so an existing link at the target is replaced, never followed, and a failed write leaves
// no half file.

#include <sys/types.h>
#include <unistd.h>

#include <cerrno>

#include <QString>
#include <QStringList>
#include <ctime>

namespace quarrow {

struct ConfinedName {
    bool ok = false;
    QStringList folders;  // below the target; empty without KeepPaths
    QString leaf;         // file name; empty for a folder entry
};

// Where an entry may be written: '/' and '\' both separate folders; absolute names, '..'
// components, drive prefixes ("C:") and NUL bytes are refused (ok false). Without keepPaths
// only the last component is kept.
ConfinedName ConfineEntryName(const QString& entryName, bool keepPaths);

// Opens the chain of folders below targetDir, creating missing ones when create is set.
// Every component must be a real folder: a symbolic link or a file on the way fails with
// ELOOP or ENOTDIR. Returns a directory descriptor, or -1 with errno set.
int OpenConfinedFolder(const QString& targetDir, const QStringList& folders, bool create);

// The file type at name inside dirFd without following a link (S_IFREG, S_IFLNK, ...),
// 0 when nothing is there.
mode_t TypeAt(int dirFd, const QString& name);

// A file written beside its final name (".NAME.part-...", locked while in use) and renamed
// over it by commit().
class ConfinedFile {
public:
    ConfinedFile() = default;
    ~ConfinedFile();
    ConfinedFile(const ConfinedFile&) = delete;
    ConfinedFile& operator=(const ConfinedFile&) = delete;

    // Creates the temporary file in dirFd (which must stay open until commit or discard).
    bool open(int dirFd, const QString& leaf, mode_t mode);
    bool write(const char* data, size_t size);
    // Instead of writing: takes the finished file name in srcDirFd (open as srcFd, which it
    // keeps) as the temporary file, by a rename on the same file system, with the mode the
    // temporary file was made with. commit then puts it in place, discard removes it. False
    // with error() EXDEV when it lies on another file system (nothing changed: write the
    // data instead).
    bool adopt(int srcDirFd, const QByteArray& srcName, int srcFd);
    // Sets the modification time, flushes when sync is set, and renames into place.
    bool commit(time_t modified, bool sync);
    // Removes the temporary file; called by the destructor unless committed.
    void discard();
    // errno of the last failure.
    int error() const { return error_; }

private:
    int dirFd_ = -1;
    int fd_ = -1;
    int lockFd_ = -1;  // the same open file, locked until the file is in place or removed
    QByteArray tempName_;
    QByteArray finalName_;
    int error_ = 0;
};

// Errors of the target file system that stop the whole extraction rather than one file.
inline bool StopsExtraction(int error) {
    return error == ENOSPC || error == EDQUOT || error == EFBIG || error == ENOMEM ||
           error == EROFS || error == EIO;
}

}  // namespace quarrow

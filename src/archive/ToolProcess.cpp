/*
 * Runs an outside program and brings what it wrote or listed back to the engines.
 * OpenWrittenByTool finds an entry's file below the output folder, ToolWrittenFile::offer hands
 * its descriptors over for a move into place, and read streams the same open file when the data is
 * wanted instead. Both count against one byte budget passed by reference, so read first gives back
 * what offer took; without an offer, read finds the file by name itself.
 */
#include "archive/ToolProcess.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QStandardPaths>
#include <cerrno>

#include "archive/EntryProgress.h"
#include "archive/ZipEngine.h"
#include "core/Handles.h"

namespace quarrow {

bool StartTool(const QString& tool, const QStringList& args, const QString& workDir,
               const QProcessEnvironment& env, QProcess& p) {
    // A tool with a slash in it is taken as a path and must be executable; a bare name is searched
    // on PATH. An empty result means it was not found.
    const QString program = tool.contains(QLatin1Char('/'))
                                ? (QFileInfo(tool).isExecutable() ? tool : QString())
                                : QStandardPaths::findExecutable(tool);
    if (program.isEmpty()) return false;
    p.setProgram(program);
    p.setArguments(args);
    p.setWorkingDirectory(workDir);
    p.setProcessEnvironment(env);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start();
    return p.waitForStarted(30000);
}

int OpenWrittenByTool(const QString& outDir, const QByteArray& rawName, Fd* leafFolder,
                      QByteArray* leafName) {
    Fd folder(::open(QFile::encodeName(outDir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    QList<QByteArray> parts;
    for (const QByteArray& part : QByteArray(rawName).replace('\\', '/').split('/'))
        if (!part.isEmpty() && part != ".") parts << part;
    if (parts.isEmpty()) return -1;
    const QByteArray leaf = parts.takeLast();
    for (const QByteArray& part : parts) {
        // Each part is opened relative to the folder before it and ".." ends the walk, so it
        // cannot climb out of outDir.
        if (!folder.valid() || part == "..") return -1;
        folder = Fd(::openat(folder.get(), part.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    if (!folder.valid() || leaf == "..") return -1;
    const int fd = ::openat(folder.get(), leaf.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    // The folder's descriptor passes to the caller only on success; otherwise both output
    // arguments are left alone.
    if (fd >= 0 && leafFolder) *leafFolder = std::move(folder);
    if (fd >= 0 && leafName) *leafName = leaf;
    return fd;
}

ReadVerdict ReadWrittenFile(int fd, const EntrySink& sink, qint64& budget, EntryProgress& progress,
                            qint16& stop) {
    const Fd file(fd);
    if (!file.valid()) return ReadVerdict::CorruptData;
    constexpr size_t kBlockSize = 64 * 1024;
    static thread_local char buffer[kBlockSize];
    qint64 done = 0;
    for (;;) {
        const ssize_t n = ::read(file.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return ReadVerdict::CorruptData;
        if (n == 0) return ReadVerdict::Done;
        // Refused before any of the block reaches the sink: with 100 bytes left, a read of 150
        // stops, while one of exactly 100 passes and leaves 0.
        if (n > budget) {
            stop = ZipResult::OverLimits;
            return ReadVerdict::Stop;
        }
        budget -= n;
        if (!sink(buffer, size_t(n))) return ReadVerdict::WriteFailed;
        done += n;
        if (!progress.chunk(done)) {
            stop = ZipResult::Aborted;
            return ReadVerdict::Stop;
        }
    }
}

void ToolWrittenFile::offer(ExtractEntry& e, qint64& budget) {
    file_ = Fd(OpenWrittenByTool(outDir_, rawName_, &folder_, &leaf_));
    struct stat st {};
    // A file larger than the budget is not offered, but file_ stays open, and a later read meets
    // the limit block by block.
    if (!file_.valid() || ::fstat(file_.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_size > budget)
        return;
    offered_ = st.st_size;
    budget -= offered_;
    // file_ and folder_ still own these descriptors, so this object must outlive their use through
    // e.
    e.preparedDir = folder_.get();
    e.preparedFd = file_.get();
    e.preparedName = leaf_;
}

ReadVerdict ToolWrittenFile::read(const EntrySink& sink, qint64& budget, EntryProgress& progress,
                                  qint16& stop) {
    if (!file_.valid())
        return ReadWrittenFile(OpenWrittenByTool(outDir_, rawName_), sink, budget, progress, stop);
    if (::lseek(file_.get(), 0, SEEK_SET) != 0) return ReadVerdict::CorruptData;
    // The read loop charges the bytes again: with a budget of 100 and a file of 30, offer leaves
    // 70, this restores 100, and reading ends at 70.
    budget += offered_;
    offered_ = 0;
    // A duplicate, because ReadWrittenFile closes the descriptor it is given.
    return ReadWrittenFile(::fcntl(file_.get(), F_DUPFD_CLOEXEC, 0), sink, budget, progress, stop);
}

bool HasRoomFor(const QString& folder, qint64 bytes) {
    struct statvfs space {};
    // Free blocks times their size: 1000 blocks of 4096 bytes have room for 4096000 bytes.
    return ::statvfs(QFile::encodeName(folder).constData(), &space) != 0 ||
           quint64(bytes) <= quint64(space.f_bavail) * quint64(space.f_frsize);
}

ListingEntry ListingRowOf(const ToolRow& r) {
    ListingEntry row;
    row.EntryName = r.name;
    if (r.isDirectory && !row.EntryName.endsWith(QLatin1Char('/'))) row.EntryName += '/';
    row.EntrySize = r.size;
    row.PackedSize = r.packedSize;
    if (r.modified.isValid()) {
        row.EntryDateTime = DosDateTimeText(time_t(r.modified.toSecsSinceEpoch()));
        row.LastModified = r.modified;
    }
    row.EntryRatio = r.packedSize >= 0 ? PercentSaved(r.size, r.packedSize) : 0;
    row.Encrypted = r.encrypted;
    row.Index = r.index;
    row.IsDirectory = r.isDirectory;
    return row;
}

}  // namespace quarrow

#include "archive/ConfinedExtract.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cerrno>

#include "core/Handles.h"
#include "archive/Leftovers.h"
#include "archive/ResultCodes.h"
#include "archive/SafePath.h"

namespace quarrow {

namespace {

// The archive's own root ("." or "./", as an ISO image and a tar or cpio made from "." hold
// it): the target folder itself, nothing to make and nothing to report.
bool IsRootEntry(const QString& name) {
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')))
        return false;
    QString normal = name;
    normal.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QStringList parts = normal.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return !parts.isEmpty() && std::all_of(parts.begin(), parts.end(),
                                           [](const QString& p) { return p == QLatin1String("."); });
}

// An entry's place below the target, as a key of the files written: folders and leaf.
QString PlaceKey(const QString& name) {
    const ConfinedName where = ConfineEntryName(name, true);
    if (!where.ok) return {};
    return (where.folders + QStringList{where.leaf}).join(QLatin1Char('/'));
}

// What an extraction leaves free on the target's file system: a sixteenth of a small one,
// 16 MiB of a large one. Writing stops cleanly there, before the disk is full.
qint64 FreeMargin(const struct statvfs& fs) {
    const qint64 size = qint64(fs.f_blocks) * qint64(fs.f_frsize);
    return std::min<qint64>(qint64(16) << 20, size / 16);
}

// Free bytes and the margin at folderFd; false when the file system does not tell.
bool FreeSpace(int folderFd, qint64& available, qint64& margin) {
    struct statvfs fs {};
    if (::fstatvfs(folderFd, &fs) != 0) return false;
    available = qint64(fs.f_bavail) * qint64(fs.f_frsize);
    margin = FreeMargin(fs);
    return true;
}

// How much is written between two looks at the free space, for entries whose size is not told.
constexpr qint64 kSpaceCheckEvery = qint64(1) << 20;

}  // namespace

ConfinedExtractor::ConfinedExtractor(ZipEngine& engine)
    : engine_(engine), spec_(engine.FileSpec), patternUsed_(size_t(spec_.patternCount()), false) {
    engine_.CutFiles.clear();
    engine_.FilesWritten = 0;
    struct stat st {};
    if (::stat(QFile::encodeName(engine_.ArchivePath).constData(), &st) == 0) archiveBytes_ = st.st_size;
}

bool ConfinedExtractor::confirmTotal(qint64 total) {
    if (totalRefused_) return false;
    if (totalAsked_ || !engine_.IsExtreme(total, archiveBytes_)) return true;
    totalAsked_ = true;
    const bool yes = engine_.ExtremeArchive && engine_.ExtremeArchive(total, archiveBytes_);
    totalRefused_ = !yes;
    return yes;
}

qint16 ConfinedExtractor::checkTarget() const {
    if (engine_.TargetDir.isEmpty()) return ZipResult::AccessDenied;
    const Fd target(OpenConfinedFolder(engine_.TargetDir, {}, false));
    if (!target.valid()) return errno == ENOMEM ? ZipResult::OutOfMemory : ZipResult::AccessDenied;
    return ZipResult::Success;
}

void ConfinedExtractor::sweep(int folderFd, const QStringList& folders) {
    struct stat st {};
    if (::fstat(folderFd, &st) != 0 || !swept_.insert({st.st_dev, st.st_ino}).second) return;
    const QString path = QDir::cleanPath(engine_.TargetDir + QLatin1Char('/') + folders.join('/'));
    for (const QString& removed : RemoveStaleTemps(folderFd, QFile::encodeName(path)))
        if (engine_.LeftoverRemoved) engine_.LeftoverRemoved(removed);
}

bool ConfinedExtractor::selects(const QString& name) {
    bool selected = false;
    for (int p = 0; p < spec_.patternCount(); ++p) {
        if (spec_.patternMatches(p, name)) {
            patternUsed_[size_t(p)] = true;
            selected = true;
        }
    }
    return selected;
}

void ConfinedExtractor::forgetSelection() {
    patternUsed_.assign(patternUsed_.size(), false);
}

void ConfinedExtractor::skip(const QString& name, qint16 reason) {
    skipped_ = true;
    if (engine_.SkippingFile) engine_.SkippingFile(name, reason);
}

qint16 ConfinedExtractor::writeFailed(const ExtractEntry& e, int err) {
    if (StopsExtraction(err)) return CodeForErrno(err);
    skip(e.name, SkipReason::CannotOpen);
    return ZipResult::Success;
}

qint16 ConfinedExtractor::extractHardLink(const ExtractEntry& e) {
    // The content of the file this extraction wrote for the linked entry, as bsdtar
    // writes it; never a link.
    const auto found = written_.find(PlaceKey(e.hardLinkTarget));
    if (found == written_.end()) {
        skip(e.name, SkipReason::HardLinkNotWritten);
        return ZipResult::Success;
    }
    const auto [folders, leaf] = found->second;
    ExtractEntry copy = e;
    copy.hardLinkTarget.clear();
    return extract(copy, [this, folders = folders, leaf = leaf](const EntrySink& sink, qint16&) {
        const Fd folder(OpenConfinedFolder(engine_.TargetDir, folders, false));
        const Fd file(folder.valid() ? ::openat(folder.get(), QFile::encodeName(leaf).constData(),
                                                O_RDONLY | O_NOFOLLOW | O_CLOEXEC)
                                     : -1);
        if (!file.valid()) return ReadVerdict::CorruptData;
        static thread_local char buffer[64 * 1024];
        for (;;) {
            const ssize_t n = ::read(file.get(), buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return ReadVerdict::CorruptData;
            if (n == 0) return ReadVerdict::Done;
            if (!sink(buffer, size_t(n))) return ReadVerdict::WriteFailed;
        }
    });
}

qint16 ConfinedExtractor::extract(const ExtractEntry& e, const EntryReader& read) {
    if (IsRootEntry(e.name)) return ZipResult::Success;
    const ConfinedName where = ConfineEntryName(e.name, engine_.KeepPaths);
    if (!where.ok) {
        skip(e.name, SkipReason::CannotOpen);
        return ZipResult::Success;
    }
    if (e.isSymlink) {
        skip(e.name, SkipReason::SymbolicLink);
        return ZipResult::Success;
    }
    if (e.isSpecial) {
        skip(e.name, SkipReason::CannotOpen);
        return ZipResult::Success;
    }
    if (e.isDirectory) {
        if (!engine_.KeepPaths) return ZipResult::Success;
        // A folder stored without a closing separator (RAR, tar of some writers) is a folder
        // all the same: it is made too, empty or not.
        QStringList folders = where.folders;
        if (!where.leaf.isEmpty()) folders << where.leaf;
        const Fd folder(OpenConfinedFolder(engine_.TargetDir, folders, true));
        return folder.valid() ? ZipResult::Success : writeFailed(e, errno);
    }
    if (e.encrypted || e.skipReason >= 0) {
        skip(e.name, e.encrypted ? SkipReason::Password : e.skipReason);
        return ZipResult::Success;
    }
    if (totalRefused_) {
        skip(e.name, SkipReason::NotConfirmed);
        return ZipResult::Success;
    }
    if (!e.hardLinkTarget.isEmpty()) return extractHardLink(e);

    const Fd folder(OpenConfinedFolder(engine_.TargetDir, where.folders, true));
    if (!folder.valid()) return writeFailed(e, errno);
    sweep(folder.get(), where.folders);
    const mode_t existing = TypeAt(folder.get(), where.leaf);
    if (existing == S_IFDIR) {
        // A folder is never replaced by a file.
        skip(e.name, SkipReason::CannotOpen);
        return ZipResult::Success;
    }
    if (existing != 0 && engine_.OverwriteMode == Overwrite::Never) {
        skip(e.name, SkipReason::UpToDate);
        return ZipResult::Success;
    }
    if (existing != 0 && engine_.OverwriteMode != Overwrite::Always) {
        const QString path =
            QDir(engine_.TargetDir).filePath((where.folders + QStringList{where.leaf}).join('/'));
        const ReplaceReply reply = engine_.Replace ? engine_.Replace(path) : ReplaceReply::Skip;
        if (engine_.CancelOperation) return ZipResult::Aborted;
        if (reply != ReplaceReply::Replace) return ZipResult::Success;
    }
    return write(e, folder.get(), where.folders, where.leaf, read);
}

qint16 ConfinedExtractor::write(const ExtractEntry& e, int folderFd, const QStringList& folders,
                                const QString& leaf, const EntryReader& read) {
    // A declared size that would leave less than the margin free is refused before anything
    // of it is written; one not told is watched as it grows.
    const qint64 limit = engine_.ExtractLimit;
    qint64 available = 0, margin = 0;
    const bool knowsSpace = FreeSpace(folderFd, available, margin);
    const qint64 expected = limit > 0 ? std::min(e.size, limit) : e.size;
    // A file moved into place takes no room.
    const bool movable = e.preparedFd >= 0 && limit <= 0;
    if (knowsSpace && !movable && expected > 0 && expected > available - margin)
        return ZipResult::DiskFull;

    const unsigned mode = e.mode & 0777;
    ConfinedFile out;
    if (!out.open(folderFd, leaf, mode ? mode | 0600 : 0666)) return writeFailed(e, out.error());
    if (movable) {
        struct stat st {};
        if (::fstat(e.preparedFd, &st) != 0) return writeFailed(e, errno);
        if (!confirmTotal(unpacked_ + qint64(st.st_size))) {
            skip(e.name, SkipReason::NotConfirmed);
            return ZipResult::Success;
        }
        if (out.adopt(e.preparedDir, e.preparedName, e.preparedFd)) {
            unpacked_ += qint64(st.st_size);
            return commit(e, out, folders, leaf);
        }
        // On another file system the data is copied after all.
        if (out.error() != EXDEV) return writeFailed(e, out.error());
    }
    // A cut entry ends as a file of its first ExtractLimit bytes: a bounded preview accepts
    // that its checksum cannot be checked.
    qint64 written = 0, sinceSpaceCheck = 0;
    bool cut = false, refused = false, full = false;
    const EntrySink sink = [&](const char* data, size_t size) {
        if (limit > 0 && written + qint64(size) > limit) {
            cut = true;
            const qint64 n = limit - written;
            if (n > 0 && !out.write(data, size_t(n))) cut = false;
            return false;
        }
        // The archive's running total: asked about once, when it grows extreme.
        if (!confirmTotal(unpacked_ + qint64(size))) {
            refused = true;
            return false;
        }
        sinceSpaceCheck += qint64(size);
        if (knowsSpace && (sinceSpaceCheck >= kSpaceCheckEvery || written == 0) &&
            FreeSpace(folderFd, available, margin)) {
            sinceSpaceCheck = 0;
            if (qint64(size) > available - margin) {
                full = true;
                return false;
            }
        }
        written += qint64(size);
        unpacked_ += qint64(size);
        return out.write(data, size);
    };
    qint16 code = ZipResult::Success;
    ReadVerdict verdict = read(sink, code);
    if (cut) {
        verdict = ReadVerdict::Done;
        engine_.CutFiles << leaf;
    }
    if (refused) verdict = ReadVerdict::Refused;
    if (full) return ZipResult::DiskFull;  // the partial file goes with out
    switch (verdict) {
        case ReadVerdict::Done:
            return commit(e, out, folders, leaf);
        case ReadVerdict::WriteFailed:
            return writeFailed(e, out.error());
        case ReadVerdict::BadCrc:
        case ReadVerdict::CorruptData:
            skip(e.name, verdict == ReadVerdict::BadCrc ? SkipReason::BadCrc
                                                        : SkipReason::CorruptData);
            failed_ = true;
            return ZipResult::Success;
        case ReadVerdict::Unsupported:
            skip(e.name, SkipReason::UnknownCompression);
            return ZipResult::Success;
        case ReadVerdict::Encrypted:
            skip(e.name, SkipReason::Password);
            return ZipResult::Success;
        case ReadVerdict::Refused:
            skip(e.name, SkipReason::NotConfirmed);
            return ZipResult::Success;
        case ReadVerdict::Stop:
            return code ? code : GeneralError;
    }
    return GeneralError;
}

qint16 ConfinedExtractor::commit(const ExtractEntry& e, ConfinedFile& out,
                                 const QStringList& folders, const QString& leaf) {
    if (!out.commit(e.modified, engine_.SafeMode)) return writeFailed(e, out.error());
    ++engine_.FilesWritten;
    if (const QString key = PlaceKey(e.name); !key.isEmpty()) written_[key] = {folders, leaf};
    return ZipResult::Success;
}

qint16 ConfinedExtractor::finish() {
    for (int p = 0; p < spec_.patternCount(); ++p)
        if (!patternUsed_[size_t(p)]) skip(spec_.patternText(p), SkipReason::FileNotFound);
    if (failed_) return ZipResult::TestFailed;
    return skipped_ ? ZipResult::FilesSkipped : ZipResult::Success;
}

}  // namespace quarrow

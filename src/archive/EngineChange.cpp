// The changes: removing entries, adding files and replacing the comment, each written by
// the rewriter to a temporary file and renamed over the archive only when complete.

#include <zip.h>

#include <QHash>
#include <algorithm>
#include <optional>
#include <vector>

#include "archive/AddList.h"
#include "archive/ArchiveAccess.h"
#include "archive/ArchiveRewriter.h"
#include "archive/EntryFacts.h"
#include "archive/FileSpec.h"
#include "archive/Leftovers.h"
#include "archive/LibzipEngine.h"
#include "archive/ResultCodes.h"
#include "archive/TempReplace.h"
#include "archive/ZipStructure.h"

namespace quarrow {

namespace {

// The setting (9 best, 2 normal, 1 fastest, 0 stored) as a deflate level.
int DeflateLevel(int compressLevel) {
    if (compressLevel == 2) return 6;
    if (compressLevel >= 0 && compressLevel <= 9) return compressLevel;
    return 6;
}

// Names compare as DOS did: without letter case, either separator.
QString NameKey(QString name) {
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return name.toCaseFolded();
}

// The archive's layout and its entry names as every other method decodes them (libzip's
// reading, so that a name listed is the name removed or replaced). Returns the result code.
qint16 ReadForChange(const QString& path, ZipLayout& layout, QStringList& names) {
    if (const qint16 code = CheckChangeableArchive(path)) return code;
    if (const qint16 code = ReadLayout(path, layout)) return code;
    if (layout.split) return ZipResult::SplitArchive;
    LibzipArchive archive;
    if (const qint16 code = archive.open(path, false)) return code;
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    if (count < 0 || quint64(count) != layout.entries.size()) return ZipResult::Corrupted;
    for (zip_int64_t i = 0; i < count; ++i) {
        EntryFacts e;
        int error = 0;
        if (!ReadEntryFacts(archive.get(), zip_uint64_t(i), e, &error))
            return CodeForLibzipError(error, 0);
        names << e.name;
    }
    return ZipResult::Success;
}

}  // namespace

qint16 LibzipEngine::beginChange(ArchiveLock& lock) {
    const ReplaceTarget target = ResolveTarget(ArchivePath);
    removeLeftovers(target.dir);
    return lock.acquire(target.path, LockWaitMs, [this] { return CancelOperation; });
}

void LibzipEngine::removeLeftovers(int dirFd, const QByteArray& dirPath) {
    for (const QString& path : RemoveStaleTemps(dirFd, dirPath))
        if (LeftoverRemoved) LeftoverRemoved(path);
}

void LibzipEngine::removeLeftovers(const QByteArray& dirPath) {
    for (const QString& path : RemoveStaleTemps(dirPath))
        if (LeftoverRemoved) LeftoverRemoved(path);
}

RewriteRequest LibzipEngine::rewriteRequest(qint16 operation) {
    RewriteRequest request;
    request.level = DeflateLevel(CompressLevel);
    request.safeMode = SafeMode;
    request.cancelled = [this] { return CancelOperation; };
    request.progress = [this, operation](const RewriteProgress& p) {
        StatusInfo info;
        info.Operation = operation;
        info.FileName = p.fileName;
        info.Size = p.fileTotal;
        info.BytesProcessed = p.fileDone;
        info.PercentDone = PercentOf(p.fileDone, p.fileTotal);
        info.BytesTotal = p.bytesTotal;
        info.BytesTotalProcessed = p.bytesDone;
        info.TotalPercentDone = PercentOf(p.bytesDone, p.bytesTotal);
        status(info);
    };
    return request;
}

qint16 LibzipEngine::RemoveFiles() {
    CancelOperation = false;
    if (const qint16 code = CheckChangeableArchive(ArchivePath)) return code;
    ArchiveLock lock;
    if (const qint16 code = beginChange(lock)) return code;
    if (!lock.exists()) return ZipResult::ArchiveNotFound;
    ZipLayout layout;
    QStringList names;
    if (const qint16 code = ReadForChange(ArchivePath, layout, names)) return code;

    const FileSpecMatcher spec(FileSpec);
    std::vector<bool> used(size_t(spec.patternCount()), false);
    RewriteRequest request = rewriteRequest(StatusOperation::Removing);
    request.expected = lock.identity();
    for (int i = 0; i < names.size(); ++i) {
        bool remove = false;
        for (int p = 0; p < spec.patternCount(); ++p) {
            if (spec.patternMatches(p, names[i])) {
                used[size_t(p)] = true;
                remove = true;
            }
        }
        if (!remove) request.keep.push_back(i);
    }
    bool skipped = false;
    for (int p = 0; p < spec.patternCount(); ++p) {
        if (!used[size_t(p)]) {
            skip(spec.patternText(p), SkipReason::FileNotFound);
            skipped = true;
        }
    }
    if (request.keep.size() != size_t(names.size())) {
        if (const qint16 code = RewriteArchive(ArchivePath, layout, request)) return code;
    }
    return skipped ? ZipResult::FilesSkipped : ZipResult::Success;
}

qint16 LibzipEngine::AddFiles(qint16) {
    CancelOperation = false;
    if (ArchivePath.isEmpty()) return ZipResult::ArchiveNotFound;
    AddOptions options;
    options.recurse = Recurse;
    options.includeFolders = IncludeFolders;
    options.keepPaths = KeepPaths;
    options.exclude = ArchivePath;
    const AddPlan plan = PlanAdditions(FileSpec, options);
    for (const QString& name : plan.notFound) skip(name, SkipReason::FileNotFound);
    const qint16 done = plan.notFound.isEmpty() ? ZipResult::Success : ZipResult::FilesSkipped;
    if (plan.entries.empty()) return done;

    // Two files under one name would leave one of them unreachable.
    QHash<QString, int> newNames;
    for (const NewEntry& e : plan.entries) {
        if (newNames.contains(NameKey(e.name))) return ZipResult::RepeatedNames;
        newNames.insert(NameKey(e.name), 1);
    }

    // A second try when another change created the archive meanwhile: the files are then
    // added to it.
    for (int attempt = 0;; ++attempt) {
        const bool again = attempt == 0;
        RewriteRequest request = rewriteRequest(StatusOperation::Adding);
        request.add = plan.entries;
        if (CheckArchiveFile(ArchivePath) == ZipResult::ArchiveNotFound) {
            removeLeftovers(ResolveTarget(ArchivePath).dir);
            const qint16 code = CreateArchive(ArchivePath, request);
            if (code == ZipResult::Busy && again && CheckArchiveFile(ArchivePath) == 0) continue;
            return code ? code : done;
        }
        if (const qint16 code = CheckChangeableArchive(ArchivePath)) return code;
        ArchiveLock lock;
        if (const qint16 code = beginChange(lock)) return code;
        if (!lock.exists()) {
            if (again) continue;  // removed meanwhile: created afresh
            return ZipResult::ArchiveNotFound;
        }
        ZipLayout layout;
        QStringList names;
        if (const qint16 code = ReadForChange(ArchivePath, layout, names)) return code;
        for (int i = 0; i < names.size(); ++i)
            if (!newNames.contains(NameKey(names[i]))) request.keep.push_back(i);
        request.expected = lock.identity();
        if (const qint16 code = RewriteArchive(ArchivePath, layout, request)) return code;
        return done;
    }
}

qint16 LibzipEngine::setCommentText(const QByteArray& comment) {
    CancelOperation = false;
    comment_ = comment;
    if (const qint16 code = CheckChangeableArchive(ArchivePath)) return code;
    ArchiveLock lock;
    if (const qint16 code = beginChange(lock)) return code;
    if (!lock.exists()) return ZipResult::ArchiveNotFound;
    ZipLayout layout;
    if (const qint16 code = ReadLayout(ArchivePath, layout)) return code;
    if (layout.split) return ZipResult::SplitArchive;
    if (layout.comment == comment && layout.trailingBytes() == 0) return ZipResult::Success;
    RewriteRequest request = rewriteRequest(StatusOperation::Commenting);
    request.expected = lock.identity();
    request.keep = KeepAll(layout);
    request.comment = comment;
    return RewriteArchive(ArchivePath, layout, request);
}

ChangeCodes LibzipEngine::ApplyChanges(const ArchiveChanges& changes) {
    CancelOperation = false;
    ChangeCodes codes;
    const bool removing = !changes.remove.isEmpty();
    const bool adding = !changes.add.isEmpty();
    if (CheckChangeableArchive(ArchivePath) != ZipResult::Success)
        return ZipEngine::ApplyChanges(changes);
    std::optional<ArchiveLock> lock(std::in_place);
    if (const qint16 code = beginChange(*lock)) {
        // Busy or cancelled while waiting: none of the changes was made.
        if (removing) codes.remove = code;
        if (changes.comment) codes.comment = code;
        if (adding) codes.add = code;
        return codes;
    }
    ZipLayout layout;
    QStringList names;
    if (!lock->exists() || ReadForChange(ArchivePath, layout, names) != ZipResult::Success) {
        lock.reset();  // each change takes it for itself
        return ZipEngine::ApplyChanges(changes);
    }
    std::vector<bool> removed(size_t(names.size()), false);
    bool removeSkipped = false;
    if (removing) {
        FileSpec = changes.remove;
        const FileSpecMatcher spec(changes.remove);
        for (int p = 0; p < spec.patternCount(); ++p) {
            bool used = false;
            for (int i = 0; i < names.size(); ++i) {
                if (spec.patternMatches(p, names[i])) {
                    removed[size_t(i)] = true;
                    used = true;
                }
            }
            if (!used) {
                skip(spec.patternText(p), SkipReason::FileNotFound);
                removeSkipped = true;
            }
        }
    }
    if (changes.comment) comment_ = *changes.comment;

    // Entries that an added file of the same name replaces.
    std::vector<bool> replaced(size_t(names.size()), false);
    std::vector<NewEntry> added;
    bool addSkipped = false;
    if (adding) {
        FileSpec = changes.add;
        AddOptions options;
        options.recurse = Recurse;
        options.includeFolders = IncludeFolders;
        options.keepPaths = KeepPaths;
        options.exclude = ArchivePath;
        AddPlan plan = PlanAdditions(changes.add, options);
        for (const QString& name : plan.notFound) skip(name, SkipReason::FileNotFound);
        addSkipped = !plan.notFound.isEmpty();
        QHash<QString, int> newNames;
        bool repeated = false;
        for (const NewEntry& e : plan.entries) {
            repeated = repeated || newNames.contains(NameKey(e.name));
            newNames.insert(NameKey(e.name), 1);
        }
        if (repeated) {
            codes.add = ZipResult::RepeatedNames;  // nothing added; the other changes go on
        } else {
            added = std::move(plan.entries);
            for (int i = 0; i < names.size(); ++i)
                replaced[size_t(i)] = newNames.contains(NameKey(names[i]));
        }
    }

    const bool commentChanges =
        changes.comment && (*changes.comment != layout.comment || layout.trailingBytes() != 0);
    const auto rewrite = [&](bool withAdded) -> qint16 {
        const bool anyRemoved = std::find(removed.begin(), removed.end(), true) != removed.end();
        if (!anyRemoved && !commentChanges && (!withAdded || added.empty())) return 0;
        RewriteRequest request = rewriteRequest(withAdded && !added.empty() ? StatusOperation::Adding
                                                : anyRemoved ? StatusOperation::Removing
                                                             : StatusOperation::Commenting);
        for (int i = 0; i < names.size(); ++i)
            if (!removed[size_t(i)] && !(withAdded && replaced[size_t(i)])) request.keep.push_back(i);
        if (withAdded) request.add = added;
        if (changes.comment) request.comment = *changes.comment;
        request.expected = lock->identity();
        return RewriteArchive(ArchivePath, layout, request);
    };
    qint16 code = rewrite(true);
    qint16 addCode = code;
    // A file to add that cannot be read (or does not fit) must not cost the removals and the
    // comment, which alone would have been made: they are written without it. The original is
    // untouched after a failed rewrite, so the layout still describes it.
    if (code != ZipResult::Success && code != ZipResult::Aborted && !added.empty())
        code = rewrite(false);
    if (removing) codes.remove = code ? code : removeSkipped ? ZipResult::FilesSkipped : 0;
    if (changes.comment) codes.comment = code;
    if (adding && codes.add == 0)
        codes.add = addCode ? addCode : addSkipped ? ZipResult::FilesSkipped : 0;
    return codes;
}

}  // namespace quarrow

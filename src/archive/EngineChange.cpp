// The changes: removing entries, adding files and replacing the comment, each written by
// the rewriter to a temporary file and renamed over the archive only when complete.

#include <zip.h>

#include <QSet>
#include <algorithm>
#include <functional>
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

// The add properties of engine's files to add; the archive itself is never one of them.
AddOptions AddOptionsOf(const ZipEngine& engine) {
    AddOptions options;
    options.recurse = engine.Recurse;
    options.includeFolders = engine.IncludeFolders;
    options.keepPaths = engine.KeepPaths;
    options.exclude = engine.ArchivePath;
    return options;
}

// The names of the entries to add as NameKey compares them; none when two share a name
// (one of them would be unreachable).
std::optional<QSet<QString>> NewNameKeys(const std::vector<NewEntry>& entries) {
    QSet<QString> keys;
    for (const NewEntry& e : entries) {
        const QString key = NameKey(e.name);
        if (keys.contains(key)) return std::nullopt;
        keys.insert(key);
    }
    return keys;
}

using NotFound = std::function<void(const QString&)>;

// What one ApplyChanges makes of the archive's entries, by entry index.
struct ChangeSet {
    std::vector<bool> removed;
    std::vector<bool> replaced;  // by an added file of the same name
    std::vector<NewEntry> added;
    bool removeSkipped = false;  // a pattern to remove matched nothing
    bool addSkipped = false;     // a file to add was not found
    qint16 addRefused = 0;       // nothing is added (two files of one name)
};

// Marks the entries spec removes; a pattern that matches none is reported.
void MarkRemoved(const QString& remove, const QStringList& names, ChangeSet& set,
                 const NotFound& notFound) {
    const FileSpecMatcher spec(remove);
    for (int p = 0; p < spec.patternCount(); ++p) {
        bool used = false;
        for (int i = 0; i < names.size(); ++i) {
            if (!spec.patternMatches(p, names[i])) continue;
            set.removed[size_t(i)] = true;
            used = true;
        }
        if (used) continue;
        notFound(spec.patternText(p));
        set.removeSkipped = true;
    }
}

// Plans the files to add and marks the entries they replace.
void PlanAdded(const QString& add, const AddOptions& options, const QStringList& names,
               ChangeSet& set, const NotFound& notFound) {
    AddPlan plan = PlanAdditions(add, options);
    for (const QString& name : plan.notFound) notFound(name);
    set.addSkipped = !plan.notFound.isEmpty();
    const std::optional<QSet<QString>> newNames = NewNameKeys(plan.entries);
    if (!newNames) {
        set.addRefused = ZipResult::RepeatedNames;  // nothing added; the other changes go on
        return;
    }
    set.added = std::move(plan.entries);
    for (int i = 0; i < names.size(); ++i) set.replaced[size_t(i)] = newNames->contains(NameKey(names[i]));
}

// The request that writes set (with its added files or without them); none when it would
// change nothing.
std::optional<RewriteRequest> ChangeRequest(const ChangeSet& set, bool withAdded,
                                            const std::optional<QByteArray>& comment,
                                            bool commentChanges,
                                            const std::function<RewriteRequest(qint16)>& request) {
    const bool anyRemoved = std::find(set.removed.begin(), set.removed.end(), true) != set.removed.end();
    const bool adding = withAdded && !set.added.empty();
    if (!anyRemoved && !commentChanges && !adding) return std::nullopt;
    RewriteRequest r = request(adding       ? StatusOperation::Adding
                               : anyRemoved ? StatusOperation::Removing
                                            : StatusOperation::Commenting);
    for (int i = 0; i < int(set.removed.size()); ++i)
        if (!set.removed[size_t(i)] && !(withAdded && set.replaced[size_t(i)])) r.keep.push_back(i);
    if (withAdded) r.add = set.added;
    if (comment) r.comment = *comment;
    return r;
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
    const AddPlan plan = PlanAdditions(FileSpec, AddOptionsOf(*this));
    for (const QString& name : plan.notFound) skip(name, SkipReason::FileNotFound);
    const qint16 done = plan.notFound.isEmpty() ? ZipResult::Success : ZipResult::FilesSkipped;
    if (plan.entries.empty()) return done;
    const std::optional<QSet<QString>> newNames = NewNameKeys(plan.entries);
    if (!newNames) return ZipResult::RepeatedNames;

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
            if (!newNames->contains(NameKey(names[i]))) request.keep.push_back(i);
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
    const NotFound notFound = [this](const QString& name) { skip(name, SkipReason::FileNotFound); };
    ChangeSet set;
    set.removed.assign(size_t(names.size()), false);
    set.replaced.assign(size_t(names.size()), false);
    if (removing) {
        FileSpec = changes.remove;
        MarkRemoved(changes.remove, names, set, notFound);
    }
    if (changes.comment) comment_ = *changes.comment;
    if (adding) {
        FileSpec = changes.add;
        PlanAdded(changes.add, AddOptionsOf(*this), names, set, notFound);
        codes.add = set.addRefused;
    }

    const bool commentChanges =
        changes.comment && (*changes.comment != layout.comment || layout.trailingBytes() != 0);
    const auto rewrite = [&](bool withAdded) -> qint16 {
        std::optional<RewriteRequest> request =
            ChangeRequest(set, withAdded, changes.comment, commentChanges,
                          [this](qint16 operation) { return rewriteRequest(operation); });
        if (!request) return 0;
        request->expected = lock->identity();
        return RewriteArchive(ArchivePath, layout, *request);
    };
    qint16 code = rewrite(true);
    const qint16 addCode = code;
    // A file to add that cannot be read (or does not fit) must not cost the removals and the
    // comment, which alone would have been made: they are written without it. The original is
    // untouched after a failed rewrite, so the layout still describes it.
    if (code != ZipResult::Success && code != ZipResult::Aborted && !set.added.empty())
        code = rewrite(false);
    if (removing) codes.remove = code ? code : set.removeSkipped ? ZipResult::FilesSkipped : 0;
    if (changes.comment) codes.comment = code;
    if (adding && codes.add == 0)
        codes.add = addCode ? addCode : set.addSkipped ? ZipResult::FilesSkipped : 0;
    return codes;
}

}  // namespace quarrow

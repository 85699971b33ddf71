/*
 * Writes one chosen archive entry at a time below the engine's TargetDir and turns whatever stops
 * an entry into either a skip report or a code that ends the run. An entry passes from selects to
 * extract, which settles its name, kind and any existing file, and then to write, which pulls the
 * data from the caller's reader through a sink. A zero return means "go on", not "written". Skips
 * and damaged data are remembered in two flags, which finish turns into the overall result, so it
 * has to be called last.
 */
#include "zip/ConfinedExtract.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cerrno>

#include "core/Handles.h"
#include "zip/Leftovers.h"
#include "zip/ResultCodes.h"
#include "zip/SafePath.h"

namespace quarrow {

// patternUsed_ takes its size from spec_, so spec_ must stay declared before it in the class.
ConfinedExtractor::ConfinedExtractor(ZipEngine& engine)
    : engine_(engine), spec_(engine.FileSpec), patternUsed_(size_t(spec_.patternCount()), false) {
    // The engine object outlives one extraction, so the results of an earlier run are cleared
    // here.
    engine_.CutFiles.clear();
    engine_.FilesWritten = 0;
}

qint16 ConfinedExtractor::checkTarget() const {
    if (engine_.TargetDir.isEmpty()) return ZipResult::AccessDenied;
    const Fd target(OpenConfinedFolder(engine_.TargetDir, {}, false));
    // errno is read straight after the failed open, before another call can change it.
    if (!target.valid()) return errno == ENOMEM ? ZipResult::OutOfMemory : ZipResult::AccessDenied;
    return ZipResult::Success;
}

void ConfinedExtractor::sweep(int folderFd, const QStringList& folders) {
    struct stat st {};
    // Device and inode identify the folder, so one reached under two spellings is still swept
    // once; insert reports false for a folder already seen.
    if (::fstat(folderFd, &st) != 0 || !swept_.insert({st.st_dev, st.st_ino}).second) return;
    const QString path = QDir::cleanPath(engine_.TargetDir + QLatin1Char('/') + folders.join('/'));
    for (const QString& removed : RemoveStaleTemps(folderFd, QFile::encodeName(path)))
        if (engine_.LeftoverRemoved) engine_.LeftoverRemoved(removed);
}

// The loop does not stop at the first match, because every pattern that fits has to be marked or
// finish would report it as not found.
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

// Clears the marks but keeps one slot per pattern, since selects and finish index by pattern
// number.
void ConfinedExtractor::forgetSelection() {
    patternUsed_.assign(patternUsed_.size(), false);
}

void ConfinedExtractor::skip(const QString& name, qint16 reason) {
    skipped_ = true;
    if (engine_.SkippingFile) engine_.SkippingFile(name, reason);
}

// Splits failures in two: an error that StopsExtraction accepts ends the run with its code, while
// any other costs only this entry. The error comes in as a value, so a SkippingFile handler cannot
// disturb it through errno.
qint16 ConfinedExtractor::writeFailed(const ExtractEntry& e, int err) {
    if (StopsExtraction(err)) return CodeForErrno(err);
    skip(e.name, SkipReason::CannotOpen);
    return ZipResult::Success;
}

qint16 ConfinedExtractor::extract(const ExtractEntry& e, const EntryReader& read) {
    const ConfinedName where = ConfineEntryName(e.name, engine_.KeepPaths);
    if (!where.ok || e.isSpecial) {
        skip(e.name, SkipReason::CannotOpen);
        return ZipResult::Success;
    }
    if (e.isDirectory) {
        // Without paths there is no folder to make, and this is not reported as a skip.
        if (!engine_.KeepPaths) return ZipResult::Success;
        const Fd folder(OpenConfinedFolder(engine_.TargetDir, where.folders, true));
        return folder.valid() ? ZipResult::Success : writeFailed(e, errno);
    }
    if (e.encrypted || e.skipReason >= 0) {
        skip(e.name, e.encrypted ? SkipReason::Password : e.skipReason);
        return ZipResult::Success;
    }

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
        // Cancellation is checked before the reply, because the Replace handler may have set it. A
        // plain refusal keeps the file and does not count as skipped.
        if (engine_.CancelOperation) return ZipResult::Aborted;
        if (reply != ReplaceReply::Replace) return ZipResult::Success;
    }
    return write(e, folder.get(), where.leaf, read);
}

qint16 ConfinedExtractor::write(const ExtractEntry& e, int folderFd, const QString& leaf,
                                const EntryReader& read) {
    const unsigned mode = e.mode & 0777;
    ConfinedFile out;
    // Owner read and write are always added to a stored mode, so 0444 becomes 0644; an entry
    // without a mode asks for 0666.
    if (!out.open(folderFd, leaf, mode ? mode | 0600 : 0666)) return writeFailed(e, out.error());
    // A cut entry ends as a file of its first ExtractLimit bytes: a bounded preview accepts
    // that its checksum cannot be checked.
    const qint64 limit = engine_.ExtractLimit;
    qint64 written = 0;
    bool cut = false;
    const EntrySink sink = [&](const char* data, size_t size) {
        // With a limit of 100 and 80 bytes written, a block of 50 adds 20 and stops the reader. An
        // entry of exactly 100 bytes is not cut. If that last write fails, cut is cleared so that
        // the reader's own verdict stands.
        if (limit > 0 && written + qint64(size) > limit) {
            cut = true;
            const qint64 n = limit - written;
            if (n > 0 && !out.write(data, size_t(n))) cut = false;
            return false;
        }
        written += qint64(size);
        return out.write(data, size);
    };
    qint16 code = ZipResult::Success;
    ReadVerdict verdict = read(sink, code);
    // The sink's false makes the reader report a failed write, so a deliberate cut is turned back
    // into success here.
    if (cut) {
        verdict = ReadVerdict::Done;
        engine_.CutFiles << leaf;
    }
    switch (verdict) {
        case ReadVerdict::Done:
            // Only this branch commits; the other verdicts leave without putting the new file in
            // place.
            if (!out.commit(e.modified, engine_.SafeMode)) return writeFailed(e, out.error());
            ++engine_.FilesWritten;
            return ZipResult::Success;
        case ReadVerdict::WriteFailed:
            return writeFailed(e, out.error());
        case ReadVerdict::BadCrc:
        case ReadVerdict::CorruptData:
            skip(e.name, verdict == ReadVerdict::BadCrc ? SkipReason::BadCrc
                                                        : SkipReason::CorruptData);
            // Damaged data also sets failed_, which outranks a plain skip in finish, yet the
            // remaining entries are still extracted.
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
            // A reader that stops without setting a code must not look like success, as 0 would
            // let the run go on.
            return code ? code : GeneralError;
    }
    return GeneralError;
}

qint16 ConfinedExtractor::finish() {
    // This loop has to precede the result, since skip sets skipped_: one unmatched pattern is
    // enough to turn Success into FilesSkipped.
    for (int p = 0; p < spec_.patternCount(); ++p)
        if (!patternUsed_[size_t(p)]) skip(spec_.patternText(p), SkipReason::FileNotFound);
    if (failed_) return ZipResult::TestFailed;
    return skipped_ ? ZipResult::FilesSkipped : ZipResult::Success;
}

}  // namespace quarrow

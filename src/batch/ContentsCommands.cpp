#include "batch/ContentsCommands.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "batch/AddtoZip.h"
#include "batch/BatchSummary.h"
#include "batch/BusyState.h"
#include "batch/FileDialogs.h"
#include "batch/Preview.h"
#include "batch/Reports.h"
#include "core/DialogResult.h"
#include "core/Favorites.h"
#include "core/FileHelpers.h"
#include "archive/ArchiveKind.h"
#include "archive/ResultMessages.h"

namespace quarrow {

namespace {

QString failureText(const ZipEngine& engine, qint16 code, const QString& word) {
    const QString message = ResultLineText(engine, code, word);
    return message.isEmpty() ? QStringLiteral("engine code ") + QString::number(code) : message;
}

QString entryPath(const ContentsRow& row) {
    return row.path + QLatin1Char('/') + row.name;
}

// The entry as a user reads it: its folder, if any, then its name.
QString shownPath(const ContentsRow& row) {
    return row.path.isEmpty() ? row.name : entryPath(row);
}

// Where the extraction put the row's entry: under its folder when the engine keeps paths.
QString extractedPath(const QString& targetDir, const ContentsRow& row, bool keepPaths) {
    if (keepPaths && !row.path.isEmpty()) return JoinPath(JoinPath(targetDir, row.path), row.name);
    return JoinPath(targetDir, row.name);
}

// Opens the file; what kept it from being opened, or nothing when it was.
QString openExtracted(Session& session, const QString& path) {
    // Only a file the extraction left in the target: never a folder or a link elsewhere.
    const QFileInfo info(path);
    if (!info.isFile() || info.isSymLink())
        return QStringLiteral("Nothing to open: ") + FileNameOf(path) +
               QStringLiteral(" was not unzipped.");
    if (!session.ui.openWithDesktop(path))
        return QStringLiteral("No program opens ") + FileNameOf(path);
    return {};
}

// An archive of another format is left as it is, with the line a changing batch writes for
// it, in the status and the status of files; true when the viewed archive is one.
bool refusedAsNotZip(Session& session) {
    const QString& archive = session.state.ZipName;
    const ArchiveKind kind = DetectArchiveKind(archive);
    if (IsChangeable(kind)) return false;
    const QString line = archive + QLatin1Char(' ') + NotChangeableText(kind);
    session.state.statusOfFiles.messages << line;
    session.ui.SetStatus(line);
    return true;
}

}  // namespace

QVector<int> SelectedRowIndexes(const Ui& ui, const QVector<ContentsRow>& rows) {
    QVector<int> selected;
    for (int index : ui.selectedContentsRows())
        if (index >= 0 && index < rows.size()) selected << index;
    std::sort(selected.begin(), selected.end());
    selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
    return selected;
}

QString SelectedEntrySpec(const Ui& ui) {
    const QVector<ContentsRow> rows = ui.contentsRows();
    QString spec;
    for (int index : SelectedRowIndexes(ui, rows))
        spec += entryPath(rows[index]) + QLatin1Char('\r');
    return spec;
}

void UnzipSelected(Session& session, UnzipMode mode) {
    AppState& state = session.state;
    Ui& ui = session.ui;
    ZipEngine& engine = session.engine;

    const QVector<ContentsRow> rows = ui.contentsRows();
    const QVector<int> selected = SelectedRowIndexes(ui, rows);
    // An empty file spec would leave the choice of entries to the engine.
    if (selected.isEmpty()) {
        ui.SetStatus(kNothingSelectedText);
        return;
    }
    const ContentsRow first = rows[selected.first()];
    const QString spec = SelectedEntrySpec(ui);

    if (mode == UnzipMode::WorkDirAndOpen) {
        const QString workDir = WorkDirectory(state);
        if (workDir.isEmpty()) {
            ui.SetStatus(MissingWorkDirText(state));
            return;
        }
        state.PickedDir = WithSeparator(workDir);
    } else {
        state.AbortFlag = false;
        PickDirectory(state, ui, QStringLiteral("Selete Directory to Unzip Files?"),
                      QStringLiteral("OK"));
        if (state.AbortFlag) return;
        if (!FileExists(state.PickedDir, &ui) && !EnsureDir(state.PickedDir, ui)) return;
    }

    ui.SetStatus(QStringLiteral("Unziping Files to ") + state.PickedDir);
    // An extraction into a directory the user picked asks before it replaces a file,
    // whatever an earlier operation (the preview overwrites its work files) left in the
    // engine; the work directory is the program's own.
    engine.OverwriteMode = mode == UnzipMode::WorkDirAndOpen ? Overwrite::Always : Overwrite::Ask;
    engine.FileSpec = spec;
    engine.TargetDir = state.PickedDir;
    engine.ArchivePath = state.ZipName;
    // Each entry counted once as what became of it, as an extraction batch counts them.
    ArchiveRecord counts;
    int notFound = 0;
    const auto skipping = engine.SkippingFile;
    engine.SkippingFile = [&](const QString& name, qint16 reason) {
        if (reason == SkipReason::FileNotFound) ++notFound;
        CountSkip(counts, reason);
        if (skipping) skipping(name, reason);
    };
    const auto replace = engine.Replace;
    engine.Replace = [&](const QString& existingPath) {
        const ReplaceReply reply = replace ? replace(existingPath) : ReplaceReply::Skip;
        // A file kept by the answer is a skipped file, as one kept by "Never Overwrite".
        if (reply == ReplaceReply::Skip && !engine.CancelOperation)
            engine.SkippingFile(QDir(engine.TargetDir).relativeFilePath(existingPath),
                                SkipReason::UpToDate);
        return reply;
    };
    const qsizetype messagesBefore = state.statusOfFiles.messages.size();
    session.replaceToAll.reset();
    const qint16 code = engine.Extract(0);
    session.replaceToAll.reset();
    engine.SkippingFile = skipping;
    engine.Replace = replace;
    const int written = engine.FilesWritten;

    BatchOutcome outcome;
    outcome.operation = QStringLiteral("entries");
    outcome.source = FileNameOf(state.ZipName);
    outcome.archives = int(selected.size());
    outcome.filesWritten = written;
    outcome.skipped = counts.skipped;
    outcome.failed = counts.failedFiles;
    // Cancel in the replace question stopped the rest.
    outcome.aborted = code == ZipResult::Aborted;
    outcome.done = std::min(outcome.archives, written + counts.skipped + counts.failedFiles);
    if (code != ZipResult::Success && code != ZipResult::FilesSkipped) {
        // An archive that could not be read (gone, damaged, a full disk) is not a success:
        // its line goes where the batch puts it, and the entries it did not give failed.
        ReportZipResult(state, engine, code, QStringLiteral("extracting"));
        if (!outcome.aborted)
            outcome.failed = std::max(outcome.failed, outcome.archives - notFound - written -
                                                          counts.skipped);
    }
    outcome.problems = int(state.statusOfFiles.messages.size() - messagesBefore);

    QString status = QStringLiteral("Done! ") + BatchSummaryText(outcome);
    if (mode != UnzipMode::Pick) {
        const QString unopened =
            openExtracted(session, extractedPath(state.PickedDir, first, engine.KeepPaths));
        if (!unopened.isEmpty()) status += QStringLiteral(". ") + unopened;
    }
    ui.SetStatus(status);
    ui.focusFileTable();
}

void RemoveFile(Session& session) {
    AppState& state = session.state;
    Ui& ui = session.ui;
    ZipEngine& engine = session.engine;

    const QVector<int> selected = SelectedRowIndexes(ui, ui.contentsRows());
    const QString spec = SelectedEntrySpec(ui);
    if (spec.isEmpty()) {
        ui.SetStatus(kNothingSelectedText);
        return;
    }
    if (refusedAsNotZip(session)) return;

    ui.SetStatus(QStringLiteral("Removing Files.."));
    engine.ArchivePath = state.ZipName;
    engine.FileSpec = spec;
    // A name that matched nothing (the archive changed since it was listed) does not undo
    // the others: the engine removes what it found and reports the rest as skipped.
    QStringList notFound;
    const auto skipping = engine.SkippingFile;
    engine.SkippingFile = [&](const QString& name, qint16 reason) {
        if (reason == SkipReason::FileNotFound) notFound << name;
        if (skipping) skipping(name, reason);
    };
    const qint16 code = engine.RemoveFiles();
    engine.SkippingFile = skipping;

    if (code == ZipResult::FilesSkipped && !notFound.isEmpty()) {
        const QVector<ContentsRow> rows = ui.contentsRows();
        QStringList kept;
        int removed = 0;
        for (const int index : selected) {
            if (notFound.contains(entryPath(rows[index])))
                kept << shownPath(rows[index]);
            else
                ++removed;
        }
        // The table shows what the archive holds now, other changes included.
        ui.clearContents();
        engine.FileSpec = QStringLiteral("*.*");
        engine.ListContents();
        ui.contentsListed();
        ui.SetStatus(QStringLiteral("Done! Removed:") + BusyState::blankNumber(removed) +
                     QStringLiteral(" File(s)... Not removed (no longer in the archive): ") +
                     kept.join(QStringLiteral(", ")));
        ui.rescanDirectory();
        return;
    }

    if (code != ZipResult::Success) {
        // The table shows what the archive still holds, not what was asked for.
        ui.clearContents();
        engine.FileSpec = QStringLiteral("*.*");
        engine.ListContents();
        ui.contentsListed();
        ui.SetStatus(QStringLiteral("Could not remove the files: ") +
                     failureText(engine, code, QStringLiteral("removing")));
        ui.rescanDirectory();
        return;
    }

    int removed = 0;
    for (auto it = selected.crbegin(); it != selected.crend(); ++it) {
        ui.removeContentsRow(*it);
        ++removed;
    }
    ui.SetStatus(QStringLiteral("Done! Removed:") + BusyState::blankNumber(removed) +
                 QStringLiteral(" File(s)..."));
    ui.rescanDirectory();
}

void AddFile(Session& session) {
    AppState& state = session.state;
    Ui& ui = session.ui;
    ZipEngine& engine = session.engine;

    // Before any preview there is no archive to add to.
    if (state.ZipName.isEmpty()) {
        ui.SetStatus(kNoViewedArchiveText);
        return;
    }
    // Nothing to pick files for.
    if (refusedAsNotZip(session)) return;
    const QString picked = PickAddFiles(ui, QStringLiteral("Add files"));
    if (picked.isEmpty()) return;
    const QString spec = AddFilesSpec(picked);
    if (spec.isEmpty()) return;
    engine.FileSpec = spec;

    ui.SetStatus(QStringLiteral("Add Files to ") + FileNameOf(state.ZipName));
    engine.ArchivePath = state.ZipName;
    const qint16 code = engine.AddFiles(0);
    ReportAddResult(state, ui, engine, code);

    ui.SetStatus(QStringLiteral("Finished adding files, updating list."));
    ui.clearContents();
    engine.FileSpec = QStringLiteral("*.*");
    engine.ListContents();
    ui.contentsListed();
}

void CreateNewArchive(Session& session) {
    AppState& state = session.state;
    Ui& ui = session.ui;
    ZipEngine& engine = session.engine;

    const QString archive = PickNewArchive(ui);
    const QString picked = PickAddFiles(ui, QStringLiteral("Files to add to Zip"));
    if (archive.isEmpty() || picked.isEmpty()) return;
    const QString spec = AddFilesSpec(picked);
    if (spec.isEmpty()) return;
    engine.FileSpec = spec;

    BusyState busy(state, ui);
    busy.ShowStatusFrame();
    busy.DisableControls();
    ui.setFileProgress(0);
    ui.SetStatus(QStringLiteral("Creating Zips..."));

    engine.IncludeFolders = false;
    engine.Recurse = false;
    engine.KeepPaths = false;
    engine.ArchivePath = archive;
    const qint16 code = engine.AddFiles(0);

    busy.EnableControls();
    busy.HideStatusFrame();
    if (code == ZipResult::Success)
        ui.SetStatus(QStringLiteral("Done! Created ") + FileNameOf(archive));
    else
        ui.SetStatus(QStringLiteral("Could not create ") + FileNameOf(archive) +
                     QStringLiteral(": ") + failureText(engine, code, QStringLiteral("adding")));
}

}  // namespace quarrow

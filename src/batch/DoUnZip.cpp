#include "batch/DoUnZip.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <memory>

#include "batch/BusyState.h"
#include "batch/DoTest.h"
#include "batch/Reports.h"
#include "batch/StatusLog.h"
#include "core/DirectoryScan.h"
#include "core/FileHelpers.h"

namespace quarrow {

QString NamedFilesSpec(const QString& text) {
    QString spec;
    QString name;
    bool quoted = false;
    auto flush = [&] {
        if (!name.isEmpty()) spec += name + QLatin1Char('\r');
        name.clear();
    };
    for (const QChar c : text) {
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            if (!quoted) flush();
        } else if (!quoted && (c.isSpace() || c == QLatin1Char(',') || c == QLatin1Char(';'))) {
            flush();
        } else if (c != QLatin1Char('\r') && c != QLatin1Char('\n')) {
            name += c;
        }
    }
    flush();
    return spec.isEmpty() ? QStringLiteral("*.*") : spec;
}

std::optional<EngineOptions> ApplyExtractChoice(Session& s,
                                                const std::optional<ExtractChoice>& choice) {
    AppState& state = s.state;
    if (!choice) return std::nullopt;
    EngineOptions options;
    options.FileSpec = choice->files == ExtractChoice::Files::Named
                           ? NamedFilesSpec(choice->namedFiles)
                           : QStringLiteral("*.*");
    options.KeepPaths = choice->fullDirectories;
    switch (choice->overwrite) {
        case ExtractChoice::Overwrite::Never: options.OverwriteMode = Overwrite::Never; break;
        case ExtractChoice::Overwrite::Ask: options.OverwriteMode = Overwrite::Ask; break;
        case ExtractChoice::Overwrite::Always: options.OverwriteMode = Overwrite::Always; break;
    }
    // An empty box would make the target the file-system root.
    if (choice->target.trimmed().isEmpty()) {
        s.ui.messageBox({QStringLiteral("Choose the directory to extract the archives to."),
                         QString(), MsgButtons::Ok, MsgIcon::Warning, MsgAnswer::Ok});
        return std::nullopt;
    }
    state.PickedDir = WithSeparator(choice->target);
    if (!EnsureDir(state.PickedDir, s.ui)) return std::nullopt;
    // The existence test ignores letter case; extract into the directory it found.
    const QString found = FindExisting(state.PickedDir);
    if (found.compare(state.PickedDir.chopped(1), Qt::CaseInsensitive) == 0 &&
        QFileInfo(found).isDir())
        state.PickedDir = WithSeparator(found);
    options.TargetDir = state.PickedDir;
    return options;
}

QString ArchiveFolderName(const QString& archive) {
    const QString name = FileNameOf(archive);
    static const char* const kTwoPart[] = {".tar.gz", ".tar.bz2", ".tar.xz", ".tar.zst"};
    for (const char* ext : kTwoPart) {
        const QLatin1String e(ext);
        if (name.size() > e.size() && name.endsWith(e, Qt::CaseInsensitive))
            return name.chopped(e.size());
    }
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}

namespace {

// Whether two archives of the batch hold a file of the same name for the target: the later
// one then replaces it or asks about it, so their order decides, and they are extracted one
// after another. Folder entries do not count; names are compared without case, as the
// target's file system may. With a folder for each archive, only archives given the same
// folder can meet.
bool TargetsOverlap(Session& s, const QStringList& batch, bool keepPaths, bool folderPerArchive) {
    // With a folder each, archives of folders of their own cannot meet: only those that
    // share a folder are listed (a listing of a compressed tar inflates it all).
    QHash<QString, int> perFolder;
    if (folderPerArchive)
        for (const QString& archive : batch) ++perFolder[ArchiveFolderName(archive).toLower()];
    std::unique_ptr<ZipEngine> lister = s.makeEngine ? s.makeEngine() : createZipEngine();
    if (!lister) return true;
    QSet<QString> seen, mine;
    lister->Listing = [&](const ListingEntry& entry) {
        if (entry.IsDirectory) return;
        mine.insert((keepPaths ? entry.EntryName : FileNameOf(entry.EntryName)).toLower());
    };
    for (const QString& archive : batch) {
        if (folderPerArchive && perFolder.value(ArchiveFolderName(archive).toLower()) < 2)
            continue;
        mine.clear();
        lister->ArchivePath = archive;
        lister->FileSpec = QStringLiteral("*.*");
        lister->ListContents();
        const QString folder =
            folderPerArchive ? ArchiveFolderName(archive).toLower() + QLatin1Char('/') : QString();
        for (const QString& name : std::as_const(mine)) {
            if (seen.contains(folder + name)) return true;
            seen.insert(folder + name);
        }
    }
    return false;
}

// One archive's result: its message line, and for a failure (not the user's Cancel in the
// replace question) a row "Had an Error!" and one more bad archive.
void RecordExtractResult(StepContext& ctx, qint16 code) {
    if (code == ZipResult::Success || code == ZipResult::FilesSkipped) return;
    ReportZipResult(ctx.state, ctx.engine, code, QStringLiteral("extracting"));
    if (code == ZipResult::Aborted && ctx.replaceCancelled) return;
    AddBadZipRow(ctx.state.statusOfFiles, kHadAnError, ctx.archive, kBadZipsCaption);
    ctx.record.bad = 1;
}

}  // namespace

void DoUnZip(Session& s) {
    AppState& state = s.state;
    Ui& ui = s.ui;
    // What the dialog chose, for every worker's engine.
    struct Chosen {
        EngineOptions options;
        bool folderPerArchive = false;
    };
    auto choice = std::make_shared<Chosen>();

    BatchPlan plan;
    plan.prepare = [&s, &state, &ui, choice] {
        const std::optional<ExtractChoice> picked = ui.chooseExtract();
        const std::optional<EngineOptions> chosen = ApplyExtractChoice(s, picked);
        state.AbortFlag = !chosen;
        if (!chosen) return false;
        *choice = {*chosen, picked->folderPerArchive};
        BusyState(state, ui).ShowCounters(QStringLiteral("OFF"));
        state.statusOfFiles.badZips.clear();
        return true;
    };
    plan.sequentialWhen = [&s, &state, choice] {
        if (WorkerCount(state.BatchJobs) < 2 || state.Dolist.size() < 2) return true;
        return TargetsOverlap(s, state.Dolist, choice->options.KeepPaths,
                              choice->folderPerArchive);
    };
    plan.started = [&state, &ui] {
        const QString size = QString::number(state.Dolist.size());
        ui.setTotalText(size);
        ui.setFilesLeftText(size);
    };
    // The user's choice decides, never what an earlier operation left in an engine.
    plan.options = [choice] { return choice->options; };
    plan.step = [choice](StepContext& ctx) {
        ctx.status(QStringLiteral("Unziping File:") + ctx.archive);
        ctx.engine.ArchivePath = ctx.archive;
        if (choice->folderPerArchive) {
            const QString folder =
                WithSeparator(choice->options.TargetDir + ArchiveFolderName(ctx.archive));
            // A folder that cannot be made leaves the target unusable: the engine says so.
            QDir().mkpath(folder);
            ctx.engine.TargetDir = folder;
        }
        const qint16 code = ctx.engine.Extract(0);
        ctx.record.code = code;
        ctx.record.written = ctx.engine.FilesWritten;
        if (ctx.cancelled()) return;
        // Skipped files have their own lines. A Cancel in the replace question stops this
        // archive by the user's wish.
        RecordExtractResult(ctx, code);
        const bool done = code == ZipResult::Success || code == ZipResult::FilesSkipped ||
                          (code == ZipResult::Aborted && ctx.replaceCancelled);
        ctx.record.verdict = done ? Verdict::Done : Verdict::Failed;
        if (!done) ++ctx.record.failedSteps;
    };
    plan.ending = [&ui](const BatchTotals& totals) {
        // What went wrong (or was tidied up) is seen without opening the window by hand.
        if (totals.linesAdded > 0 || totals.bad > 0) ui.showStatusOfFiles();
    };
    s.runBatch(std::move(plan));
}

FileFacts FileFactsOf(const QString& path) {
    const QFileInfo info(path);
    FileFacts facts;
    facts.path = path;
    if (info.exists()) {
        facts.size = QString::number(info.size());
        facts.date = DateTimeText(info.lastModified());
    }
    return facts;
}

qint16 AskReplace(Session& s, int index, const QString& targetPath) {
    const QStringList& batch = s.state.Dolist;
    const QString source = index >= 0 && index < batch.size() ? batch[index] : QString();
    const int answer = s.ui.askFileExists(FileFactsOf(targetPath), FileFactsOf(source));
    s.state.ReplaceAnswer = answer == 1 || answer == 2 ? qint16(answer) : qint16(0);
    return s.state.ReplaceAnswer;
}

}  // namespace quarrow

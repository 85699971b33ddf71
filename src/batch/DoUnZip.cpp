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

// Files already in the target, by their names without case (the engine asks about each
// one it meets), each folder listed once.
class ExistingNames {
public:
    explicit ExistingNames(const QString& target) : target_(target) {}
    bool contains(const QString& lowerPath) {
        const qsizetype slash = lowerPath.lastIndexOf(QLatin1Char('/'));
        const QString folder = slash < 0 ? QString() : lowerPath.left(slash);
        auto it = folders_.find(folder);
        if (it == folders_.end()) it = folders_.insert(folder, list(folder));
        return it->contains(lowerPath.mid(slash + 1));
    }

private:
    QSet<QString> list(const QString& lowerFolder) const {
        // The folder as the file system spells it: each step found without case.
        QString path = target_;
        for (const QString& part : lowerFolder.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            const QString found = FindExisting(WithSeparator(path) + part);
            if (found.isEmpty() || !QFileInfo(found).isDir()) return {};
            path = found;
        }
        QSet<QString> names;
        const QStringList entries =
            QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString& name : entries) names.insert(name.toLower());
        return names;
    }

    QString target_;
    QHash<QString, QSet<QString>> folders_;
};

}  // namespace

// Under "ask" an archive that writes a name already in the target asks too: the questions
// come in batch order only if it runs in that order.
std::optional<std::vector<int>> PlanExtractChain(Session& s, const QStringList& batch,
                                                 const EngineOptions& options,
                                                 bool folderPerArchive) {
    const bool keepPaths = options.KeepPaths;
    const bool asks = options.OverwriteMode == Overwrite::Ask;
    // With a folder each, archives of folders of their own cannot meet each other: only
    // those that share a folder are listed (a listing of a compressed tar inflates it all),
    // unless a question about the files already there may come.
    QHash<QString, int> perFolder;
    if (folderPerArchive)
        for (const QString& archive : batch) ++perFolder[ArchiveFolderName(archive).toLower()];
    std::unique_ptr<ZipEngine> lister = s.makeEngine ? s.makeEngine() : createZipEngine();
    if (!lister) return std::nullopt;
    ExistingNames existing(options.TargetDir);
    QSet<QString> mine;
    lister->Listing = [&](const ListingEntry& entry) {
        if (entry.IsDirectory) return;
        QString name = entry.EntryName;
        name.replace(QLatin1Char('\\'), QLatin1Char('/'));
        mine.insert((keepPaths ? name : FileNameOf(name)).toLower());
    };
    QHash<QString, int> firstWriter;  // name -> the first archive that writes it
    std::vector<bool> meets(size_t(batch.size()), false);
    bool any = false;
    for (int i = 0; i < batch.size(); ++i) {
        const QString& archive = batch[i];
        const QString folderName = ArchiveFolderName(archive).toLower();
        const bool ownFolder = folderPerArchive && perFolder.value(folderName) < 2;
        if (ownFolder && !asks) continue;
        mine.clear();
        lister->ArchivePath = archive;
        lister->FileSpec = options.FileSpec.isEmpty() ? QStringLiteral("*.*") : options.FileSpec;
        lister->ListContents();
        const QString folder = folderPerArchive ? folderName + QLatin1Char('/') : QString();
        for (const QString& name : std::as_const(mine)) {
            if (asks && existing.contains(folder + name)) meets[size_t(i)] = true;
            if (ownFolder) continue;
            const auto it = firstWriter.constFind(folder + name);
            if (it == firstWriter.constEnd()) {
                firstWriter.insert(folder + name, i);
            } else {
                meets[size_t(i)] = meets[size_t(*it)] = true;
            }
        }
        any = any || meets[size_t(i)];
    }
    if (!any) return std::vector<int>();
    std::vector<int> after(size_t(batch.size()), -1);
    int previous = -1;
    for (int i = 0; i < batch.size(); ++i) {
        if (!meets[size_t(i)]) continue;
        after[size_t(i)] = previous;
        previous = i;
    }
    return after;
}

namespace {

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
    // The names are planned first; archives that meet run in batch order, the rest at once.
    auto chain = std::make_shared<std::optional<std::vector<int>>>();
    plan.sequentialWhen = [&s, &state, choice, chain] {
        if (WorkerCount(state.BatchJobs) < 2 || state.Dolist.size() < 2) return true;
        *chain = PlanExtractChain(s, state.Dolist, choice->options, choice->folderPerArchive);
        return !chain->has_value();
    };
    plan.after = [chain] { return chain->value_or(std::vector<int>()); };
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

#include "batch/DoCheckReleases.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <memory>

#include "batch/BatchRunner.h"
#include "batch/BusyState.h"
#include "batch/Catalogue.h"
#include "batch/CatalogueCommands.h"
#include "batch/CheckReleases.h"
#include "batch/Session.h"
#include "batch/SfvFiles.h"
#include "core/CheckSettings.h"
#include "core/DirectoryScan.h"
#include "core/FormatSettings.h"
#include "core/ReleaseMarksFile.h"

namespace quarrow {

QVector<CheckRow> CheckRowsOf(const CheckReport& report) {
    QVector<CheckRow> rows;
    for (const ArchiveFindings& a : report.archives)
        for (const Finding& f : a.findings)
            rows.append({QFileInfo(a.path).fileName(), FindingText(f), a.path, IsNote(f.kind)});
    for (const SetFindings& set : report.sets) {
        const QString first = set.archives.isEmpty() ? QString() : set.archives.first();
        for (const Finding& f : set.findings) {
            QString text = FindingText(f);
            rows.append({QStringLiteral("set ") + set.name, text, first, IsNote(f.kind)});
        }
    }
    return rows;
}

namespace {

void CheckReleasesIn(Session& s, std::function<void(const QString& summary)> done, bool recheck);

}  // namespace

void DoCheckReleases(Session& s, std::function<void(const QString& summary)> done) {
    CheckReleasesIn(s, std::move(done), false);
}

void RecheckReleases(Session& s, std::function<void(const QString& summary)> done) {
    CheckReleasesIn(s, std::move(done), true);
}

namespace {

// The check's rows and duplicate groups in the status of files; a recheck keeps those of
// the archives it did not check as the last check left them.
void PutCheckResults(StatusOfFiles& status, const CheckReport& report, bool recheck,
                     const QSet<QString>& checkedPaths) {
    if (!recheck) {
        status.checks = CheckRowsOf(report);
        status.duplicateGroups = report.duplicateGroups;
        return;
    }
    const auto checked = [&](const QString& p) { return checkedPaths.contains(QFileInfo(p).absoluteFilePath()); };
    QVector<CheckRow> rows;
    for (const CheckRow& row : std::as_const(status.checks))
        if (!checked(row.archive)) rows << row;
    status.checks = rows + CheckRowsOf(report);
    QVector<QStringList> groups;
    for (const QStringList& group : std::as_const(status.duplicateGroups))
        if (std::none_of(group.begin(), group.end(), checked)) groups << group;
    status.duplicateGroups = groups + report.duplicateGroups;
}

// The file table's marks of the report kept in the state and saved; a mark is stamped with
// the archive as it is now, so that a later change retires it.
void KeepMarks(AppState& state, const CheckReport& report) {
    for (auto it = report.marks.cbegin(); it != report.marks.cend(); ++it) {
        ReleaseMarks mark = it.value();
        const QFileInfo info(it.key());
        mark.size = info.size();
        mark.modified = info.lastModified();
        state.releaseMarks.insert(it.key(), mark);
    }
    if (!SaveReleaseMarks(state, state.releaseMarks))
        state.statusOfFiles.messages << QStringLiteral("The release checks' marks could not be kept in ") +
                                            ReleaseMarksPath(state);
}

// "Checked 3 archives: 2 findings." for done checked archives that were read.
QString CheckSummary(const QVector<CheckRow>& rows, int done) {
    int faults = 0;
    for (const CheckRow& row : rows)
        if (!row.note) ++faults;
    const QString checked = done == 1 ? QStringLiteral("1 archive") : QStringLiteral("%1 archives").arg(done);
    return faults == 0   ? QStringLiteral("Checked %1: nothing found.").arg(checked)
           : faults == 1 ? QStringLiteral("Checked %1: 1 finding.").arg(checked)
                         : QStringLiteral("Checked %1: %2 findings.").arg(checked).arg(faults);
}

void CheckReleasesIn(Session& s, std::function<void(const QString& summary)> done, bool recheck) {
    AppState& state = s.state;
    Ui& ui = s.ui;
    // The workers read the checked archives and then the other archives of their directories
    // (for sets and duplicates), each with the hashes the catalogue and the SFV files will
    // ask for; what needs them all (sets, duplicates, the catalogue's answers) comes at the end.
    struct Run {
        CheckOptions options;
        FactsOptions read;
        QVector<ReleaseFacts> facts;
        int checkedCount = 0;
        CheckHashes hashes;
        QString summary;
        QSet<QString> checkedPaths;
    };
    auto run = std::make_shared<Run>();
    BatchPlan plan;
    plan.counters = BatchPlan::Counters::Off;
    plan.prepare = [&state, run] {
        const CheckSettings settings = LoadCheckSettings(state);
        run->options.limits = settings.limits;
        run->options.nfoList = state.NfoList;
        run->options.cleanup = CleanupRulesOf(state);
        run->options.catalogPath = CatalogPath(state, settings);
        QString profileError;
        run->options.profile = ChosenProfile(state, settings, {}, &profileError);
        if (!profileError.isEmpty()) state.statusOfFiles.messages << profileError;
        run->options.archivePatterns = ArchivePatterns(state);
        run->options.directoryPeers = false;  // read here, by the workers
        run->read.nfoList = state.NfoList;
        run->hashes = PrepareCheckHashes(run->options, state.Dolist);
        run->checkedCount = int(state.Dolist.size());
        for (const QString& path : std::as_const(state.Dolist)) run->checkedPaths.insert(QFileInfo(path).absoluteFilePath());
        // Every archive the file table lists: a 7z volume is compared with the other 7z ones.
        state.Dolist << PeerArchives(state.Dolist, run->options.archivePatterns);
        run->facts.resize(state.Dolist.size());
        return true;
    };
    // The progress counts the archives compared with as well: the bars and "Files Left" run
    // over the whole batch, and "Total Files" says so.
    plan.started = [&state, &ui] { BusyState(state, ui).ResetProgress(); };
    plan.step = [run](StepContext& ctx) {
        const bool checked = ctx.index < run->checkedCount;
        ctx.status((checked ? QStringLiteral("Checking:") : QStringLiteral("Comparing with:")) + ctx.archive);
        const QString path = QFileInfo(ctx.archive).absoluteFilePath();
        FactsOptions read = run->read;
        read.test = checked;
        AskCheckHashes(run->hashes, ctx.engine, path, QFileInfo(path).size(), checked);
        ReleaseFacts facts = ReadReleaseFacts(ctx.engine, path, read);
        facts.checked = checked;
        TakeCheckHashes(run->hashes, facts, [&ctx] { return ctx.abortRequested(); }, ctx.engine.TestDigests);
        ctx.record.result = std::move(facts);
        ctx.record.verdict = Verdict::Done;
    };
    plan.commit = [run](int index, const ArchiveRecord& record) {
        if (const auto* facts = std::any_cast<ReleaseFacts>(&record.result)) run->facts[index] = *facts;
        return true;
    };
    plan.ending = [&s, &state, &ui, run, recheck](const BatchTotals& totals) {
        int done = 0;
        for (int i = 0; i < run->checkedCount && i < run->facts.size(); ++i)
            if (!run->facts[i].path.isEmpty()) ++done;
        // Handed over, not copied: the facts of every archive, their entries' lists among them.
        const CheckOutcome outcome = FinishCheck(s.engine, std::move(run->facts), run->options, !totals.ranThrough);
        run->facts.clear();
        StatusOfFiles& status = state.statusOfFiles;
        PutCheckResults(status, outcome.report, recheck, run->checkedPaths);
        for (const QString& error : outcome.errors) status.messages << error;
        if (outcome.aborted)
            status.messages << QStringLiteral("Check Releases was stopped: not every archive was checked.");
        KeepMarks(state, outcome.report);
        run->summary = CheckSummary(status.checks, done);
        if (recheck) return;
        ui.SetStatus(run->summary);
        ui.showStatusOfFiles();
    };
    plan.finished = [run, done](const BatchTotals&) {
        if (done) done(run->summary);
    };
    s.runBatch(std::move(plan));
}

}  // namespace

void DoAddToCatalogue(Session& s, std::function<void(const QString& summary)> done) {
    AppState& state = s.state;
    Ui& ui = s.ui;
    // The workers hash the archives and read their descriptions; the catalogue is written on
    // the window's thread in batch order, so it comes out the same whatever the number of
    // workers, and an archive stopped by Abort is not recorded at all.
    struct Run {
        QString path;
        std::unique_ptr<Catalogue> catalogue;
        int added = 0;
        QString summary;
    };
    auto run = std::make_shared<Run>();
    BatchPlan plan;
    plan.counters = BatchPlan::Counters::Off;
    plan.prepare = [&state, &ui, run] {
        run->path = CatalogPath(state, LoadCheckSettings(state));
        QString error;
        run->catalogue = Catalogue::open(run->path, Catalogue::Mode::Create, &error);
        if (run->catalogue && !run->catalogue->begin(&error)) run->catalogue.reset();
        if (!run->catalogue) {
            ui.messageBox({error, QString(), MsgButtons::Ok, MsgIcon::Critical, MsgAnswer::Ok});
            return false;
        }
        return true;
    };
    plan.started = [&ui] { ui.SetStatus(QStringLiteral("Adding to the catalogue...")); };
    plan.step = [run](StepContext& ctx) {
        ctx.status(QStringLiteral("Adding to the catalogue:") + ctx.archive);
        CatalogueCandidate read = ReadForCatalogue(ctx.engine, ctx.archive, [&ctx](qint64 part, qint64 whole) {
            return ctx.goOn(whole > 0 ? int(part * 100 / whole) : 100);
        });
        if (read.stopped || ctx.cancelled()) return;  // not applied: nothing recorded
        ctx.record.result = std::move(read);
        ctx.record.verdict = Verdict::Done;
    };
    plan.commit = [&state, run](int, const ArchiveRecord& record) {
        const auto* read = std::any_cast<CatalogueCandidate>(&record.result);
        if (!read) return true;
        const CatalogueLine line = RecordInCatalogue(*run->catalogue, *read);
        state.statusOfFiles.messages << line.path + QStringLiteral("  ") + line.text;
        if (!line.found && !line.failed) ++run->added;
        return true;
    };
    plan.ending = [&state, &ui, run](const BatchTotals& totals) {
        QString error;
        if (!run->catalogue->commit(&error)) {
            state.statusOfFiles.messages << error;
            run->added = 0;
        }
        run->catalogue.reset();  // the file is free for other programs again
        run->summary = (run->added == 1 ? QStringLiteral("1 archive") : QStringLiteral("%1 archives").arg(run->added)) +
                       QStringLiteral(" added to the catalogue %1.").arg(run->path);
        if (!totals.ranThrough) {
            state.statusOfFiles.messages
                << QStringLiteral("Add to Catalogue was stopped: not every archive was added.");
            run->summary.prepend(QStringLiteral("Aborted: "));
        }
        ui.SetStatus(run->summary);
        ui.showStatusOfFiles();
    };
    plan.finished = [run, done](const BatchTotals&) {
        if (done) done(run->summary);
    };
    s.runBatch(std::move(plan));
}

CatalogueOutcome AddToCatalogueInBatch(Session& s, const QString& catalogPath, const QStringList& archives,
                                       bool* aborted) {
    struct Run {
        std::unique_ptr<Catalogue> catalogue;
        CatalogueOutcome outcome;
        bool ranThrough = false;
    };
    auto run = std::make_shared<Run>();
    run->catalogue = Catalogue::open(catalogPath, Catalogue::Mode::Create, &run->outcome.error);
    if (!run->catalogue || !run->catalogue->begin(&run->outcome.error)) return run->outcome;
    BatchPlan plan;
    plan.counters = BatchPlan::Counters::Off;
    plan.step = [](StepContext& ctx) {
        CatalogueCandidate read = ReadForCatalogue(ctx.engine, ctx.archive, [&ctx](qint64 part, qint64 whole) {
            return ctx.goOn(whole > 0 ? int(part * 100 / whole) : 100);
        });
        if (read.stopped || ctx.cancelled()) return;
        ctx.record.result = std::move(read);
        ctx.record.verdict = Verdict::Done;
    };
    plan.commit = [run](int, const ArchiveRecord& record) {
        if (const auto* read = std::any_cast<CatalogueCandidate>(&record.result))
            run->outcome.lines << RecordInCatalogue(*run->catalogue, *read);
        return true;
    };
    plan.finished = [run](const BatchTotals& totals) { run->ranThrough = totals.ranThrough; };
    s.state.Dolist = archives;
    s.runBatch(std::move(plan));
    // What was recorded stays, Ctrl-C or not: each line said so.
    if (!run->catalogue->commit(&run->outcome.error)) run->outcome.lines.clear();
    run->catalogue.reset();
    if (aborted) *aborted = !run->ranThrough;
    return run->outcome;
}

}  // namespace quarrow

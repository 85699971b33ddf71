#include "batch/DoCheckReleases.h"

#include <QDir>
#include <QFileInfo>
#include <memory>

#include "batch/BatchRunner.h"
#include "batch/BusyState.h"
#include "batch/CatalogueCommands.h"
#include "batch/CheckReleases.h"
#include "batch/Session.h"
#include "core/CheckSettings.h"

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

// The busy state's steps, the same for both commands; false when nothing is selected.
bool startBusy(BusyState& busy, AppState& state) {
    state.AbortFlag = 0;
    if (!busy.CheckSelection()) return false;
    busy.ResetProgress();
    busy.ShowCounters(QStringLiteral("OFF"));
    busy.ShowStatusFrame();
    busy.DisableControls();
    return true;
}

void endBusy(BusyState& busy, Session& s) {
    s.ui.showStatusOfFiles();
    busy.HideStatusFrame();
    busy.EnableControls();
    s.state.Dolist.clear();
}

}  // namespace

void DoCheckReleases(Session& s, std::function<void()> done) {
    AppState& state = s.state;
    Ui& ui = s.ui;
    // Each worker reads its archives' facts into their own slots; the rest (catalogue, the
    // other archives of the directories, sets, SFV) needs them all and runs at the end.
    struct Run {
        CheckOptions options;
        FactsOptions read;
        QVector<ReleaseFacts> facts;
    };
    auto run = std::make_shared<Run>();
    BatchPlan plan;
    plan.counters = BatchPlan::Counters::Off;
    plan.prepare = [&state, run] {
        const CheckSettings settings = LoadCheckSettings(state);
        run->options.limits = settings.limits;
        run->options.nfoList = state.NfoList;
        run->options.catalogPath = CatalogPath(state, settings);
        run->read.nfoList = state.NfoList;
        run->facts.resize(state.Dolist.size());
        return true;
    };
    plan.step = [run](StepContext& ctx) {
        ctx.status(QStringLiteral("Checking:") + ctx.archive);
        run->facts[ctx.index] = ReadReleaseFacts(ctx.engine, QFileInfo(ctx.archive).absoluteFilePath(), run->read);
        ctx.record.verdict = QStringLiteral("done");
    };
    plan.ending = [&s, &state, &ui, run](const BatchTotals& totals) {
        const CheckOutcome outcome = FinishCheck(s.engine, run->facts, run->options, !totals.ranThrough);
        StatusOfFiles& status = state.statusOfFiles;
        status.checks = CheckRowsOf(outcome.report);
        for (const QString& error : outcome.errors) status.messages << error;
        if (outcome.aborted)
            status.messages << QStringLiteral("Check Releases was stopped: not every archive was checked.");
        for (auto it = outcome.report.marks.cbegin(); it != outcome.report.marks.cend(); ++it)
            state.releaseMarks.insert(it.key(), it.value());
        int faults = 0;
        for (const CheckRow& row : status.checks)
            if (!row.note) ++faults;
        ui.SetStatus(faults == 0 ? QStringLiteral("Checked %1 archive(s): nothing found.").arg(totals.done)
                                 : QStringLiteral("Checked %1 archive(s): %2 finding(s).").arg(totals.done).arg(faults));
        ui.showStatusOfFiles();
    };
    plan.finished = [done](const BatchTotals&) {
        if (done) done();
    };
    s.runBatch(std::move(plan));
}

void DoAddToCatalogue(Session& s) {
    AppState& state = s.state;
    Ui& ui = s.ui;
    BusyState busy(state, ui);
    if (!startBusy(busy, state)) return;
    const QString path = CatalogPath(state, LoadCheckSettings(state));
    ui.SetStatus(QStringLiteral("Adding to the catalogue..."));
    const CatalogueOutcome outcome = AddToCatalogue(s.engine, path, state.Dolist);
    if (!outcome.error.isEmpty()) {
        ui.messageBox({outcome.error, QString(), MsgButtons::Ok, MsgIcon::Critical, MsgAnswer::Ok});
    } else {
        int added = 0;
        for (const CatalogueLine& line : outcome.lines) {
            state.statusOfFiles.messages << line.path + QStringLiteral("  ") + line.text;
            if (!line.found && !line.failed) ++added;
        }
        ui.SetStatus(QStringLiteral("%1 archive(s) added to the catalogue %2.").arg(added).arg(path));
    }
    busy.entryDone(int(state.Dolist.size()), 0);
    endBusy(busy, s);
}

}  // namespace quarrow

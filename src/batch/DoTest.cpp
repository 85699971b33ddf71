#include "batch/DoTest.h"

#include "batch/StatusLog.h"
#include "zip/Reports.h"

namespace quarrow {

namespace {

void recordBad(StepContext& ctx) {
    AddBadZipRow(ctx.state.statusOfFiles, kHadAnError, ctx.archive, kBadZipsCaption);
    ++ctx.record.bad;
    ctx.record.verdict = QStringLiteral("bad");
}

}  // namespace

qint16 TestOneArchive(StepContext& ctx, SkippedReport skipped) {
    ZipEngine& engine = ctx.engine;
    engine.ArchivePath = ctx.archive;
    const qint16 code = engine.TestArchive(0);
    ctx.record.code = code;
    if (ctx.cancelled()) return code;
    if (code == ZipResult::FilesSkipped) {
        // Everything that could be tested is good: neither counter moves.
        ctx.record.verdict = QStringLiteral("skipped");
        if (skipped == SkippedReport::Line) {
            ctx.line(QStringLiteral("All files tested OK. (Some files were skipped)"));
        } else {
            ctx.notice({QStringLiteral("All files tested in the archive are OK.\r(Some files "
                                       "were skipped)"),
                        QString(), MsgButtons::Ok, MsgIcon::Information, MsgAnswer::Ok});
        }
    } else if (code != ZipResult::Success) {
        recordBad(ctx);
        ReportZipResult(ctx.state, engine, code, QStringLiteral("testing"));
    } else {
        engine.ArchivePath = ctx.archive;
        engine.FileSpec = QStringLiteral("*.*");
        const qint16 verify = engine.VerifyArchive();
        if (ctx.cancelled()) return code;
        if (verify < 1) {
            ++ctx.record.good;
            ctx.record.verdict = QStringLiteral("good");
        } else {
            // A failed structural check gives a row only.
            ctx.record.code = verify;
            recordBad(ctx);
        }
    }
    return code;
}

void DoTest(Session& s) {
    AppState& state = s.state;
    Ui& ui = s.ui;
    // A window that previews its current row keeps showing that archive: its caption and
    // texts stay, so the contents table and the viewed archive follow them. Otherwise the
    // contents table shows the last tested archive.
    const QString shown = ui.currentRowArchive();
    BatchPlan plan;
    plan.counters = BatchPlan::Counters::On;
    plan.beforeCheck = [&state] { state.statusOfFiles.badZips.clear(); };
    plan.started = [&state, &ui] {
        if (ui.listedFileCount() > 0) ui.scrollToFileRow(1);
        ui.setBadText(QStringLiteral("0"));
        ui.setGoodText(QStringLiteral("0"));
        state.AbortFlag = 0;
    };
    const bool listAfter = ui.showsContentsAfterBatch();
    plan.step = [shown, listAfter](StepContext& ctx) {
        ctx.status(QStringLiteral("Testing:") + ctx.archive);
        TestOneArchive(ctx, SkippedReport::Line);
        // The contents table is listed again once the whole batch was tested.
        if (listAfter && ctx.last && !ctx.cancelled()) {
            ctx.clearRows();
            ctx.engine.ArchivePath = shown.isEmpty() ? ctx.archive : shown;
            ctx.engine.FileSpec = QStringLiteral("*.*");
            ctx.engine.ListContents();
            ctx.record.contents = ctx.rows();
        }
    };
    plan.ending = [&state, &ui, shown](const BatchTotals& totals) {
        if (totals.ranThrough && totals.lastContents) {
            ui.clearContents();
            ui.addContentsRows(*totals.lastContents);
            ui.contentsListed();
        }
        // The contents commands work on the archive the table shows.
        if (!shown.isEmpty()) state.ZipName = shown;
        ui.showStatusOfFiles();
    };
    s.runBatch(std::move(plan));
}

}  // namespace quarrow

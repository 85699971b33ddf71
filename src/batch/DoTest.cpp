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
    BatchPlan plan;
    plan.counters = BatchPlan::Counters::On;
    plan.beforeCheck = [&state] { state.statusOfFiles.badZips.clear(); };
    plan.started = [&state, &ui] {
        if (ui.listedFileCount() > 0) ui.scrollToFileRow(1);
        ui.setBadText(QStringLiteral("0"));
        ui.setGoodText(QStringLiteral("0"));
        state.AbortFlag = 0;
    };
    plan.step = [](StepContext& ctx) {
        ctx.status(QStringLiteral("Testing:") + ctx.archive);
        TestOneArchive(ctx, SkippedReport::Line);
        // The contents table shows the last archive once the whole batch was tested.
        if (ctx.last && !ctx.cancelled()) {
            ctx.clearRows();
            ctx.engine.ArchivePath = ctx.archive;
            ctx.engine.FileSpec = QStringLiteral("*.*");
            ctx.engine.ListContents();
            ctx.record.contents = ctx.rows();
        }
    };
    plan.ending = [&ui](const BatchTotals& totals) {
        if (totals.ranThrough && totals.lastContents) {
            ui.clearContents();
            for (const ContentsRow& row : *totals.lastContents) ui.addContentsRow(row);
        }
        ui.showStatusOfFiles();
    };
    s.runBatch(std::move(plan));
}

}  // namespace quarrow

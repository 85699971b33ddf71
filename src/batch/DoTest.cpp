#include "batch/DoTest.h"

#include "batch/Reports.h"
#include "batch/StatusLog.h"

namespace quarrow {

namespace {

void recordBad(StepContext& ctx) {
    AddBadZipRow(ctx.state.statusOfFiles, kHadAnError, ctx.archive, kBadZipsCaption);
    ++ctx.record.bad;
    ctx.record.verdict = Verdict::Bad;
}

// A program that could not read the archive at all (missing, crashed, stuck) says nothing
// of its bytes: such an archive is unsupported, never bad.
bool UnreadableFormat(qint16 code) {
    return code == ZipResult::Unsupported || code == ZipResult::ToolMissing ||
           code == ZipResult::ToolTimedOut;
}

// Which kinds of files a test left out, from its skip reports.
struct Skips {
    int unknownMethod = 0;
    int encrypted = 0;
};

}  // namespace

qint16 TestOneArchive(StepContext& ctx, SkippedReport skipped) {
    ZipEngine& engine = ctx.engine;
    engine.ArchivePath = ctx.archive;
    Skips skips;
    const auto forward = engine.SkippingFile;
    engine.SkippingFile = [&skips, &forward](const QString& name, qint16 reason) {
        if (reason == SkipReason::UnknownCompression) ++skips.unknownMethod;
        if (reason == SkipReason::Password) ++skips.encrypted;
        if (forward) forward(name, reason);
    };
    const qint16 code = engine.TestArchive(0);
    const QString reason = engine.FailureReason;
    engine.SkippingFile = forward;
    ctx.record.code = code;
    if (ctx.cancelled()) return code;
    if (code == ZipResult::FilesSkipped) {
        // Everything that could be tested is good: the good and bad counters stay.
        if (skips.unknownMethod > 0) {
            ctx.record.verdict = Verdict::Unsupported;
            ++ctx.record.unsupported;
            ctx.line(QStringLiteral("Unsupported: %1 file(s) use a compression method Quarrow "
                                    "cannot read%2.")
                         .arg(skips.unknownMethod)
                         .arg(reason.isEmpty() ? QString() : QStringLiteral(": ") + reason));
        } else if (skips.encrypted > 0) {
            ctx.record.verdict = Verdict::Encrypted;
            ++ctx.record.encrypted;
        } else {
            ctx.record.verdict = Verdict::Skipped;
        }
        if (skips.encrypted > 0)
            ctx.line(QStringLiteral("Encrypted: %1 file(s) not tested without the password; "
                                    "the others tested OK.")
                         .arg(skips.encrypted));
        if (skipped == SkippedReport::Line) {
            ctx.line(QStringLiteral("All files tested OK. (Some files were skipped)"));
        } else {
            ctx.notice({QStringLiteral("All files tested in the archive are OK.\r(Some files "
                                       "were skipped)"),
                        QString(), MsgButtons::Ok, MsgIcon::Information, MsgAnswer::Ok});
        }
    } else if (UnreadableFormat(code)) {
        ctx.record.verdict = Verdict::Unsupported;
        ++ctx.record.unsupported;
        ReportZipResult(ctx.state, engine, code, QStringLiteral("testing"));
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
            ctx.record.verdict = Verdict::Good;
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
        state.AbortFlag = false;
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

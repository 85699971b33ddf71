#include "batch/UpdateComments.h"

#include <memory>

#include "batch/FileDialogs.h"
#include "batch/Reports.h"

namespace quarrow {

void UpdateComments(Session& session) {
    AppState& state = session.state;
    Ui& ui = session.ui;
    auto text = std::make_shared<QByteArray>();

    BatchPlan plan;
    plan.changesArchives = true;
    plan.counters = BatchPlan::Counters::Off;
    plan.pollsAbort = false;
    plan.prepare = [&state, &ui, text] {
        *text = PickCommentFile(state, ui);
        // An empty text is meant only when it came from a readable, empty comment file; a
        // cancelled dialog or an unreadable file must not wipe every comment of the batch.
        if (text->isEmpty() && !CommentFileMeantEmpty(state.settings.CommentFile)) {
            if (state.settings.CommentFile.isEmpty())
                ui.SetStatus(QStringLiteral("No comment file chosen: no comment was changed."));
            return false;
        }
        return true;
    };
    plan.step = [text](StepContext& ctx) {
        ctx.status(QStringLiteral("Updating comment to:") + ctx.archive);
        ctx.engine.SafeMode = false;
        ctx.engine.ArchivePath = ctx.archive;
        const qint16 code = ctx.engine.setCommentText(*text);
        ctx.record.code = code;
        ReportZipResult(ctx.state, ctx.engine, code, QStringLiteral("updating"));
        if (code > 0) ++ctx.record.failedSteps;
    };
    plan.ending = [&ui](const BatchTotals& totals) {
        if (totals.linesAdded > 0) ui.showStatusOfFiles();
    };
    session.runBatch(std::move(plan));
}

}  // namespace quarrow

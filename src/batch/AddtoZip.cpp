/*
 * Adds the files picked in one dialog to every archive of the batch. The dialog result is turned
 * into two CR-separated lists: full paths, which the engine reads from, and bare names, which find
 * the new entries afterwards. AddtoZip puts both into a plan of callbacks and hands it to the
 * session: options and step serve the archives, ending and finished update the window from the
 * totals.
 */
#include "batch/AddtoZip.h"

#include <memory>

#include "batch/FileDialogs.h"
#include "batch/Reports.h"
#include "core/DialogResult.h"
#include "core/FileHelpers.h"

namespace quarrow {

namespace {

// Dialog entries are numbered from 1 and empty names are left out. With namesOnly, /a/b.txt and
// /c/d.txt give "b.txt" and "d.txt", each followed by CR.
QString pickedSpec(const QString& dialogResult, bool namesOnly) {
    QString spec;
    const int count = CountDialogFiles(dialogResult);
    for (int k = 1; k <= count; ++k) {
        const QString path = DialogFileAt(dialogResult, k);
        const QString name = namesOnly ? FileNameOf(path) : path;
        if (!name.isEmpty()) spec += name + QLatin1Char('\r');
    }
    return spec;
}

}  // namespace

QString AddFilesSpec(const QString& dialogResult) {
    return pickedSpec(dialogResult, false);
}

QString AddedNamesSpec(const QString& dialogResult) {
    return pickedSpec(dialogResult, true);
}

void AddtoZip(Session& session) {
    Ui& ui = session.ui;
    auto picked = std::make_shared<QString>();

    BatchPlan plan;
    plan.changesArchives = true;
    plan.clearAbort = false;
    plan.checkSelection = false;  // an empty batch still refreshes the file table
    plan.pollsAbort = false;      // every archive gets the files
    *picked = PickAddFiles(ui, QStringLiteral("Add files"));
    // Nothing picked: returns before runBatch, so the batch is not started.
    if (picked->isEmpty()) return;
    const int count = CountDialogFiles(*picked);
    for (int k = 1; k <= count; ++k)
        ui.SetStatus(QStringLiteral("Adding ") + DialogFileAt(*picked, k));
    const QString spec = AddFilesSpec(*picked);
    const QString names = AddedNamesSpec(*picked);

    // The lists are captured by value, so the callbacks do not depend on this function's locals.
    plan.options = [spec] {
        EngineOptions options = BatchEngineOptions();
        options.FileSpec = spec;
        return options;
    };
    plan.step = [names](StepContext& ctx) {
        ZipEngine& engine = ctx.engine;
        SetZipOptions(ctx.state, engine);
        // Set after SetZipOptions so that this value stands; the listing by bare names below
        // relies on it.
        engine.KeepPaths = false;
        ctx.status(QStringLiteral("Adding File:") + ctx.archive);
        engine.ArchivePath = ctx.archive;
        const qint16 code = engine.AddFiles(0);
        ctx.record.code = code;
        ReportAddResult(ctx.state, [&ctx](const MessageBox& box) { ctx.notice(box); }, engine,
                        code);
        // Only a positive code counts as a failed step.
        if (code > 0) ++ctx.record.failedSteps;
        ctx.status(QStringLiteral("Finished adding files to:") + ctx.archive);
        // The last archive's new entries join the contents table. They are stored under
        // their names alone, so the listing matches the names, not the paths on disk.
        if (ctx.last) {
            engine.FileSpec = names;
            engine.ListContents();
            ctx.record.contents = ctx.rows();
        }
    };
    plan.ending = [&ui](const BatchTotals& totals) {
        ui.rescanDirectory();
        // Set only when a step handed over contents rows, which the last archive's step does.
        if (totals.lastContents) {
            ui.addContentsRows(*totals.lastContents);
            ui.contentsListed();
        }
    };
    plan.finished = [&ui](const BatchTotals& totals) {
        if (totals.linesAdded > 0) ui.showStatusOfFiles();
    };
    session.runBatch(std::move(plan));
}

}  // namespace quarrow

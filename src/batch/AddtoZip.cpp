#include "batch/AddtoZip.h"

#include "batch/BusyState.h"
#include "batch/FileDialogs.h"
#include "core/DialogResult.h"
#include "core/FileHelpers.h"
#include "zip/Reports.h"

namespace quarrow {

QString AddFilesSpec(const QString& dialogResult) {
    QString spec;
    const int count = CountDialogFiles(dialogResult);
    for (int k = 1; k <= count; ++k) {
        const QString name = DialogFileAt(dialogResult, k);
        if (!name.isEmpty()) spec += name + QLatin1Char('\r');
    }
    return spec;
}

QString AddedNamesSpec(const QString& dialogResult) {
    QString spec;
    const int count = CountDialogFiles(dialogResult);
    for (int k = 1; k <= count; ++k) {
        const QString name = FileNameOf(DialogFileAt(dialogResult, k));
        if (!name.isEmpty()) spec += name + QLatin1Char('\r');
    }
    return spec;
}

void AddtoZip(Session& session) {
    AppState& state = session.state;
    Ui& ui = session.ui;
    ZipEngine& engine = session.engine;
    BusyState busy(state, ui);

    const QString picked = PickAddFiles(ui, QStringLiteral("Add files"));
    if (picked.isEmpty()) return;
    const int count = CountDialogFiles(picked);
    for (int k = 1; k <= count; ++k)
        ui.SetStatus(QStringLiteral("Adding ") + DialogFileAt(picked, k));
    const QString spec = AddFilesSpec(picked);

    busy.ResetProgress();
    busy.ShowStatusFrame();
    busy.DisableControls();
    const QStringList batch = state.Dolist;
    const qsizetype linesBefore = state.statusOfFiles.messages.size();
    int filesLeft = int(batch.size());

    SetZipOptions(state, engine);
    engine.KeepPaths = false;
    engine.FileSpec = spec;
    for (int i = 0; i < batch.size(); ++i) {
        ui.setFileProgress(0);
        state.ZipName = batch.at(i);
        ui.SetStatus(QStringLiteral("Adding File:") + state.ZipName);
        engine.ArchivePath = state.ZipName;
        ReportAddResult(state, ui, engine, engine.AddFiles(0));
        ui.SetStatus(QStringLiteral("Finished adding files to:") + state.ZipName);
        busy.entryDone(i + 1, --filesLeft);
    }

    ui.rescanDirectory();
    ui.processEvents();
    // The last archive's new entries join the contents table. They are stored under their
    // names alone, so the listing matches the names, not the paths on disk; with no archive
    // there is nothing of this run to list.
    if (!batch.isEmpty()) {
        engine.FileSpec = AddedNamesSpec(picked);
        engine.ListContents();
    }

    busy.HideStatusFrame();
    busy.EnableControls();
    state.Dolist.clear();
    if (state.statusOfFiles.messages.size() > linesBefore) ui.showStatusOfFiles();
}

}  // namespace quarrow

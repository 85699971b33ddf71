#include "batch/UpdateComments.h"

#include <QFileInfo>

#include "batch/BusyState.h"
#include "batch/FileDialogs.h"
#include "core/FileHelpers.h"
#include "zip/Reports.h"

namespace quarrow {

namespace {

// An empty text is meant only when it came from a readable, empty comment file; a
// cancelled dialog or an unreadable file must not wipe every comment of the batch.
bool meantEmpty(const QString& commentFile) {
    if (commentFile.isEmpty()) return false;
    QString found = FindExisting(commentFile);
    if (found.isEmpty()) found = commentFile;
    const QFileInfo info(found);
    return info.isFile() && info.isReadable() && info.size() == 0;
}

}  // namespace

void UpdateComments(Session& session) {
    AppState& state = session.state;
    Ui& ui = session.ui;
    ZipEngine& engine = session.engine;
    BusyState busy(state, ui);

    state.AbortFlag = 0;
    if (!busy.CheckSelection()) return;
    const QByteArray text = PickCommentFile(state, ui);
    if (text.isEmpty() && !meantEmpty(state.settings.CommentFile)) {
        if (state.settings.CommentFile.isEmpty())
            ui.SetStatus(QStringLiteral("No comment file chosen: no comment was changed."));
        return;
    }

    busy.ResetProgress();
    busy.ShowCounters(QStringLiteral("OFF"));
    busy.ShowStatusFrame();
    busy.DisableControls();
    const QStringList batch = state.Dolist;
    const qsizetype linesBefore = state.statusOfFiles.messages.size();
    int filesLeft = int(batch.size());
    for (int i = 0; i < batch.size(); ++i) {
        ui.setFileProgress(0);
        const QString& entry = batch.at(i);
        ui.SetStatus(QStringLiteral("Updating comment to:") + entry);
        state.ZipName = entry;
        engine.SafeMode = false;
        engine.ArchivePath = entry;
        ReportZipResult(state, engine, engine.setCommentText(text), QStringLiteral("updating"));
        busy.entryDone(i + 1, --filesLeft);
    }
    busy.HideStatusFrame();
    busy.EnableControls();
    state.Dolist.clear();
    if (state.statusOfFiles.messages.size() > linesBefore) ui.showStatusOfFiles();
}

}  // namespace quarrow

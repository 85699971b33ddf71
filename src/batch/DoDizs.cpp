#include "batch/DoDizs.h"

#include <QFile>
#include <QFileInfo>

#include "batch/BusyState.h"
#include "batch/Preview.h"
#include "core/Cp437.h"
#include "core/FileHelpers.h"
#include "zip/Reports.h"

namespace quarrow {

namespace {

bool writeDescription(const QString& path, const QByteArray& bytes, QString* error) {
    // The work directory's own file: a link there is replaced, never written through (the
    // save below would write to wherever it points).
    QFile link(path);
    if (QFileInfo(path).isSymLink() && !link.remove()) {
        *error = link.errorString();
        return false;
    }
    // Written beside and renamed, so a failed write keeps the old description whole.
    return WriteFileSafely(path, bytes, error);
}

void tell(Ui& ui, const QString& text) {
    ui.messageBox({text, QString(), MsgButtons::Ok, MsgIcon::Warning, MsgAnswer::Ok});
}

}  // namespace

QString DescriptionFilePath(const Settings& settings) {
    if (settings.WorkPath.isEmpty()) return {};
    return JoinPath(settings.WorkPath, QStringLiteral("file_id.diz"));
}

QByteArray DescriptionFileBytes(const QString& text, bool* lossless) {
    // A text box hands its lines back joined by LF (or by the Unicode separators); the
    // description file is DOS text.
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    lines.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    lines.replace(QChar::LineSeparator, QLatin1Char('\n'));
    while (lines.endsWith(QLatin1Char('\n'))) lines.chop(1);
    lines.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    lines += QStringLiteral("\r\n");
    return unicodeToCp437(lines, lossless);
}

void DoDizs(Session& session) {
    AppState& state = session.state;
    Ui& ui = session.ui;
    ZipEngine& engine = session.engine;
    BusyState busy(state, ui);

    state.AbortFlag = 0;
    if (!busy.CheckSelection()) return;
    busy.ResetProgress();

    if (WorkDirectory(state).isEmpty()) {
        tell(ui, MissingWorkDirText(state) + QStringLiteral(" No archive was changed."));
        return;
    }
    const QString path = DescriptionFilePath(state.settings);
    state.WorkFile = path;
    ClearAttributes(path, &ui);

    bool lossless = true;
    // The previewed description, untouched, goes back as the bytes it was read from (SAUCE
    // and all); an edited one in the character set it was read in.
    const QByteArray bytes = WriteBackBytes(state.DizSource, ui.descriptionText(), &lossless);
    if (!lossless) {
        const MsgAnswer answer = ui.messageBox(
            {QStringLiteral("The description holds characters that ") +
                 (state.DizSource.isNull() ||
                          state.DizSource.encoding.encoding == TextEncoding::Cp437
                      ? QStringLiteral("code page 437")
                      : EncodingName(state.DizSource.encoding.encoding)) +
                 QStringLiteral(" cannot show; they would be written as \"?\". Add it anyway?"),
             QString(), MsgButtons::YesNo, MsgIcon::Critical, MsgAnswer::No});
        if (answer != MsgAnswer::Yes) return;
    }
    QString error;
    if (!writeDescription(path, bytes, &error)) {
        tell(ui, QStringLiteral("The description could not be written to ") + path +
                     QStringLiteral(": ") + error + QStringLiteral(". No archive was changed."));
        return;
    }

    busy.ShowStatusFrame();
    busy.DisableControls();
    const QStringList batch = state.Dolist;
    const qsizetype linesBefore = state.statusOfFiles.messages.size();
    int filesLeft = int(batch.size());
    for (int i = 0; i < batch.size(); ++i) {
        ui.setFileProgress(0);
        ui.processEvents();  // an "Abort" click reaches the flag between archives
        if (state.AbortFlag == 1) break;
        const QString& entry = batch.at(i);
        state.ZipName = entry;
        ui.SetStatus(QStringLiteral("Adding File_id.diz :") + entry);
        engine.IncludeFolders = false;
        engine.Recurse = false;
        engine.KeepPaths = false;
        engine.SafeMode = false;
        engine.FileSpec = path + QLatin1Char('\r');
        engine.ArchivePath = entry;
        // A failed add is a message line like any other engine failure, not silence.
        ReportZipResult(state, engine, engine.AddFiles(0), QStringLiteral("adding"));
        busy.entryDone(i + 1, --filesLeft);
    }
    busy.HideStatusFrame();
    busy.EnableControls();
    if (state.statusOfFiles.messages.size() > linesBefore) ui.showStatusOfFiles();
}

}  // namespace quarrow

#include "batch/DoUnZip.h"

#include <QFileInfo>

#include "batch/BusyState.h"
#include "core/DirectoryScan.h"
#include "core/FileHelpers.h"

namespace quarrow {

QString NamedFilesSpec(const QString& text) {
    QString spec;
    QString name;
    bool quoted = false;
    auto flush = [&] {
        if (!name.isEmpty()) spec += name + QLatin1Char('\r');
        name.clear();
    };
    for (const QChar c : text) {
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            if (!quoted) flush();
        } else if (!quoted && (c.isSpace() || c == QLatin1Char(',') || c == QLatin1Char(';'))) {
            flush();
        } else if (c != QLatin1Char('\r') && c != QLatin1Char('\n')) {
            name += c;
        }
    }
    flush();
    return spec.isEmpty() ? QStringLiteral("*.*") : spec;
}

void ApplyExtractChoice(Session& s, const std::optional<ExtractChoice>& choice) {
    AppState& state = s.state;
    ZipEngine& engine = s.engine;
    if (!choice) {
        state.AbortFlag = 1;
        return;
    }
    engine.FileSpec = choice->files == ExtractChoice::Files::Named
                          ? NamedFilesSpec(choice->namedFiles)
                          : QStringLiteral("*.*");
    engine.KeepPaths = choice->fullDirectories;
    switch (choice->overwrite) {
        case ExtractChoice::Overwrite::Never:
            engine.OverwriteMode = 1;
            break;
        case ExtractChoice::Overwrite::Ask:
            engine.OverwriteMode = 0;
            break;
        case ExtractChoice::Overwrite::Always:
            engine.OverwriteMode = 2;
            break;
    }
    // An empty box would make the target the file-system root.
    if (choice->target.trimmed().isEmpty()) {
        s.ui.messageBox({QStringLiteral("Choose the directory to extract the archives to."),
                         QString(), MsgButtons::Ok, MsgIcon::Warning, MsgAnswer::Ok});
        state.AbortFlag = 1;
        return;
    }
    state.PickedDir = WithSeparator(choice->target);
    if (EnsureDir(state.PickedDir, s.ui)) {
        // The existence test ignores letter case; extract into the directory it found.
        const QString found = FindExisting(state.PickedDir);
        if (found.compare(state.PickedDir.chopped(1), Qt::CaseInsensitive) == 0 &&
            QFileInfo(found).isDir())
            state.PickedDir = WithSeparator(found);
        engine.TargetDir = state.PickedDir;
        state.AbortFlag = 0;
    } else {
        state.AbortFlag = 1;
    }
}

void DoUnZip(Session& s) {
    AppState& state = s.state;
    Ui& ui = s.ui;
    ZipEngine& engine = s.engine;
    BusyState busy(state, ui);

    state.AbortFlag = 0;
    if (!busy.CheckSelection()) return;
    busy.ResetProgress();
    ApplyExtractChoice(s, ui.chooseExtract());
    if (state.AbortFlag == 1) return;

    busy.ShowCounters(QStringLiteral("OFF"));
    busy.ShowStatusFrame();
    busy.DisableControls();
    const QStringList batch = state.Dolist;
    int filesLeft = int(batch.size());
    ui.setTotalText(QString::number(filesLeft));
    ui.setFilesLeftText(QString::number(filesLeft));

    for (int i = 0; i < batch.size(); ++i) {
        ui.setFileProgress(0);
        if (state.AbortFlag == 1) break;
        ui.SetStatus(QStringLiteral("Unziping File:") + batch[i]);
        state.ZipName = batch[i];
        engine.ArchivePath = batch[i];
        // A Cancel in the replace prompt stops one archive, not the ones after it.
        engine.CancelOperation = false;
        engine.Extract(0);
        --filesLeft;
        busy.entryDone(i + 1, filesLeft);
        ui.processEvents();
    }

    busy.HideStatusFrame();
    busy.EnableControls();
    state.Dolist.clear();
}

namespace {
FileFacts factsOf(const QString& path) {
    const QFileInfo info(path);
    FileFacts facts;
    facts.path = path;
    if (info.exists()) {
        facts.size = QString::number(info.size());
        facts.date = DateTimeText(info.lastModified());
    }
    return facts;
}
}  // namespace

qint16 AskReplace(Session& s, int index, const QString& targetPath) {
    const QStringList& batch = s.state.Dolist;
    const QString source = index >= 0 && index < batch.size() ? batch[index] : QString();
    const int answer = s.ui.askFileExists(factsOf(targetPath), factsOf(source));
    s.state.ReplaceAnswer = answer == 1 || answer == 2 ? qint16(answer) : qint16(0);
    return s.state.ReplaceAnswer;
}

}  // namespace quarrow

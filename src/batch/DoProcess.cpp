#include "batch/DoProcess.h"

#include <QFile>
#include <QFileInfo>

#include "batch/BusyState.h"
#include "batch/DoTest.h"
#include "batch/FileDialogs.h"
#include "core/FileHelpers.h"
#include "core/Wildcard.h"
#include "zip/Reports.h"
#include "zip/ResultMessages.h"

namespace quarrow {

QString RandomNfoName(const QString& nfoFile, int number) {
    const QString fileName = FileNameOf(nfoFile);
    if (fileName.size() < 4) return {};
    const QString base = fileName.left(fileName.size() - 4);
    if (base.size() >= 8) return {};
    const QString digits = QStringLiteral("000000") + QString::number(number);
    return base + digits.right(8 - base.size()) + QStringLiteral(".nfo");
}

int DrawNfoNumber(AppState& state) {
    const double u = state.RandomNumber();
    return int(u * 999999.0 + 1.0);
}

CleanListResult BuildCleanList(const QVector<ContentsRow>& rows, const QStringList& shitlist) {
    CleanListResult result;
    for (const ContentsRow& row : rows) {
        const QString name = row.name.toUpper();
        for (const QString& entry : shitlist) {
            if (entry.toUpper() != name) continue;
            if (HasWildcard(name) || name.contains(QLatin1Char('\r')))
                result.refused << row.name;
            else
                result.cleanList += name + QLatin1Char('\r');
            break;
        }
    }
    return result;
}

namespace {

void addMessage(AppState& state, const QString& message) {
    state.statusOfFiles.messages << state.ZipName + QStringLiteral("  ") + message;
}

// The file to add to the archive, or empty with the reason in the message list.
QString nfoToAdd(Session& s) {
    AppState& state = s.state;
    const Settings& settings = state.settings;
    const QString nfo = settings.NfoFile;
    if (nfo.isEmpty()) {
        addMessage(state, QStringLiteral("No NFO added: no NFO file is set."));
        return {};
    }
    if (FileNameOf(nfo).size() < 4) {
        addMessage(state, QStringLiteral("No NFO added: the NFO file name '") + nfo +
                              QStringLiteral("' is too short."));
        return {};
    }
    if (!QFileInfo(nfo).isFile()) {
        addMessage(state, QStringLiteral("No NFO added: the NFO file '") + nfo +
                              QStringLiteral("' does not exist."));
        return {};
    }
    if (settings.RandomNfo != 1) return nfo;
    const QString name = RandomNfoName(nfo, DrawNfoNumber(state));
    if (name.isEmpty()) return nfo;  // a base of eight or more is added as it is

    const QString copy = JoinPath(settings.WorkPath, name);
    QFile::remove(copy);
    if (!QFile::copy(nfo, copy)) {
        addMessage(state, QStringLiteral("No NFO added: could not copy the NFO file to '") + copy +
                              QStringLiteral("'."));
        return {};
    }
    return copy;
}

// A refused change must not pass for done: the engine leaves the archive as it was, and the
// line says which change is missing.
void reportChange(Session& s, qint16 code, const QString& word, const QString& notDone) {
    const bool multidisk = code == ZipResult::DiskFull && s.engine.MultidiskMode();
    const QString message = ResultMessage(code, word, multidisk);
    if (!message.isEmpty()) addMessage(s.state, notDone + message);
}

void processOne(Session& s, const QString& archive, const QByteArray& commentBody,
                TestCounters& counters) {
    AppState& state = s.state;
    Ui& ui = s.ui;
    ZipEngine& engine = s.engine;

    engine.FileSpec = QStringLiteral("*.*");
    TestOneArchive(s, archive, counters, SkippedReport::Box);

    ui.clearContents();
    engine.ArchivePath = archive;
    engine.FileSpec = QStringLiteral("*.*");
    engine.ListContents();

    ui.SetStatus(QStringLiteral("Cleaning File:") + archive);
    const CleanListResult clean = BuildCleanList(ui.contentsRows(), state.Shitlist);
    for (const QString& name : clean.refused)
        addMessage(state, QStringLiteral("Not removed: '") + name +
                              QStringLiteral("' holds wildcard characters."));
    SetZipOptions(state, engine);
    engine.KeepPaths = false;
    if (!clean.cleanList.isEmpty()) {
        engine.FileSpec = clean.cleanList;
        engine.ArchivePath = archive;
        reportChange(s, engine.RemoveFiles(), QStringLiteral("removing"),
                     QStringLiteral("Unwanted files not removed: "));
    }

    ui.SetStatus(QStringLiteral("Updating Zip Comment:") + archive);
    engine.ArchivePath = archive;
    reportChange(s, engine.setCommentText(commentBody), QStringLiteral("commenting"),
                 QStringLiteral("Comment not changed: "));

    ui.SetStatus(QStringLiteral("Adding File to:") + archive);
    ui.setFileProgress(0);
    // Adding creates a missing archive; one that vanished must not come back holding only
    // the NFO.
    if (!QFileInfo(archive).isFile()) {
        addMessage(state, QStringLiteral("No NFO added: the archive no longer exists."));
        return;
    }
    const QString file = nfoToAdd(s);
    if (file.isEmpty()) return;
    engine.IncludeFolders = false;
    engine.Recurse = false;
    engine.KeepPaths = false;
    engine.FileSpec = file;
    engine.ArchivePath = archive;
    ReportAddResult(state, ui, engine, engine.AddFiles(0));

    ui.SetStatus(QStringLiteral("Finished adding files, updating list."));
    // The entry was stored under its bare name at the top level.
    engine.FileSpec = QStringLiteral("/") + FileNameOf(file) + QLatin1Char('\r');
    engine.ListContents();
}

}  // namespace

void DoProcess(Session& s) {
    AppState& state = s.state;
    Ui& ui = s.ui;
    BusyState busy(state, ui);

    state.AbortFlag = 0;
    state.statusOfFiles.badZips.clear();
    if (!busy.CheckSelection()) return;
    busy.ResetProgress();
    busy.ShowCounters(QStringLiteral("ON"));
    const QByteArray commentBody = PickCommentFile(state, ui);
    busy.ShowStatusFrame();
    busy.DisableControls();

    TestCounters counters;
    ui.setGoodText(QStringLiteral("0"));
    ui.setBadText(QStringLiteral("0"));
    state.AbortFlag = 0;
    const QStringList batch = state.Dolist;
    int filesLeft = int(batch.size());

    for (int i = 0; i < batch.size(); ++i) {
        ui.setFileProgress(0);
        state.ZipName = batch[i];
        ui.SetStatus(QStringLiteral("Testing:") + state.ZipName);
        if (state.AbortFlag == 1) break;
        processOne(s, state.ZipName, commentBody, counters);
        --filesLeft;
        busy.entryDone(i + 1, filesLeft);
        ui.processEvents();
    }

    ui.showStatusOfFiles();
    ui.clearContents();
    busy.HideStatusFrame();
    busy.EnableControls();
    state.Dolist.clear();
}

}  // namespace quarrow

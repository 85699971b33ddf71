#include "batch/DoTest.h"

#include "batch/BusyState.h"
#include "batch/StatusLog.h"
#include "zip/Reports.h"

namespace quarrow {

namespace {

void recordBad(Session& s, const QString& archive, TestCounters& counters) {
    AddBadZipRow(s.state.statusOfFiles, kHadAnError, archive, kBadZipsCaption);
    ++counters.bad;
    s.ui.setBadText(QString::number(counters.bad));
}

}  // namespace

qint16 TestOneArchive(Session& s, const QString& archive, TestCounters& counters,
                      SkippedReport skipped) {
    ZipEngine& engine = s.engine;
    engine.ArchivePath = archive;
    const qint16 code = engine.TestArchive(0);
    if (code == ZipResult::FilesSkipped) {
        // Everything that could be tested is good: neither counter moves.
        if (skipped == SkippedReport::Line) {
            s.state.statusOfFiles.messages
                << s.state.ZipName +
                       QStringLiteral("  All files tested OK. (Some files were skipped)");
        } else {
            s.ui.messageBox({QStringLiteral("All files tested in the archive are OK.\r(Some files "
                                            "were skipped)"),
                             QString(), MsgButtons::Ok, MsgIcon::Information, MsgAnswer::Ok});
        }
    } else if (code != ZipResult::Success) {
        recordBad(s, archive, counters);
        ReportZipResult(s.state, engine, code, QStringLiteral("testing"));
    } else {
        engine.ArchivePath = archive;
        engine.FileSpec = QStringLiteral("*.*");
        if (engine.VerifyArchive() < 1) {
            ++counters.good;
            s.ui.setGoodText(QString::number(counters.good));
        } else {
            // A failed structural check gives a row only.
            recordBad(s, archive, counters);
        }
    }
    return code;
}

void DoTest(Session& s) {
    AppState& state = s.state;
    Ui& ui = s.ui;
    BusyState busy(state, ui);

    state.AbortFlag = 0;
    state.statusOfFiles.badZips.clear();
    if (!busy.CheckSelection()) return;
    busy.ResetProgress();
    busy.ShowCounters(QStringLiteral("ON"));
    busy.ShowStatusFrame();
    busy.DisableControls();
    if (ui.listedFileCount() > 0) ui.scrollToFileRow(1);

    ui.setBadText(QStringLiteral("0"));
    ui.setGoodText(QStringLiteral("0"));
    TestCounters counters;
    state.AbortFlag = 0;
    const QStringList batch = state.Dolist;
    int filesLeft = int(batch.size());
    bool ranThrough = true;

    for (int i = 0; i < batch.size(); ++i) {
        ui.setFileProgress(0);
        state.ZipName = batch[i];
        ui.SetStatus(QStringLiteral("Testing:") + state.ZipName);
        if (state.AbortFlag == 1) {
            ranThrough = false;
            break;
        }
        TestOneArchive(s, state.ZipName, counters, SkippedReport::Line);
        --filesLeft;
        busy.entryDone(i + 1, filesLeft);
        // The "Abort" click gets through between archives even when an archive raised no
        // progress event.
        ui.processEvents();
    }

    if (ranThrough) {
        ui.clearContents();
        s.engine.ListContents();
    }
    ui.showStatusOfFiles();
    busy.HideStatusFrame();
    busy.EnableControls();
    state.Dolist.clear();
}

}  // namespace quarrow

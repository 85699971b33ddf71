#include "batch/DoFileOp.h"

#include <QFile>
#include <QFileInfo>

#include "batch/BusyState.h"
#include "batch/DoUnZip.h"
#include "batch/SafeCopy.h"
#include "core/Favorites.h"
#include "core/FileHelpers.h"

namespace quarrow {

namespace {

class Run {
public:
    Run(Session& session, int kind)
        : session_(session), state_(session.state), ui_(session.ui), kind_(kind) {}

    void file(int index, const QString& path) {
        if (kind_ == kDeleteFiles) {
            ui_.SetStatus(QStringLiteral("Deleting File:") + path);
            QFile file(path);
            if (!file.remove())
                report(path, QStringLiteral("Could not delete the file: ") + file.errorString());
            return;
        }
        const bool copy = kind_ == kCopyFiles;
        ui_.SetStatus((copy ? QStringLiteral("Copying File:") : QStringLiteral("Moving File:")) +
                      path);
        state_.PickedDir = WithSeparator(state_.PickedDir);
        const QString target = state_.PickedDir + FileNameOf(path);
        const QString verb = copy ? QStringLiteral("copy") : QStringLiteral("move");
        if (!QFileInfo(path).isFile()) {
            report(path, QStringLiteral("Could not ") + verb +
                             QStringLiteral(" the file: it no longer exists."));
            return;
        }
        // Before any prompt: replacing a file with itself would destroy it.
        if (SameFile(path, target)) {
            report(path, QStringLiteral("Not ") +
                             (copy ? QStringLiteral("copied") : QStringLiteral("moved")) +
                             QStringLiteral(": the target ") + target +
                             QStringLiteral(" is the file itself; it was left as it is."));
            return;
        }
        const QFileInfo existing(target);
        if (existing.isDir()) {
            report(path, QStringLiteral("Could not ") + verb + QStringLiteral(" the file to ") +
                             target + QStringLiteral(": a directory of that name is there."));
            return;
        }
        // The exact name: on a file system that tells case apart, a differently spelt file
        // is not replaced, and a dot file is replaced only after asking.
        if ((existing.exists() || existing.isSymLink()) && replaceState_ < 2) {
            replaceState_ = AskReplace(session_, index, target);
            if (replaceState_ == 0) return;
        }
        QString error;
        const auto progress = [this](int percent) {
            ui_.setFileProgress(percent);
            ui_.processEvents();
        };
        const bool done = copy ? SafeCopy(path, target, &error, progress)
                               : SafeMove(path, target, &error, progress);
        if (!done)
            report(path, QStringLiteral("Could not ") + verb + QStringLiteral(" the file to ") +
                             target + QStringLiteral(": ") + error);
    }

    bool anyReported() const { return reported_; }

private:
    void report(const QString& path, const QString& message) {
        ui_.SetStatus(message + QStringLiteral(" (") + path + QLatin1Char(')'));
        state_.statusOfFiles.messages << path + QStringLiteral("  ") + message;
        reported_ = true;
    }

    Session& session_;
    AppState& state_;
    Ui& ui_;
    const int kind_;
    int replaceState_ = 0;  // 0 "NO", 1 "YES", 2 "YES to ALL": the last answer of this run
    bool reported_ = false;
};

}  // namespace

void DoFileOp(Session& session, int kind) {
    AppState& state = session.state;
    Ui& ui = session.ui;
    BusyState busy(state, ui);
    if (kind != kDeleteFiles && kind != kCopyFiles && kind != kMoveFiles) return;

    state.LastIndex = 0;
    if (!busy.CheckSelection()) return;
    if (kind == kDeleteFiles) {
        const MsgAnswer answer = ui.messageBox({QStringLiteral("Are you sure u want to delete ?"),
                                                QStringLiteral("Delete Files?"), MsgButtons::YesNo,
                                                MsgIcon::Critical, MsgAnswer::No});
        if (answer != MsgAnswer::Yes) return;
    } else {
        const bool copy = kind == kCopyFiles;
        state.AbortFlag = 0;
        PickDirectory(state, ui,
                      copy ? QStringLiteral("Selete Directory to Copy Files?")
                           : QStringLiteral("Selete Directory to Move Files?"),
                      copy ? QStringLiteral("Copy Files Now!") : QStringLiteral("Move Files Now!"));
        if (state.AbortFlag == 1) return;
        if (!EnsureDir(state.PickedDir, ui)) return;
    }

    busy.ShowStatusFrame();
    busy.DisableControls();
    busy.ResetProgress();
    const QStringList batch = state.Dolist;
    const QString size = QString::number(batch.size());
    ui.setTotalText(size);
    ui.setFilesLeftText(size);
    int filesLeft = int(batch.size());
    state.AbortFlag = 0;
    ui.setFileProgress(0);

    Run run(session, kind);
    for (int i = 0; i < batch.size(); ++i) {
        if (state.AbortFlag == 1) break;
        run.file(i, batch.at(i));
        ui.processEvents();
        busy.entryDone(i + 1, --filesLeft);
    }

    // Every selected row goes, also those an abort left on disk: a refresh shows them again.
    if (kind != kCopyFiles) ui.removeSelectedFileRows();
    busy.HideStatusFrame();
    busy.EnableControls();
    state.Dolist.clear();
    if (run.anyReported()) ui.showStatusOfFiles();
}

}  // namespace quarrow

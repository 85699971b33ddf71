#include "batch/DoFileOp.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <mutex>

#include "batch/DoUnZip.h"
#include "batch/SafeCopy.h"
#include "batch/Trash.h"
#include "core/DirectoryScan.h"
#include "core/Favorites.h"
#include "core/FileHelpers.h"

namespace quarrow {

namespace {

// One delete, copy or move run. Its steps run on the workers side by side, unless a target
// is there already: then one after another, since an answer to the replace prompt holds for
// the files after it.
class Run {
public:
    // onlyPatterns, when not empty: files whose names match none of them are left alone
    // (files dropped from elsewhere, of which the table takes only archives).
    Run(int kind, const bool* toTrash, QString onlyPatterns = {})
        : kind_(kind), toTrash_(toTrash), onlyPatterns_(std::move(onlyPatterns)) {}

    void file(StepContext& ctx) {
        const QString& path = ctx.archive;
        if (!onlyPatterns_.isEmpty() &&
            !(QFileInfo(path).isFile() && MatchesListPattern(FileNameOf(path), onlyPatterns_))) {
            report(ctx, (kind_ == kCopyFiles ? QStringLiteral("Not copied")
                                              : QStringLiteral("Not moved")) +
                            QStringLiteral(": only archive files are taken into the file table."));
            return;
        }
        if (kind_ == kDeleteFiles) {
            ctx.status(QStringLiteral("Deleting File:") + path);
            QFile file(path);
            // A file the trash refuses stays where it is: it is never removed for good
            // unless the user chose that.
            const bool trash = *toTrash_;
            QString error;
            if (trash ? !MoveToTrash(path, &error) : !file.remove())
                report(ctx, (trash ? QStringLiteral("Could not move the file to the trash: ")
                                   : QStringLiteral("Could not delete the file: ")) +
                                (trash ? error : file.errorString()));
            return;
        }
        const bool copy = kind_ == kCopyFiles;
        ctx.status((copy ? QStringLiteral("Copying File:") : QStringLiteral("Moving File:")) +
                   path);
        const QString target = WithSeparator(ctx.state.PickedDir) + FileNameOf(path);
        const QString verb = copy ? QStringLiteral("copy") : QStringLiteral("move");
        if (!QFileInfo(path).isFile()) {
            report(ctx, QStringLiteral("Could not ") + verb +
                            QStringLiteral(" the file: it no longer exists."));
            return;
        }
        // Before any prompt: replacing a file with itself would destroy it.
        if (SameFile(path, target)) {
            report(ctx, QStringLiteral("Not ") +
                            (copy ? QStringLiteral("copied") : QStringLiteral("moved")) +
                            QStringLiteral(": the target ") + target +
                            QStringLiteral(" is the file itself; it was left as it is."));
            return;
        }
        const QFileInfo existing(target);
        if (existing.isDir()) {
            report(ctx, QStringLiteral("Could not ") + verb + QStringLiteral(" the file to ") +
                            target + QStringLiteral(": a directory of that name is there."));
            return;
        }
        // The exact name: on a file system that tells case apart, a differently spelt file
        // is not replaced, and a dot file is replaced only after asking.
        if (existing.exists() || existing.isSymLink()) {
            int state = replaceState();
            if (state < 2) {
                const int answer = ctx.askFileExists(FileFactsOf(target), FileFactsOf(path));
                state = answer >= 1 && answer <= 3 ? answer : 0;
                std::lock_guard lock(m_);
                replaceState_ = state;
                lastAnswer_ = state == 3 ? 0 : state;
            }
            // "NO", or "NO to ALL" given for this file or one before it: the target stays.
            if (state == 0 || state == 3) {
                ++ctx.record.skipped;
                return;
            }
        }
        QString error;
        const auto progress = [&ctx](int percent) { ctx.progress(percent); };
        const bool done = copy ? SafeCopy(path, target, &error, progress)
                               : SafeMove(path, target, &error, progress);
        if (!done)
            report(ctx, QStringLiteral("Could not ") + verb + QStringLiteral(" the file to ") +
                            target + QStringLiteral(": ") + error);
    }

    int lastAnswer() const {
        std::lock_guard lock(m_);
        return lastAnswer_;
    }

private:
    static void report(StepContext& ctx, const QString& message) {
        ctx.status(message + QStringLiteral(" (") + ctx.archive + QLatin1Char(')'));
        ctx.line(message);
        ++ctx.record.failedSteps;
    }

    int replaceState() const {
        std::lock_guard lock(m_);
        return replaceState_;
    }

    const int kind_;
    const bool* toTrash_;  // the answer to the delete question, given before the first step
    const QString onlyPatterns_;
    // 0 "NO", 1 "YES", 2 "YES to ALL", 3 "NO to ALL": the last answer of this run; from 2 on
    // no more questions are asked.
    int replaceState_ = 0;
    int lastAnswer_ = -1;
    // A target that appeared after the batch started is asked about from a worker.
    mutable std::mutex m_;
};

// Whether a copy or move has to ask about a target that is there, or writes two files to one
// name: its steps then go one after another, in batch order.
bool targetsMeet(const QStringList& batch, const QString& targetDir) {
    QSet<QString> names;
    for (const QString& path : batch) {
        const QString name = FileNameOf(path);
        const QFileInfo target(WithSeparator(targetDir) + name);
        if (target.exists() || target.isSymLink() || names.contains(name)) return true;
        names.insert(name);
    }
    return false;
}

}  // namespace

namespace {

// A file of another directory than the one the table shows is named with its directory: the
// user must see which files go.
QString shownName(const QString& path, const QString& shownDir) {
    const QString shownPrefix = shownDir.isEmpty() ? QString() : WithSeparator(shownDir);
    const bool inShownDir = !shownPrefix.isEmpty() && path.startsWith(shownPrefix) &&
                            !path.mid(shownPrefix.size()).contains(QLatin1Char('/'));
    return shownPrefix.isEmpty() || inShownDir ? FileNameOf(path) : path;
}

}  // namespace

QString DeleteQuestion(const QStringList& paths, const QString& shownDir) {
    constexpr int kNamesShown = 5;
    QString text = QStringLiteral("Are you sure u want to delete ?");
    if (paths.isEmpty()) return text;
    text += paths.size() == 1 ? QStringLiteral("\n\n")
                              : QStringLiteral("\n\n%1 files:\n").arg(paths.size());
    const qsizetype shown = paths.size() > kNamesShown + 1 ? kNamesShown : paths.size();
    QStringList names;
    for (qsizetype i = 0; i < shown; ++i) names << shownName(paths[i], shownDir);
    text += names.join(QLatin1Char('\n'));
    if (shown < paths.size())
        text += QStringLiteral("\n... and %1 more").arg(paths.size() - shown);
    return text;
}

QString KeepOneQuestion(const QString& kept, const QStringList& paths, const QString& shownDir) {
    QStringList names;
    for (const QString& path : paths) names << shownName(path, shownDir);
    return QStringLiteral("Keep %1 and delete the other %2?\n\nThey hold the same files:\n%3")
        .arg(shownName(kept, shownDir),
             paths.size() == 1 ? QStringLiteral("one") : QString::number(paths.size()),
             names.join(QLatin1Char('\n')));
}

namespace {
void FileOp(Session& session, int kind, const QString& kept);
}  // namespace

void DoFileOp(Session& session, int kind) {
    FileOp(session, kind, {});
}

void TrashAllBut(Session& session, const QString& kept) {
    FileOp(session, kDeleteFiles, kept);
}

namespace {

void FileOp(Session& session, int kind, const QString& kept) {
    AppState& state = session.state;
    Ui& ui = session.ui;
    if (kind != kDeleteFiles && kind != kCopyFiles && kind != kMoveFiles) return;
    auto toTrash = std::make_shared<bool>(false);
    auto run = std::make_shared<Run>(kind, toTrash.get());

    BatchPlan plan;
    plan.cost = FileCostModel();  // files as a whole: no archive is parsed
    plan.clearAbort = false;
    plan.sequentialWhen = [&state, kind] {
        return kind != kDeleteFiles && targetsMeet(state.Dolist, state.PickedDir);
    };
    plan.beforeCheck = [&state] { state.LastIndex = 0; };
    plan.prepare = [&state, &ui, kind, toTrash, kept] {
        if (kind == kDeleteFiles) {
            const bool trash = ui.canTrash();
            const QString question = kept.isEmpty() ? DeleteQuestion(state.Dolist, ui.currentDir())
                                                    : KeepOneQuestion(kept, state.Dolist, ui.currentDir());
            const MsgAnswer answer =
                ui.messageBox({question, QStringLiteral("Delete Files?"),
                               trash ? MsgButtons::TrashDeleteNo : MsgButtons::YesNo,
                               MsgIcon::Critical, trash ? MsgAnswer::Yes : MsgAnswer::No});
            *toTrash = trash && answer == MsgAnswer::Yes;
            return answer == MsgAnswer::Yes || answer == MsgAnswer::Discard;
        }
        const bool copy = kind == kCopyFiles;
        state.AbortFlag = false;
        PickDirectory(state, ui,
                      copy ? QStringLiteral("Selete Directory to Copy Files?")
                           : QStringLiteral("Selete Directory to Move Files?"),
                      copy ? QStringLiteral("Copy Files Now!") : QStringLiteral("Move Files Now!"));
        if (state.AbortFlag) return false;
        if (!EnsureDir(state.PickedDir, ui)) return false;
        state.PickedDir = WithSeparator(state.PickedDir);
        return true;
    };
    plan.started = [&state, &ui] {
        const QString size = QString::number(state.Dolist.size());
        ui.setTotalText(size);
        ui.setFilesLeftText(size);
        state.AbortFlag = false;
        ui.setFileProgress(0);
    };
    plan.step = [run, toTrash](StepContext& ctx) { run->file(ctx); };
    plan.ending = [&state, &ui, kind, run](const BatchTotals& totals) {
        if (run->lastAnswer() >= 0) state.ReplaceAnswer = qint16(run->lastAnswer());
        // Every selected row goes, also those an abort left on disk: a refresh shows them
        // again.
        if (kind != kCopyFiles) ui.removeSelectedFileRows();
        (void)totals;
    };
    plan.finished = [&ui](const BatchTotals& totals) {
        if (totals.linesAdded > 0) ui.showStatusOfFiles();
    };
    session.runBatch(std::move(plan));
}

}  // namespace

void DropFiles(Session& session, const QStringList& paths, const QString& dir, bool move,
               const QString& patterns) {
    AppState& state = session.state;
    Ui& ui = session.ui;
    if (paths.isEmpty()) return;
    const int kind = move ? kMoveFiles : kCopyFiles;
    auto toTrash = std::make_shared<bool>(false);
    auto run = std::make_shared<Run>(kind, toTrash.get(),
                                     patterns.trimmed().isEmpty() ? QStringLiteral("*") : patterns);
    state.Dolist = paths;
    state.PickedDir = WithSeparator(dir);

    BatchPlan plan;
    plan.cost = FileCostModel();  // files as a whole: no archive is parsed
    plan.sequential = true;  // as for "Copy Files": an answer holds for the files after it
    plan.started = [&state, &ui] {
        const QString size = QString::number(state.Dolist.size());
        ui.setTotalText(size);
        ui.setFilesLeftText(size);
        ui.setFileProgress(0);
    };
    plan.step = [run](StepContext& ctx) { run->file(ctx); };
    plan.ending = [&state, run](const BatchTotals&) {
        if (run->lastAnswer() >= 0) state.ReplaceAnswer = qint16(run->lastAnswer());
    };
    plan.finished = [&ui](const BatchTotals& totals) {
        if (totals.linesAdded > 0) ui.showStatusOfFiles();
    };
    session.runBatch(std::move(plan));
}

}  // namespace quarrow

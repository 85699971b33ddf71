#include "batch/DoProcess.h"

#include <QFile>
#include <QFileInfo>
#include <map>
#include <memory>
#include <mutex>

#include "batch/DoTest.h"
#include "batch/FileDialogs.h"
#include "batch/Reports.h"
#include "core/ByteText.h"
#include "core/FileHelpers.h"
#include "core/Wildcard.h"
#include "archive/ResultMessages.h"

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

CleanListResult BuildCleanList(const QVector<ContentsRow>& rows, const CleanupRules& rules) {
    CleanListResult result;
    for (const ContentsRow& row : rows) {
        if (!rules.removes(row.name)) continue;
        // A folder row's "<dir>" is no name a pattern is meant for.
        if (row.name == QLatin1String("<dir>") && IsPatternEntry(*EntryTaking(rules.remove, row.name))) continue;
        const QString name = row.name.toUpper();
        if (HasWildcard(name) || name.contains(QLatin1Char('\r')))
            result.refused << row.name;
        else
            result.cleanList += name + QLatin1Char('\r');
    }
    return result;
}

CleanListResult BuildCleanList(const QVector<ContentsRow>& rows, const QStringList& shitlist) {
    CleanupRules rules;
    rules.remove = shitlist;
    return BuildCleanList(rows, rules);
}

namespace {

// What process reads once for the whole batch.
struct ProcessInputs {
    QByteArray commentBody;
    CleanupRules cleanup;
    // A random NFO name has few digits, so two archives may draw the same one: its work copy
    // is written and added by one worker at a time.
    std::mutex namesMutex;
    std::map<QString, std::shared_ptr<std::mutex>> nameLocks;
    std::shared_ptr<std::mutex> lockFor(const QString& name) {
        std::lock_guard lock(namesMutex);
        std::shared_ptr<std::mutex>& m = nameLocks[name];
        if (!m) m = std::make_shared<std::mutex>();
        return m;
    }
};

bool copyNfo(const QString& from, const QString& to, bool byBytes) {
    if (!byBytes) return QFile::copy(from, to);
    QFile in;
    if (!OpenByBytes(in, from)) return false;
    const QByteArray bytes = in.readAll();
    QFile out(to);
    return in.error() == QFileDevice::NoError && out.open(QIODevice::WriteOnly) &&
           out.write(bytes) == bytes.size() && out.flush();
}

// The file to add to the archive, or empty with the reason in whyNot. *failed tells a
// failure from a choice (no NFO file set).
QString nfoToAdd(StepContext& ctx, bool* failed, QString& whyNot) {
    const Settings& settings = ctx.state.settings;
    const QString nfo = settings.NfoFile;
    *failed = true;
    if (nfo.isEmpty()) {
        *failed = false;
        whyNot = QStringLiteral("No NFO added: no NFO file is set.");
        return {};
    }
    if (FileNameOf(nfo).size() < 4) {
        whyNot = QStringLiteral("No NFO added: the NFO file name '") + nfo +
                 QStringLiteral("' is too short.");
        return {};
    }
    // A path that is not UTF-8 (a Latin-1 name kept as its bytes) is found by its bytes, and
    // added through a copy under a name that is valid text.
    const bool byBytes = HoldsRawBytes(nfo);
    if (byBytes ? !IsFileByBytes(nfo) : !QFileInfo(nfo).isFile()) {
        whyNot = QStringLiteral("No NFO added: the NFO file '") + ShownAsLatin1(nfo) +
                 QStringLiteral("' does not exist.");
        return {};
    }
    *failed = false;
    QString name = settings.RandomNfo == 1 ? RandomNfoName(nfo, ctx.randomNumber) : QString();
    if (name.isEmpty()) {
        if (!byBytes) return nfo;  // a base of eight or more is added as it is
        name = FileNameOf(nfo);
    }
    name = ShownAsLatin1(name);

    const QString copy = JoinPath(settings.WorkPath, name);
    QFile::remove(copy);
    if (!copyNfo(nfo, copy, byBytes)) {
        *failed = true;
        whyNot = QStringLiteral("No NFO added: could not copy the NFO file to '") + copy +
                 QStringLiteral("'.");
        return {};
    }
    return copy;
}

// A refused change must not pass for done: the engine leaves the archive as it was, and the
// line says which change is missing. True when the change was made.
bool reportChange(StepContext& ctx, qint16 code, const QString& word, const QString& notDone) {
    if (code == ZipResult::Success) return true;
    QString message = ResultLineText(ctx.engine, code, word);
    if (message.isEmpty()) message = QStringLiteral("engine code ") + QString::number(code);
    ctx.line(notDone + message);
    return false;
}

// One archive: test, list, remove the shitlist's entries, replace the comment, add the NFO,
// list again. Every engine call that changes the archive is in this one function.
void processOne(StepContext& ctx, ProcessInputs& in) {
    const QString& archive = ctx.archive;
    ZipEngine& engine = ctx.engine;
    ArchiveRecord& record = ctx.record;

    ctx.status(QStringLiteral("Testing:") + archive);
    engine.FileSpec = QStringLiteral("*.*");
    TestOneArchive(ctx, SkippedReport::Box);
    if (ctx.cancelled()) return;

    ctx.clearRows();
    engine.ArchivePath = archive;
    engine.FileSpec = QStringLiteral("*.*");
    engine.ListContents();
    if (ctx.cancelled()) return;
    // From here on the archive is changed: Abort waits for the end of this archive, so that
    // it is either as it was or fully processed.
    ctx.setCancellable(false);

    int failed = 0;
    ctx.status(QStringLiteral("Cleaning File:") + archive);
    const CleanListResult clean = BuildCleanList(ctx.rows(), in.cleanup);
    for (const QString& name : clean.refused)
        ctx.line(QStringLiteral("Not removed: '") + name +
                 QStringLiteral("' holds wildcard characters."));
    SetZipOptions(ctx.state, engine);
    engine.KeepPaths = false;
    // The removals, the comment and the NFO go into the archive in one rewrite.
    ArchiveChanges changes;
    changes.remove = clean.cleanList;

    ctx.status(QStringLiteral("Updating Zip Comment:") + archive);
    changes.comment = in.commentBody;

    ctx.status(QStringLiteral("Adding File to:") + archive);
    ctx.progress(0);
    // Adding creates a missing archive; one that vanished must not come back holding only
    // the NFO.
    const bool vanished = !QFileInfo(archive).isFile();
    std::unique_lock<std::mutex> nameLock;
    if (!vanished && ctx.state.settings.RandomNfo == 1) {
        const QString name = RandomNfoName(ctx.state.settings.NfoFile, ctx.randomNumber);
        if (!name.isEmpty()) nameLock = std::unique_lock(*in.lockFor(name.toLower()));
    }
    bool nfoFailed = false;
    QString whyNoNfo;
    const QString file = vanished ? QString() : nfoToAdd(ctx, &nfoFailed, whyNoNfo);
    engine.IncludeFolders = false;
    engine.Recurse = false;
    engine.KeepPaths = false;
    changes.add = file;
    engine.ArchivePath = archive;
    const ChangeCodes codes = engine.ApplyChanges(changes);
    if (!clean.cleanList.isEmpty() &&
        !reportChange(ctx, codes.remove, QStringLiteral("removing"),
                      QStringLiteral("Unwanted files not removed: ")))
        ++failed;
    if (!reportChange(ctx, codes.comment, QStringLiteral("commenting"),
                      QStringLiteral("Comment not changed: ")))
        ++failed;
    if (vanished) {
        ctx.line(QStringLiteral("No NFO added: the archive no longer exists."));
        ++failed;
    } else if (file.isEmpty()) {
        ctx.line(whyNoNfo);
        if (nfoFailed) ++failed;
    } else {
        ReportAddResult(ctx.state, [&ctx](const MessageBox& box) { ctx.notice(box); }, engine,
                        codes.add);
        if (codes.add > 0) ++failed;

        ctx.status(QStringLiteral("Finished adding files, updating list."));
        // The entry was stored under its bare name at the top level.
        engine.FileSpec = QStringLiteral("/") + FileNameOf(file) + QLatin1Char('\r');
        engine.ListContents();
    }
    record.contents = ctx.rows();

    // Good means ready for release: an archive whose change failed is not counted good (a
    // bad one stays bad); each step that was not done has its line above.
    record.failedSteps = failed;
    if (failed > 0) {
        record.good = 0;
        if (record.verdict != Verdict::Bad) record.verdict = Verdict::Failed;
    }
}

}  // namespace

void DoProcess(Session& s) {
    AppState& state = s.state;
    Ui& ui = s.ui;
    auto in = std::make_shared<ProcessInputs>();

    BatchPlan plan;
    plan.changesArchives = true;
    plan.counters = BatchPlan::Counters::On;
    plan.drawRandom = state.settings.RandomNfo == 1;
    // Its record keeps the archive's listing until it is applied.
    plan.cost = ListingCostModel();
    plan.recordHoldsCost = true;
    plan.beforeCheck = [&state] { state.statusOfFiles.badZips.clear(); };
    plan.prepare = [&state, &ui, in] {
        in->cleanup = CleanupRulesOf(state);
        in->commentBody = PickCommentFile(state, ui);
        // A comment file that is there but cannot be read must not empty every comment.
        if (in->commentBody.isEmpty() && !state.settings.CommentFile.isEmpty() &&
            !CommentFileMeantEmpty(state.settings.CommentFile)) {
            ui.SetStatus(QStringLiteral("Cannot read the comment file ") +
                         state.settings.CommentFile +
                         QStringLiteral(": no archive was processed."));
            return false;
        }
        return true;
    };
    plan.started = [&state, &ui] {
        ui.setGoodText(QStringLiteral("0"));
        ui.setBadText(QStringLiteral("0"));
        state.AbortFlag = false;
    };
    plan.step = [in](StepContext& ctx) { processOne(ctx, *in); };
    plan.applied = [&ui](int, const ArchiveRecord& record) {
        // The contents table shows the archive just processed, as the listings left it.
        if (!record.contents) return;
        ui.clearContents();
        ui.addContentsRows(*record.contents);
        ui.contentsListed();
    };
    plan.ending = [&ui](const BatchTotals&) {
        ui.showStatusOfFiles();
        ui.clearContents();
    };
    s.runBatch(std::move(plan));
}

}  // namespace quarrow

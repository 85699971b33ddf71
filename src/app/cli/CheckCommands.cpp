#include "app/cli/CheckCommands.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <cstdio>
#include <memory>

#include "app/cli/Console.h"
#include "app/cli/TerminalUi.h"
#include "batch/BatchRunner.h"
#include "batch/CatalogueCommands.h"
#include "batch/CheckReleases.h"
#include "batch/DoCheckReleases.h"
#include "batch/DoTest.h"
#include "batch/ReleaseFactsReader.h"
#include "batch/Session.h"
#include "batch/SfvFiles.h"
#include "core/CheckSettings.h"
#include "core/Config.h"
#include "core/FormatSettings.h"
#include "core/JsonLine.h"
#include "archive/LibzipEngine.h"

namespace quarrow::cli {

namespace {

void printLine(FILE* stream, const QString& text) {
    PrintLine(stream, text);
}

// The test's verdict of one checked archive, as test --json gives it.
struct Tested {
    std::optional<Verdict> verdict;
    int code = 0;
    QStringList messages;
};

// An archive's line of check --json with the test's fields after its "archive" and
// "findings": verdict, code and the message lines without the path in front.
QString withTestFields(const QString& objectLine, const QString& archive, const Tested& tested) {
    QStringList messages;
    const QString prefix = archive + QStringLiteral("  ");
    for (const QString& line : tested.messages)
        messages << (line.startsWith(prefix) ? line.mid(prefix.size()) : line);
    const QString more = JsonLine()
                             .add(QStringLiteral("verdict"), VerdictName(tested.verdict.value_or(Verdict::Done)))
                             .add(QStringLiteral("code"), tested.code)
                             .add(QStringLiteral("messages"), messages)
                             .text();
    // Both are one object: the first less its closing brace, the second less its opening one.
    return objectLine.left(objectLine.size() - 1) + QLatin1Char(',') + more.mid(1);
}

}  // namespace

int RunCheck(Command& cmd) {
    const QStringList& archives = cmd.archives;
    const QString& catalog = cmd.catalog;
    Console console(cmd, Answers{});
    AppState& state = console.state;
    const CheckSettings settings = LoadCheckSettings(state);
    CheckOptions options;
    options.limits = settings.limits;
    options.nfoList = state.NfoList;
    options.cleanup = CleanupRulesOf(state);
    // A catalogue named on the command line must be usable; the one of the settings is
    // consulted when it is there.
    options.catalogPath = catalog.isEmpty() ? CatalogPath(state, settings) : catalog;
    options.catalogRequired = !catalog.isEmpty();
    QString profileError;
    options.profile = ChosenProfile(state, settings, cmd.profile, &profileError);
    if (!profileError.isEmpty()) {
        printLine(stderr, OneLine(profileError));
        return 2;
    }

    // The archives are tested and read on the batch runner's workers, each into its own
    // slot, and after them the other archives of their directories that the window would
    // compare them with (the archive patterns of the file table), with the hashes the
    // catalogue and SFV files ask for; what needs them all (sets, duplicates) follows.
    options.archivePatterns = ArchivePatterns(state);
    options.directoryPeers = false;  // read by the workers
    const QStringList batch = archives + PeerArchives(archives, options.archivePatterns);
    struct Run {
        FactsOptions read;
        CheckHashes hashes;
        int checkedCount = 0;
        QVector<ReleaseFacts> facts;
        QVector<Tested> tested;
        bool ranThrough = false;
    };
    auto run = std::make_shared<Run>();
    run->read.test = false;
    run->read.nfoList = options.nfoList;
    run->hashes = PrepareCheckHashes(options, archives);
    run->checkedCount = int(archives.size());
    run->facts.resize(batch.size());
    run->tested.resize(batch.size());

    TerminalUi::installInterruptHandler();
    console.ui.setLogStream(stderr);  // standard output holds the findings only
    Session& session = console.session();
    session.recordListener = [run](int index, const QString&, const ArchiveRecord& record) {
        run->tested[index] = {record.verdict, int(record.code), record.log.messages};
        if (const auto* facts = std::any_cast<ReleaseFacts>(&record.result)) run->facts[index] = *facts;
    };
    BatchPlan plan;
    plan.step = [run](StepContext& ctx) {
        const bool checked = ctx.index < run->checkedCount;
        qint16 code = 0, verify = 0;
        FileDigests taken;
        if (checked) {
            // The catalogue's and the SFV's hashes come from the test's own read of the file.
            AskCheckHashes(run->hashes, ctx.engine, ctx.archive, QFileInfo(ctx.archive).size(), true);
            code = TestOneArchive(ctx, SkippedReport::Line);
            taken = ctx.engine.TestDigests;
            if (ctx.cancelled()) return;
            // The structure check's code stands in the record when it failed after a clean test.
            verify = code == ZipResult::Success && ctx.record.verdict == Verdict::Bad ? ctx.record.code : 0;
        }
        ReleaseFacts facts = ReadReleaseFacts(ctx.engine, ctx.archive, run->read);
        if (checked)
            SetTestOutcome(facts, code, verify);
        else
            ctx.record.verdict = Verdict::Done;
        facts.checked = checked;
        TakeCheckHashes(run->hashes, facts, [&ctx] { return ctx.abortRequested(); }, taken);
        ctx.record.result = std::move(facts);
    };
    plan.finished = [run](const BatchTotals& totals) { run->ranThrough = totals.ranThrough; };
    state.Dolist = batch;
    session.runBatch(std::move(plan));
    console.ui.flushStatusOfFiles();

    // An archive stopped by Ctrl-C in the middle was not reached.
    for (int i = 0; i < batch.size(); ++i)
        if (!run->tested[i].verdict) run->facts[i] = ReleaseFacts();
    const bool aborted = !run->ranThrough;
    std::unique_ptr<ZipEngine> peers = createZipEngine();
    const CheckOutcome outcome = FinishCheck(*peers, run->facts, options, aborted);
    for (const QString& error : outcome.errors) printLine(stderr, OneLine(error));
    if (outcome.aborted) printLine(stderr, QStringLiteral("Stopped: the remaining archives were not checked."));

    if (cmd.json) {
        QHash<QString, int> indexOf;
        for (int i = 0; i < archives.size(); ++i) indexOf.insert(archives[i], i);
        const QStringList lines = CheckJsonLines(outcome.report);
        for (int i = 0; i < lines.size(); ++i) {
            const int at = i < outcome.report.archives.size()
                               ? indexOf.value(outcome.report.archives[i].path, -1)
                               : -1;
            printLine(stdout, at >= 0 ? withTestFields(lines[i], archives[at], run->tested[at]) : lines[i]);
        }
    } else {
        for (const QString& line : CheckTextLines(outcome.report)) printLine(stdout, OneLine(line));
    }
    std::fflush(stdout);
    return HasFindings(outcome.report) || !outcome.errors.isEmpty() || outcome.aborted ? 1 : 0;
}

int RunSfv(Command& cmd) {
    const QString& verify = cmd.sfvVerify;
    const QString& create = cmd.sfvCreate;
    const QStringList& files = cmd.archives;
    QString error;
    if (!verify.isEmpty()) {
        const QVector<SfvVerdict> verdicts = VerifySfv(verify, &error);
        if (!error.isEmpty()) {
            printLine(stderr, OneLine(error));
            return 1;
        }
        bool allOk = true;
        for (const SfvVerdict& v : verdicts) {
            printLine(stdout, OneLine(v.name) + QStringLiteral("  ") + SfvStatusText(v.status));
            allOk = allOk && v.status == SfvVerdict::Status::Ok;
        }
        return allOk ? 0 : 1;
    }
    if (!CreateSfv(create, files, &error)) {
        printLine(stderr, OneLine(error));
        return 1;
    }
    printLine(stdout, OneLine(create) + QStringLiteral("  %1 files listed").arg(files.size()));
    return 0;
}

namespace {

// catalog export FILE / import FILE.
int exchangeList(const Command& cmd, const QString& catalog) {
    const QString& list = cmd.archives.front();
    QString error;
    int count = 0, known = 0;
    const bool out = cmd.action == QLatin1String("export");
    const bool done = out ? ExportCatalogue(catalog, list, &error, &count)
                          : ImportCatalogue(catalog, list, &error, &count, &known);
    if (!done) {
        printLine(stderr, OneLine(error));
        return 1;
    }
    const auto releases = [](int n) { return n == 1 ? QStringLiteral("1 release") : QStringLiteral("%1 releases").arg(n); };
    printLine(stdout, out ? OneLine(list) + QStringLiteral("  %1 written").arg(releases(count))
                          : OneLine(list) + QStringLiteral("  %1 added, %2 known already").arg(releases(count)).arg(known));
    return 0;
}

}  // namespace

int RunCatalog(Command& cmd) {
    const QString& action = cmd.action;
    const QStringList& archives = cmd.archives;
    Console console(cmd, Answers{});
    const QString catalog = cmd.catalog.isEmpty() ? CatalogPath(console.state, LoadCheckSettings(console.state))
                                                  : cmd.catalog;
    if (action == QLatin1String("export") || action == QLatin1String("import")) return exchangeList(cmd, catalog);
    bool aborted = false;
    CatalogueOutcome outcome;
    if (action == QLatin1String("add")) {
        // Hashed and read on the workers, recorded in the order given.
        TerminalUi::installInterruptHandler();
        console.ui.setLogStream(stderr);
        outcome = AddToCatalogueInBatch(console.session(), catalog, archives, &aborted);
    } else {
        outcome = FindInCatalogue(catalog, archives, &console.engine());
    }
    if (!outcome.error.isEmpty()) {
        printLine(stderr, OneLine(outcome.error));
        return 1;
    }
    if (aborted) printLine(stderr, QStringLiteral("Stopped: the remaining archives were not added."));
    bool failed = false;
    for (const CatalogueLine& line : outcome.lines) {
        printLine(stdout, OneLine(line.path) + QStringLiteral("  ") + OneLine(line.text));
        // find: like grep, success means every archive was found.
        failed = failed || line.failed || (action == QLatin1String("find") && !line.found);
    }
    return failed || aborted ? 1 : 0;
}

}  // namespace quarrow::cli

#include "app/cli/CheckCommands.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

#include "app/cli/TerminalUi.h"
#include "batch/CatalogueCommands.h"
#include "batch/CheckReleases.h"
#include "batch/SfvFiles.h"
#include "core/CheckSettings.h"
#include "core/Config.h"
#include "zip/LibzipEngine.h"

namespace quarrow::cli {

namespace {

void printLine(FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fputc('\n', stream);
}

QString absolute(const QString& path) { return QFileInfo(path).absoluteFilePath(); }

// The program-wide state with the configuration read, for the NFO list and the checks'
// settings; the configuration's own complaints go to standard error.
struct Loaded {
    explicit Loaded(const QString& configDir) : ui(state, Answers{}) {
        state.VersionText = kVersionText;
        state.HomeDir = QDir::homePath();
        state.ProgramDir = QCoreApplication::applicationDirPath();
        state.ConfigDir = configDir.isEmpty() ? ResolveConfigDir(state.ProgramDir) : configDir;
        LoadConfig(state, ui);
        settings = LoadCheckSettings(state);
    }
    AppState state;
    TerminalUi ui;
    CheckSettings settings;
};

int runCheck(const QStringList& args, const QString& configDir, int (*usageError)(const QString&)) {
    bool json = false;
    QString catalog;
    QStringList archives;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--json")) {
            json = true;
        } else if (a == QLatin1String("--catalog")) {
            if (i + 1 >= args.size()) return usageError(QStringLiteral("--catalog needs a database file"));
            catalog = absolute(args[++i]);
        } else if (a.startsWith(QLatin1String("--"))) {
            return usageError(QStringLiteral("unknown option ") + a + QStringLiteral(" for check"));
        } else {
            archives << absolute(a);
        }
    }
    if (archives.isEmpty()) return usageError(QStringLiteral("check needs an archive"));

    Loaded loaded(configDir);
    CheckOptions options;
    options.limits = loaded.settings.limits;
    options.nfoList = loaded.state.NfoList;
    // A catalogue named on the command line must be usable; the one of the settings is
    // consulted when it is there.
    options.catalogPath = catalog.isEmpty() ? CatalogPath(loaded.state, loaded.settings) : catalog;
    options.catalogRequired = !catalog.isEmpty();

    std::unique_ptr<ZipEngine> engine = createZipEngine();
    TerminalUi::installInterruptHandler();
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    const CheckOutcome outcome = CheckReleases(*engine, archives, options, [terminal](int done, int total) {
        if (terminal) std::fprintf(stderr, "\r  archive %d of %d   ", done, total);
        return !TerminalUi::interrupted();
    });
    if (terminal) std::fputs("\r\033[K", stderr);
    for (const QString& error : outcome.errors) printLine(stderr, OneLine(error));
    if (outcome.aborted) printLine(stderr, QStringLiteral("Stopped: the remaining archives were not checked."));

    const QStringList lines = json ? CheckJsonLines(outcome.report) : CheckTextLines(outcome.report);
    for (const QString& line : lines) printLine(stdout, json ? line : OneLine(line));
    std::fflush(stdout);
    return HasFindings(outcome.report) || !outcome.errors.isEmpty() || outcome.aborted ? 1 : 0;
}

int runSfv(const QStringList& args, int (*usageError)(const QString&)) {
    QString verify, create;
    QStringList files;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--verify") || a == QLatin1String("--create")) {
            if (i + 1 >= args.size()) return usageError(a + QStringLiteral(" needs an SFV file"));
            (a == QLatin1String("--verify") ? verify : create) = absolute(args[++i]);
        } else if (a.startsWith(QLatin1String("--"))) {
            return usageError(QStringLiteral("unknown option ") + a + QStringLiteral(" for sfv"));
        } else {
            files << absolute(a);
        }
    }
    if (verify.isEmpty() == create.isEmpty()) return usageError(QStringLiteral("sfv needs --verify FILE or --create FILE"));
    QString error;
    if (!verify.isEmpty()) {
        if (!files.isEmpty()) return usageError(QStringLiteral("sfv --verify takes no archives"));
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
    if (files.isEmpty()) return usageError(QStringLiteral("sfv --create needs the archives to list"));
    if (!CreateSfv(create, files, &error)) {
        printLine(stderr, OneLine(error));
        return 1;
    }
    printLine(stdout, OneLine(create) + QStringLiteral("  %1 files listed").arg(files.size()));
    return 0;
}

int runCatalog(const QStringList& args, const QString& configDir, int (*usageError)(const QString&)) {
    QString catalog, action;
    QStringList archives;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--catalog")) {
            if (i + 1 >= args.size()) return usageError(QStringLiteral("--catalog needs a database file"));
            catalog = absolute(args[++i]);
        } else if (a.startsWith(QLatin1String("--"))) {
            return usageError(QStringLiteral("unknown option ") + a + QStringLiteral(" for catalog"));
        } else if (action.isEmpty()) {
            action = a;
        } else {
            archives << absolute(a);
        }
    }
    if (action != QLatin1String("add") && action != QLatin1String("find"))
        return usageError(QStringLiteral("catalog needs add or find"));
    if (archives.isEmpty()) return usageError(QStringLiteral("catalog ") + action + QStringLiteral(" needs an archive"));
    if (catalog.isEmpty()) {
        Loaded loaded(configDir);
        catalog = CatalogPath(loaded.state, loaded.settings);
    }
    std::unique_ptr<ZipEngine> engine = createZipEngine();
    const CatalogueOutcome outcome = action == QLatin1String("add") ? AddToCatalogue(*engine, catalog, archives)
                                                                    : FindInCatalogue(catalog, archives);
    if (!outcome.error.isEmpty()) {
        printLine(stderr, OneLine(outcome.error));
        return 1;
    }
    bool failed = false;
    for (const CatalogueLine& line : outcome.lines) {
        printLine(stdout, OneLine(line.path) + QStringLiteral("  ") + OneLine(line.text));
        // find: like grep, success means every archive was found.
        failed = failed || line.failed || (action == QLatin1String("find") && !line.found);
    }
    return failed ? 1 : 0;
}

}  // namespace

bool IsCheckCommand(const QString& name) {
    return name == QLatin1String("check") || name == QLatin1String("sfv") || name == QLatin1String("catalog");
}

int RunCheckCommand(const QString& name, const QStringList& args, const QString& configDir,
                    int (*usageError)(const QString&)) {
    if (name == QLatin1String("check")) return runCheck(args, configDir, usageError);
    if (name == QLatin1String("sfv")) return runSfv(args, usageError);
    return runCatalog(args, configDir, usageError);
}

}  // namespace quarrow::cli

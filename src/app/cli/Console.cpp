/*
 * Builds what a command runs on: the constructor fills the state, then loads the configuration,
 * the cleanup lists and, unless a name encoding was given, the name pages. The engine and the
 * session wait for the first call that asks for them, and session() makes the engine it needs.
 */
#include "app/cli/Console.h"

#include <QCoreApplication>
#include <QDir>

#include "batch/BatchRunner.h"
#include "core/Config.h"
#include "core/NamePageSettings.h"

namespace quarrow::cli {

void PrintLine(FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fputc('\n', stream);
}

namespace {

AppState StateFor(const Command& cmd) {
    AppState state;
    state.VersionText = kVersionText;
    state.HomeDir = QDir::homePath();
    state.ProgramDir = QCoreApplication::applicationDirPath();
    state.ConfigDir = cmd.configDir.isEmpty() ? ResolveConfigDir(state.ProgramDir) : cmd.configDir;
    return state;
}

}  // namespace

Console::Console(const Command& cmd, Answers answers)
    : state(StateFor(cmd)), ui(state, std::move(answers)), jobs_(cmd.jobs) {
    LoadConfig(state, ui);
    LoadCleanupLists(state, ui);
    // The pages chosen in the window hold here too, unless one is named for every archive.
    if (!cmd.nameEncoding) LoadNamePages(state);
}

ZipEngine& Console::engine() {
    if (!engine_) engine_ = createZipEngine();
    return *engine_;
}

Session& Console::session() {
    if (!session_) {
        session_.emplace(state, ui, engine());
        LoadBatchSettings(state);
        // Must follow LoadBatchSettings, or the stored setting would replace the one from the
        // command line; a negative jobs_ keeps the stored one.
        if (jobs_ >= 0) state.BatchJobs = jobs_;
    }
    return *session_;
}

}  // namespace quarrow::cli

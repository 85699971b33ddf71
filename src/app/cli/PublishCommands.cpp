/*
 * Checks the arguments of the publishing commands and runs them. The setters and the Complete
 * functions return a refusal text, or an empty string to accept, and the Run functions rely on
 * those checks when they index archives. Each Run function opens a Console, works through its
 * session, prints the remaining status lines and turns the outcome into the exit status.
 */
#include "app/cli/PublishCommands.h"

#include <QFileInfo>
#include <cstdio>

#include "app/cli/Console.h"
#include "app/cli/ExitStatus.h"
#include "batch/ImportDescriptions.h"
#include "batch/WebPages.h"
#include "core/FileLists.h"

namespace quarrow::cli {

QString SetListFormat(Command& cmd, const QString& key) {
    const ListLayoutChoice* choice = FindListLayout(key);
    if (!choice) return QStringLiteral("--format takes ") + ListLayoutKeys();
    cmd.listLayout = choice->layout;
    return {};
}

QString SetImportLayout(Command& cmd, const QString& key) {
    if (key == QLatin1String("auto")) {
        // An empty importLayout stands for auto, so this also drops a layout set by an earlier
        // --layout.
        cmd.importLayout.reset();
        return {};
    }
    const ListLayoutChoice* choice = FindListLayout(key);
    // Plain is a valid key for list --format but is refused here, hence the separate test after
    // the lookup.
    if (!choice || choice->layout.format == ListFormat::Plain)
        return QStringLiteral("--layout takes auto or one of ") + ListLayoutKeys() + QStringLiteral(" but plain");
    cmd.importLayout = choice->layout;
    return {};
}

QString CompleteImportDescriptions(Command& cmd) {
    if (cmd.archives.size() != 2) return QStringLiteral("import-descriptions takes a list FILE and a DIR");
    if (!QFileInfo(cmd.archives[1]).isDir()) return QStringLiteral("no such directory: ") + cmd.archives[1];
    return {};
}

int RunImportDescriptions(Command& cmd) {
    Console console(cmd, cmd.answers);
    TerminalUi::installInterruptHandler();
    Session& session = console.session();
    ImportDescriptions(session, cmd.archives[0], cmd.archives[1], cmd.importLayout);
    // Prints what was logged since the last flush, which would otherwise be lost when the command
    // ends.
    console.ui.flushStatusOfFiles();
    std::fflush(stdout);
    return ExitStatus(session.outcome(), {.badArchivesFail = false, .interrupted = TerminalUi::interrupted()});
}

QString CompleteHtml(Command& cmd) {
    if (cmd.htmlOut.isEmpty()) return QStringLiteral("html needs --out DIR");
    if (cmd.archives.size() != 1) return QStringLiteral("html takes one area directory");
    if (!QFileInfo(cmd.archives[0]).isDir()) return QStringLiteral("no such directory: ") + cmd.archives[0];
    return {};
}

int RunHtml(Command& cmd) {
    Console console(cmd, cmd.answers);
    TerminalUi::installInterruptHandler();
    Session& session = console.session();
    const bool ran = PublishWebPages(session, cmd.archives[0], cmd.htmlOut);
    console.ui.flushStatusOfFiles();
    std::fflush(stdout);
    // When PublishWebPages returns false the status is 1 whatever the outcome holds; bad archives
    // alone do not fail the command.
    return ran ? ExitStatus(session.outcome(), {.badArchivesFail = false, .interrupted = TerminalUi::interrupted()}) : 1;
}

}  // namespace quarrow::cli

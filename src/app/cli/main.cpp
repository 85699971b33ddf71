// quarrow-cli: the batch operations of Quarrow from a terminal and from scripts. It runs the
// very same operations as the desktop program, through a terminal implementation of the
// window interface. The commands and their options are the table of CommandTable.cpp.
//
// This is the body of the program, a module the small quarrow-cli executable opens
// (src/app/launcher): the executable prints the usage by itself, without loading Qt.

#include <QCoreApplication>
#include <cstdio>

#include "app/cli/CommandTable.h"
#include "app/cli/TerminalUi.h"
#include "archive/LibzipEngine.h"
#include "archive/Workspace.h"

using namespace quarrow;
using namespace quarrow::cli;

namespace {

int usageError(const QString& reason) {
    std::fprintf(stderr, "quarrow-cli: %s\n\n%s", reason.toLocal8Bit().constData(),
                 UsageText().toLocal8Bit().constData());
    return 2;
}

}  // namespace

// Whether the arguments ask for the usage text alone: it is printed before the application
// object is made, which a script's `--help` would wait for.
bool AsksForHelpOnly(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    Command cmd;
    bool help = false;
    return ParseGlobalOptions(args, cmd, help).isEmpty() && help;
}

extern "C" __attribute__((visibility("default"))) int quarrow_cli_main(int argc, char** argv) {
    if (AsksForHelpOnly(argc, argv)) {
        std::fputs(UsageText().toUtf8().constData(), stdout);
        return 0;
    }
    PrepareTimeZone();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quarrow"));
    // The private folders of runs that were killed while arj or unar worked in them.
    RemoveStaleWorkspaces();

    QStringList args = app.arguments().mid(1);
    Command cmd;
    bool help = false;
    if (const QString error = ParseGlobalOptions(args, cmd, help); !error.isEmpty())
        return usageError(error);
    if (help) {
        std::fputs(UsageText().toUtf8().constData(), stdout);
        return 0;
    }
    if (args.isEmpty()) return usageError(QStringLiteral("no command"));
    cmd.name = args.takeFirst();
    const CommandSpec* spec = FindCommand(cmd.name);
    if (!spec) return usageError(QStringLiteral("unknown command ") + cmd.name);
    if (const QString error = ParseCommand(*spec, args, cmd); !error.isEmpty())
        return usageError(error);
    try {
        return spec->run(cmd);
    } catch (const UsageError& e) {
        return usageError(QString::fromStdString(e.what()));
    }
}

#pragma once

// What every command of quarrow-cli starts from: the program state with the configuration
// read, the terminal's window interface and, for the commands that work on archives, an
// engine and a session over them.

#include <QString>
#include <cstdio>
#include <memory>
#include <optional>

#include "app/cli/Command.h"
#include "app/cli/TerminalUi.h"
#include "batch/Session.h"
#include "core/AppState.h"
#include "archive/ZipEngine.h"

namespace quarrow::cli {

// text and a line feed, as UTF-8.
void PrintLine(FILE* stream, const QString& text);

class Console {
public:
    // The state of cmd's configuration directory (the desktop program's when none is named);
    // the window's dialogs answered by answers.
    Console(const Command& cmd, Answers answers);
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    AppState state;
    TerminalUi ui;

    // The engine and the session, made on first use; "batch/jobs" read, --jobs over it.
    Session& session();
    ZipEngine& engine();

private:
    const int jobs_;
    std::unique_ptr<ZipEngine> engine_;
    std::optional<Session> session_;
};

}  // namespace quarrow::cli

#pragma once

#include <QString>
#include <QStringList>

#include "core/AppState.h"

namespace quarrow {

// Split a command-line text: spaces and tabs separate, runs count once, quotation marks
// are ordinary characters, at most maxArgs kept. Fills state.CmdArgs[1..] and CmdArgCount
// and returns the arguments with an empty element 0.
QStringList ParseCommandLine(const QString& text, AppState& state, int maxArgs = kMaxCmdArgs);
// The process's arguments as the platform split them (argv without the program), at
// most maxArgs kept; an argument may hold spaces.
QStringList TakeArguments(const QStringList& arguments, AppState& state,
                          int maxArgs = kMaxCmdArgs);

}  // namespace quarrow

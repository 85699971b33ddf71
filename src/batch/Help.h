#pragma once

#include <QString>

#include "core/AppState.h"
#include "core/Ui.h"

namespace quarrow {

// Where readme.txt is: beside the executable (state.ProgramDir), else in the installed
// documentation directory ../share/doc/quarrow relative to it; empty when neither holds it.
QString FindHelpFile(const QString& programDir);

// "Help  on Quarrow": open readme.txt with the desktop's viewer, never through a shell. A
// missing file or a viewer that cannot be started is told in a message box; the program
// goes on. True when the viewer was started.
bool OpenHelp(const AppState& state, Ui& ui);

}  // namespace quarrow

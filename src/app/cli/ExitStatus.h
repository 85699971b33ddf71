#pragma once

// The console's exit status, from the one outcome the session keeps.

#include "batch/Session.h"

namespace quarrow::cli {

// What a command asks of its outcome beyond "nothing failed".
struct ExitRule {
    // test and process: this many archives must be good (the others were bad, unsupported,
    // encrypted or not done); below 0: no count asked for.
    int mustBeGood = -1;
    // A bad archive (a count or a row of the status of files) fails the command: not for the
    // commands that only report on a file area.
    bool badArchivesFail = true;
    bool interrupted = false;  // Ctrl-C came
};

// 0 when everything asked was done: no bad archive (where it fails), no failure in the status of files, no
// error told and no question left unanswered, not interrupted, and as many archives good as
// the rule asks; 1 otherwise.
int ExitStatus(const SessionOutcome& outcome, const ExitRule& rule);

}  // namespace quarrow::cli

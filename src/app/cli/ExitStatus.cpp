/*
 * Folds the outcome of a session and the rule of a command into 0 or 1.
 */
#include "app/cli/ExitStatus.h"

namespace quarrow::cli {

int ExitStatus(const SessionOutcome& outcome, const ExitRule& rule) {
    // Without a batch both counts are 0, so a mustBeGood of 1 then fails while 0 passes.
    const int good = outcome.lastBatch ? outcome.lastBatch->good : 0;
    const int bad = outcome.lastBatch ? outcome.lastBatch->bad : 0;
    const bool badFound = bad > 0 || outcome.badRows > 0;
    const bool failed = (rule.badArchivesFail && badFound) || outcome.failureLines > 0 ||
                        outcome.notDone > 0 || rule.interrupted ||
                        (rule.mustBeGood >= 0 && good < rule.mustBeGood);
    return failed ? 1 : 0;
}

}  // namespace quarrow::cli

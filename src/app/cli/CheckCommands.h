#pragma once

// The release-check commands of quarrow-cli: check, sfv and catalog. Each returns the exit
// status.

#include "app/cli/Command.h"

namespace quarrow::cli {

int RunCheck(Command& cmd);
int RunSfv(Command& cmd);
int RunCatalog(Command& cmd);

}  // namespace quarrow::cli

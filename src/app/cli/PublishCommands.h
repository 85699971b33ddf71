#pragma once

// The commands of quarrow-cli that publish a file area or read back what was published:
// the options of list --format, import-descriptions and html.

#include "app/cli/Command.h"

namespace quarrow::cli {

// list --format KEY.
QString SetListFormat(Command& cmd, const QString& key);
// import-descriptions --layout auto|KEY.
QString SetImportLayout(Command& cmd, const QString& key);
// A list file and a directory.
QString CompleteImportDescriptions(Command& cmd);
int RunImportDescriptions(Command& cmd);
// --out DIR and one area.
QString CompleteHtml(Command& cmd);
int RunHtml(Command& cmd);

}  // namespace quarrow::cli

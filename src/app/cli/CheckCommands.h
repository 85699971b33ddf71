#pragma once

// The release-check commands of quarrow-cli: check, sfv and catalog.

#include <QString>
#include <QStringList>

namespace quarrow::cli {

bool IsCheckCommand(const QString& name);

// Runs the command with the arguments after its name. Returns the exit status; a usage
// error is reported through usageError (which returns 2). jobs: the workers of check, as
// --jobs gave them before the command (-1: the setting).
int RunCheckCommand(const QString& name, const QStringList& args, const QString& configDir, int jobs,
                    int (*usageError)(const QString&));

}  // namespace quarrow::cli

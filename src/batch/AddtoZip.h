#pragma once

// "Add Files to Archives": the files picked in the multi-select dialog added to every
// archive of the batch.

#include <QString>

#include "batch/Session.h"

namespace quarrow {

// The engine's name list for a multi-select dialog result: each full path followed by CR.
QString AddFilesSpec(const QString& dialogResult);
// The same files by their names alone, as the archives store them: each followed by CR.
QString AddedNamesSpec(const QString& dialogResult);

// Empties the batch. Neither clears nor reads AbortFlag: every archive gets the files.
void AddtoZip(Session& session);

}  // namespace quarrow

#pragma once

// "Check Releases" and "Add to Catalogue" over the selection, in the window's busy state.

#include <QVector>
#include <functional>

#include "core/ReleaseChecks.h"
#include "batch/CatalogueCommands.h"
#include "core/StatusOfFiles.h"

namespace quarrow {

class Session;

// Through the batch runner: the archives are read by its workers, the findings go to the
// status-of-files window's release-check page, the catalogue's or an SFV file's troubles to
// its report, the marks to state.releaseMarks; done runs once the batch has ended, with the
// status line that says how many archives were checked and what was found.
void DoCheckReleases(Session& s, std::function<void(const QString& summary)> done = {});
// The same for archives a batch has just changed (ADD DIZ, PROCESS): only their marks and
// their rows of the release-check page are renewed; the status line and the status-of-files
// window are left to the batch that changed them.
void RecheckReleases(Session& s, std::function<void(const QString& summary)> done = {});
// Records the selected archives in the catalogue of the settings through the batch runner:
// one report line each; done runs once the batch has ended, with the status line that says
// how many were added.
void DoAddToCatalogue(Session& s, std::function<void(const QString& summary)> done = {});

// The console's "catalog add": the archives hashed and read by the batch runner's workers,
// recorded in batch order on the calling thread (the same catalogue whatever the number of
// workers); an archive stopped by Ctrl-C is not recorded. *aborted tells whether it was.
CatalogueOutcome AddToCatalogueInBatch(Session& s, const QString& catalogPath, const QStringList& archives,
                                       bool* aborted = nullptr);

// The page's rows: every finding of each archive, then of each set.
QVector<CheckRow> CheckRowsOf(const CheckReport& report);

}  // namespace quarrow

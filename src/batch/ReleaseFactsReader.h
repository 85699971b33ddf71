#pragma once

// Gathering what the release checks judge, one archive at a time, through the zip engine:
// the test, the entries' sizes and CRCs, the description's bytes, whether an NFO is there.

#include <QString>
#include <QStringList>

#include "core/ReleaseChecks.h"
#include "zip/ZipEngine.h"

namespace quarrow {

struct FactsOptions {
    bool test = true;      // TestArchive and VerifyArchive, as "Test Archives" does
    QStringList nfoList;   // the NFO names; any *.nfo entry counts as well
    bool description = true;  // read the description's bytes (in memory, at most kPreviewLimit)
};

// The engine's events are taken for the time of the call and given back after it; its
// properties are set for this read.
ReleaseFacts ReadReleaseFacts(ZipEngine& engine, const QString& path, const FactsOptions& options);

// SHA-256 of the file's bytes in lower-case hex; empty (and *error set) when it cannot be read.
QString Sha256OfFile(const QString& path, QString* error = nullptr);

}  // namespace quarrow

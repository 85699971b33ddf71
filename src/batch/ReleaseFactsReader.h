#pragma once

// Gathering what the release checks judge, one archive at a time, through the zip engine:
// the test, the entries' sizes and CRCs, the description's bytes, whether an NFO is there and
// the bytes of the one the checks read.

#include <QString>
#include <QStringList>
#include <functional>

#include "core/ReleaseChecks.h"
#include "archive/ZipEngine.h"

namespace quarrow {

struct FactsOptions {
    bool test = true;      // TestArchive and VerifyArchive, as "Test Archives" does
    QStringList nfoList;   // the NFO names; any *.nfo entry counts as well
    bool description = true;  // read the description's bytes (in memory, at most kPreviewLimit)
    bool nfo = true;          // read the NFO's bytes, the same way
};

// The engine's events are taken for the time of the call and given back after it; its
// properties are set for this read.
ReleaseFacts ReadReleaseFacts(ZipEngine& engine, const QString& path, const FactsOptions& options);

// The test's verdict in the facts: testCode as TestArchive gave it, verifyCode as the
// VerifyArchive that follows a clean test gave it (0 when it did not run). For a caller that
// tested the archive itself and reads the rest with FactsOptions::test off.
void SetTestOutcome(ReleaseFacts& facts, qint16 testCode, qint16 verifyCode);

// SHA-256 of the file's bytes in lower-case hex; empty (and *error set) when it cannot be read.
// goOn(done, total) is asked between blocks; when it says no, the hash stops there and is
// empty (with *error empty).
QString Sha256OfFile(const QString& path, QString* error = nullptr,
                     const std::function<bool(qint64 done, qint64 total)>& goOn = {});

}  // namespace quarrow

#pragma once

#include "batch/Session.h"

namespace quarrow {

inline const QString kHadAnError = QStringLiteral("Had an Error!");
inline const QString kBadZipsCaption = QStringLiteral("list of bad Zip Files");

// Tests every archive of the batch, counts the good and the bad ones, records the bad ones
// in the status-of-files model and shows it at the end.
void DoTest(Session& session);

// The test of one archive shared by test and process: TestArchive, then VerifyArchive
// after a clean pass. Bad archives get their row (and, for a failed test, the code's
// message line) and move the bad counter; good ones move the good counter. Returns the
// test's code.
enum class SkippedReport { Line, Box };
qint16 TestOneArchive(StepContext& ctx, SkippedReport skipped);

}  // namespace quarrow

#pragma once

// The sample file area a first start opens: a handful of releases the build makes, kept in
// the user's data directory, where the user may change them as any other.

#include <QString>

namespace quarrow {

// The build's (or the installation's) sample releases beside the program: programDir's
// ../share/quarrow/sample; empty when there are none.
QString SampleAreaSource(const QString& programDir);

// The sample area in dataDir ("sample"), copied there from the program's when it is not
// there yet; empty when neither exists or the copy failed. A sample area the user changed is
// kept as it is.
QString EnsureSampleArea(const QString& programDir, const QString& dataDir);

}  // namespace quarrow

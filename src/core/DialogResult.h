#pragma once

#include <QString>
#include <QStringList>

namespace quarrow {

// The multi-select dialog result: the directory, then NUL and a name for each file
// (one chosen file: its full path alone).
QString MakeDialogResult(const QStringList& fullPaths);
int CountDialogFiles(const QString& result);
// The k-th (1-based) chosen file as a full path; empty when k is out of range.
QString DialogFileAt(const QString& result, int k);

}  // namespace quarrow

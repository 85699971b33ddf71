#include "core/DialogResult.h"

#include <QDir>
#include <QFileInfo>

#include "core/FileHelpers.h"

namespace quarrow {

namespace {
const QChar kNul = QChar(0);
}

QString MakeDialogResult(const QStringList& fullPaths) {
    if (fullPaths.isEmpty()) return {};
    if (fullPaths.size() == 1) return fullPaths.first();
    const QString dir = QFileInfo(fullPaths.first()).path();
    // Names relative to the first file's directory, so that a file from another directory
    // still joins back to its own full path.
    QString result = dir;
    for (const QString& path : fullPaths) result += kNul + QDir(dir).relativeFilePath(path);
    return result;
}

int CountDialogFiles(const QString& result) {
    const int nuls = int(result.count(kNul));
    return nuls == 0 ? 1 : nuls;
}

QString DialogFileAt(const QString& result, int k) {
    if (k < 1) return {};
    if (!result.contains(kNul)) return k == 1 ? result : QString();
    const QStringList parts = result.split(kNul);
    if (k >= parts.size()) return {};
    // An empty name (two NULs in a row) names no file, not the directory.
    if (parts[k].isEmpty()) return {};
    return WithSeparator(parts.first()) + parts[k];
}

}  // namespace quarrow

/*
 * Resolves a path against the current directory, without requiring it to exist.
 */
#include "app/cli/Command.h"

#include <QFileInfo>

namespace quarrow::cli {

QString Absolute(const QString& path) {
    return QFileInfo(path).absoluteFilePath();
}

}  // namespace quarrow::cli

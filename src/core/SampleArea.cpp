/*
 * Finds the sample directory shipped beside the program and, when the data directory has none yet,
 * fills a ".part" directory from it and renames that into place, giving an empty string on
 * failure.
 */
#include "core/SampleArea.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quarrow {

QString SampleAreaSource(const QString& programDir) {
    // An empty path would otherwise resolve against the current working directory.
    if (programDir.isEmpty()) return {};
    // For example, "/opt/q/bin" gives "/opt/q/share/quarrow/sample".
    const QString dir =
        QDir::cleanPath(QDir(programDir).filePath(QStringLiteral("../share/quarrow/sample")));
    return QFileInfo(dir).isDir() ? dir : QString();
}

QString EnsureSampleArea(const QString& programDir, const QString& dataDir) {
    if (dataDir.isEmpty()) return {};
    const QString target = QDir(dataDir).filePath(QStringLiteral("sample"));
    // Only existence is checked, so files the user edited or deleted are not restored.
    if (QFileInfo(target).isDir()) return target;
    const QString source = SampleAreaSource(programDir);
    if (source.isEmpty()) return {};
    // Copied beside and renamed: a copy cut short is never taken for the area.
    const QString partial = target + QStringLiteral(".part");
    // QFile::copy does not overwrite, so leftovers of an interrupted run would make the copy fail.
    QDir(partial).removeRecursively();
    if (!QDir().mkpath(partial)) return {};
    // Takes top-level files only; subdirectories are not copied.
    for (const QFileInfo& file : QDir(source).entryInfoList(QDir::Files)) {
        if (!QFile::copy(file.filePath(), QDir(partial).filePath(file.fileName()))) {
            QDir(partial).removeRecursively();
            return {};
        }
        // The build's files may be read-only (an installation); the user's copy is theirs.
        QFile::setPermissions(QDir(partial).filePath(file.fileName()),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                  QFileDevice::ReadGroup | QFileDevice::ReadOther);
    }
    if (!QDir().rename(partial, target)) {
        QDir(partial).removeRecursively();
        return {};
    }
    return target;
}

}  // namespace quarrow

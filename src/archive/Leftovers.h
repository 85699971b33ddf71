#pragma once

// Temporary files that a killed change or extraction leaves behind. They are named so that
// they can be told from the user's files, ".NAME.qtmp-XXXXXXXXXXXXX" beside a changed archive
// and ".NAME.part-XXXXXXXXXXXXX" for a file being extracted (X: 13 base-36 digits of a random
// number), and each is locked while in use; one without a live lock is stale.

#include <QByteArray>
#include <QStringList>

namespace quarrow {

enum class TempKind { Change, Extract };

// ".qtmp-" or ".part-" and the random digits.
QByteArray TempSuffix(TempKind kind);
// Whether a file name has the form of one of our temporary files.
bool IsTempName(const QByteArray& name);

// Removes the stale temporary files in the folder dirFd (whose path is dirPath): those of
// our form that are regular files no one holds locked. Returns the paths removed.
QStringList RemoveStaleTemps(int dirFd, const QByteArray& dirPath);
QStringList RemoveStaleTemps(const QByteArray& dirPath);

}  // namespace quarrow

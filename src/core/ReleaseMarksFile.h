#pragma once

// What the last release checks found for each archive, kept beside the settings
// ("release-marks.json") so that the file table's columns show it in later sessions too.
// Each mark carries the archive's size and time as checked: a mark whose archive has changed
// since says nothing about it and is not shown, nor kept.

#include <QHash>
#include <QString>

#include "core/AppState.h"
#include "core/ReleaseChecks.h"

namespace quarrow {

QString ReleaseMarksPath(const AppState& state);
// The marks of the file; none when it is missing or cannot be read.
QHash<QString, ReleaseMarks> LoadReleaseMarks(const AppState& state);
// Writes the marks whose archives are still there as they were checked, replacing the file
// only once it is complete; false when it cannot be written.
bool SaveReleaseMarks(const AppState& state, const QHash<QString, ReleaseMarks>& marks);
// The archive at path is the one the mark was taken of (same size and time).
bool MarkStillHolds(const ReleaseMarks& mark, qint64 size, const QDateTime& modified);

}  // namespace quarrow

#pragma once

// The commands of the contents table on the viewed archive (ZipName), and the making of a
// new archive from picked files.

#include "batch/Session.h"

namespace quarrow {

// How UnzipSelected finds its target and whether it opens the first entry afterwards.
enum class UnzipMode : qint16 {
    PickAndOpen = 1,     // "Unzip w/Lunch"
    WorkDirAndOpen = 2,  // double click on the contents table
    Pick = 3,            // "Unzip Files"
};

// Extracts the selected entries of the viewed archive and, in modes 1 and 2, opens the
// first of them with the program the desktop associates with it.
void UnzipSelected(Session& session, UnzipMode mode);
// "Remove File": deletes the selected entries from the viewed archive and their rows.
void RemoveFile(Session& session);
// "Add File": adds picked files to the viewed archive and lists it again.
void AddFile(Session& session);
// "Create New Archive": a new archive path, then the files to put in it.
void CreateNewArchive(Session& session);

// The indexes of the selected rows that rows holds, first to last.
QVector<int> SelectedRowIndexes(const Ui& ui, const QVector<ContentsRow>& rows);
// The selected rows as the engine's file spec: the folder, '/', the name and CR for each,
// so a top-level entry is anchored as "/name".
QString SelectedEntrySpec(const Ui& ui);

inline const QString kNoViewedArchiveText =
    QStringLiteral("No archive is being viewed; click one in the file list first.");
inline const QString kNothingSelectedText =
    QStringLiteral("No file selected in the archive's contents.");

}  // namespace quarrow

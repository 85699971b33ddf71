#pragma once

// "Delete Files", "Copy Files" and "Move Files" on the batch.

#include <QStringList>

#include "batch/Session.h"

namespace quarrow {

enum FileOpKind : int { kDeleteFiles = 0, kCopyFiles = 1, kMoveFiles = 2 };

// kind: 0 delete, 1 copy, 2 move. A file that cannot be handled is reported (status text
// and a line of the status-of-files window, shown at the end) and the batch goes on.
// Empties the batch.
void DoFileOp(Session& session, int kind);
// "Keep One, Trash the Others": the batch (the others of a duplicate group) deleted through
// Delete Files, the question naming the kept archive and every file that goes.
void TrashAllBut(Session& session, const QString& kept);

// Files dropped on the file table: copied (move: moved) into dir, the shown directory, with
// the replace prompt of "Copy Files". Only regular files whose names match patterns (the
// table's archive patterns, ';' between them) are taken; each other one gets a line. The
// table's rows are not touched: the window reads the directory again afterwards.
void DropFiles(Session& session, const QStringList& paths, const QString& dir, bool move,
               const QString& patterns);

// The delete confirmation: "Are you sure u want to delete ?" and the files it is about, by
// name (the first few and the count when there are many); a file outside shownDir, the
// directory the table shows, by its full path. An empty shownDir names every file by name.
QString DeleteQuestion(const QStringList& paths, const QString& shownDir = {});
// "Keep NAME and delete the other N?" and every file that goes, one a line, named as
// DeleteQuestion names them.
QString KeepOneQuestion(const QString& kept, const QStringList& paths, const QString& shownDir = {});

}  // namespace quarrow

#pragma once

// The file dialogs, through the window interface so logic tests answer them without
// dialogs.

#include <QByteArray>
#include <QString>

#include "core/AppState.h"
#include "core/Ui.h"

namespace quarrow {

// Multi-select open dialog: the directory-NUL-names form (see DialogResult.h); empty when
// cancelled.
QString PickAddFiles(Ui& ui, const QString& title);
// Save dialog for a new archive; empty when cancelled.
QString PickNewArchive(Ui& ui);
// Open dialog for one file; empty when cancelled.
QString PickFile(Ui& ui, const QString& title);
// The comment text as bytes: every line of the comment file followed by CR LF. The
// "Select Zip-Comment File" dialog is shown only when CommentFile is empty or missing; an
// unreadable file gives an empty text and a status message.
QByteArray PickCommentFile(AppState& state, Ui& ui);
// Whether an empty comment text is what the comment file holds: a readable, empty file. A
// cancelled dialog or an unreadable file (a directory, no permission) is not.
bool CommentFileMeantEmpty(const QString& commentFile);

}  // namespace quarrow

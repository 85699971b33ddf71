#pragma once

// Moving a file to the desktop's trash.

#include <QString>

namespace quarrow {

// The user's home trash: $XDG_DATA_HOME/Trash, or ~/.local/share/Trash when that variable is
// unset, empty or not an absolute path.
QString HomeTrashDir();

// Moves path to the desktop trash. A file on the file system of the home trash goes there
// (files/NAME and info/NAME.trashinfo, the trash and its folders made when missing, NAME
// unique in the trash); a file elsewhere goes where Qt puts it. False with *error set when
// the file stays where it was; nothing is left in the trash then.
bool MoveToTrash(const QString& path, QString* error);

}  // namespace quarrow

#pragma once

#include <QString>

#include "core/Ui.h"

namespace quarrow {

// The question with Yes and No, the stop icon and No by default; true for Yes.
bool AskYesNo(StatusUi& ui, const QString& text, const QString& title);

// True when the file or directory exists. Wildcards * and ? match the last component;
// an exact name is tried first, then the last component without regard to letter case.
// Dot files count as hidden and are not found. Pending window events run before and after
// the lookup (not for an empty path); ui may be null.
bool FileExists(const QString& path, StatusUi* ui = nullptr);
// The file that FileExists found for path (exact or case-insensitive match, first match
// of a wildcard), or empty.
QString FindExisting(const QString& path);
// True when the directory exists or was just created after the user's Yes to the
// "Create Directory" box; a failed creation is told to the user and gives false.
bool EnsureDir(const QString& path, StatusUi& ui);
// The part after the last separator before the last character.
QString FileNameOf(const QString& path);
// Give the owner write permission back (the "normal" attributes), when FileExists finds it;
// a symbolic link is left alone, and so is its target. False only when a found file's
// permissions could not be changed.
bool ClearAttributes(const QString& path, StatusUi* ui = nullptr);
// Writes bytes to path through a temporary file beside it, renamed over path only once every
// byte was written: on any failure (disk full included) the old file stays whole and no
// temporary file is left. A link at path is followed. False with *error set on failure.
bool WriteFileSafely(const QString& path, const QByteArray& bytes, QString* error);
// dir joined to name with exactly one separator.
QString JoinPath(const QString& dir, const QString& name);
// path with a trailing separator added when it lacks one.
QString WithSeparator(const QString& path);

}  // namespace quarrow

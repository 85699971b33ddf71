#pragma once

// libzip errors and errno values turned into the engine's result codes; the table is in
// LibzipEngine.h.

#include <QString>
#include <QtGlobal>

namespace quarrow {

// Any other failure; it gets the general message.
constexpr qint16 GeneralError = 500;

// A file-system failure (errno) as a result code.
qint16 CodeForErrno(int error);
// A libzip error (ZIP_ER_*) with its system error, met while opening or reading an archive.
qint16 CodeForLibzipError(int zipError, int systemError);

// The system's (or libzip's) words for the last failure met on this thread: a code alone
// cannot tell a read-only folder from a read-only archive. CodeForErrno, CodeForLibzipError
// and WriteErrorCode note theirs; FormatEngine hands the last one on as FailureReason.
void NoteFailureReason(const QString& reason);
void NoteSystemError(int error);
// The reason noted last, forgotten by taking it.
QString TakeFailureReason();

}  // namespace quarrow

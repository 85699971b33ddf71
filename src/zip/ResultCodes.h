#pragma once

// libzip errors and errno values turned into the engine's result codes; the table is in
// LibzipEngine.h.

#include <QtGlobal>

namespace quarrow {

// Any other failure; it gets the general message.
constexpr qint16 GeneralError = 500;

// A file-system failure (errno) as a result code.
qint16 CodeForErrno(int error);
// A libzip error (ZIP_ER_*) with its system error, met while opening or reading an archive.
qint16 CodeForLibzipError(int zipError, int systemError);

}  // namespace quarrow

#pragma once

#include <QByteArray>

namespace quarrow {

// The bytes with every line followed by CR LF. A line ends at CR LF, a lone CR or a lone
// LF; a last line without an end gets CR LF too, and every other byte is kept as it is, so
// a CR LF file comes back byte for byte. *lineCount (when given) receives the number of
// lines: 0 only for empty input.
QByteArray CrLfLines(const QByteArray& bytes, int* lineCount = nullptr);

}  // namespace quarrow

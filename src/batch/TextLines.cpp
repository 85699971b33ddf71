/*
 * Rewrites all line ends of a byte buffer in one pass, copying the bytes between them in whole
 * runs.
 */
#include "batch/TextLines.h"

namespace quarrow {

QByteArray CrLfLines(const QByteArray& bytes, int* lineCount) {
    QByteArray out;
    out.reserve(bytes.size() + bytes.size() / 16 + 2);
    int lines = 0;
    const qsizetype n = bytes.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n') continue;
        out.append(bytes.constData() + start, i - start);
        out.append("\r\n", 2);
        ++lines;
        // Skips the LF of a pair: "a\r\nb" has two lines, while "a\n\rb" has three.
        if (c == '\r' && i + 1 < n && bytes[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < n) {
        out.append(bytes.constData() + start, n - start);
        out.append("\r\n", 2);
        ++lines;
    }
    if (lineCount) *lineCount = lines;
    return out;
}

}  // namespace quarrow

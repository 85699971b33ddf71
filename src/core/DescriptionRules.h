#pragma once

// The file_id.diz convention: a description fits a box of 45 columns by 10 lines (file areas
// cut off the rest), holds no blank line and no trailing blank. High bytes (CP437 art) and
// ANSI colour codes are allowed but worth a note, since some file areas show them raw.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

#include "core/ReleaseFindings.h"

namespace quarrow {

struct DescriptionLimits {
    int columns = 45;
    int lines = 10;
};

// The names a description is stored under in an archive, in the order they are looked for.
const QStringList& DescriptionNames();

// The description's lines: split at CR LF, a lone CR or a lone LF; the end-of-file mark
// (Ctrl-Z) and the line break after the last line make no line of their own.
QVector<QByteArray> DescriptionLines(const QByteArray& bytes);

// The columns a line takes on screen: ANSI escape sequences take none, a tab moves to the
// next multiple of eight.
int DisplayColumns(const QByteArray& line);
// The same for a line of UTF-8 text: a character takes one column, whatever its bytes.
int DisplayColumns(const QByteArray& line, bool utf8);

// The rule findings of one description (never diz-missing: that is the caller's to say). A
// description with no visible character is diz-empty and nothing else; empty lines after
// the text are no lines of it.
QVector<Finding> CheckDescription(const QByteArray& bytes, const DescriptionLimits& limits);

// The context-menu commands of the description box, on its text. Trim: no trailing blanks,
// no blank lines. Wrap: lines wider than columns broken at their last blank that fits (a
// word wider than the box is cut), continuations keeping the line's indent when it is small.
QString TrimDescription(const QString& text);
QString WrapDescription(const QString& text, int columns);

}  // namespace quarrow

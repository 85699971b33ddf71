#pragma once

// Pictures of the previewed archive's description and NFO, as PNG files.

#include <QString>

#include "batch/Session.h"
#include "core/ReleaseText.h"

namespace quarrow {

// What a picture of the description or the NFO shows: the NFO as read; the description as
// the box holds it (as read when untouched, else the text it would be added as). Null when
// the preview found none and nothing was typed.
ReleaseText PictureSource(const Session& session, TextKind kind);

// Writes the text's picture (scale 1..8) to path, replacing a file there only once the whole
// picture is written. Empty when done, else why not.
QString WriteTextPicture(const ReleaseText& source, const QString& path, int scale = 1);

// "Save as PNG..." of the preview: asks for the file and writes the picture there; a failure
// or a text that is not there is told in a message box.
void SaveTextPicture(Session& session, TextKind kind);

}  // namespace quarrow

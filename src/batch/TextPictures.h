#pragma once

// Pictures of the previewed archive's description and NFO, as PNG files.

#include <QString>
#include <QVector>

#include "batch/Session.h"
#include "core/ReleaseText.h"
#include "core/TextPicture.h"

namespace quarrow {

// What a picture of the description or the NFO shows: the NFO as read; the description as
// the box holds it (as read when untouched, else the text it would be added as). Null when
// the preview found none and nothing was typed.
ReleaseText PictureSource(const Session& session, TextKind kind);

// Writes the text's picture (scale 1..8) to path, replacing a file there only once the whole
// picture is written. Empty when done, else why not.
QString WriteTextPicture(const ReleaseText& source, const QString& path, int scale = 1);
// The same with the picture's options (PictureOptionsFor the text, with the user's choices).
QString WriteTextPicture(const ReleaseText& source, const QString& path, const PictureOptions& options);
// What the user's text settings make of a text's picture: its SAUCE hints (the aspect only
// when the settings keep it), the settings' background and scale.
PictureOptions PictureOptionsOf(const AppState& state, const ReleaseText& source);

// The pictures of every text the previewed archive has, into dir: DIR/NAME.png of its
// description (else of its NFO), and DIR/NAME.nfo.png of its NFO when it has both. NAME is
// the archive's name without its extension.
struct PagePicture {
    ReleaseText source;
    QString path;
};
QVector<PagePicture> PagePictures(const Session& session, const QString& archive, const QString& dir);

// "Save as PNG..." of the preview: asks what to write (the text into a file, or every text of
// the archive into a folder; scale and background, kept as the text settings) and writes it;
// a failure or a text that is not there is told in a message box.
void SaveTextPicture(Session& session, TextKind kind);

}  // namespace quarrow

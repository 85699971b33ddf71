#pragma once

// Pictures of release texts as a VGA screen shows them: the IBM PC font in 8×16 or 9×16
// cells, the 16 DOS colours, blink as bright background (iCE colours). Drawn by libansilove.

#include <QByteArray>
#include <QString>

#include "core/AnsiScreen.h"
#include "core/ReleaseText.h"

namespace quarrow {

struct PictureOptions {
    int letterSpacing = 8;  // 8 or 9 pixels a cell
    int scale = 1;          // 1..kMaxPictureScale, each pixel drawn as scale × scale
};

constexpr int kMaxPictureScale = 8;

// The screen as a PNG file's bytes; empty with *error set when it cannot be drawn (too large,
// the renderer failed). Characters the font does not have are drawn as '?'.
QByteArray ScreenPicturePng(const TextScreen& screen, const PictureOptions& options,
                            QString* error = nullptr);

// A release text's picture: its screen (the SAUCE width), in the letter spacing its SAUCE
// record asks for (8 without one).
QByteArray ReleaseTextPicturePng(const ReleaseText& source, int scale = 1,
                                 QString* error = nullptr);

}  // namespace quarrow

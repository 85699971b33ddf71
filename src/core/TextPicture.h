#pragma once

// Pictures of release texts as the screen their SAUCE record names shows them: the IBM PC
// fonts (VGA, VGA50, the code pages of the DOS versions) or the Amiga ones, 8 or 9 pixels a
// letter, the DOS pixels' 1.35 aspect, iCE colours or not. Drawn by libansilove, which
// carries those fonts; 24-bit colours and characters its fonts lack are drawn over its
// picture, the latter from a Unicode font at the cell size.

#include <QByteArray>
#include <QString>

#include "core/AnsiScreen.h"
#include "core/ReleaseText.h"

namespace quarrow {

// The font a SAUCE font name (TInfoS) asks for, as libansilove draws it.
struct PictureFont {
    int id = 1;              // libansilove's font number (ANSILOVE_FONT_*)
    int cellHeight = 16;     // pixels a row
    QString name = QStringLiteral("IBM VGA");  // what is drawn
    // Set when the name asked for is not drawn as such: "... is not known: drawn in IBM VGA".
    QString note;
    // The Amiga fonts hold Latin-1's letters where CP437 has its boxes: a text in one is
    // Latin-1, and its cells are drawn by their Latin-1 bytes.
    bool latin1 = false;
    // The code page of an IBM font (437, 850, 866, ...): its cells are drawn by their bytes there.
    int codePage = 437;
};

PictureFont PictureFontFor(const QString& sauceFontName);

struct PictureOptions {
    int letterSpacing = 8;    // 8 or 9 pixels a cell; 9 repeats column 8 for 0xC0..0xDF
    int scale = 1;            // 1..kMaxPictureScale, each pixel drawn as scale × scale
    bool iceColors = false;   // blink as a bright background
    bool dosAspect = false;   // pixels 1.35 times as high as wide, as on a 4:3 DOS screen
    bool transparent = false; // the black background left out
    PictureFont font;
};

constexpr int kMaxPictureScale = 8;

// What a release text's SAUCE record asks for: letter spacing, aspect (when allowAspect),
// iCE colours and font; the defaults without one.
PictureOptions PictureOptionsFor(const ReleaseText& source, bool allowAspect = true);

// The screen as a PNG file's bytes; empty with *error set when it cannot be drawn (too large,
// the renderer failed). Characters no font has are drawn as '?'.
QByteArray ScreenPicturePng(const TextScreen& screen, const PictureOptions& options,
                            QString* error = nullptr);

// A release text's picture: its screen (the SAUCE width) as its SAUCE record asks.
QByteArray ReleaseTextPicturePng(const ReleaseText& source, int scale = 1,
                                 QString* error = nullptr);
QByteArray ReleaseTextPicturePng(const ReleaseText& source, const PictureOptions& options,
                                 QString* error = nullptr);

// The file the pictures' fallback glyphs come from, empty when the system has none.
QString FallbackFontFile();

}  // namespace quarrow

#pragma once

#include <QFont>
#include <QStringList>

namespace quarrow {

// The bold fixed-pitch font of the description and NFO boxes: "Terminal" when the system
// has it, else the Terminus bitmap face, else a monospaced outline face that carries the
// box-drawing and block characters itself.
QFont DosFont(int pointSize);

// The same face settings on a given family, for a screen of that device pixel ratio (0: the
// application's).
QFont DosFont(const QString& family, int pointSize, qreal devicePixelRatio = 0);

// The same face at a whole pixel size, for the boxes' zoom.
QFont DosFontPixels(const QString& family, int pixelSize);

// Whether the font draws CP437 art whole in a text box on a screen of that device pixel ratio
// (0: the application's): full blocks on two lines, and a lower half block over an upper one,
// join without a seam; line characters run on from cell to cell; the light, medium and dark
// shades are each denser than the one before and the dark one is not solid; line and block
// characters are as wide as letters. Remembered per face and size.
bool DosFontJoins(const QFont& font, qreal devicePixelRatio = 0);

// The fixed-pitch faces this system has that carry the line, shading and block characters
// themselves, best first: "Terminal", Terminus, DejaVu Sans Mono, Liberation Mono, then the
// others by name.
QStringList DosFontCandidates();

// The candidates that draw the art whole (DosFontJoins) at the boxes' sizes, for screens of
// that device pixel ratio (a bitmap face only where it is 1; 0 means the application's): the
// faces offered to the boxes. Worked out once per ratio.
QStringList DosFontFamilies(qreal devicePixelRatio = 0);

}  // namespace quarrow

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

// Whether full blocks on two lines, and a lower half block over an upper one, join without a
// seam in a text box in that font, and line characters run on from cell to cell, on a screen
// of that device pixel ratio (0: the application's). Remembered per face and size.
bool DosFontJoins(const QFont& font, qreal devicePixelRatio = 0);

// The faces DosFont considers, best first, that this system has and that draw the line,
// shading and block characters themselves, for screens of that device pixel ratio (a bitmap
// face only where it is 1; 0 means the application's).
QStringList DosFontFamilies(qreal devicePixelRatio = 0);

}  // namespace quarrow

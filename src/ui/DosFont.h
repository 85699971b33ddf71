#pragma once

#include <QFont>

namespace quarrow {

// The bold fixed-pitch font of the description and NFO boxes: "Terminal" when the system
// has it, else a monospaced face that carries the box-drawing and block characters.
QFont DosFont(int pointSize);

}  // namespace quarrow

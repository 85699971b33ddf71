#pragma once

#include <QByteArray>
#include <QString>

namespace quarrow {

// DOS code page 437: NFO and description bytes to their Unicode forms (box drawing and
// shading blocks as such) and back to the same bytes.
QString cp437ToUnicode(const QByteArray& bytes);
// Characters outside the code page become '?'; *lossless tells whether any did.
QByteArray unicodeToCp437(const QString& text, bool* lossless = nullptr);

}  // namespace quarrow

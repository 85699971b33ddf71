#pragma once

#include <QByteArray>
#include <QString>

namespace quarrow {

// DOS code page 437: NFO and description bytes to their Unicode forms (box drawing and
// shading blocks as such) and back to the same bytes.
QString cp437ToUnicode(const QByteArray& bytes);
// Characters outside the code page become '?'; *lossless tells whether any did.
QByteArray unicodeToCp437(const QString& text, bool* lossless = nullptr);

// The DOS screen's symbols for the control bytes 0x01..0x1F and 0x7F (a smiley for 0x01, a
// house for 0x7F, ...), except CR, LF, TAB and 0x1A (end of text), which keep their meaning.
// ESC becomes its arrow: a sequence it starts has been read before this is applied.
// unicodeToCp437 takes the symbols back to their bytes.
QString DosGlyphs(const QString& text);
char16_t DosGlyph(char16_t c);

// Lines ended by CR LF, a lone CR or a lone LF, each ended by CR LF as DOS texts are (the
// last one too); an empty text stays empty.
QString CrLfLines(const QString& text);

}  // namespace quarrow

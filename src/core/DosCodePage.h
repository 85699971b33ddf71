#pragma once

// The code pages of the IBM PC's national DOS versions (850 Western Europe, 852 Central
// Europe, 866 Cyrillic, ...): a release text whose SAUCE record names its font in one of them
// was written in it. Their lower half is ASCII with CP437's symbols for the control bytes;
// the upper half is each page's own.

#include <QByteArray>
#include <QList>
#include <QString>

namespace quarrow {

// 437 and the pages known besides it, as SAUCE font names give them ("IBM VGA 866").
const QList<int>& DosCodePages();
bool IsDosCodePage(int page);

// The page a SAUCE font name (TInfoS) says the text is in: 437 for "IBM VGA" alone and for
// a page not known, 0 for a font of another kind (the Amiga fonts) or no name.
int CodePageOfFont(const QString& sauceFontName);

// The bytes in the page, control bytes kept as they are (as cp437ToUnicode does); a byte the
// page leaves undefined reads as CP437's character. Page 437 is cp437ToUnicode.
QString DosCodePageToUnicode(const QByteArray& bytes, int page);
// The DOS symbols for the control bytes (DosGlyphs), but for those whose symbol is a letter
// of the page as well (CP850's ¶ and § at 0xF4 and 0xF5): those stay control characters, so
// that an edited text writes every byte back as it was.
QString DosGlyphsIn(const QString& text, int page);
// Back to the page's bytes, CP437's symbols for the control bytes taken back to theirs;
// a character the page lacks becomes '?' and clears *lossless.
QByteArray UnicodeToDosCodePage(const QString& text, int page, bool* lossless = nullptr);

}  // namespace quarrow

#pragma once

// Which character set a release text (description, NFO, any text entry) was written in.
// Generic charset detectors take CP437 box art for EUC-JP or UTF-16, so the rule is our own:
// a byte-order mark; else UTF-16 without a mark (NULs at every other byte); else valid UTF-8
// holding multi-byte sequences; else CP437, with a Latin-1 hint when the high bytes read as
// accented letters and none of them is a box or shade byte.

#include <QByteArray>
#include <QString>

namespace quarrow {

enum class TextEncoding { Cp437, Utf8, Utf16LE, Utf16BE, Utf32LE, Utf32BE, Latin1 };

// What the user may choose for an archive's texts; Auto is the detection below.
enum class EncodingChoice { Auto, Cp437, Utf8, Latin1 };

struct EncodingGuess {
    TextEncoding encoding = TextEncoding::Cp437;
    qsizetype bomLength = 0;      // bytes of the byte-order mark, 0 without one
    bool latin1Hint = false;      // CP437 by the rule, but the high bytes read as Latin-1 letters
    bool doubleEncoded = false;   // UTF-8 of CP437 (or Windows-1252) text that was UTF-8 already
    // With Cp437: the DOS code page the bytes are in (850, 866, ... when the text's SAUCE font
    // names one; see DosCodePage.h), 437 otherwise.
    int codePage = 437;
};

EncodingGuess DetectEncoding(const QByteArray& bytes);

// The guess for a user's choice: Auto detects (and takes the Latin-1 hint); the others force
// that character set, a matching byte-order mark still being skipped.
EncodingGuess ChooseEncoding(const QByteArray& bytes, EncodingChoice choice);

// The text of the bytes in that guess: the mark skipped, double-encoded art repaired. CP437
// control bytes stay as they are here (the ANSI reader needs ESC); see DosGlyphs (Cp437.h).
QString DecodeText(const QByteArray& bytes, const EncodingGuess& guess);

// The text in that guess's character set, its mark first (a repaired text is written as the
// UTF-8 it should have been). *lossless tells whether every character had a byte.
QByteArray EncodeText(const QString& text, const EncodingGuess& guess, bool* lossless = nullptr);

// Windows-1252, the code page behind the Latin-1 hint (the bytes it leaves undefined stay
// as their Latin-1 control characters, so every byte comes back).
QString Windows1252ToUnicode(const QByteArray& bytes);
QByteArray UnicodeToWindows1252(const QString& text, bool* lossless = nullptr);

// "CP437", "UTF-8", "UTF-16LE", ... for status lines and the console.
QString EncodingName(TextEncoding encoding);

}  // namespace quarrow

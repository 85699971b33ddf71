#pragma once

// A release text (file_id.diz, NFO) as its author wrote it: the bytes read, the character
// set they are in, the SAUCE trailer kept aside, ANSI art played onto a screen, and the text
// a box shows and a listing writes. Writing back gives the same bytes when nothing changed.

#include <QByteArray>
#include <QString>
#include <optional>

#include "core/AnsiScreen.h"
#include "core/Sauce.h"
#include "core/TextEncoding.h"

namespace quarrow {

// Descriptions are as wide as their longest line, NFO files as a DOS screen (80 columns).
enum class TextKind { Description, Nfo };

struct ReleaseText {
    QByteArray raw;       // the file's bytes, as read
    QByteArray trailer;   // 0x1A, COMNT and SAUCE, kept byte for byte
    std::optional<SauceRecord> sauce;
    EncodingGuess encoding;
    bool ansi = false;    // escape sequences: shown as the screen, read-only
    int width = 80;       // the screen's columns: SAUCE, else by kind
    // What a text box shows and edits: escapes played out, DOS symbols for control bytes in
    // CP437, lines joined by CR LF.
    QString text;
    QString art;          // ANSI only: the decoded text, escapes included
    bool isNull() const { return raw.isNull(); }
};

ReleaseText ReadReleaseText(const QByteArray& raw, TextKind kind,
                            EncodingChoice choice = EncodingChoice::Auto);

// The screen a picture or the ANSI view draws: the played art, or the plain text on a
// screen as wide as its longest line (at least the kind's width for an NFO), or as its SAUCE
// width, wrapped there.
TextScreen ScreenOf(const ReleaseText& source);

// A text box's text as DOS lines: every line break (CR LF, CR, LF or a Unicode separator,
// the forms a box hands its lines back in) as CR LF, trailing line ends cut to one CR LF.
QString DosLines(const QString& text);

// The bytes to write for the box's text. The text as it was shown: the original bytes.
// Changed: its lines joined by CR LF, trailing line ends cut to one CR LF, in the character
// set it was read in (its byte-order mark kept), then the trailer as it was. *lossless tells
// whether every character had a byte there.
QByteArray WriteBackBytes(const ReleaseText& source, const QString& text, bool* lossless = nullptr);

// The text a listing or a description check reads: SAUCE left out, escape sequences played
// out into plain lines, decoded by the detection rule. Lines joined by CR LF.
QString PlainTextOf(const QByteArray& raw, TextKind kind = TextKind::Description);
// The same, kept in the bytes' own character set (CP437 stays CP437): for the listing, which
// copies description bytes as they are. Bytes without SAUCE or escapes come back unchanged.
QByteArray PlainBytesOf(const QByteArray& raw, TextKind kind = TextKind::Description);

// "CP437", "UTF-8 (repaired)", "Latin-1", ... for the status line.
QString EncodingLabel(const ReleaseText& source);

}  // namespace quarrow

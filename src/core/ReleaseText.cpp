/*
 * Turns the bytes of a description or NFO into text and screens, and edited text back into bytes.
 * decode splits off the SAUCE trailer and settles the encoding; ReadReleaseText builds the plain
 * text and keeps the raw bytes, trailer and encoding beside it. WriteBackBytes relies on those
 * kept parts, so an edit must be passed with the ReleaseText it started from.
 */
#include "core/ReleaseText.h"

#include "core/Cp437.h"
#include "core/DosCodePage.h"

namespace quarrow {

namespace {

bool isWide(TextEncoding encoding) {
    return encoding == TextEncoding::Utf16LE || encoding == TextEncoding::Utf16BE ||
           encoding == TextEncoding::Utf32LE || encoding == TextEncoding::Utf32BE;
}

struct Decoded {
    SauceSplit split;
    EncodingGuess guess;
    QString text;  // decoded, controls as they are, up to the end of text
};

Decoded decode(const QByteArray& raw, EncodingChoice choice) {
    Decoded d;
    // The split depends on whether the text is wide, yet the encoding can only be guessed from
    // split text. So the first pass assumes wide, and any other guess has both steps done again.
    d.split = SplitSauce(raw, false);
    d.guess = ChooseEncoding(d.split.text, choice);
    if (!isWide(d.guess.encoding)) {
        d.split = SplitSauce(raw, true);
        d.guess = ChooseEncoding(d.split.text, choice);
    }
    // A text drawn in an Amiga font is Latin-1: those fonts have its letters, not CP437's boxes.
    if (choice == EncodingChoice::Auto && d.split.record && d.guess.encoding == TextEncoding::Cp437 &&
        d.split.record->fontName.startsWith(QStringLiteral("Amiga"), Qt::CaseInsensitive))
        d.guess.encoding = TextEncoding::Latin1;
    // A font in another DOS code page says which the bytes are in, over the Latin-1 hint: the
    // hint weighs CP437's letters, which are not that page's.
    const int page = d.split.record ? CodePageOfFont(d.split.record->fontName) : 0;
    // A Latin-1 guess gives way to the font's page only when it rests on the hint.
    const bool singleBytes = d.guess.encoding == TextEncoding::Cp437 ||
                             (d.guess.encoding == TextEncoding::Latin1 && d.guess.latin1Hint);
    if (choice == EncodingChoice::Auto && page > 0 && page != 437 && singleBytes) {
        // Cp437 stands for the DOS pages in general here, and codePage says which one.
        d.guess.encoding = TextEncoding::Cp437;
        d.guess.codePage = page;
    }
    d.text = DecodeText(d.split.text, d.guess);
    // Cut after decoding, so that a 0x1A byte within a wide character does not end the text.
    if (const qsizetype eof = d.text.indexOf(QChar(0x1A)); eof >= 0) d.text.truncate(eof);
    return d;
}

// A width in the SAUCE record comes first, then 80 columns for an NFO; other texts are measured.
int widthFor(const Decoded& d, TextKind kind) {
    if (d.split.record && d.split.record->width() > 0) return d.split.record->width();
    if (kind == TextKind::Nfo) return 80;
    return AnsiNaturalWidth(d.text);
}

}  // namespace

ReleaseText ReadReleaseText(const QByteArray& raw, TextKind kind, EncodingChoice choice) {
    ReleaseText result;
    result.raw = raw.isNull() ? QByteArray("") : raw;
    const Decoded d = decode(result.raw, choice);
    result.trailer = d.split.trailer;
    result.sauce = d.split.record;
    result.encoding = d.guess;
    result.width = widthFor(d, kind);
    result.ansi = HasAnsiEscapes(d.text);
    if (result.ansi) {
        // The escapes are kept in art because ScreenOf plays them again; text holds only what
        // playing them leaves on the screen.
        result.art = d.text;
        result.text = PlayAnsi(d.text, result.width).plainText();
    } else {
        result.text = CrLfLines(d.text);
        if (d.guess.encoding == TextEncoding::Cp437) result.text = DosGlyphsIn(result.text, d.guess.codePage);
    }
    return result;
}

TextScreen ScreenOf(const ReleaseText& source) {
    TextScreen screen;
    if (source.ansi)
        screen = PlayAnsi(source.art, source.width);
    else if (source.sauce && source.sauce->width() > 0)
        // A SAUCE width is the screen's: longer lines wrap there as they would on it.
        screen = PlayAnsi(source.text, source.width);
    else
        screen = PlainScreen(source.text, qMax(AnsiNaturalWidth(source.text), source.width));
    screen.setIceColors(source.sauce && source.sauce->iceColors());
    return screen;
}

QString DosLines(const QString& text) {
    QString lines = text;
    // CR LF must go first; otherwise the next step would turn each pair into two line ends.
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    lines.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    lines.replace(QChar::LineSeparator, QLatin1Char('\n'));
    while (lines.endsWith(QLatin1Char('\n'))) lines.chop(1);
    lines.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    // Exactly one line end closes the text, whatever it had before; an empty text becomes a lone
    // CR LF.
    lines += QStringLiteral("\r\n");
    return lines;
}

QByteArray WriteBackBytes(const ReleaseText& source, const QString& text, bool* lossless) {
    if (lossless) *lossless = true;
    // Unchanged text returns the original bytes, so line ends, escapes and trailer survive a save
    // without an edit.
    if (!source.isNull() && text == source.text) return source.raw;
    const QString lines = DosLines(text);
    // With no source there is neither an encoding nor a trailer to keep, so CP437 is used.
    if (source.isNull()) return unicodeToCp437(lines, lossless);
    return EncodeText(lines, source.encoding, lossless) + source.trailer;
}

QString PlainTextOf(const QByteArray& raw, TextKind kind) {
    return ReadReleaseText(raw, kind).text;
}

QByteArray PlainBytesOf(const QByteArray& raw, TextKind kind) {
    const ReleaseText source = ReadReleaseText(raw, kind);
    // Without escapes the bytes are passed on undecoded, less the trailer: 200 bytes with a
    // trailer of 129 give the first 71.
    if (!source.ansi) return raw.first(raw.size() - source.trailer.size());
    EncodingGuess guess = source.encoding;
    guess.bomLength = 0;  // the listing's line is text, not a file of its own
    return EncodeText(source.text, guess);
}

QString EncodingLabel(const ReleaseText& source) {
    // A Cp437 guess with codePage 850 is labelled "CP850".
    QString label = source.encoding.encoding == TextEncoding::Cp437 && source.encoding.codePage != 437
                        ? QStringLiteral("CP%1").arg(source.encoding.codePage)
                        : EncodingName(source.encoding.encoding);
    if (source.encoding.doubleEncoded) label += QStringLiteral(" (repaired)");
    return label;
}

}  // namespace quarrow

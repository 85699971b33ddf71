#include "core/TextEncoding.h"

#include <QHash>
#include <QStringDecoder>
#include <QStringEncoder>
#include <cctype>

#include "core/Cp437.h"
#include "core/DosCodePage.h"

namespace quarrow {

namespace {

// 0x80..0x9F of Windows-1252; 0 where the code page defines nothing.
constexpr char16_t k1252[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0,
};

// Length of the valid UTF-8 sequence at i (1..4), 0 when it is not one: overlong forms,
// surrogates and code points past U+10FFFF do not count.
int utf8SequenceAt(const unsigned char* p, qsizetype n, qsizetype i) {
    const unsigned char b = p[i];
    if (b < 0x80) return 1;
    int len;
    char32_t min;
    // The bytes 0xC0 and 0xC1 could only start overlong forms, and those above 0xF4 only code
    // points past the limit, so none of them is accepted as a lead byte.
    if (b >= 0xC2 && b <= 0xDF) {
        len = 2;
        min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3;
        min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4;
        min = 0x10000;
    } else {
        return 0;
    }
    if (i + len > n) return 0;
    // The mask keeps the lead byte's payload bits. For E2 82 AC, len is 3 and the mask 0x0F, which
    // leaves 2; the two following bytes add six bits each and give U+20AC.
    char32_t cp = b & (0x7F >> len);
    for (int k = 1; k < len; ++k) {
        if ((p[i + k] & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    // Overlong forms with a permitted lead byte are caught by min: E0 80 80 yields 0, below 0x800.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

// Valid UTF-8 that holds at least one multi-byte sequence.
bool isMultiByteUtf8(const QByteArray& bytes, qsizetype from = 0) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    bool multi = false;
    for (qsizetype i = from; i < n;) {
        const int len = utf8SequenceAt(p, n, i);
        if (len == 0) return false;
        multi |= len > 1;
        i += len;
    }
    // Pure ASCII gives false, so DetectEncoding leaves it to CP437.
    return multi;
}

// NULs in the high byte of nearly every pair and almost nowhere else: UTF-16 text of mostly
// Latin characters. Returns 1 for little endian, 2 for big endian, 0 for neither.
int utf16WithoutMark(const QByteArray& bytes) {
    const qsizetype pairs = bytes.size() / 2;
    // UTF-16 takes two bytes a unit, so an odd length rules it out.
    if (pairs < 1 || bytes.size() % 2 != 0) return 0;
    qsizetype evenNul = 0, oddNul = 0;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        evenNul += bytes[i] == '\0';
        oddNul += bytes[i + 1] == '\0';
    }
    // Nine tenths and one tenth in whole numbers: of 20 pairs, at least 18 NULs count as most and
    // at most 2 as few.
    const auto most = [pairs](qsizetype count) { return count * 10 >= pairs * 9; };
    const auto few = [pairs](qsizetype count) { return count * 10 <= pairs; };
    // Little endian puts the high byte second, at the odd offsets. Data that is all NULs meets
    // neither test, as both counts are high.
    if (most(oddNul) && few(evenNul)) return 1;
    if (most(evenNul) && few(oddNul)) return 2;
    return 0;
}

bool isAsciiLetter(unsigned char b) {
    return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
}

// A letter when the text is Windows-1252: ASCII, the accented letters from 0xC0 (not × ÷),
// and Š Œ Ž š œ ž Ÿ ƒ.
bool isLatinLetter(unsigned char b) {
    if (isAsciiLetter(b)) return true;
    if (b >= 0xC0) return b != 0xD7 && b != 0xF7;
    return b == 0x83 || b == 0x8A || b == 0x8C || b == 0x8E || b == 0x9A || b == 0x9C ||
           b == 0x9E || b == 0x9F;
}

// A letter when the text is CP437: ASCII, Ç..Ü, á..Ñ and ß.
bool isCp437Letter(unsigned char b) {
    return isAsciiLetter(b) || (b >= 0x80 && b <= 0x9A) || (b >= 0xA0 && b <= 0xA5) || b == 0xE1;
}

// The block, shade and line characters of CP437.
bool isBoxByte(unsigned char b) {
    return b >= 0xB0 && b <= 0xDF;
}

bool isGap(unsigned char b) {
    return b == ' ' || b == '\r' || b == '\n' || b == '\t' || b == 0;
}

// Weighs each high byte in its context, once as CP437 and once as Windows-1252, and takes
// Windows-1252 when it reads better: box characters come in runs and frames, letters come
// between letters; 1252's quotes and dashes sit at word edges, where CP437's accented
// letters rarely do; bytes 1252 leaves undefined are CP437 letters.
struct Votes {
    int cp437 = 0, latin = 0;
    int boxRun = 0;      // box bytes next to another box byte
    int undefined = 0;   // bytes Windows-1252 has no character for
};

// The bytes with each escape sequence (ESC [ ... final) blanked: its final letter is no
// letter of the text beside a high byte.
QByteArray withoutEscapes(const QByteArray& bytes) {
    QByteArray out = bytes;
    for (qsizetype i = 0; i + 1 < out.size(); ++i) {
        if (out[i] != '\x1B' || out[i + 1] != '[') continue;
        qsizetype end = i + 2;
        while (end < out.size() && end - i < 64 && !(out[end] >= 0x40 && out[end] <= 0x7E)) ++end;
        for (qsizetype k = i; k <= qMin(end, out.size() - 1); ++k) out[k] = ' ';
        i = end;
    }
    return out;
}

// A high byte's neighbours, which tell a letter inside a word from a line of art.
struct Neighbours {
    unsigned char before, after;
    bool first;  // the text's first byte
    bool latinBefore, latinAfter, cpBefore, cpAfter;
};

Neighbours neighboursOf(const unsigned char* p, qsizetype n, qsizetype i) {
    Neighbours at;
    at.before = i > 0 ? p[i - 1] : ' ';
    at.after = i + 1 < n ? p[i + 1] : ' ';
    at.first = i == 0;
    at.latinBefore = isLatinLetter(at.before);
    at.latinAfter = isLatinLetter(at.after);
    at.cpBefore = isCp437Letter(at.before);
    at.cpAfter = isCp437Letter(at.after);
    return at;
}

// A block or line byte: CP437 in a run, a Latin-1 letter inside a word.
void weighBox(unsigned char b, const Neighbours& at, Votes& votes) {
    if (isBoxByte(at.before) || isBoxByte(at.after)) {
        votes.cp437 += 2;  // a run of blocks or lines
        ++votes.boxRun;
    } else if (b >= 0xC0 && at.latinBefore && at.latinAfter) {
        votes.latin += 2;  // ß, Ü, É inside a word
    } else if (b >= 0xC0 && (at.latinBefore || at.latinAfter)) {
        votes.latin += 1;
    } else if (b == 0xB0 && at.before >= '0' && at.before <= '9') {
        votes.latin += 1;  // 25°
    } else {
        votes.cp437 += 1;
    }
}

// 0xE0..0xFF: Latin-1's small letters, CP437's Greek and maths.
void weighSmallLetter(unsigned char b, const Neighbours& at, Votes& votes) {
    if (at.latinBefore && at.latinAfter) {
        votes.latin += b == 0xE1 ? 1 : 2;  // á, or CP437's ß
        votes.cp437 += b == 0xE1 ? 1 : 0;
    } else if (at.latinBefore || at.latinAfter) {
        votes.latin += 1;
    }
}

// Whether a byte of 0x80..0x9F stands where Windows-1252's punctuation would.
bool isWindowsPunctuation(unsigned char b, const Neighbours& at) {
    const bool gapBefore = isGap(at.before) || at.before == '(' || at.before == '"';
    const bool gapAfter = isGap(at.after) || (at.after < 0x80 && std::ispunct(at.after));
    switch (b) {
        case 0x91: case 0x93: case 0x84: case 0x82: case 0x8B:  // opening quotes
            return gapBefore && at.latinAfter;
        case 0x92:  // ’ closing quote or apostrophe
            return at.latinBefore && (gapAfter || at.latinAfter);
        case 0x94: case 0x9B:  // closing quotes
            return at.latinBefore && gapAfter;
        case 0x85:  // …
        case 0x99:  // ™
            return !isGap(at.before) && gapAfter;
        case 0x96: case 0x97:  // – —
            return isGap(at.before) && isGap(at.after);
        case 0x80:  // €
            return std::isdigit(at.after) || std::isdigit(at.before) ||
                   (isGap(at.before) && isGap(at.after));
        case 0x95:  // •
            return (at.before == '\n' || at.first || isGap(at.before)) && isGap(at.after);
        default:
            return false;
    }
}

// 0x80..0x9F: CP437 letters, 1252 punctuation.
void weighLowHigh(unsigned char b, const Neighbours& at, Votes& votes) {
    if (isWindowsPunctuation(b, at))
        votes.latin += 2;
    else if (at.cpBefore && at.cpAfter)
        votes.cp437 += 2;
    else if (at.cpBefore || at.cpAfter)
        votes.cp437 += 1;
}

Votes weigh(const QByteArray& raw) {
    Votes votes;
    const QByteArray bytes = raw.contains("\x1B[") ? withoutEscapes(raw) : raw;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char b = p[i];
        if (b < 0x80) continue;
        const Neighbours at = neighboursOf(p, n, i);
        if (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D) {
            votes.cp437 += 3;
            ++votes.undefined;
        } else if (isBoxByte(b)) {
            weighBox(b, at, votes);
        } else if (b >= 0xE0) {
            weighSmallLetter(b, at, votes);
        } else if (b >= 0xA0) {
            if (b <= 0xA5 && at.cpBefore && at.cpAfter) votes.cp437 += 2;  // á í ó ú ñ in a word
        } else {
            weighLowHigh(b, at, votes);
        }
    }
    return votes;
}

bool latin1Hint(const QByteArray& bytes) {
    const Votes votes = weigh(bytes);
    return votes.latin > votes.cp437;
}

// The single bytes behind text an editor read as Latin-1 or Windows-1252; empty when a
// character has none.
QByteArray singleBytesOf(const QString& text) {
    bool exact = false;
    QByteArray out = UnicodeToWindows1252(text, &exact);
    if (exact) return out;
    // Latin-1 proper: 0x80..0x9F came through as the C1 controls.
    out.clear();
    for (QChar c : text) {
        if (c.unicode() > 0xFF) return {};
        out.append(char(c.unicode()));
    }
    return out;
}

// CP437 art an editor opened as Latin-1 or Windows-1252 and saved as UTF-8: the bytes it
// had, when they read clearly as CP437 (box runs, or bytes only CP437 has letters for), else
// empty. Real UTF-8 of accented words reads as Windows-1252 and stays.
QByteArray cp437BehindLatin1(const QString& once) {
    const QByteArray bytes = singleBytesOf(once);
    if (bytes.isEmpty() || isMultiByteUtf8(bytes)) return {};
    const Votes votes = weigh(bytes);
    if (votes.boxRun == 0 && votes.undefined == 0) return {};
    if (votes.cp437 < 2 * votes.latin + 2) return {};
    return bytes;
}

// Text that was made UTF-8 a second time: the characters map back onto single bytes (of
// CP437 or Windows-1252) that form UTF-8 again. The bytes of that inner UTF-8, or empty.
QByteArray innerUtf8(const QString& once) {
    // Both conditions matter: a character without a byte of its own would be replaced and spoil
    // the result, and without a multi-byte sequence plain ASCII would pass as encoded twice. For
    // example, "é" encoded twice reads as "Ã©" after one decoding; Windows-1252 maps that to C3
    // A9, which is "é" again.
    bool exact = false;
    QByteArray inner = unicodeToCp437(once, &exact);
    if (exact && isMultiByteUtf8(inner)) return inner;
    inner = UnicodeToWindows1252(once, &exact);
    if (exact && isMultiByteUtf8(inner)) return inner;
    return {};
}

QString decodeWith(QStringConverter::Encoding encoding, QByteArrayView bytes) {
    // The bytes are a whole text, so no incomplete sequence at the end is held back for a further
    // call.
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    return decoder(bytes);
}

}  // namespace

EncodingGuess DetectEncoding(const QByteArray& bytes) {
    EncodingGuess guess;
    const auto starts = [&bytes](const char* mark, qsizetype len) {
        return bytes.size() >= len && bytes.startsWith(QByteArrayView(mark, len));
    };
    if (starts("\xEF\xBB\xBF", 3)) {
        guess.encoding = TextEncoding::Utf8;
        guess.bomLength = 3;
    } else if (starts("\xFF\xFE\0\0", 4)) {
        guess.encoding = TextEncoding::Utf32LE;
        guess.bomLength = 4;
    } else if (starts("\0\0\xFE\xFF", 4)) {
        guess.encoding = TextEncoding::Utf32BE;
        guess.bomLength = 4;
    } else if (starts("\xFF\xFE", 2)) {
        guess.encoding = TextEncoding::Utf16LE;
        guess.bomLength = 2;
    } else if (starts("\xFE\xFF", 2)) {
        guess.encoding = TextEncoding::Utf16BE;
        guess.bomLength = 2;
    } else if (const int utf16 = utf16WithoutMark(bytes)) {
        guess.encoding = utf16 == 1 ? TextEncoding::Utf16LE : TextEncoding::Utf16BE;
    } else if (isMultiByteUtf8(bytes)) {
        guess.encoding = TextEncoding::Utf8;
    } else {
        guess.encoding = TextEncoding::Cp437;
        guess.latin1Hint = latin1Hint(bytes);
    }
    if (guess.encoding == TextEncoding::Utf8) {
        const QString once = DecodeText(bytes, guess);
        guess.doubleEncoded = !innerUtf8(once).isEmpty() || !cp437BehindLatin1(once).isEmpty();
    }
    return guess;
}

EncodingGuess ChooseEncoding(const QByteArray& bytes, EncodingChoice choice) {
    // Detection runs for explicit choices too, because the CP437 and Latin-1 results carry its
    // hint along.
    EncodingGuess guess = DetectEncoding(bytes);
    switch (choice) {
        case EncodingChoice::Auto:
            // The hint is set only where detection fell back to CP437, so no Unicode result is
            // overridden.
            if (guess.latin1Hint) guess.encoding = TextEncoding::Latin1;
            return guess;
        case EncodingChoice::Utf8:
            // A chosen UTF-8 is decoded just once, without the repair, but a mark is still
            // measured so that it does not become part of the text.
            return {TextEncoding::Utf8, bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0, false, false};
        case EncodingChoice::Cp437:
            // With a mark length of 0, any byte-order mark is decoded as ordinary characters.
            return {TextEncoding::Cp437, 0, guess.latin1Hint, false};
        case EncodingChoice::Latin1:
            return {TextEncoding::Latin1, 0, guess.latin1Hint, false};
    }
    return guess;
}

QString DecodeText(const QByteArray& bytes, const EncodingGuess& guess) {
    const QByteArrayView body = QByteArrayView(bytes).sliced(qMin(guess.bomLength, bytes.size()));
    switch (guess.encoding) {
        case TextEncoding::Cp437:
            return DosCodePageToUnicode(body.toByteArray(), guess.codePage);
        case TextEncoding::Latin1:
            return Windows1252ToUnicode(body.toByteArray());
        case TextEncoding::Utf8: {
            const QString once = decodeWith(QStringConverter::Utf8, body);
            if (guess.doubleEncoded) {
                const QByteArray inner = innerUtf8(once);
                if (!inner.isEmpty()) return QString::fromUtf8(inner);
                const QByteArray art = cp437BehindLatin1(once);
                if (!art.isEmpty()) return cp437ToUnicode(art);
            }
            return once;
        }
        case TextEncoding::Utf16LE:
            return decodeWith(QStringConverter::Utf16LE, body);
        case TextEncoding::Utf16BE:
            return decodeWith(QStringConverter::Utf16BE, body);
        case TextEncoding::Utf32LE:
            return decodeWith(QStringConverter::Utf32LE, body);
        case TextEncoding::Utf32BE:
            return decodeWith(QStringConverter::Utf32BE, body);
    }
    return {};
}

QByteArray EncodeText(const QString& text, const EncodingGuess& guess, bool* lossless) {
    if (lossless) *lossless = true;
    switch (guess.encoding) {
        case TextEncoding::Cp437:
            return UnicodeToDosCodePage(text, guess.codePage, lossless);
        case TextEncoding::Latin1:
            return UnicodeToWindows1252(text, lossless);
        default:
            break;
    }
    QStringConverter::Encoding encoding = QStringConverter::Utf8;
    switch (guess.encoding) {
        case TextEncoding::Utf16LE:
            encoding = QStringConverter::Utf16LE;
            break;
        case TextEncoding::Utf16BE:
            encoding = QStringConverter::Utf16BE;
            break;
        case TextEncoding::Utf32LE:
            encoding = QStringConverter::Utf32LE;
            break;
        case TextEncoding::Utf32BE:
            encoding = QStringConverter::Utf32BE;
            break;
        default:
            break;
    }
    const QStringEncoder::Flags flags =
        guess.bomLength > 0 ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default;
    QStringEncoder encoder(encoding, flags);
    return encoder(text);
}

QString Windows1252ToUnicode(const QByteArray& bytes) {
    QString out;
    out.resize(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        // The zero entries of the table fall through to the byte's own value: 0x80 becomes U+20AC,
        // while the undefined 0x81 becomes U+0081.
        const char16_t mapped = b >= 0x80 && b < 0xA0 ? k1252[b - 0x80] : 0;
        out[i] = QChar(mapped ? mapped : char16_t(b));
    }
    return out;
}

QByteArray UnicodeToWindows1252(const QString& text, bool* lossless) {
    // Built once, on the first call. Zero entries are left out, as they would otherwise map U+0000
    // to an undefined byte.
    static const QHash<char16_t, char> reverse = [] {
        QHash<char16_t, char> table;
        for (int i = 0; i < 32; ++i)
            if (k1252[i]) table.insert(k1252[i], char(0x80 + i));
        return table;
    }();
    QByteArray out;
    out.reserve(text.size());
    bool exact = true;
    // The loop goes by UTF-16 units, so a character outside the basic plane becomes two question
    // marks.
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (auto it = reverse.constFind(u); it != reverse.constEnd()) {
            out.append(*it);
        } else if (u < 0x100 && !(u >= 0x80 && u < 0xA0 && k1252[u - 0x80])) {
            // Below U+0100 the value is its own byte unless the table gives that byte to another
            // character: U+0081 is written as 0x81, but U+0080 fails because 0x80 is the euro
            // sign.
            out.append(char(u));
        } else {
            out.append('?');
            exact = false;
        }
    }
    if (lossless) *lossless = exact;
    return out;
}

QString EncodingName(TextEncoding encoding) {
    switch (encoding) {
        case TextEncoding::Cp437:
            return QStringLiteral("CP437");
        case TextEncoding::Utf8:
            return QStringLiteral("UTF-8");
        case TextEncoding::Utf16LE:
            return QStringLiteral("UTF-16LE");
        case TextEncoding::Utf16BE:
            return QStringLiteral("UTF-16BE");
        case TextEncoding::Utf32LE:
            return QStringLiteral("UTF-32LE");
        case TextEncoding::Utf32BE:
            return QStringLiteral("UTF-32BE");
        case TextEncoding::Latin1:
            return QStringLiteral("Latin-1");
    }
    return {};
}

}  // namespace quarrow

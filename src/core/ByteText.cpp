/*
 * Carries arbitrary bytes, such as file names, through QString and back. Bytes that form valid
 * UTF-8 become normal characters; any other byte becomes a lone low surrogate, 0xDC00 plus its
 * value. ValidSequence refuses encoded surrogates, so DecodeBytes makes a lone one only for a raw
 * byte, and EncodeBytes restores exactly the bytes that were decoded. The file functions at the
 * end use this to reach paths that are not valid UTF-8.
 */
#include "core/ByteText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Cp437.h"
#include "core/Handles.h"

namespace quarrow {

namespace {

// Byte 0xE9 is kept as 0xDCE9. Only 0x80..0xFF occur, as a byte below 0x80 is valid UTF-8 by
// itself.
constexpr char16_t kRawBase = 0xDC00;

// Length of the valid UTF-8 sequence at bytes[i] (shortest form, no surrogates, at most
// U+10FFFF), or 0.
int ValidSequence(const QByteArray& bytes, qsizetype i, char32_t* code) {
    const auto at = [&](qsizetype k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char b = at(i);
    int length;
    char32_t c;
    if (b < 0x80) {
        *code = b;
        return 1;
    } else if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
        c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        c = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        c = b & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the data is not valid, and this check keeps the loop below
    // inside the array.
    if (i + length > bytes.size()) return 0;
    for (int k = 1; k < length; ++k) {
        const unsigned char t = at(i + k);
        if ((t & 0xC0) != 0x80) return 0;
        // Each following byte adds six bits: C3 A9 starts with 3 and gives 3 << 6 | 0x29 = 0xE9.
        c = (c << 6) | (t & 0x3F);
    }
    // Refusing overlong forms matters for the round trip: E0 80 80 would decode to U+0000 and be
    // written back as one byte.
    if ((length == 3 && c < 0x800) || (length == 4 && c < 0x10000) || c > 0x10FFFF ||
        (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    *code = c;
    return length;
}

bool IsRaw(char16_t u) {
    return u >= kRawBase + 0x80 && u <= kRawBase + 0xFF;
}

}  // namespace

QString DecodeBytes(const QByteArray& bytes) {
    QString text;
    text.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size();) {
        char32_t code = 0;
        const int length = ValidSequence(bytes, i, &code);
        if (length == 0) {
            text += QChar(char16_t(kRawBase + static_cast<unsigned char>(bytes[i])));
            // Goes on by a single byte, so valid text right after a bad byte is still recognised:
            // E2 41 gives 0xDCE2 and then "A".
            ++i;
            continue;
        }
        if (code >= 0x10000) {
            // U+1F600 leaves v = 0xF600, which gives the pair 0xD83D, 0xDE00.
            const char32_t v = code - 0x10000;
            text += QChar(char16_t(0xD800 + (v >> 10)));
            text += QChar(char16_t(0xDC00 + (v & 0x3FF)));
        } else {
            text += QChar(char16_t(code));
        }
        i += length;
    }
    return text;
}

QByteArray EncodeBytes(const QString& text) {
    QByteArray bytes;
    bytes.reserve(text.size());
    const auto put = [&bytes](char32_t c) {
        if (c < 0x80) {
            bytes += char(c);
        } else if (c < 0x800) {
            bytes += char(0xC0 | (c >> 6));
            bytes += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            bytes += char(0xE0 | (c >> 12));
            bytes += char(0x80 | ((c >> 6) & 0x3F));
            bytes += char(0x80 | (c & 0x3F));
        } else {
            bytes += char(0xF0 | (c >> 18));
            bytes += char(0x80 | ((c >> 12) & 0x3F));
            bytes += char(0x80 | ((c >> 6) & 0x3F));
            bytes += char(0x80 | (c & 0x3F));
        }
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (IsRaw(u)) {
            bytes += char(u - kRawBase);
        } else if (QChar::isHighSurrogate(u) && i + 1 < text.size() &&
                   QChar::isLowSurrogate(text[i + 1].unicode())) {
            put(QChar::surrogateToUcs4(u, text[i + 1].unicode()));
            // The low half is skipped, as taken alone it could look like a raw byte.
            ++i;
        } else if (QChar::isSurrogate(u)) {
            put(0xFFFD);  // a lone surrogate typed in: no byte of its own
        } else {
            put(u);
        }
    }
    return bytes;
}

bool HoldsRawBytes(const QString& text) {
    for (const QChar c : text)
        if (IsRaw(c.unicode())) return true;
    return false;
}

// Keeps every byte from 0x80 up as raw, even valid UTF-8: C3 A9 becomes two units here but one
// character in DecodeBytes. EncodeBytes returns the same bytes for both.
QString RawLine(const QByteArray& bytes) {
    QString text;
    text.reserve(bytes.size());
    for (const char b : bytes) {
        const auto u = static_cast<unsigned char>(b);
        text += QChar(char16_t(u < 0x80 ? u : kRawBase + u));
    }
    return text;
}

QString ShownAsCp437(const QString& text) {
    if (!HoldsRawBytes(text)) return text;
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        if (IsRaw(c.unicode()))
            shown += cp437ToUnicode(QByteArray(1, char(c.unicode() - kRawBase)));
        else
            shown += c;
    }
    return shown;
}

QString ShownAsLatin1(const QString& text) {
    if (!HoldsRawBytes(text)) return text;
    QString shown = text;
    for (QChar& c : shown)
        if (IsRaw(c.unicode())) c = QChar(char16_t(c.unicode() - kRawBase));
    return shown;
}

bool OpenByBytes(QFile& file, const QString& path) {
    Fd fd(::open(EncodeBytes(path).constData(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid() || !file.open(fd.get(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return false;
    // With AutoCloseHandle QFile closes the descriptor, so fd has to give it up once the open has
    // succeeded.
    fd.release();  // the file's now
    return true;
}

bool IsFileByBytes(const QString& path) {
    struct stat st;
    // stat follows symbolic links, so a link to a regular file counts, and a path that cannot be
    // reached gives false.
    return ::stat(EncodeBytes(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace quarrow

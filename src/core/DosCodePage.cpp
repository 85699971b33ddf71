#include "core/DosCodePage.h"

#include <iconv.h>

#include <QHash>
#include <QRegularExpression>
#include <array>
#include <map>
#include <mutex>

#include "core/Cp437.h"

namespace quarrow {

namespace {

struct PageTable {
    std::array<char16_t, 128> high{};   // 0x80..0xFF
    QHash<char16_t, char> reverse;      // the page's characters, then the control symbols
};

// The upper half through the C library's converter for the page (glibc knows 737 only as
// "CP737", the others by both names), one byte at a time.
PageTable buildTable(int page) {
    PageTable table;
    const QString cp437 = cp437ToUnicode([] {
        QByteArray all(128, '\0');
        for (int i = 0; i < 128; ++i) all[i] = char(0x80 + i);
        return all;
    }());
    const QByteArray name = "CP" + QByteArray::number(page);
    iconv_t cd = iconv_open("UTF-16LE", name.constData());
    QHash<char16_t, bool> taken;
    for (int i = 0; i < 128; ++i) {
        char16_t mapped = 0;
        if (cd != iconv_t(-1)) {
            char byte = char(0x80 + i);
            char* in = &byte;
            size_t inLeft = 1;
            char16_t out[2] = {0, 0};
            char* to = reinterpret_cast<char*>(out);
            size_t toLeft = sizeof out;
            if (iconv(cd, &in, &inLeft, &to, &toLeft) != size_t(-1) && toLeft == sizeof out - 2)
                mapped = out[0];
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
        table.high[i] = mapped;
        if (mapped) taken.insert(mapped, true);
    }
    if (cd != iconv_t(-1)) iconv_close(cd);
    // Undefined bytes keep CP437's character where the page does not have it elsewhere, so
    // that every byte reads and writes back as itself.
    for (int i = 0; i < 128; ++i)
        if (!table.high[i]) {
            const char16_t fallback = cp437.at(i).unicode();
            table.high[i] = taken.contains(fallback) ? char16_t(0xFFFD) : fallback;
            taken.insert(table.high[i], true);
        }
    for (int i = 0; i < 128; ++i)
        if (table.high[i] != 0xFFFD) table.reverse.insert(table.high[i], char(0x80 + i));
    // The DOS symbols for the control bytes (a smiley for 0x01, ...), where the page does not
    // hold the character as a letter of its own.
    for (int b = 1; b < 0x80; ++b) {
        if (b >= 0x20 && b != 0x7F) continue;
        const char16_t glyph = DosGlyph(char16_t(b));
        if (glyph != char16_t(b) && !table.reverse.contains(glyph)) table.reverse.insert(glyph, char(b));
    }
    return table;
}

// Built on first use, on any thread; a std::map's entries stay where they are as others are
// added, so a table handed out is never moved under its reader.
const PageTable& tableOf(int page) {
    static std::mutex lock;
    static std::map<int, PageTable> tables;
    std::lock_guard<std::mutex> hold(lock);
    auto it = tables.find(page);
    if (it == tables.end()) it = tables.emplace(page, buildTable(page)).first;
    return it->second;
}

}  // namespace

const QList<int>& DosCodePages() {
    static const QList<int> pages = {437, 737, 775, 850, 852, 855, 857, 860,
                                     861, 862, 863, 865, 866, 869};
    return pages;
}

bool IsDosCodePage(int page) {
    return DosCodePages().contains(page);
}

int CodePageOfFont(const QString& sauceFontName) {
    static const QRegularExpression ibm(QStringLiteral("^IBM (?:VGA|VGA50|VGA25G|EGA|EGA43)(?: (\\d+))?$"),
                                        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = ibm.match(sauceFontName.simplified());
    if (!m.hasMatch()) return 0;
    const int page = m.captured(1).isEmpty() ? 437 : m.captured(1).toInt();
    return IsDosCodePage(page) ? page : 437;
}

QString DosCodePageToUnicode(const QByteArray& bytes, int page) {
    if (page == 437 || !IsDosCodePage(page)) return cp437ToUnicode(bytes);
    const PageTable& table = tableOf(page);
    QString out;
    out.resize(bytes.size());
    QChar* dst = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        dst[i] = b < 0x80 ? QChar(b) : QChar(table.high[b - 0x80]);
    }
    return out;
}

QString DosGlyphsIn(const QString& text, int page) {
    if (page == 437 || !IsDosCodePage(page)) return DosGlyphs(text);
    const PageTable& table = tableOf(page);
    QString out = text;
    for (QChar& c : out) {
        const char16_t glyph = DosGlyph(c.unicode());
        if (glyph == c.unicode()) continue;
        const auto it = table.reverse.constFind(glyph);
        if (it != table.reverse.constEnd() && quint8(*it) >= 0x80) continue;
        c = QChar(glyph);
    }
    return out;
}

QByteArray UnicodeToDosCodePage(const QString& text, int page, bool* lossless) {
    if (page == 437 || !IsDosCodePage(page)) return unicodeToCp437(text, lossless);
    const PageTable& table = tableOf(page);
    QByteArray out;
    out.reserve(text.size());
    bool exact = true;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80) {
            out.append(char(u));
        } else if (auto it = table.reverse.constFind(u); it != table.reverse.constEnd()) {
            out.append(*it);
        } else {
            out.append('?');
            exact = false;
        }
    }
    if (lossless) *lossless = exact;
    return out;
}

}  // namespace quarrow

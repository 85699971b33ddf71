/*
 * Plays text with ANSI escape sequences onto a grid of coloured cells, or only measures how wide
 * it gets. Player walks the code points once, holding the cursor, a pending wrap and the current
 * colours, and stores each drawn character through TextScreen::put. With store_ false it moves the
 * same cursor but stores nothing, which is how AnsiNaturalWidth measures. TextScreen's rows grow
 * on demand and differ in length, so a cell that was never stored reads as a blank through at().
 * Colours stay palette indexes or RGB values in the cell until CellForeground and CellBackground
 * resolve them.
 */
#include "core/AnsiScreen.h"

#include "core/Cp437.h"

namespace quarrow {

namespace {

constexpr char32_t kEsc = 0x1B;
// Longest sequence taken: real art never comes near it, a broken one stops here.
constexpr int kMaxSequence = 64;
// Widest screen played: beyond it a line is junk, not art.
constexpr int kMaxWidth = 1000;
// Parameters saturate here, so a long run of digits cannot overflow int, neither while it is read
// (at most 9999 * 10 + 9) nor when it is added to a row or column.
constexpr int kMaxParameter = 9999;

// ANSI colour numbers 0..7 (black, red, green, yellow, blue, magenta, cyan, white) to the
// DOS palette order (black, blue, green, cyan, red, magenta, brown, light grey).
constexpr quint8 kAnsiToDos[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Indexed in DOS order, so an ANSI colour number has to go through kAnsiToDos first: ANSI 1 (red)
// is entry 4, 0xAA0000.
constexpr quint32 kPalette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// State for one pass over one text: cursor, colours and saved position start at their defaults and
// are not reset by play().
class Player {
public:
    // width_ is read back from screen, which raises it to at least 1, so width_ - 1 is a valid
    // column. This relies on screen being declared, and so constructed, before width_.
    Player(int width, bool store) : screen(width), width_(screen.width()), store_(store) {}

    void play(const QList<uint>& text) {
        const qsizetype n = text.size();
        for (qsizetype i = 0; i < n; ++i) {
            const char32_t c = text[i];
            // An ESC without '[' behind it is no introducer and falls through to be drawn like
            // other control characters.
            if (c == kEsc && i + 1 < n && text[i + 1] == '[') {
                const qsizetype end = sequenceEnd(text, i + 2);
                if (end < 0) {
                    ++i;  // dropped: what follows the introducer is read as text
                    continue;
                }
                perform(text, i + 2, end);
                // The loop's own ++i then steps past the final byte.
                i = end;
                continue;
            }
            switch (c) {
                case '\r':
                    col_ = 0;
                    // Without this, text after a lone CR on a full line would start the next row
                    // instead of overprinting this one.
                    wrap_ = false;
                    break;
                case '\n':
                    down(1);
                    // A bare LF returns to the first column too, so texts with LF line ends do not
                    // drift to the right.
                    col_ = 0;
                    break;
                case '\t':
                    // Goes to the next multiple of 8 (column 3 to 8, column 8 to 16) but stops in
                    // the last column. The cells passed over keep what they hold.
                    col_ = qMin(width_ - 1, (col_ / 8 + 1) * 8);
                    wrap_ = false;
                    break;
                case 0x1A:
                    return;  // end of text
                case 0:
                    draw(U' ');
                    break;
                default:
                    draw(c < 0x10000 ? char32_t(DosGlyph(char16_t(c))) : c);
            }
        }
    }

    TextScreen screen;
    int reached = 1;  // columns written, for the natural width

private:
    // Index of the final byte of the sequence whose parameters start at from, or -1 when it
    // is broken or endless.
    static qsizetype sequenceEnd(const QList<uint>& text, qsizetype from) {
        for (qsizetype i = from; i < text.size() && i - from <= kMaxSequence; ++i) {
            const uint c = text[i];
            // 0x40..0x7E ends a sequence and 0x20..0x3F is passed over. Anything else, such as a
            // line end or a second ESC, breaks it.
            if (c >= 0x40 && c <= 0x7E) return i;
            if (c < 0x20 || c > 0x3F) return -1;
        }
        return -1;
    }

    // Splits the parameters at ';', with -1 for one left out, and carries out the command named by
    // the final byte. The last value is added after the loop, even when there are no digits, so
    // params[0] always exists. For example ESC[;5H gives {-1, 5} and puts the cursor at row 0,
    // column 4.
    void perform(const QList<uint>& text, qsizetype from, qsizetype final) {
        QVector<int> params;
        bool privateMode = false;
        int value = -1;
        for (qsizetype i = from; i < final; ++i) {
            const uint c = text[i];
            if (c >= '0' && c <= '9') {
                value = qMin(kMaxParameter, (value < 0 ? 0 : value) * 10 + int(c - '0'));
            } else if (c == ';') {
                params << value;
                value = -1;
            } else if (c == '?' || c == '=' || c == '<' || c == '>') {
                privateMode = true;
            }
        }
        params << value;
        if (privateMode) return;  // modes such as line wrap on or off: nothing to draw
        // Zero counts as left out: ESC[0C moves one column, just as ESC[C does.
        const auto param = [&params](int index, int fallback) {
            const int v = index < params.size() ? params[index] : -1;
            return v <= 0 ? fallback : v;
        };
        switch (text[final]) {
            case 'A':
                row_ = qMax(0, row_ - param(0, 1));
                wrap_ = false;
                break;
            case 'B':
                down(param(0, 1));
                break;
            case 'C':
                // Cursor moves stop at the edge; only drawn characters wrap.
                col_ = qMin(width_ - 1, col_ + param(0, 1));
                wrap_ = false;
                break;
            case 'D':
                col_ = qMax(0, col_ - param(0, 1));
                wrap_ = false;
                break;
            case 'E':
                down(param(0, 1));
                col_ = 0;
                break;
            case 'F':
                row_ = qMax(0, row_ - param(0, 1));
                col_ = 0;
                wrap_ = false;
                break;
            case 'G':
                col_ = qMin(width_ - 1, param(0, 1) - 1);
                wrap_ = false;
                break;
            case 'H':
            case 'f':
                // Positions count from 1 in the sequence and from 0 here. kMaxRows itself is
                // allowed, one past the last row that can be stored, so text sent there is
                // discarded by put() and does not overwrite the last row.
                row_ = qMin(TextScreen::kMaxRows, param(0, 1) - 1);
                col_ = qMin(width_ - 1, param(1, 1) - 1);
                wrap_ = false;
                break;
            case 's':
                // Only the position is saved, not the colours. A restore without an earlier save
                // goes to the top left.
                savedRow_ = row_;
                savedCol_ = col_;
                break;
            case 'u':
                row_ = savedRow_;
                col_ = savedCol_;
                wrap_ = false;
                break;
            case 'J':
                eraseDisplay(params[0] < 0 ? 0 : params[0]);
                break;
            case 'K':
                eraseLine(params[0] < 0 ? 0 : params[0]);
                break;
            case 'm':
                // graphic() returns the last parameter it used and ++k goes on behind it. In
                // 38;5;196 the 5 is therefore not taken for blink.
                for (int k = 0; k < params.size(); ++k) k = graphic(params, k);
                break;
            case 't':
                pabloColour(params);
                break;
            default:
                break;  // not drawn
        }
    }

    // One SGR parameter at k; returns the index of the last parameter it used.
    int graphic(const QVector<int>& params, int k) {
        // An omitted parameter means 0, so ESC[m is a full reset.
        const int p = params[k] < 0 ? 0 : params[k];
        if (setAttribute(p) || setDosColour(p)) return k;
        if ((p == 38 || p == 48) && k + 1 < params.size()) return extendedColour(params, k, p == 38);
        return k;
    }

    // Reset, bold, blink and inverse on or off; false for any other parameter.
    bool setAttribute(int p) {
        switch (p) {
            case 0:
                fg_ = 7;
                bg_ = 0;
                bold_ = blink_ = inverse_ = trueFg_ = trueBg_ = false;
                return true;
            case 1: bold_ = true; return true;
            case 5: case 6: blink_ = true; return true;
            case 7: inverse_ = true; return true;
            case 21: case 22: bold_ = false; return true;
            case 25: blink_ = false; return true;
            case 27: inverse_ = false; return true;
            default: return false;
        }
    }

    // One of the 16 colours (or the default) for the fore- or background, which ends a true
    // colour there; false for any other parameter.
    bool setDosColour(int p) {
        if ((p >= 30 && p <= 37) || p == 39 || (p >= 90 && p <= 97)) {
            // 31 gives DOS colour 4 and 94 gives 1 + 8 = 9. Bold is left as it is, and current()
            // applies it when a character is drawn.
            fg_ = p == 39 ? 7 : p >= 90 ? kAnsiToDos[p - 90] + 8 : kAnsiToDos[p - 30];
            trueFg_ = false;
            return true;
        }
        if ((p >= 40 && p <= 47) || p == 49 || (p >= 100 && p <= 107)) {
            bg_ = p == 49 ? 0 : p >= 100 ? kAnsiToDos[p - 100] + 8 : kAnsiToDos[p - 40];
            trueBg_ = false;
            return true;
        }
        return false;
    }

    // 38 or 48 at k: 256 colours (5;n), the 16 DOS ones as such, the others as true colour;
    // true colour (2;r;g;b). Returns the index of the last parameter it used.
    int extendedColour(const QVector<int>& params, int k, bool fore) {
        if (params[k + 1] == 5 && k + 2 < params.size()) {
            const int n = params[k + 2];
            if (n >= 0 && n < 16) {
                // For example 38;5;9 becomes kAnsiToDos[1] + 8 = 12, light red. Staying an index,
                // it ends any true colour set before.
                const quint8 dos = kAnsiToDos[n % 8] + (n >= 8 ? 8 : 0);
                (fore ? fg_ : bg_) = dos;
                (fore ? trueFg_ : trueBg_) = false;
            } else if (n >= 16 && n < 256) {
                setTrue(fore, Palette256(n));
            }
            // An index that is missing or above 255 changes no colour, but is still used up.
            return k + 2;
        }
        if (params[k + 1] == 2) {
            if (k + 4 < params.size()) setTrue(fore, rgb(params[k + 2], params[k + 3], params[k + 4]));
            // A cut-off colour such as 38;2;10;20 sets nothing, yet its remaining parameters are
            // skipped so that they are not read as attributes of their own.
            return qMin(int(params.size()) - 1, k + 4);
        }
        return k;
    }

    // Each part is held to 0..255, which also turns an omitted part (-1) into 0.
    static quint32 rgb(int r, int g, int b) {
        const auto c = [](int v) { return quint32(qBound(0, v, 255)); };
        return c(r) << 16 | c(g) << 8 | c(b);
    }

    void setTrue(bool fore, quint32 color) {
        (fore ? trueFg_ : trueBg_) = true;
        (fore ? fgRgb_ : bgRgb_) = color;
    }

    // PabloDraw's true colour: ESC[0;r;g;bt the background, ESC[1;r;g;bt the foreground.
    void pabloColour(const QVector<int>& params) {
        if (params.size() < 4) return;
        const auto v = [&params](int i) { return params[i] < 0 ? 0 : params[i]; };
        if (v(0) == 0) setTrue(false, rgb(v(1), v(2), v(3)));
        if (v(0) == 1) setTrue(true, rgb(v(1), v(2), v(3)));
    }

    // Builds the cell for a character from the current state. Bold is added here and not in fg_,
    // so it survives a colour change and 22 can take it back: 1;31 draws with 4 | 8 = 12.
    Cell current(char32_t ch) const {
        Cell cell;
        cell.ch = ch;
        cell.fg = fg_ | (bold_ && fg_ < 8 ? 8 : 0);
        cell.bg = bg_;
        cell.blink = blink_;
        cell.trueFg = trueFg_;
        cell.trueBg = trueBg_;
        // An RGB value no longer in use is stored as 0, since Cell's == compares every field and a
        // leftover would make cells that look alike differ.
        cell.fgRgb = trueFg_ ? fgRgb_ : 0;
        cell.bgRgb = trueBg_ ? bgRgb_ : 0;
        // All three pairs are swapped together, so each RGB value stays with the flag that says
        // whether it counts.
        if (inverse_) {
            std::swap(cell.fg, cell.bg);
            std::swap(cell.trueFg, cell.trueBg);
            std::swap(cell.fgRgb, cell.bgRgb);
        }
        return cell;
    }

    // Wrapping is put off until the next character. At width 80 the 80th character leaves the
    // cursor in column 79 with wrap_ set, and only an 81st moves to the next row. A full line
    // followed by CR LF thus leaves no blank row behind it.
    void draw(char32_t ch) {
        if (wrap_) {
            down(1);
            col_ = 0;
        }
        if (store_) screen.put(row_, col_, current(ch));
        reached = qMax(reached, col_ + 1);
        if (col_ == width_ - 1)
            wrap_ = true;  // the next character starts the next line
        else
            ++col_;
    }

    void down(int rows) {
        row_ = qMin(TextScreen::kMaxRows, row_ + rows);
        wrap_ = false;
        // The row is created even if nothing is drawn on it, so blank lines count in the height.
        if (store_) screen.ensureRow(row_);
    }

    // Erased cells become default blanks whatever the current background is, and the cursor stays.
    // Modes 0 and 1 both include the cursor's own cell.
    void eraseLine(int mode) {
        if (!store_) return;
        if (mode == 0) screen.clearRow(row_, col_, width_);
        if (mode == 1) screen.clearRow(row_, 0, col_ + 1);
        if (mode == 2) screen.clearRow(row_, 0, width_);
    }

    // Mode 0 erases from the cursor to the end, mode 1 from the start to the cursor, and 2 and 3
    // erase everything.
    void eraseDisplay(int mode) {
        if (mode == 2 || mode == 3) {
            // ANSI.SYS clears the screen and puts the cursor home.
            if (store_) screen.truncateRows(0);
            // Done while measuring too, because it changes the columns that later text reaches.
            // The other modes leave the cursor alone and can be skipped then.
            row_ = col_ = 0;
            wrap_ = false;
            return;
        }
        if (!store_) return;
        if (mode == 0) {
            screen.clearRow(row_, col_, width_);
            screen.truncateRows(row_ + 1);
        } else if (mode == 1) {
            for (int r = 0; r < row_; ++r) screen.clearRow(r, 0, width_);
            screen.clearRow(row_, 0, col_ + 1);
        }
    }

    int width_;
    bool store_;
    int row_ = 0, col_ = 0, savedRow_ = 0, savedCol_ = 0;
    bool wrap_ = false;
    quint8 fg_ = 7, bg_ = 0;
    bool bold_ = false, blink_ = false, inverse_ = false;
    bool trueFg_ = false, trueBg_ = false;
    quint32 fgRgb_ = 0, bgRgb_ = 0;
};

}  // namespace

Cell TextScreen::at(int row, int column) const {
    if (row < 0 || row >= rows_.size() || column < 0) return {};
    const QVector<Cell>& line = rows_[row];
    return column < line.size() ? line[column] : Cell{};
}

// Only ever adds rows, and a new one is empty until something is put on it.
void TextScreen::ensureRow(int row) {
    if (row >= kMaxRows) row = kMaxRows - 1;
    if (row >= rows_.size()) rows_.resize(row + 1);
}

void TextScreen::put(int row, int column, const Cell& cell) {
    if (row < 0 || row >= kMaxRows || column < 0 || column >= width_) return;
    ensureRow(row);
    QVector<Cell>& line = rows_[row];
    // The row grows just to this column, and the gap is filled with default blanks: column 5 on an
    // empty row makes six cells.
    if (column >= line.size()) line.resize(column + 1);
    line[column] = cell;
}

void TextScreen::clearRow(int row, int from, int to) {
    if (row < 0 || row >= rows_.size()) return;
    QVector<Cell>& line = rows_[row];
    // Blanks existing cells only; the row is neither lengthened nor shortened.
    for (int c = qMax(0, from); c < qMin(to, int(line.size())); ++c) line[c] = Cell{};
}

void TextScreen::truncateRows(int count) {
    if (count < rows_.size()) rows_.resize(qMax(0, count));
}

QString TextScreen::rowText(int row) const {
    if (row < 0 || row >= rows_.size()) return {};
    QList<uint> chars;
    // Colours are not looked at, so trailing blanks are cut even where they have a coloured
    // background.
    for (const Cell& cell : rows_[row]) chars << uint(cell.ch);
    while (!chars.isEmpty() && chars.last() == ' ') chars.removeLast();
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData()), chars.size());
}

QString TextScreen::plainText() const {
    int last = height() - 1;
    while (last >= 0 && rowText(last).isEmpty()) --last;
    QString text;
    for (int row = 0; row <= last; ++row) text += rowText(row) + QStringLiteral("\r\n");
    return text;
}

// The mask keeps any index inside the table.
quint32 DosColor(int index) {
    return kPalette[index & 15];
}

quint32 Palette256(int index) {
    index = qBound(0, index, 255);
    if (index < 16) return kPalette[kAnsiToDos[index % 8] + (index >= 8 ? 8 : 0)];
    if (index < 232) {
        constexpr quint32 levels[6] = {0x00, 0x5F, 0x87, 0xAF, 0xD7, 0xFF};
        const int n = index - 16;
        // The cube index is split into base-6 digits for red, green and blue: 208 gives n = 192,
        // digits 5, 2 and 0, and so 0xFF8700.
        return levels[n / 36] << 16 | levels[n / 6 % 6] << 8 | levels[n % 6];
    }
    // Greys run from 8 (index 232) to 238 (index 255) in steps of 10.
    const quint32 grey = 8 + 10 * quint32(index - 232);
    return grey << 16 | grey << 8 | grey;
}

quint32 CellForeground(const Cell& cell) {
    return cell.trueFg ? cell.fgRgb : DosColor(cell.fg);
}

quint32 CellBackground(const Cell& cell, bool iceColors) {
    if (cell.trueBg) return cell.bgRgb;
    // With iCE colours a blinking cell of background 4 shows 12. A true colour background is
    // returned before this and is not brightened.
    return DosColor(cell.bg | (iceColors && cell.blink ? 8 : 0));
}

bool TextScreen::hasBlink() const {
    for (const QVector<Cell>& line : rows_)
        for (const Cell& cell : line)
            if (cell.blink) return true;
    return false;
}

bool HasAnsiEscapes(const QString& text) {
    return text.contains(QStringLiteral("\x1B["));
}

// The screen comes back with iceColors() off, as the text alone does not set it; blink is only
// recorded in the cells.
TextScreen PlayAnsi(const QString& text, int width) {
    Player player(qMin(width, kMaxWidth), true);
    player.play(text.toUcs4());
    return player.screen;
}

// A cursor move counts once a character is drawn after it: ESC[70C and then X gives 71. The result
// is at most kMaxWidth, where the measuring run wraps too.
int AnsiNaturalWidth(const QString& text) {
    Player player(kMaxWidth, false);
    player.play(text.toUcs4());
    return player.reached;
}

QString AnsiPlainText(const QString& text, int width) {
    if (!HasAnsiEscapes(text)) return CrLfLines(text);
    return PlayAnsi(text, width).plainText();
}

TextScreen PlainScreen(const QString& text, int width) {
    TextScreen screen(qMin(width, kMaxWidth));
    const QStringList lines = CrLfLines(text).split(QStringLiteral("\r\n"));
    // The piece behind the last CR LF is left out: "a", CR LF, "b", CR LF splits into three pieces
    // and makes two rows.
    for (int row = 0; row < lines.size() - 1 && row < TextScreen::kMaxRows; ++row) {
        screen.ensureRow(row);
        const QList<uint> chars = lines[row].toUcs4();
        int column = 0;
        for (uint c : chars) {
            if (c == '\t') {
                column = (column / 8 + 1) * 8;
                continue;
            }
            // Nothing wraps here: column may run past the width, and put() drops what lies there.
            screen.put(row, column++, {c < 0x10000 ? char32_t(DosGlyph(char16_t(c))) : char32_t(c)});
        }
    }
    return screen;
}

}  // namespace quarrow

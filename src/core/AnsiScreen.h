#pragma once

// ANSI art: a text with escape sequences (colours, cursor moves, erasing) played onto a grid
// of cells the way a DOS screen with ANSI.SYS shows it, in the 16 DOS colours.

#include <QString>
#include <QVector>

namespace quarrow {

struct Cell {
    char32_t ch = U' ';
    quint8 fg = 7;  // DOS colour index 0..15 (bright ones 8..15)
    quint8 bg = 0;  // 0..15 (8..15 only from the bright background codes, 100..107)
    // Blink: with iCE colours a bright background, else the character blinks.
    bool blink = false;
    // 24-bit or 256-colour colours, drawn as given instead of fg / bg.
    bool trueFg = false, trueBg = false;
    quint32 fgRgb = 0, bgRgb = 0;  // 0xRRGGBB
    bool operator==(const Cell&) const = default;
};

// A cell's colours as 0xRRGGBB: its own true colour, else its DOS colour; with iCE colours a
// blinking cell's background is the bright one.
quint32 CellForeground(const Cell& cell);
quint32 CellBackground(const Cell& cell, bool iceColors);

// The 256-colour palette: the 16 DOS colours (in ANSI order), the 6x6x6 cube, 24 greys.
quint32 Palette256(int index);

class TextScreen {
public:
    explicit TextScreen(int width = 80) : width_(qMax(1, width)) {}
    int width() const { return width_; }
    int height() const { return int(rows_.size()); }
    // A cell of the grid; one outside it is a blank.
    Cell at(int row, int column) const;
    void put(int row, int column, const Cell& cell);
    // Rows 0..row exist afterwards (up to the limit below).
    void ensureRow(int row);
    void clearRow(int row, int from, int to);  // columns from..to-1 become blanks
    void truncateRows(int count);
    // A row's characters, blanks at its end left out.
    QString rowText(int row) const;
    // Every row's text, each followed by CR LF; blank rows at the end are left out.
    QString plainText() const;
    // Whether blink shows as a bright background (SAUCE's iCE flag), else as blinking.
    bool iceColors() const { return ice_; }
    void setIceColors(bool ice) { ice_ = ice; }
    bool hasBlink() const;

    // Art that moves the cursor this far down is broken or hostile; nothing is drawn past it.
    static constexpr int kMaxRows = 10000;

private:
    int width_;
    bool ice_ = false;
    QVector<QVector<Cell>> rows_;
};

// The 16 DOS colours as 0xRRGGBB, index 0..15.
quint32 DosColor(int index);

// Whether the text holds an escape sequence (ESC '[').
bool HasAnsiEscapes(const QString& text);

// Plays the text onto a screen of that width: SGR colours (bold as bright foreground, blink
// kept on the cell; 256 colours and 24-bit 38;2;r;g;b / 48;2;r;g;b, and PabloDraw's
// ESC[0;r;g;bt background and ESC[1;r;g;bt foreground), CUU/CUD/CUF/CUB, CUP and HVP, save and restore, erase in line and
// in display. A line wraps at the width. A sequence that ends in a character outside it, or
// runs on for more than 64 bytes, is dropped and reading goes on after its introducer.
// Control characters other than CR, LF and TAB are drawn as their DOS symbols.
TextScreen PlayAnsi(const QString& text, int width);

// The columns the text reaches with no width to wrap at: its longest line, cursor moves
// included. At least 1.
int AnsiNaturalWidth(const QString& text);

// The text shown as lines: escape sequences played out (cursor moves become blanks), each
// line followed by CR LF. Text without escapes comes back with its lines joined by CR LF.
QString AnsiPlainText(const QString& text, int width);

// Plain text laid onto a screen (light grey on black), for pictures of texts without escapes.
TextScreen PlainScreen(const QString& text, int width);

}  // namespace quarrow

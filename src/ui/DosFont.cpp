#include "ui/DosFont.h"

#include <QFontDatabase>
#include <QRawFont>

namespace quarrow {

namespace {

// A face is only useful for NFO art when it draws the line and block characters itself;
// a substituted glyph from another face breaks the alignment of the art.
bool hasBoxDrawing(const QString& family) {
    QFont probe(family, 12, QFont::Bold);
    probe.setStyleStrategy(QFont::NoFontMerging);
    const QRawFont raw = QRawFont::fromFont(probe);
    if (!raw.isValid()) return false;
    for (char16_t c : {u'\u2550', u'\u2551', u'\u2554', u'\u2500', u'\u2502', u'\u2588', u'\u2580',
                       u'\u2584', u'\u2591', u'\u2592', u'\u2593'})
        if (!raw.supportsCharacter(QChar(c))) return false;
    return true;
}

QString dosFamily() {
    const QStringList families = DosFontFamilies();
    if (!families.isEmpty()) return families.first();
    return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
}

}  // namespace

QStringList DosFontFamilies() {
    // Terminus (fonts-terminus-otb) is a bitmap face whose cells the blocks and lines fill
    // exactly, like a DOS screen's; the outline faces come after it.
    const QStringList installed = QFontDatabase::families();
    QStringList usable;
    for (const char* name : {"Terminal", "Terminus", "DejaVu Sans Mono", "Liberation Mono"}) {
        const QString family = QString::fromLatin1(name);
        if (installed.contains(family) && hasBoxDrawing(family)) usable << family;
    }
    return usable;
}

QFont DosFont(const QString& family, int pointSize) {
    QFont font(family, pointSize, QFont::Bold);

    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    // Smoothed edges of an outline face leave thin light seams between neighbouring block
    // and line glyphs, and fractional advances drift the columns apart: whole pixels, edges
    // on the pixel grid, as a DOS screen draws them.
    font.setStyleStrategy(QFont::NoAntialias);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

QFont DosFont(int pointSize) {
    static const QString family = dosFamily();
    return DosFont(family, pointSize);
}

}  // namespace quarrow

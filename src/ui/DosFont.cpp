#include "ui/DosFont.h"

#include <QFontDatabase>
#include <QRawFont>

namespace quarrow {

namespace {

// A face is only useful for NFO art when it draws the line and block characters itself;
// a substituted glyph from another face breaks the alignment of the art.
bool hasBoxDrawing(const QString& family) {
    QFont probe(family, 12);
    probe.setStyleStrategy(QFont::NoFontMerging);
    const QRawFont raw = QRawFont::fromFont(probe);
    if (!raw.isValid()) return false;
    for (char16_t c : {u'\u2550', u'\u2554', u'\u2588', u'\u2591'})
        if (!raw.supportsCharacter(QChar(c))) return false;
    return true;
}

QString dosFamily() {
    const QStringList families = QFontDatabase::families();
    if (families.contains(QStringLiteral("Terminal"))) return QStringLiteral("Terminal");
    for (const char* name : {"DejaVu Sans Mono", "Noto Sans Mono", "Liberation Mono"}) {
        const QString family = QString::fromLatin1(name);
        if (families.contains(family) && hasBoxDrawing(family)) return family;
    }
    return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
}

}  // namespace

QFont DosFont(int pointSize) {
    static const QString family = dosFamily();
    QFont font(family, pointSize, QFont::Bold);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    return font;
}

}  // namespace quarrow

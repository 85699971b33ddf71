#include "ui/DosFont.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QRawFont>
#include <QTextBlock>
#include <algorithm>
#include <vector>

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

QFont dosFace(const QString& family, qreal points, int pixels = 0) {
    QFont font(family);
    if (pixels > 0)
        font.setPixelSize(pixels);
    else
        font.setPointSizeF(points);
    font.setBold(true);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    // Smoothed edges of an outline face leave thin light seams between neighbouring block
    // and line glyphs, and fractional advances drift the columns apart: whole pixels, edges
    // on the pixel grid, as a DOS screen draws them.
    font.setStyleStrategy(QFont::NoAntialias);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

// A text box set up as the description and NFO boxes draw (white on black, no margin, no
// wrap), holding TEXT, and its viewport drawn at that device pixel ratio.
struct DrawnBox {
    QPlainTextEdit box;
    QImage image;
    DrawnBox(const QFont& font, qreal ratio, const QString& text, int side) {
        box.setFont(font);
        box.setFrameShape(QFrame::NoFrame);
        box.setCursorWidth(0);
        box.setLineWrapMode(QPlainTextEdit::NoWrap);
        box.document()->setDocumentMargin(0);
        QPalette palette = box.palette();
        palette.setColor(QPalette::Base, Qt::black);
        palette.setColor(QPalette::Text, Qt::white);
        box.setPalette(palette);
        box.setPlainText(text);
        box.resize(side, side);
        QPixmap pixels(box.viewport()->size() * ratio);
        pixels.setDevicePixelRatio(ratio);
        box.viewport()->render(&pixels);
        image = pixels.toImage();
    }
};

// Whether full blocks on two lines, and a lower half block over an upper one, join without
// a gap in a text box drawn at that device pixel ratio. Lines are laid out on whole pixels
// while an outline face's glyphs have their own height, so some sizes leave a seam under
// every line.
bool joinsLines(const QFont& font, qreal ratio) {
    DrawnBox drawn(font, ratio,
                   QStringLiteral("\u2588\u2588\n\u2588\u2588\n\u2584\u2584\n\u2580\u2580"), 200);
    const QPlainTextEdit& box = drawn.box;
    const QImage& image = drawn.image;

    auto at = [&box](int line, int column) {
        QTextCursor cursor(box.document()->findBlockByNumber(line));
        cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, column);
        return box.cursorRect(cursor);
    };
    const QRect first = at(0, 0), second = at(0, 1);
    const int pitch = at(1, 0).top() - first.top();
    const int x = int((second.x() + (second.x() - first.x()) / 2) * ratio);
    auto litFrom = [&](qreal top, qreal bottom) {
        for (int y = int(top * ratio) + 1; y < int(bottom * ratio) - 1; ++y)
            if (y >= image.height() || qGray(image.pixel(x, y)) < 128) return false;
        return true;
    };
    const int blocks = first.top(), halves = at(2, 0).top();
    return pitch > 0 && litFrom(blocks, blocks + 2 * pitch) &&
           litFrom(halves + pitch / 2.0, halves + pitch * 1.5);
}

// Whether single and double vertical lines run on through three lines, and a double
// horizontal line through three cells, without a break: at small sizes an outline face's
// strokes can stop a pixel short of their cell.
bool linesRunThrough(const QFont& font, qreal ratio) {
    DrawnBox drawn(font, ratio,
                   QStringLiteral("\u2502 \u2551\n\u2502 \u2551\n\u2502 \u2551\n\u2550\u2550\u2550"), 400);
    const QPlainTextEdit& box = drawn.box;
    const QImage& image = drawn.image;
    auto lit = [&image](int x, int y) {
        return x >= 0 && y >= 0 && x < image.width() && y < image.height() &&
               qGray(image.pixel(x, y)) >= 128;
    };
    auto cell = [&box, ratio](int line, int column) {
        QTextCursor cursor(box.document()->findBlockByNumber(line));
        cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, column);
        const QRect r = box.cursorRect(cursor);
        return QPoint(int(r.x() * ratio), int(r.y() * ratio));
    };
    const int advance = cell(0, 1).x() - cell(0, 0).x(), pitch = cell(1, 0).y() - cell(0, 0).y();
    if (advance <= 0 || pitch <= 0) return false;
    for (int column : {0, 2}) {
        const QPoint middle = cell(1, column);
        const int y = middle.y() + pitch / 2;
        int strokes = 0;
        for (int x = middle.x(); x < middle.x() + advance; ++x) {
            if (!lit(x, y)) continue;
            ++strokes;
            for (int down = cell(0, column).y() + 1; down < cell(2, column).y() + pitch - 1; ++down)
                if (!lit(x, down)) return false;
        }
        if (strokes == 0) return false;
    }
    const QPoint middle = cell(3, 1);
    const int x = middle.x() + advance / 2;
    int rows = 0;
    for (int y = middle.y(); y < middle.y() + pitch; ++y) {
        if (!lit(x, y)) continue;
        ++rows;
        for (int across = cell(3, 0).x() + 1; across < cell(3, 2).x() + advance - 1; ++across)
            if (!lit(across, y)) return false;
    }
    return rows > 0;
}

// Whether the three shades are drawn as shades: each denser than the one before, the light
// one not empty and the dark one not solid (some faces draw it as a near-full block, and a
// shaded area of the art turns into a solid one).
bool shadesGraded(const QFont& font, qreal ratio) {
    DrawnBox drawn(font, ratio, QStringLiteral("\u2591\u2591\u2591\u2592\u2592\u2592\u2593\u2593\u2593\n "),
                   400);
    const QPlainTextEdit& box = drawn.box;
    const QImage& image = drawn.image;
    auto corner = [&box, ratio](int line, int column) {
        QTextCursor cursor(box.document()->findBlockByNumber(line));
        cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, column);
        const QRect r = box.cursorRect(cursor);
        return QPoint(int(r.x() * ratio), int(r.y() * ratio));
    };
    const int advance = corner(0, 1).x() - corner(0, 0).x(), pitch = corner(1, 0).y() - corner(0, 0).y();
    if (advance <= 0 || pitch <= 0) return false;
    auto share = [&](int column) {
        const QPoint at = corner(0, column);
        int lit = 0;
        for (int y = at.y(); y < at.y() + pitch; ++y)
            for (int x = at.x(); x < at.x() + advance; ++x)
                lit += x < image.width() && y < image.height() && qGray(image.pixel(x, y)) >= 128;
        return double(lit) / (advance * pitch);
    };
    const double light = share(1), medium = share(4), dark = share(7);
    return light > 0.05 && light < medium && medium < dark && dark < 0.95;
}

// Whether line, shade and block characters take the width of letters, so that a frame drawn
// round a line of text keeps its right edge.
bool keepsColumns(const QFont& font) {
    const QFontMetricsF metrics(font);
    const qreal letter = metrics.horizontalAdvance(QLatin1Char('M'));
    for (char16_t c : {u'\u2550', u'\u2551', u'\u2554', u'\u2557', u'\u255F', u'\u2562', u'\u2500',
                       u'\u2502', u'\u253C', u'\u252C', u'\u2588', u'\u2580', u'\u2584', u'\u2591',
                       u'\u2592', u'\u2593', u'a', u'.', u' '})
        if (metrics.horizontalAdvance(QChar(c)) != letter) return false;
    return letter > 0;
}

// Everything the art needs of a face at one size: blocks that join, lines that run on, shades
// that are shades, and the columns of the text.
bool drawsArt(const QFont& font, qreal ratio) {
    return keepsColumns(font) && joinsLines(font, ratio) && linesRunThrough(font, ratio) &&
           shadesGraded(font, ratio);
}

}  // namespace

QStringList DosFontCandidates() {
    // The faces made for it first, then every other fixed-pitch face, by name.
    QStringList ordered;
    const QStringList installed = QFontDatabase::families();
    for (const char* name : {"Terminal", "Terminus", "DejaVu Sans Mono", "Liberation Mono"})
        if (installed.contains(QString::fromLatin1(name))) ordered << QString::fromLatin1(name);
    QStringList others;
    for (const QString& family : installed)
        // "Monospace" and the like are names fontconfig gives another face: that face counts.
        if (!ordered.contains(family) && QFontDatabase::isFixedPitch(family) &&
            QFontInfo(QFont(family)).family() == family)
            others << family;
    others.sort(Qt::CaseInsensitive);
    ordered += others;
    QStringList candidates;
    for (const QString& family : ordered)
        if (hasBoxDrawing(family)) candidates << family;
    return candidates;
}

QFont DosFontPixels(const QString& family, int pixelSize) {
    return dosFace(family, 0, std::max(1, pixelSize));
}

bool DosFontJoins(const QFont& font, qreal devicePixelRatio) {
    if (devicePixelRatio <= 0) devicePixelRatio = qApp->devicePixelRatio();
    static QHash<QString, bool> known;
    const QString key = font.key() + QStringLiteral("/%1").arg(devicePixelRatio);
    auto found = known.constFind(key);
    if (found != known.constEnd()) return *found;
    const bool joins = drawsArt(font, devicePixelRatio);
    known.insert(key, joins);
    return joins;
}

QStringList DosFontFamilies(qreal devicePixelRatio) {
    if (devicePixelRatio <= 0) devicePixelRatio = qApp->devicePixelRatio();
    static QHash<qreal, QStringList> offered;
    auto found = offered.constFind(devicePixelRatio);
    if (found != offered.constEnd()) return *found;
    // Terminus (fonts-terminus-otb) is a bitmap face whose cells the blocks and lines fill
    // exactly, like a DOS screen's. A bitmap face has its pixel sizes only: on a scaled
    // screen its glyphs would be drawn at half the cell. A face is offered for what it draws
    // at the boxes' sizes, whatever its name: the description box's 9 points, and on a scaled
    // screen the NFO box's 6 too (at 6 points and no scale an outline face has 5-pixel cells,
    // too narrow for any to keep its lines joined).
    const bool unscaled = qFuzzyCompare(devicePixelRatio, qreal(1));
    QStringList usable;
    for (const QString& family : DosFontCandidates()) {
        if (!unscaled && !QFontDatabase::isScalable(family)) continue;
        const std::vector<int> sizes = unscaled ? std::vector<int>{9} : std::vector<int>{6, 9};
        bool draws = true;
        for (int points : sizes)
            draws = draws && DosFontJoins(DosFont(family, points, devicePixelRatio), devicePixelRatio);
        if (draws) usable << family;
    }
    offered.insert(devicePixelRatio, usable);
    return usable;
}

QFont DosFont(const QString& family, int pointSize, qreal devicePixelRatio) {
    if (devicePixelRatio <= 0) devicePixelRatio = qApp->devicePixelRatio();
    if (!QFontDatabase::isScalable(family)) return dosFace(family, pointSize);
    // An outline face takes the size nearest to the one asked for (within half a point, so
    // it still counts as that size) at which its blocks join.
    static QHash<QString, qreal> chosen;
    const QString key = QStringLiteral("%1/%2/%3").arg(family).arg(pointSize).arg(devicePixelRatio);
    auto known = chosen.constFind(key);
    if (known != chosen.constEnd()) return dosFace(family, *known);
    qreal points = pointSize;
    for (qreal nudge : {0.0, 0.1, -0.1, 0.2, -0.2, 0.3, -0.3, 0.4, -0.4}) {
        if (joinsLines(dosFace(family, pointSize + nudge), devicePixelRatio)) {
            points = pointSize + nudge;
            break;
        }
    }
    chosen.insert(key, points);
    return dosFace(family, points);
}

QFont DosFont(int pointSize) {
    static const QString family = [] {
        const QStringList families = DosFontFamilies();
        return families.isEmpty() ? QFontDatabase::systemFont(QFontDatabase::FixedFont).family()
                                  : families.first();
    }();
    return DosFont(family, pointSize);
}

}  // namespace quarrow

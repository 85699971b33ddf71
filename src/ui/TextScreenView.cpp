/*
 * Draws a TextScreen as a scrollable grid of equally sized cells. The cell size comes from the
 * widget's font, and the scroll ranges from that size, the screen and the viewport, so a change to
 * one of these runs updateGeometryOfCells() again. Painting covers just the cells in the exposed
 * area. A timer flips blinkShown_ and repaints, but runs only while the screen has something to
 * blink.
 */
#include "ui/TextScreenView.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>

namespace quarrow {

namespace {

// The block characters fill their part of the cell exactly, as the DOS font does; drawn with
// an outline face they would leave seams between cells.
bool drawBlock(QPainter& p, char32_t ch, const QRect& r, const QColor& color) {
    // The second half takes what the first leaves, so odd sizes have no gap: a cell 15 high splits
    // into 7 above and 8 below.
    const int halfH = r.height() / 2, halfW = r.width() / 2;
    switch (ch) {
        case U'█': p.fillRect(r, color); return true;
        case U'▀': p.fillRect(r.x(), r.y(), r.width(), halfH, color); return true;
        case U'▄': p.fillRect(r.x(), r.y() + halfH, r.width(), r.height() - halfH, color); return true;
        case U'▌': p.fillRect(r.x(), r.y(), halfW, r.height(), color); return true;
        case U'▐': p.fillRect(r.x() + halfW, r.y(), r.width() - halfW, r.height(), color); return true;
        // False tells paintEvent() to draw the character from the font instead.
        default: return false;
    }
}

}  // namespace

TextScreenView::TextScreenView(QWidget* parent)
    : QAbstractScrollArea(parent), blinkTimer_(new QTimer(this)) {
    // A VGA blinks about twice a second.
    blinkTimer_->setInterval(267);
    connect(blinkTimer_, &QTimer::timeout, this, [this] {
        blinkShown_ = !blinkShown_;
        viewport()->update();
    });
    setObjectName(QStringLiteral("TextScreenView"));
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    QPalette palette = viewport()->palette();
    // The viewport fills itself with black before each paint, which is why paintEvent() can skip
    // cells whose background is 0.
    palette.setColor(QPalette::Window, Qt::black);
    viewport()->setPalette(palette);
    viewport()->setAutoFillBackground(true);
    updateGeometryOfCells();
}

void TextScreenView::setScreen(const TextScreen& screen) {
    // The new screen must be stored first: both the scroll ranges and the blink decision are
    // worked out from it.
    screen_ = screen;
    updateGeometryOfCells();
    updateBlinkTimer();
    viewport()->update();
}

void TextScreenView::setBlinking(bool blinking) {
    blinking_ = blinking;
    updateBlinkTimer();
    viewport()->update();
}

void TextScreenView::updateBlinkTimer() {
    if (blinking_ && !screen_.iceColors() && screen_.hasBlink()) {
        // A timer already running is left alone, so a new screen does not disturb the blink
        // rhythm.
        if (!blinkTimer_->isActive()) blinkTimer_->start();
        return;
    }
    blinkTimer_->stop();
    // Stopping may fall in the hidden half of a blink; without this the blinking characters would
    // stay invisible.
    blinkShown_ = true;
}

QRect TextScreenView::cellRect(int row, int column) const {
    // With cells 8 wide and the view scrolled by 20 pixels, column 10 starts at 80 - 20 = 60.
    // Cells scrolled out to the left or top get negative positions.
    return {column * cell_.width() - horizontalScrollBar()->value(),
            row * cell_.height() - verticalScrollBar()->value(), cell_.width(), cell_.height()};
}

void TextScreenView::updateGeometryOfCells() {
    const QFontMetrics metrics(font());
    // At least one pixel each way, because paintEvent() divides by these sizes.
    cell_ = QSize(qMax(1, metrics.horizontalAdvance(QLatin1Char('M'))), qMax(1, metrics.height()));
    const QSize area = viewport()->size();
    const int width = screen_.width() * cell_.width(), height = screen_.height() * cell_.height();
    // The range is the part that does not fit: 80 columns of 8 pixels in a 600-pixel viewport give
    // 0 to 40, and a screen that fits gives 0.
    horizontalScrollBar()->setRange(0, qMax(0, width - area.width()));
    horizontalScrollBar()->setPageStep(area.width());
    horizontalScrollBar()->setSingleStep(cell_.width());
    verticalScrollBar()->setRange(0, qMax(0, height - area.height()));
    verticalScrollBar()->setPageStep(area.height());
    verticalScrollBar()->setSingleStep(cell_.height());
}

void TextScreenView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateGeometryOfCells();
}

void TextScreenView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        updateGeometryOfCells();
        viewport()->update();
    }
}

void TextScreenView::paintEvent(QPaintEvent* event) {
    QPainter p(viewport());
    p.setFont(font());
    const QRect exposed = event->rect();
    const int x0 = horizontalScrollBar()->value(), y0 = verticalScrollBar()->value();
    const int firstRow = (exposed.top() + y0) / cell_.height();
    // Capped at the last row, since the viewport may reach below the art. An empty screen gives
    // -1, so the loop does not run.
    const int lastRow = qMin(screen_.height() - 1, (exposed.bottom() + y0) / cell_.height());
    const int firstColumn = (exposed.left() + x0) / cell_.width();
    const int lastColumn = qMin(screen_.width() - 1, (exposed.right() + x0) / cell_.width());
    const int ascent = QFontMetrics(font()).ascent();
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int column = firstColumn; column <= lastColumn; ++column) {
            const Cell cell = screen_.at(row, column);
            const QRect r = cellRect(row, column);
            const quint32 bg = CellBackground(cell, screen_.iceColors());
            if (bg != 0) p.fillRect(r, QColor::fromRgb(bg));
            if (cell.ch == U' ') continue;
            // Checked after the background is filled, so only the character blinks and its cell
            // keeps its colour.
            if (cell.blink && !blinkShown_) continue;
            const QColor fg = QColor::fromRgb(CellForeground(cell));
            if (drawBlock(p, cell.ch, r, fg)) continue;
            p.setPen(fg);
            // drawText() with a point places the baseline there, so the ascent is added to the
            // cell's top.
            p.drawText(QPoint(r.x(), r.y() + ascent), QString::fromUcs4(&cell.ch, 1));
        }
    }
}

}  // namespace quarrow

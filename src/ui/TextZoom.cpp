#include "ui/TextZoom.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QWheelEvent>
#include <QFontDatabase>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "ui/DosFont.h"

namespace quarrow {

namespace {

// The pitch of the box's lines: a text line's height is its font's line spacing rounded up.
int cellHeight(const QFont& font) {
    return int(std::ceil(QFontMetricsF(font).lineSpacing()));
}

// The face the zoom draws with: the box's own where it has every size; a bitmap face has
// only the sizes it was drawn for (often one), so the first outline face with the box
// characters takes over the other sizes.
QString zoomFamily(const QFont& base) {
    if (QFontDatabase::isScalable(base.family())) return base.family();
    for (const QString& family : DosFontFamilies())
        if (QFontDatabase::isScalable(family)) return family;
    return base.family();
}

}  // namespace

TextZoom::TextZoom(QPlainTextEdit* box, QWidget* screenViewport) : QObject(box), box_(box) {
    base_ = box->font();
    box->viewport()->installEventFilter(this);
    if (screenViewport) screenViewport->installEventFilter(this);
}

void TextZoom::setBaseFont(const QFont& font) {
    base_ = font;
    if (pixels_ == 0)
        box_->setFont(base_);
    else
        setPixelSize(pixels_);  // the same zoom on the new face
}

QFont TextZoom::font() const {
    return box_->font();
}

bool TextZoom::zoomIn() {
    return step(+1);
}

bool TextZoom::zoomOut() {
    return step(-1);
}

void TextZoom::reset() {
    show(base_, 0);
}

void TextZoom::show(const QFont& font, int pixels) {
    const bool changed = pixels != pixels_ || box_->font() != font;
    pixels_ = pixels;
    box_->setFont(font);
    if (changed) emit zoomChanged();
}

bool TextZoom::step(int direction) {
    const QFont& now = box_->font();
    const int height = cellHeight(now);
    const int baseHeight = cellHeight(base_);
    auto beyond = [&](int h) { return direction > 0 ? h > height : h < height; };
    // The pitch grows with the size: the first size beyond the one shown is the next step.
    for (int pixels = direction > 0 ? kSmallest : kLargest;
         pixels >= kSmallest && pixels <= kLargest; pixels += direction) {
        const QFont font = DosFontPixels(zoomFamily(base_), pixels);
        const int candidate = cellHeight(font);
        if (!beyond(candidate)) continue;
        // The base size is a step of its own, as Reset Zoom gives it.
        if (beyond(baseHeight) && (direction > 0 ? baseHeight <= candidate : baseHeight >= candidate)) {
            show(base_, 0);
            return true;
        }
        if (!DosFontJoins(font)) continue;
        show(font, pixels);
        return true;
    }
    if (!beyond(baseHeight)) return false;
    show(base_, 0);
    return true;
}

void TextZoom::setPixelSize(int pixels) {
    if (pixels <= 0) {
        reset();
        return;
    }
    pixels = std::clamp(pixels, kSmallest, kLargest);
    // The nearest size that joins, looking both ways; the smaller one first on a tie.
    for (int distance = 0; distance <= kLargest - kSmallest; ++distance) {
        for (int candidate : {pixels - distance, pixels + distance}) {
            if (candidate < kSmallest || candidate > kLargest) continue;
            const QFont font = DosFontPixels(zoomFamily(base_), candidate);
            if (!DosFontJoins(font)) continue;
            show(font, candidate);
            return;
        }
    }
    reset();
}

bool TextZoom::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Wheel) return QObject::eventFilter(watched, event);
    auto* wheel = static_cast<QWheelEvent*>(event);
    if (!(wheel->modifiers() & Qt::ControlModifier)) return QObject::eventFilter(watched, event);
    // Taken here: the box's own zoom would change the size by fractions of a point.
    wheel_ += wheel->angleDelta().y();
    while (std::abs(wheel_) >= QWheelEvent::DefaultDeltasPerStep) {
        const int direction = wheel_ > 0 ? 1 : -1;
        wheel_ -= direction * QWheelEvent::DefaultDeltasPerStep;
        direction > 0 ? zoomIn() : zoomOut();
    }
    event->accept();
    return true;
}

}  // namespace quarrow

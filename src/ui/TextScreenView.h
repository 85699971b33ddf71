#pragma once

#include <QAbstractScrollArea>
#include <QTimer>

#include "core/AnsiScreen.h"

namespace quarrow {

// ANSI art as a DOS screen shows it: a grid of cells in the 16 DOS colours (or the true
// colours the art gives), drawn with the font it is given (the DOS face of the box it
// covers). Blink is a bright background with iCE colours, else, when asked, the characters
// blink. Read-only; it scrolls.
class TextScreenView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TextScreenView(QWidget* parent = nullptr);

    void setScreen(const TextScreen& screen);
    const TextScreen& screen() const { return screen_; }
    // A cell's size in pixels, from the font's advance and line spacing.
    QSize cellSize() const { return cell_; }
    // Where that cell is drawn in the viewport, scrolling taken into account.
    QRect cellRect(int row, int column) const;
    // Whether blinking characters of a screen without iCE colours blink (else they stay).
    void setBlinking(bool blinking);
    bool blinking() const { return blinking_; }
    // Whether the blinking characters are shown at this moment.
    bool blinkShown() const { return blinkShown_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateGeometryOfCells();

    void updateBlinkTimer();

    TextScreen screen_;
    QSize cell_{8, 16};
    QTimer* blinkTimer_;
    bool blinking_ = false;
    bool blinkShown_ = true;
};

}  // namespace quarrow

#pragma once

#include <QAbstractScrollArea>

#include "core/AnsiScreen.h"

namespace quarrow {

// ANSI art as a DOS screen shows it: a grid of cells in the 16 DOS colours, drawn with the
// font it is given (the DOS face of the box it covers). Read-only; it scrolls.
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

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateGeometryOfCells();

    TextScreen screen_;
    QSize cell_{8, 16};
};

}  // namespace quarrow

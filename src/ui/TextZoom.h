#pragma once

#include <QFont>
#include <QObject>

class QPlainTextEdit;
class QWidget;

namespace quarrow {

// The zoom of a DOS text box and of the ANSI screen drawn over it: Ctrl+wheel on either, and
// the window's zoom commands. Each step is a whole pixel size of the box's face at which
// blocks and lines still join from cell to cell; sizes where they would not are passed over.
class TextZoom : public QObject {
    Q_OBJECT
public:
    // The pixel sizes the zoom goes through (of the outline face where the box has a bitmap one).
    static constexpr int kSmallest = 8;
    static constexpr int kLargest = 48;

    // screenViewport: where the wheel turns over the ANSI screen (may be null).
    TextZoom(QPlainTextEdit* box, QWidget* screenViewport);

    // The size "Reset Zoom" goes back to; the box shows it now unless it is zoomed.
    void setBaseFont(const QFont& font);
    const QFont& baseFont() const { return base_; }

    // One step bigger or smaller; false when there is none (nothing changes then).
    bool zoomIn();
    bool zoomOut();
    void reset();

    // The zoom as the font's pixel size; 0 at the base size.
    int pixelSize() const { return pixels_; }
    // The font the box shows.
    QFont font() const;
    // A remembered zoom: the nearest size at which the art stays joined; 0 is the base size.
    void setPixelSize(int pixels);

signals:
    void zoomChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool step(int direction);
    void show(const QFont& font, int pixels);

    QPlainTextEdit* box_;
    QFont base_;
    int pixels_ = 0;
    int wheel_ = 0;  // wheel turns not yet a whole step (fine-grained touchpads)
};

}  // namespace quarrow

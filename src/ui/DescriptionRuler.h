#pragma once

#include <QPointer>
#include <QWidget>

class QPlainTextEdit;

namespace quarrow {

// A thin line over the description box at the column limit of file areas, so that a line
// running past it shows while it is typed. It lies on the box's viewport, lets every mouse
// event through and follows the font and the horizontal scrolling.
class DescriptionRuler : public QWidget {
    Q_OBJECT
public:
    DescriptionRuler(QPlainTextEdit* box, int columns);

    void setColumns(int columns);
    int columns() const { return columns_; }
    // The ruler's x in the viewport's coordinates.
    int lineX() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<QPlainTextEdit> box_;
    int columns_;
};

}  // namespace quarrow

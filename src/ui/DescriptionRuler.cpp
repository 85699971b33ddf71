/*
 * Paints the dashed column line as a child widget of the box's viewport and keeps it in step by
 * listening to the box: resizes and font changes come through the event filter, scrolling through
 * a signal. The x position is not stored but worked out in each paint, so a change only has to ask
 * for a repaint.
 */
#include "ui/DescriptionRuler.h"

#include <QEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextDocument>

namespace quarrow {

DescriptionRuler::DescriptionRuler(QPlainTextEdit* box, int columns)
    : QWidget(box->viewport()), box_(box), columns_(columns) {
    setObjectName(QStringLiteral("DizRuler"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    box->viewport()->installEventFilter(this);
    box->installEventFilter(this);
    connect(box->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { update(); });
    setGeometry(box->viewport()->rect());
    raise();
}

void DescriptionRuler::setColumns(int columns) {
    columns_ = columns;
    update();
}

int DescriptionRuler::lineX() const {
    if (!box_) return 0;
    const QFontMetrics metrics(box_->font());
    // The box's text starts at the document margin, shifted by the horizontal scrolling.
    const qreal margin = box_->document()->documentMargin();
    // With a margin of 4, 80 columns and an M 8 pixels wide, the line stands at 644; scrolled
    // right by 100 it is drawn at 544.
    return int(margin + columns_ * metrics.horizontalAdvance(QLatin1Char('M'))) -
           box_->horizontalScrollBar()->value();
}

bool DescriptionRuler::eventFilter(QObject* watched, QEvent* event) {
    if (box_ && watched == box_->viewport() && event->type() == QEvent::Resize) {
        setGeometry(box_->viewport()->rect());
    } else if (box_ && watched == box_ && event->type() == QEvent::FontChange) {
        update();
    }
    // The ruler only listens: returning true would keep the event from the box.
    return false;
}

void DescriptionRuler::paintEvent(QPaintEvent*) {
    if (columns_ < 1) return;
    QPainter painter(this);
    QPen pen(QColor(0xa0, 0x30, 0x30));
    pen.setStyle(Qt::DashLine);
    painter.setPen(pen);
    const int x = lineX();
    painter.drawLine(x, 0, x, height());
}

}  // namespace quarrow

/*
 * Paints the whole group box itself instead of leaving it to the style: two offset rectangles make
 * the etched line, then the title goes over a patch that interrupts it.
 */
#include "ui/qt/GroupFrame.h"

#include <QPainter>
#include <QStyle>

namespace ui {

GroupFrame::GroupFrame(QWidget* parent, int titleIndent) : QGroupBox(parent), titleIndent_(titleIndent) {}

void GroupFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QFontMetrics metrics = fontMetrics();
    // A stroked rectangle covers one pixel more than its size each way.
    const QRect frame = rect().adjusted(0, metrics.height() / 2, -1, -1);
    // In a box 100 pixels wide the dark sides stand at x 0 and 98, the light ones at 1 and 99, so
    // both stay inside the widget.
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawRect(frame.adjusted(0, 0, -1, -1));
    painter.setPen(palette().color(QPalette::Light));
    painter.drawRect(frame.adjusted(1, 1, 0, 0));

    if (title().isEmpty()) return;
    const int gap = metrics.averageCharWidth() / 2;
    const QRect text(titleIndent_, 0, metrics.horizontalAdvance(title()), metrics.height());
    // Painted after the frame and before the text, or the top line would run through the title.
    painter.fillRect(text.adjusted(-gap, 0, gap, 0), palette().brush(QPalette::Window));
    style()->drawItemText(&painter, text, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, palette(), isEnabled(),
                          title(), QPalette::WindowText);
}

} // namespace ui

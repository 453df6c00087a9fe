#include "ui/qt/ResultScrollBar.h"

#include <QStyle>

namespace ui {

ResultScrollBar::ResultScrollBar(QWidget* parent) : QScrollBar(Qt::Vertical, parent) {}

ResultScrollBar::Look ResultScrollBar::look() {
    // Only what a change of range or value alters; setting up the whole option (palette,
    // font) would cost more than the rest of a pump.
    option_.minimum = minimum();
    option_.maximum = maximum();
    option_.pageStep = pageStep();
    option_.sliderPosition = sliderPosition();
    option_.sliderValue = value();
    return {style()->subControlRect(QStyle::CC_ScrollBar, &option_, QStyle::SC_ScrollBarSlider, this),
            value() == minimum(), value() == maximum()};
}

void ResultScrollBar::sliderChange(SliderChange change) {
    if (change == SliderRangeChange && look() == painted_) return;
    QScrollBar::sliderChange(change);
}

void ResultScrollBar::paintEvent(QPaintEvent* event) {
    initStyleOption(&option_);
    painted_ = look();
    QScrollBar::paintEvent(event);
}

} // namespace ui

#pragma once
// The result list's scroll bar. While a scan appends rows its range grows at every
// row, and a scroll bar paints itself again at every change of its range; this one
// does so only when the change alters what it looks like (where its slider is drawn,
// whether it can move either way), which for a long list is rarely.
#include <QRect>
#include <QScrollBar>
#include <QStyleOptionSlider>

namespace ui {

class ResultScrollBar final : public QScrollBar {
    Q_OBJECT
public:
    explicit ResultScrollBar(QWidget* parent);

protected:
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Look {
        QRect slider;
        bool atMinimum = false;
        bool atMaximum = false;
        bool operator==(const Look&) const = default;
    };
    // The look at the present range and value, in the bar's look of the last paint
    // (size, style, palette): whatever changes those paints the bar anew anyway.
    Look look();

    QStyleOptionSlider option_;
    // What the bar showed when it was last painted.
    Look painted_;
};

} // namespace ui

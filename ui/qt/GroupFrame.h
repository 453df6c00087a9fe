#pragma once
// A group box drawn as the design draws it: an etched frame whose top line runs
// through the middle of the title, the title on that line near its left end.
#include <QGroupBox>

namespace ui {

class GroupFrame final : public QGroupBox {
    Q_OBJECT
public:
    // `titleIndent`: where the title starts, from the frame's left edge.
    GroupFrame(QWidget* parent, int titleIndent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int titleIndent_;
};

} // namespace ui

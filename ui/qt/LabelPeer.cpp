#include "ui/qt/LabelPeer.h"

namespace ui {

LabelPeer::LabelPeer(Label& label, QWidget& parent, const PeerContext& context)
    : WidgetPeer(label, context), label_(label), widget_(&parent) {
    // Status lines show host names from the network: never read them as markup.
    widget_.setTextFormat(Qt::PlainText);
    mirrorAll();
}

void LabelPeer::place() {
    const Rect r = scale()(label_.bounds());
    widget_.setGeometry(r.left, r.top, widget_.fontMetrics().horizontalAdvance(widget_.text()), r.height);
}

void LabelPeer::mirror(Property property) {
    if (property != Property::Caption) return;
    widget_.setText(QString::fromStdString(label_.caption()));
    place();
}

} // namespace ui

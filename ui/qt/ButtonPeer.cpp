#include "ui/qt/ButtonPeer.h"

namespace ui {

ButtonPeer::ButtonPeer(Button& button, QWidget& parent, const PeerContext& context)
    : WidgetPeer(button, context), button_(button), widget_(&parent) {
    // A handler that pumps may see this click again, nested: Qt delivers it at once.
    connect(&widget_, &QPushButton::clicked, this, [this] { application().userClick(button_); });
    mirrorAll();
}

void ButtonPeer::mirror(Property property) {
    if (property == Property::Caption) widget_.setText(QString::fromStdString(button_.caption()));
}

} // namespace ui

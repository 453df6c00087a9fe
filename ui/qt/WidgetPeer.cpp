/*
 * Carries the model's state into a Qt widget one property at a time. changed() handles visibility,
 * enabled state and bounds itself and leaves the rest to the derived peer's mirror(). The peer
 * registers with its control when built and withdraws when destroyed, so the control must outlive
 * it.
 */
#include "ui/qt/WidgetPeer.h"

namespace ui {

WidgetPeer::WidgetPeer(Control& control, const PeerContext& context) : control_(control), context_(context) {
    control_.setPeer(this);
}

WidgetPeer::~WidgetPeer() { control_.setPeer(nullptr); }

void WidgetPeer::changed(Property property) {
    switch (property) {
    case Property::Visible:
        widget().setVisible(control_.visible());
        break;
    case Property::Enabled:
        widget().setEnabled(control_.enabled());
        break;
    case Property::Bounds:
        place();
        break;
    default:
        mirror(property);
        break;
    }
}

// Call this only once the derived peer is built: widget() and mirror() are pure virtual here.
void WidgetPeer::mirrorAll() {
    for (Property p : {Property::Caption, Property::Checked, Property::Text, Property::Items, Property::Selection,
                       Property::Enabled, Property::Visible, Property::Bounds})
        changed(p);
}

void WidgetPeer::place() {
    // The control needs a parent, as the pointer is used unchecked.
    const Control* parent = control_.parent();
    const Size designParent = parent->kind() == Control::Kind::Form
                                  ? context_.formClient
                                  : Size{parent->bounds().width, parent->bounds().height};
    const QWidget* parentWidget = widget().parentWidget();
    const Rect r = anchoredRect(scale()(control_.bounds()), control_.anchors(), scale()(designParent),
                                {parentWidget->width(), parentWidget->height()});
    widget().setGeometry(r.left, r.top, r.width, r.height);
}

} // namespace ui

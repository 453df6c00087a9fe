/*
 * Holds the state that all controls share; each setter stores the value before notifying the peer,
 * so the peer can read it back from the control.
 */
#include "ui/Control.h"

#include <utility>

namespace ui {

Control::Control(Kind kind, std::string name, Control* parent)
    : kind_(kind), name_(std::move(name)), parent_(parent) {
    // The parent keeps a bare pointer, in creation order, and takes no ownership.
    if (parent_) parent_->children_.push_back(this);
}

void Control::setBounds(Rect bounds) {
    bounds_ = bounds;
    notify(Property::Bounds);
}

void Control::setCaption(const std::string& caption) {
    if (caption_ == caption) return;
    caption_ = caption;
    notify(Property::Caption);
}

void Control::setVisible(bool visible) {
    if (visible_ == visible) return;
    visible_ = visible;
    notify(Property::Visible);
}

void Control::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    notify(Property::Enabled);
}

bool Control::takesInput() const {
    // Hidden counts like disabled: an enabled button inside an invisible group box takes no input.
    for (const Control* c = this; c; c = c->parent_)
        if (!c->enabled_ || !c->visible_) return false;
    return true;
}

void Control::notify(Property property) const {
    if (peer_) peer_->changed(property);
}

} // namespace ui

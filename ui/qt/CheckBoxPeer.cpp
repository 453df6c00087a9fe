#include "ui/qt/CheckBoxPeer.h"

#include <QSignalBlocker>

namespace ui {

CheckBoxPeer::CheckBoxPeer(CheckBox& box, QWidget& parent, const PeerContext& context)
    : WidgetPeer(box, context), box_(box), widget_(&parent) {
    // `clicked` comes from the mouse and the Space key only, never from setChecked.
    connect(&widget_, &QCheckBox::clicked, this, [this](bool checked) {
        application().userSetChecked(box_, checked);
        // The widget has already flipped; show the model's word on it.
        mirror(Property::Checked);
    });
    mirrorAll();
}

void CheckBoxPeer::mirror(Property property) {
    switch (property) {
    case Property::Caption:
        widget_.setText(QString::fromStdString(box_.caption()));
        break;
    case Property::Checked: {
        const QSignalBlocker quiet(widget_);
        widget_.setChecked(box_.checked());
        break;
    }
    default:
        break;
    }
}

} // namespace ui

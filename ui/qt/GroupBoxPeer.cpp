#include "ui/qt/GroupBoxPeer.h"

namespace ui {

GroupBoxPeer::GroupBoxPeer(GroupBox& group, QWidget& parent, const PeerContext& context)
    : WidgetPeer(group, context), group_(group), widget_(&parent, scale()(8)) {
    // The focus passes through to the controls inside; the frame itself takes none.
    widget_.setFocusPolicy(Qt::NoFocus);
    mirrorAll();
}

void GroupBoxPeer::mirror(Property property) {
    if (property == Property::Caption) widget_.setTitle(QString::fromStdString(group_.caption()));
}

} // namespace ui

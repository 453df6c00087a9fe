#pragma once
// A group box: its caption. Its controls are the group widget's children, so while it
// is disabled none of them takes input.
#include "ui/Controls.h"
#include "ui/qt/GroupFrame.h"
#include "ui/qt/WidgetPeer.h"

namespace ui {

class GroupBoxPeer final : public WidgetPeer {
public:
    GroupBoxPeer(GroupBox& group, QWidget& parent, const PeerContext& context);
    QWidget& widget() override { return widget_; }

protected:
    void mirror(Property property) override;

private:
    GroupBox& group_;
    GroupFrame widget_;
};

} // namespace ui

#pragma once
// A check box: its caption and tick. A tick changed by the user goes to
// Application::userSetChecked, which runs the box's handler.
#include "ui/Controls.h"
#include "ui/qt/WidgetPeer.h"

#include <QCheckBox>

namespace ui {

class CheckBoxPeer final : public WidgetPeer {
public:
    CheckBoxPeer(CheckBox& box, QWidget& parent, const PeerContext& context);
    QWidget& widget() override { return widget_; }

protected:
    void mirror(Property property) override;

private:
    CheckBox& box_;
    QCheckBox widget_;
};

} // namespace ui

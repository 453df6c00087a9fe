#pragma once
// A push button: its caption; a click goes to Application::userClick.
#include "ui/Controls.h"
#include "ui/qt/WidgetPeer.h"

#include <QPushButton>

namespace ui {

class ButtonPeer final : public WidgetPeer {
public:
    ButtonPeer(Button& button, QWidget& parent, const PeerContext& context);
    QWidget& widget() override { return widget_; }

protected:
    void mirror(Property property) override;

private:
    Button& button_;
    QPushButton widget_;
};

} // namespace ui

#pragma once
// A one-line edit box: its text; what the user types goes to Application::userType.
#include "ui/Controls.h"
#include "ui/qt/WidgetPeer.h"

#include <QLineEdit>

namespace ui {

class EditPeer final : public WidgetPeer {
public:
    EditPeer(Edit& edit, QWidget& parent, const PeerContext& context);
    QWidget& widget() override { return widget_; }

protected:
    void mirror(Property property) override;

private:
    Edit& edit_;
    QLineEdit widget_;
};

} // namespace ui

#pragma once
// A label: a line of plain text, as wide as its text.
#include "ui/Controls.h"
#include "ui/qt/WidgetPeer.h"

#include <QLabel>

namespace ui {

class LabelPeer final : public WidgetPeer {
public:
    LabelPeer(Label& label, QWidget& parent, const PeerContext& context);
    QWidget& widget() override { return widget_; }
    void place() override;

protected:
    void mirror(Property property) override;

private:
    Label& label_;
    QLabel widget_;
};

} // namespace ui

#pragma once
// A label (STATIC): its caption, shown as it is (an "&" in a host name or path is no
// mnemonic), the window as wide as the text.
#include "ui/Controls.h"
#include "ui/win32/ControlWindow.h"

namespace ui::win32 {

class LabelWindow final : public ControlWindow {
public:
    LabelWindow(Label& label, const WindowContext& context, HWND__* parent, int id);
    void place() override;

private:
    void mirror(Property property) override;
    int textWidth() const;
    Label& label_;
};

} // namespace ui::win32

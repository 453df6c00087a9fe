#pragma once
// A check box (BUTTON, BS_CHECKBOX: the window does not tick itself). A click asks
// the model for the other state through Application::userSetChecked, which runs the
// box's handler only on a real change; the tick shown is always the model's.
#include "ui/Controls.h"
#include "ui/win32/ControlWindow.h"

namespace ui::win32 {

class CheckBoxWindow final : public ControlWindow {
public:
    CheckBoxWindow(CheckBox& box, const WindowContext& context, HWND__* parent, int id);
    void command(unsigned code) override;

private:
    void mirror(Property property) override;
    CheckBox& box_;
};

} // namespace ui::win32

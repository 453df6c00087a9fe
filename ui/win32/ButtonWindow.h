#pragma once
// A push button (BUTTON, BS_PUSHBUTTON): its caption; a click goes to
// Application::userClick.
#include "ui/Controls.h"
#include "ui/win32/ControlWindow.h"

namespace ui::win32 {

class ButtonWindow final : public ControlWindow {
public:
    ButtonWindow(Button& button, const WindowContext& context, HWND__* parent, int id);
    void command(unsigned code) override;

private:
    void mirror(Property property) override;
    Button& button_;
};

} // namespace ui::win32

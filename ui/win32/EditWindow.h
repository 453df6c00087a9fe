#pragma once
// A one-line edit box (EDIT): its text; what the user types goes to
// Application::userType.
#include "ui/Controls.h"
#include "ui/win32/ControlWindow.h"

namespace ui::win32 {

class EditWindow final : public ControlWindow {
public:
    EditWindow(Edit& edit, const WindowContext& context, HWND__* parent, int id);
    void command(unsigned code) override;

private:
    void mirror(Property property) override;
    Edit& edit_;
    // Set while the model's text is written into the window, whose change
    // notification is then no user input.
    bool writing_ = false;
};

} // namespace ui::win32

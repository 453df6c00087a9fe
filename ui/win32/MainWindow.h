#pragma once
// The top-level window of the form: a window of our own class ("VarnoletForm") at
// the design's place and client size, scaled to the system's dpi, with the design's
// font, a system control window for each of the form's controls in tab order, the
// anchored controls kept in place on resizing, the focus on the first control in
// tab order when the window becomes active, and closing left to the Application.
#include "ui/Application.h"
#include "ui/Form.h"
#include "ui/win32/ControlWindow.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ui::win32 {

class MainWindow final : public ControlPeer {
public:
    // Creates the window, hidden. `dpi` is the system's logical dpi.
    MainWindow(Form& form, Application& application, int dpi);
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    HWND__* handle() const { return handle_; }
    void show();
    void changed(Property property) override;
    // Brings held-back changes (rows of the result list) to the screen.
    void flush();

    // The window procedure's work for this window.
    std::intptr_t handleMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam);

private:
    void build(Control& container, HWND__* parent);
    std::unique_ptr<ControlWindow> makeWindow(Control& control, HWND__* parent, int id);
    void layout();
    void activated(bool active);

    struct FontDeleter {
        void operator()(HFONT__* font) const;
    };

    Form& form_;
    std::unique_ptr<HFONT__, FontDeleter> font_;
    WindowContext context_;
    HWND__* handle_ = nullptr;
    // Parents before their children.
    std::vector<std::unique_ptr<ControlWindow>> windows_;
    // The control that had the focus when the window was last deactivated.
    HWND__* focus_ = nullptr;
};

} // namespace ui::win32

#pragma once
// The Win32 mirror of one child control: a system control window (BUTTON, STATIC,
// EDIT, LISTBOX) kept in step with the model. The common properties are done here;
// each kind adds its own and turns its notifications into the Application's user*()
// calls, where the rules live. Writing the model's state into a window never echoes
// back as user input.
#include "ui/Application.h"
#include "ui/Control.h"
#include "ui/DesignGeometry.h"

#include <string>

// The handle types of <windows.h>, by the SDK's own names; the header itself stays
// out of ours: its macros (MB_OK, IDYES, NO_ERROR, ...) clash with names of the
// widget layer and the platform interfaces.
struct HWND__;  // NOLINT(bugprone-reserved-identifier)
struct HFONT__; // NOLINT(bugprone-reserved-identifier)

namespace ui::win32 {

// What every control window of one form shares.
struct WindowContext {
    Application& application;
    DesignScale scale;
    // The design size of the form's client area, the parent of its top controls.
    Size formClient;
    HFONT__* font;
};

// What a control's window is made of.
struct WindowKind {
    const wchar_t* className;
    unsigned long style;
    unsigned long exStyle;
};

class ControlWindow : public ControlPeer {
public:
    ControlWindow(Control& control, const WindowContext& context, HWND__* parent, int id, WindowKind kind);
    ~ControlWindow() override;
    ControlWindow(const ControlWindow&) = delete;
    ControlWindow& operator=(const ControlWindow&) = delete;

    // The mirror of the window `handle`, or null when it is none of ours.
    static ControlWindow* from(HWND__* handle);

    HWND__* handle() const { return handle_; }
    Control& control() const { return control_; }

    void changed(Property property) final;
    // A WM_COMMAND notification code from the window.
    virtual void command(unsigned code);
    // Puts the window where the design and its parent's present size say.
    virtual void place();
    // Brings changes held back for speed to the screen.
    virtual void flush();

protected:
    // The properties of one kind of control; the common ones are done already.
    virtual void mirror(Property property);
    Application& application() const { return context_.application; }
    const WindowContext& context() const { return context_; }
    // The place of place(), in the parent's client pixels.
    Rect laidOut() const;
    void moveTo(const Rect& r);
    void setWindowText(const std::string& text);
    std::string windowText() const;

private:
    Control& control_;
    const WindowContext& context_;
    HWND__* handle_;
};

} // namespace ui::win32

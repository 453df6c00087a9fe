#pragma once
// The application object of the widget layer. The framework's rules live here;
// a back end supplies the event loop, the pump and the boxes.
#include "ui/Controls.h"
#include "ui/Form.h"

#include <exception>
#include <functional>
#include <string>
#include <string_view>

namespace ui {

inline constexpr unsigned MB_OK = 0x0;
inline constexpr unsigned MB_YESNO = 0x4;
inline constexpr unsigned MB_ICONERROR = 0x10;
inline constexpr int IDOK = 1;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

class Application {
public:
    virtual ~Application() = default;

    const std::string& title() const { return title_; }
    void setTitle(const std::string& title) { title_ = title; }

    // Lets waiting events in: repaints and runs their handlers, nested.
    virtual void processMessages() = 0;
    // Queues `event` to run as a handler on the user-interface thread, from a later
    // pump or pass of the event loop. Safe to call from any thread.
    virtual void post(std::function<void()> event) = 0;
    // The plain message box: titled with the application title, one OK button.
    virtual void showMessage(const std::string& text) = 0;
    // The system message box owned by the application; returns IDYES, IDNO or IDOK.
    virtual int messageBox(const std::string& text, const std::string& caption, unsigned flags) = 0;
    // Shows the window (creating its widgets on the first call).
    virtual void show(Form& form) = 0;
    // Shows the main window and dispatches events until the application ends.
    virtual void run(Form& mainForm) = 0;

    // Runs an event handler the way the framework does: an exception that escapes it
    // ends it and is shown in the error report; the program goes on.
    void invoke(const std::function<void()>& handler);
    // The error report's text: the message, plus "." when its last character sorts
    // after ".".
    static std::string errorReportText(std::string_view message);

    // User input, as a back end or a test script delivers it.
    void userClick(Button& button);
    void userSetChecked(CheckBox& box, bool checked);
    void userType(Edit& edit, const std::string& text);
    void userSelect(ListBox& list, int index);
    void userDoubleClick(ListBox& list);
    // The user closes the main window. The application ends at once when no handler
    // runs, otherwise as soon as the outermost handler has returned; returns whether
    // the window may close now.
    bool userClose();

    int handlersRunning() const { return handlerDepth_; }

protected:
    // Shows the error report box (titled with the application title, error icon).
    virtual void showErrorReport(const std::string& text) = 0;
    // Ends the event loop of run().
    virtual void quit() = 0;

private:
    std::string title_;
    int handlerDepth_ = 0;
    bool closePending_ = false;
};

} // namespace ui

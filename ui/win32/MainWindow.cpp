/*
 * Builds the form's window with its tree of control windows and carries messages between Windows
 * and the model. The constructor creates the frame, makes itself the form's peer, then has build()
 * create the children and layout() place them. Messages enter at formProcedure, which finds the
 * object through the window's user data and hands them to handleMessage; that passes commands to
 * the control window concerned. The other way, changed() copies a new caption and flush() forwards
 * to the control windows.
 */
#include "ui/win32/MainWindow.h"

#include "platform/win32/WideText.h"
#include "ui/Controls.h"
#include "ui/win32/ButtonWindow.h"
#include "ui/win32/CheckBoxWindow.h"
#include "ui/win32/EditWindow.h"
#include "ui/win32/GroupBoxWindow.h"
#include "ui/win32/LabelWindow.h"
#include "ui/win32/ListBoxWindow.h"
#include "ui/win32/Resources.h"

#include <algorithm>
#include <stdexcept>

// Windows headers last: their macros would clash with names in our own headers.
#include <windows.h>

namespace ui::win32 {
namespace {

constexpr const wchar_t* kClassName = L"VarnoletForm";
// Child window ids start above IDOK and IDCANCEL, which the dialog keys send.
constexpr int kFirstControlId = 100;

// handle_ is null until CreateWindowExW returns, so messages sent during creation go to
// DefWindowProcW and do not reach an object whose constructor is still running.
LRESULT CALLBACK formProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self && self->handle() == window) return self->handleMessage(message, wParam, lParam);
    return DefWindowProcW(window, message, wParam, lParam);
}

void registerClass() {
    // The static makes registration run once per process; a failed attempt is remembered too, so
    // later calls throw again without retrying.
    static const ATOM atom = [] {
        const HINSTANCE instance = GetModuleHandleW(nullptr);
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.style = CS_HREDRAW | CS_VREDRAW;
        windowClass.lpfnWndProc = formProcedure;
        windowClass.hInstance = instance;
        windowClass.hIcon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(VARNOLET_ICON), IMAGE_ICON,
                                                          GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0));
        windowClass.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(VARNOLET_ICON), IMAGE_ICON,
                                                            GetSystemMetrics(SM_CXSMICON),
                                                            GetSystemMetrics(SM_CYSMICON), 0));
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
        windowClass.lpszClassName = kClassName;
        return RegisterClassExW(&windowClass);
    }();
    if (!atom) throw std::runtime_error("Cannot register the window class");
}

HFONT createFont(const Font& font, int dpi) {
    // A negative height asks for the character height, without internal leading. A point is 1/72
    // inch, so 8 points at 96 dpi give 10.67, rounded to -11.
    return CreateFontW(-MulDiv(font.points, dpi, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                       platform::win32::toWide(font.family).c_str());
}

// A control's children in tab order (the order of their windows), those outside the
// tab order last, otherwise in creation order.
std::vector<Control*> inTabOrder(const Control& container) {
    // Sorts a copy, leaving the container's own list alone. Tab orders 2, -1, 0, -1 become 0, 2,
    // -1, -1: two negative ones compare as equal, and the stable sort keeps them in creation
    // order.
    std::vector<Control*> ordered = container.children();
    std::stable_sort(ordered.begin(), ordered.end(), [](const Control* a, const Control* b) {
        const bool aTabs = a->tabOrder() >= 0;
        const bool bTabs = b->tabOrder() >= 0;
        if (aTabs != bTabs) return aTabs;
        return aTabs && a->tabOrder() < b->tabOrder();
    });
    return ordered;
}

} // namespace

void MainWindow::FontDeleter::operator()(HFONT font) const { DeleteObject(font); }

// font_ must stay declared before context_, which takes the raw handle from it.
MainWindow::MainWindow(Form& form, Application& application, int dpi)
    : form_(form), font_(createFont(form.font(), dpi)),
      context_{application, DesignScale(dpi), Size{form.clientWidth(), form.clientHeight()}, font_.get()} {
    registerClass();
    DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
    if (form.maximizable()) style |= WS_MAXIMIZEBOX;
    const Size client = context_.scale(context_.formClient);
    // AdjustWindowRectEx grows the client rectangle outwards, so left and top turn negative and
    // the size is a difference. With edges of 8 and a top of 31, say, 400 by 300 becomes {-8, -31,
    // 408, 308}, hence 416 by 339.
    RECT frame{0, 0, client.width, client.height};
    AdjustWindowRectEx(&frame, style, FALSE, 0);
    const Rect place = context_.scale(form.bounds());
    handle_ = CreateWindowExW(0, kClassName, platform::win32::toWide(form.caption()).c_str(), style, place.left,
                              place.top, frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                              GetModuleHandleW(nullptr), this);
    if (!handle_) throw std::runtime_error("Cannot create the main window");
    form.setPeer(this);
    build(form, handle_);
    // A WM_SIZE sent during creation did not reach handleMessage, so the first placement is made
    // here.
    layout();
}

MainWindow::~MainWindow() {
    // Children first: a group box's window takes its controls' windows with it.
    while (!windows_.empty()) windows_.pop_back();
    form_.setPeer(nullptr);
    // The font goes after this body, as a member, when no window uses it any more.
    DestroyWindow(handle_);
}

// windows_ is one flat list across all nesting levels, which keeps the ids unique: a group box
// with id 102 and two children gives them 103 and 104, and its next sibling gets 105. The box is
// pushed before the recursion because its handle is the children's parent.
void MainWindow::build(Control& container, HWND parent) {
    for (Control* control : inTabOrder(container)) {
        const int id = kFirstControlId + static_cast<int>(windows_.size());
        windows_.push_back(makeWindow(*control, parent, id));
        if (control->kind() == Control::Kind::GroupBox) build(*control, windows_.back()->handle());
    }
}

// The casts are unchecked, so kind() must match the control's real class.
std::unique_ptr<ControlWindow> MainWindow::makeWindow(Control& control, HWND parent, int id) {
    switch (control.kind()) {
    case Control::Kind::Button:
        return std::make_unique<ButtonWindow>(static_cast<Button&>(control), context_, parent, id);
    case Control::Kind::CheckBox:
        return std::make_unique<CheckBoxWindow>(static_cast<CheckBox&>(control), context_, parent, id);
    case Control::Kind::Label:
        return std::make_unique<LabelWindow>(static_cast<Label&>(control), context_, parent, id);
    case Control::Kind::Edit:
        return std::make_unique<EditWindow>(static_cast<Edit&>(control), context_, parent, id);
    case Control::Kind::ListBox:
        return std::make_unique<ListBoxWindow>(static_cast<ListBox&>(control), context_, parent, id);
    case Control::Kind::GroupBox:
        return std::make_unique<GroupBoxWindow>(static_cast<GroupBox&>(control), context_, parent, id);
    case Control::Kind::Form:
        break;
    }
    throw std::logic_error("A form inside a form: " + control.name());
}

void MainWindow::show() {
    ShowWindow(handle_, SW_SHOWNORMAL);
    UpdateWindow(handle_);
}

void MainWindow::changed(Property property) {
    if (property == Property::Caption) SetWindowTextW(handle_, platform::win32::toWide(form_.caption()).c_str());
}

void MainWindow::flush() {
    for (const auto& window : windows_) window->flush();
}

// Follows the order of windows_, so a group box is placed before the controls inside it.
void MainWindow::layout() {
    for (const auto& window : windows_) window->place();
}

void MainWindow::activated(bool active) {
    if (!active) {
        const HWND focus = GetFocus();
        // IsChild accepts descendants at any depth, so a control within a group box is remembered
        // too. A focus elsewhere leaves the earlier choice in place.
        if (focus && IsChild(handle_, focus)) focus_ = focus;
        return;
    }
    // Without a remembered control the first in tab order is looked up; if none matches, focus_
    // stays null and the form's window takes the focus.
    if (!focus_) {
        const Control* first = form_.firstInTabOrder();
        for (const auto& window : windows_)
            if (&window->control() == first) focus_ = window->handle();
    }
    SetFocus(focus_ ? focus_ : handle_);
}

std::intptr_t MainWindow::handleMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
    switch (message) {
    case WM_COMMAND:
        // Notifications from a control window; menu and dialog-key commands have none.
        if (ControlWindow* window = ControlWindow::from(reinterpret_cast<HWND>(lParam)))
            window->command(HIWORD(wParam));
        return 0;
    case WM_SIZE:
        // A minimized window has an empty client area, which is no basis for placing controls.
        if (wParam != SIZE_MINIMIZED) layout();
        return 0;
    case WM_ACTIVATE:
        // Not passed on to DefWindowProcW, which would give the focus to the form's window itself.
        activated(LOWORD(wParam) != WA_INACTIVE);
        return 0;
    case WM_CLOSE:
        // The window stays; the Application ends the event loop, now or when the
        // handler that runs has returned.
        context_.application.userClose();
        return 0;
    default:
        return DefWindowProcW(handle_, message, wParam, lParam);
    }
}

} // namespace ui::win32

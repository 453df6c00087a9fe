// varnolet-check: looks at and drives a running varnolet.exe through the Win32 API,
// as a user sees it: the main window by its class, controls by kind and caption,
// message boxes by title and text. The expected texts come from the language module.
//
//   varnolet-check title <module>         the window is up, titled with text 12, the
//                                         focus on the scan button; prints the frame
//                                         as "left top width height"
//   varnolet-check scan <module>          ticks the disks box and scans: with no network
//                                         the scan ends at once with text 8, no results
//   varnolet-check error-report           a double-click in the empty list brings the
//                                         error report of the list's index error
//   varnolet-check exit-prompt <module>   the exit button asks; No keeps the window,
//                                         Yes ends the program
//   varnolet-check resize <module>        a larger window: the result list grows with
//                                         it, the scan button stays where it was
//   varnolet-check close                  closes the window
//   varnolet-check bad-dll                "Bad Dll Load" comes before the window, which
//                                         then shows its built-in captions
//
// Exit code 0 when all was as expected; otherwise 1, with the reason on stderr.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <windows.h>

namespace {

constexpr auto kWait = std::chrono::seconds(20);

std::string utf8(std::wstring_view text) {
    if (text.empty()) return {};
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                          nullptr, nullptr);
    std::string out(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), bytes, nullptr, nullptr);
    return out;
}

std::wstring wide(std::string_view text) {
    if (text.empty()) return {};
    const int units = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), units);
    return out;
}

[[noreturn]] void fail(const std::string& why) { throw std::runtime_error(why); }

void expect(bool condition, const std::string& what) {
    if (!condition) fail(what);
}

std::wstring windowText(HWND window) {
    // WM_GETTEXT works across processes, GetWindowText not for every control.
    const auto length = SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const auto copied = SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(copied));
    return text;
}

std::wstring className(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

// Polls until `ready` holds; false after the wait.
bool waitFor(const std::function<bool()>& ready) {
    const auto end = std::chrono::steady_clock::now() + kWait;
    while (std::chrono::steady_clock::now() < end) {
        if (ready()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return ready();
}

// The texts of the language module, read as the program reads them.
class Texts {
public:
    explicit Texts(const std::string& path)
        : module_(LoadLibraryExW(wide(path).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE)) {
        expect(module_ != nullptr, "cannot load the language module " + path);
    }
    ~Texts() { FreeLibrary(module_); }
    Texts(const Texts&) = delete;
    Texts& operator=(const Texts&) = delete;

    std::wstring operator[](unsigned id) const {
        wchar_t buffer[41] = {};
        const int length = LoadStringW(module_, id, buffer, 41);
        return std::wstring(buffer, static_cast<std::size_t>(length > 0 ? length : 0));
    }

private:
    HMODULE module_;
};

HWND mainWindow() {
    HWND window = FindWindowW(L"VarnoletForm", nullptr);
    return window && IsWindowVisible(window) ? window : nullptr;
}

HWND waitForMainWindow() {
    HWND window = nullptr;
    expect(waitFor([&] { return (window = mainWindow()) != nullptr; }), "the main window did not appear");
    return window;
}

BOOL CALLBACK collect(HWND child, LPARAM list) {
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
    return TRUE;
}

std::vector<HWND> descendants(HWND parent) {
    std::vector<HWND> out;
    EnumChildWindows(parent, collect, reinterpret_cast<LPARAM>(&out));
    return out;
}

HWND control(HWND parent, const wchar_t* kind, const std::wstring& caption) {
    for (HWND child : descendants(parent))
        if (_wcsicmp(className(child).c_str(), kind) == 0 && windowText(child) == caption) return child;
    fail("no " + utf8(kind) + " \"" + utf8(caption) + "\" on the window");
}

HWND onlyControl(HWND parent, const wchar_t* kind) {
    for (HWND child : descendants(parent))
        if (_wcsicmp(className(child).c_str(), kind) == 0) return child;
    fail("no " + utf8(kind) + " on the window");
}

// The two status lines, top to bottom.
std::vector<HWND> statusLines(HWND form) {
    std::vector<HWND> labels;
    for (HWND child = GetWindow(form, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (_wcsicmp(className(child).c_str(), L"Static") == 0) labels.push_back(child);
    expect(labels.size() == 2, "the window should have two status lines");
    RECT a, b;
    GetWindowRect(labels[0], &a);
    GetWindowRect(labels[1], &b);
    if (b.top < a.top) std::swap(labels[0], labels[1]);
    return labels;
}

struct Box {
    HWND window;
    std::wstring text;
    bool icon;
};

Box waitForBox(const std::wstring& title) {
    HWND box = nullptr;
    expect(waitFor([&] { return (box = FindWindowW(L"#32770", title.c_str())) != nullptr && IsWindowVisible(box); }),
           "no message box titled \"" + utf8(title) + "\"");
    // The parts of the system's message box: its text (0xFFFF) and icon (1088).
    HWND text = GetDlgItem(box, 0xFFFF);
    HWND icon = GetDlgItem(box, 1088);
    return {box, text ? windowText(text) : L"", icon && SendMessageW(icon, STM_GETICON, 0, 0) != 0};
}

void answer(const Box& box, int button) {
    expect(GetDlgItem(box.window, button) != nullptr, "the box has no button " + std::to_string(button));
    PostMessageW(box.window, WM_COMMAND, static_cast<WPARAM>(button), 0);
    expect(waitFor([&] { return !IsWindow(box.window); }), "the box did not close");
}

void click(HWND button) { PostMessageW(button, BM_CLICK, 0, 0); }

void title(const Texts& texts) {
    HWND form = waitForMainWindow();
    expect(windowText(form) == texts[12], "the title is \"" + utf8(windowText(form)) + "\", not text 12");
    HWND scan = control(form, L"Button", texts[1]);
    GUITHREADINFO gui{};
    gui.cbSize = sizeof gui;
    expect(waitFor([&] { return GetGUIThreadInfo(GetWindowThreadProcessId(form, nullptr), &gui) && gui.hwndFocus == scan; }),
           "the focus is not on the scan button");
    RECT frame;
    GetWindowRect(form, &frame);
    std::printf("%ld %ld %ld %ld\n", frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top);
}

void scan(const Texts& texts) {
    HWND form = waitForMainWindow();
    HWND disks = control(form, L"Button", texts[3]);
    click(disks);
    expect(waitFor([&] { return SendMessageW(disks, BM_GETCHECK, 0, 0) == BST_CHECKED; }), "the disks box was not ticked");
    HWND files = control(form, L"Button", texts[5]);
    expect(SendMessageW(files, BM_GETCHECK, 0, 0) == BST_UNCHECKED, "the files box is ticked");
    HWND scanButton = control(form, L"Button", texts[1]);
    click(scanButton);
    HWND label1 = statusLines(form)[0];
    expect(waitFor([&] { return windowText(label1) == texts[8]; }),
           "the first status line shows \"" + utf8(windowText(label1)) + "\", not text 8");
    expect(windowText(scanButton) == texts[1], "the scan button does not show text 1 again");
    expect(IsWindowEnabled(control(form, L"Button", texts[14])) != FALSE, "the exit button stayed disabled");
    expect(SendMessageW(onlyControl(form, L"ListBox"), LB_GETCOUNT, 0, 0) == 0, "a scan without network listed something");
}

void errorReport() {
    HWND form = waitForMainWindow();
    HWND list = onlyControl(form, L"ListBox");
    PostMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(10, 10));
    const Box box = waitForBox(L"Varnolet");
    expect(box.text == L"List index out of bounds (-1)", "the error report says \"" + utf8(box.text) + "\"");
    expect(box.icon, "the error report has no icon");
    answer(box, IDOK);
}

void exitPrompt(const Texts& texts) {
    HWND form = waitForMainWindow();
    HWND exitButton = control(form, L"Button", texts[14]);
    click(exitButton);
    Box box = waitForBox(L"Exit");
    expect(box.text == L"Exit Varnolet?", "the exit prompt says \"" + utf8(box.text) + "\"");
    expect(!box.icon, "the exit prompt has an icon");
    answer(box, IDNO);
    expect(mainWindow() == form, "the window went after No");
    click(exitButton);
    box = waitForBox(L"Exit");
    PostMessageW(box.window, WM_COMMAND, IDYES, 0);
    expect(waitFor([&] { return !IsWindow(form); }), "the program did not end after Yes");
}

// Where a control is, in the form's client area.
RECT placeIn(HWND form, HWND control) {
    RECT r;
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, form, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

void resize(const Texts& texts) {
    HWND form = waitForMainWindow();
    HWND list = onlyControl(form, L"ListBox");
    HWND scanButton = control(form, L"Button", texts[1]);
    const RECT listBefore = placeIn(form, list);
    const RECT scanBefore = placeIn(form, scanButton);
    RECT frame;
    GetWindowRect(form, &frame);
    SetWindowPos(form, nullptr, 0, 0, frame.right - frame.left + 100, frame.bottom - frame.top + 50,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    expect(waitFor([&] {
               const RECT r = placeIn(form, list);
               return r.right - r.left == listBefore.right - listBefore.left + 100 &&
                      r.bottom - r.top == listBefore.bottom - listBefore.top + 50;
           }),
           "the result list did not grow with the window");
    const RECT listAfter = placeIn(form, list);
    expect(listAfter.left == listBefore.left && listAfter.top == listBefore.top, "the result list moved");
    const RECT scanAfter = placeIn(form, scanButton);
    expect(std::equal(&scanAfter.left, &scanAfter.left + 4, &scanBefore.left), "the scan button moved");
}

void close() {
    HWND form = waitForMainWindow();
    PostMessageW(form, WM_CLOSE, 0, 0);
    expect(waitFor([&] { return !IsWindow(form); }), "the window did not close");
}

void badDll() {
    const Box box = waitForBox(L"Varnolet");
    expect(box.text == L"Bad Dll Load", "the box says \"" + utf8(box.text) + "\"");
    expect(!box.icon, "the plain message box has an icon");
    expect(FindWindowW(L"VarnoletForm", nullptr) == nullptr || !IsWindowVisible(FindWindowW(L"VarnoletForm", nullptr)),
           "the main window came before \"Bad Dll Load\"");
    answer(box, IDOK);
    HWND form = waitForMainWindow();
    expect(windowText(form) == L"Skarrow - Сканер ресурсов сети", "the title is not the built-in one");
    control(form, L"Button", L"Просканировать");
    control(form, L"Button", L"Выход");
    control(form, L"Button", L"Условия поиска");
}

int usage() {
    std::fprintf(stderr, "usage: varnolet-check title|scan|exit-prompt|resize <module> | error-report | close | bad-dll\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string command = argv[1];
    const bool withModule = command == "title" || command == "scan" || command == "exit-prompt" || command == "resize";
    const bool without = command == "error-report" || command == "close" || command == "bad-dll";
    if (withModule ? argc < 3 : !without) return usage();
    try {
        if (command == "error-report") errorReport();
        if (command == "close") close();
        if (command == "bad-dll") badDll();
        if (command == "title") title(Texts(argv[2]));
        if (command == "scan") scan(Texts(argv[2]));
        if (command == "exit-prompt") exitPrompt(Texts(argv[2]));
        if (command == "resize") resize(Texts(argv[2]));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "varnolet-check %s: %s\n", command.c_str(), e.what());
        return 1;
    }
    return 0;
}

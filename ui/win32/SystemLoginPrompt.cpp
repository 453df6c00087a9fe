#include "ui/win32/SystemLoginPrompt.h"

#include "platform/win32/WideText.h"
#include "ui/LoginPromptFactory.h"

#include <string>

#include <windows.h>
#include <winnetwk.h>

namespace ui::win32 {
namespace {

BOOL CALLBACK takeVisible(HWND window, LPARAM found) {
    if (!IsWindowVisible(window)) return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

// The program's window on this thread, which the prompt disables while it is up: the
// window's controls must not run handlers under a prompt the scan waits on.
HWND ownerWindow() {
    if (HWND active = GetActiveWindow()) return active;
    HWND found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), takeVisible, reinterpret_cast<LPARAM>(&found));
    return found;
}

} // namespace

platform::LoginAnswer SystemLoginPrompt::ask(const platform::LoginQuestion& question) {
    std::wstring remote = platform::win32::toWide("\\\\" + question.address + "\\IPC$");
    NETRESOURCEW resource{};
    resource.dwType = RESOURCETYPE_ANY;
    resource.lpRemoteName = remote.data();
    const DWORD result =
        WNetAddConnection3W(ownerWindow(), &resource, nullptr, nullptr, CONNECT_INTERACTIVE | CONNECT_PROMPT);
    platform::LoginAnswer answer;
    answer.choice = result == NO_ERROR ? platform::LoginAnswer::Choice::LogIn : platform::LoginAnswer::Choice::Skip;
    return answer;
}

} // namespace ui::win32

namespace ui {

std::shared_ptr<platform::LoginPrompt> makeLoginPrompt() { return std::make_shared<win32::SystemLoginPrompt>(); }

} // namespace ui

#include "platform/win32/Win32ShellOpen.h"

#include "platform/win32/WideText.h"

// Windows headers last: their macros would clash with names in our own headers.
#include <windows.h>
#include <shellapi.h>

namespace platform::win32 {

bool Win32ShellOpen::open(const std::string& file, std::function<void()> /*failedLater*/) {
    const HINSTANCE result = ShellExecuteW(GetActiveWindow(), L"open", toWide(file).c_str(), nullptr, nullptr,
                                           SW_SHOWNORMAL);
    return reinterpret_cast<INT_PTR>(result) > 32;
}

} // namespace platform::win32

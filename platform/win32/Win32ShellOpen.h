#pragma once
// The shell's "open" verb through ShellExecuteW.
#include "platform/ShellOpen.h"

namespace platform::win32 {

class Win32ShellOpen final : public ShellOpen {
public:
    // True when ShellExecuteW's result is above 32, the shell's rule for success.
    // ShellExecuteW returns once the program is started and tells every failure then,
    // so `failedLater` is never called.
    bool open(const std::string& file, std::function<void()> failedLater) override;
};

} // namespace platform::win32

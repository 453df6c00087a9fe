/*
 * Declares the Windows process exit, a call that does not return.
 */
#pragma once
#include "platform/ProcessExit.h"

namespace platform::win32 {

class Win32ProcessExit final : public ProcessExit {
public:
    [[noreturn]] void exitProcess(int code) override;
};

} // namespace platform::win32

#pragma once

namespace platform {

class ProcessExit {
public:
    virtual ~ProcessExit() = default;
    // ExitProcess: ends the process at once, no clean-up.
    [[noreturn]] virtual void exitProcess(int code) = 0;
};

} // namespace platform

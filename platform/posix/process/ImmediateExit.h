#pragma once
// ExitProcess on Linux.
#include "platform/ProcessExit.h"

namespace platform {

class ImmediateExit final : public ProcessExit {
public:
    // Ends the process with `code` at once: no destructors, no exit handlers, and
    // buffered output is dropped, not flushed.
    [[noreturn]] void exitProcess(int code) override;
};

} // namespace platform

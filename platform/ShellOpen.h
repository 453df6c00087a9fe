#pragma once
// The shell's "open" verb on a result entry (a UNC path).
#include <string>

namespace platform {

class ShellOpen {
public:
    virtual ~ShellOpen() = default;
    // True when the shell carried the verb out.
    virtual bool open(const std::string& file) = 0;
};

} // namespace platform

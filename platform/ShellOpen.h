#pragma once
// The shell's "open" verb on a result entry (a UNC path).
#include <functional>
#include <string>

namespace platform {

class ShellOpen {
public:
    virtual ~ShellOpen() = default;
    // Asks the shell to open `file` and returns as soon as the program that opens it
    // has been started, without waiting for it. False when nothing could be started.
    // Where the shell can tell only later that it could not open the file (an opener
    // that ends with a failure), `failedLater` is called then, once, from whichever
    // thread noticed it: the caller hands it over to its own thread.
    virtual bool open(const std::string& file, std::function<void()> failedLater) = 0;
};

} // namespace platform

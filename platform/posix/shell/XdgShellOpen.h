#pragma once
// The shell's "open" verb on Linux: the desktop's opener, `xdg-open` from PATH, started
// on the entry's smb:// URL.
#include "platform/ShellOpen.h"

namespace platform {

class XdgShellOpen final : public ShellOpen {
public:
    // Starts the opener with the URL as its one argument (no shell in between) and
    // waits for it. False, with nothing started, for an entry that is not a UNC path;
    // false when the opener is missing, cannot start, dies of a signal or exits with a
    // status other than zero.
    bool open(const std::string& file) override;
};

} // namespace platform

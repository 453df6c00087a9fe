#pragma once
// The shell's "open" verb on Linux: the desktop's opener, `xdg-open` from PATH, started
// on the entry's smb:// URL.
#include "platform/ShellOpen.h"
#include "platform/posix/shell/ChildReaper.h"

namespace platform {

class XdgShellOpen final : public ShellOpen {
public:
    // Starts the opener with the URL as its one argument (no shell in between) and
    // returns at once. False, with nothing started, for an entry that is not a UNC path
    // and when the opener is missing or cannot start. An opener that later dies of a
    // signal or exits with a status other than zero calls `failedLater` from the
    // reaper's thread. Openers still running when this object goes run on.
    bool open(const std::string& file, std::function<void()> failedLater) override;

private:
    ChildReaper reaper_;
};

} // namespace platform

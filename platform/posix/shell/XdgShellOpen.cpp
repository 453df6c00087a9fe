#include "platform/posix/shell/XdgShellOpen.h"

#include "platform/posix/smb/SmbUrl.h"

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform {

bool XdgShellOpen::open(const std::string& file) {
    auto url = smbUrlFromUnc(file);
    if (!url) return false;
    std::string opener = "xdg-open";
    char* const argv[] = {opener.data(), url->data(), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, opener.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace platform

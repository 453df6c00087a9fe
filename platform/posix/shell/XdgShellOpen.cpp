#include "platform/posix/shell/XdgShellOpen.h"

#include "platform/posix/smb/SmbUrl.h"

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform {
namespace {

// Waits for an opener that cannot be watched from the reaper's thread; true when it
// exited with status 0.
bool waitFor(pid_t child) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

bool XdgShellOpen::open(const std::string& file, std::function<void()> failedLater) {
    auto url = smbUrlFromUnc(file);
    if (!url) return false;
    std::string opener = "xdg-open";
    char* const argv[] = {opener.data(), url->data(), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, opener.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
    const bool watched = reaper_.watch(child, [failedLater = std::move(failedLater)](bool succeeded) {
        if (!succeeded && failedLater) failedLater();
    });
    // Without a pidfd (an old kernel, no descriptors left) the opener is waited for
    // here, as the only way to learn its result and reap it.
    return watched || waitFor(child);
}

} // namespace platform

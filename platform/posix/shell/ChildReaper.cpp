#include "platform/posix/shell/ChildReaper.h"

#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <system_error>
#include <utility>

namespace platform {
namespace {

// A descriptor that polls readable once `pid` has ended (glibc's own declaration of
// the call cannot be linked from C++).
int openPidfd(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }

} // namespace

ChildReaper::ChildReaper() : wakeFd_(eventfd(0, EFD_CLOEXEC)) {}

ChildReaper::~ChildReaper() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    if (thread_.joinable()) {
        wake();
        thread_.join();
    }
}

void ChildReaper::wake() const {
    while (eventfd_write(wakeFd_.get(), 1) < 0 && errno == EINTR) {
    }
}

bool ChildReaper::watch(pid_t child, std::function<void(bool succeeded)> ended) {
    if (!wakeFd_) return false;
    UniqueFd pidfd(openPidfd(child));
    if (!pidfd) return false;
    {
        const std::lock_guard lock(mutex_);
        if (broken_) return false;
        added_.push_back(Child{child, std::move(pidfd), std::move(ended)});
        if (!thread_.joinable()) {
            try {
                thread_ = std::thread(&ChildReaper::run, this);
            } catch (const std::system_error&) {
                added_.pop_back();
                return false;
            }
        }
    }
    wake();
    return true;
}

void ChildReaper::run() {
    std::vector<Child> children;
    std::vector<pollfd> fds;
    for (;;) {
        {
            const std::lock_guard lock(mutex_);
            if (stopping_) return;
            for (Child& child : added_) children.push_back(std::move(child));
            added_.clear();
        }
        fds.assign(1, pollfd{wakeFd_.get(), POLLIN, 0});
        for (const Child& child : children) fds.push_back(pollfd{child.pidfd.get(), POLLIN, 0});
        // Ends when a child ends or the reaper is told to go.
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            const std::lock_guard lock(mutex_);
            broken_ = true;
            return;
        }
        if ((fds[0].revents & POLLIN) != 0) {
            eventfd_t ignored = 0;
            eventfd_read(wakeFd_.get(), &ignored);
        }
        for (std::size_t i = children.size(); i-- > 0;) {
            if (fds[i + 1].revents == 0) continue;
            int status = 0;
            const pid_t reaped = waitpid(children[i].pid, &status, WNOHANG);
            if (reaped == 0) continue;
            // Reaped elsewhere (SIGCHLD ignored reaps children at once): how it ended is
            // unknown, and an unknown end is not reported as a failure.
            const bool succeeded = reaped < 0 || (WIFEXITED(status) && WEXITSTATUS(status) == 0);
            std::function<void(bool)> ended = std::move(children[i].ended);
            children.erase(children.begin() + static_cast<std::ptrdiff_t>(i));
            if (ended) ended(succeeded);
        }
    }
}

} // namespace platform

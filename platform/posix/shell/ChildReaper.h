#pragma once
// Waits for child processes without holding up the thread that started them: one
// thread of its own polls a pidfd per child, reaps each child as it ends (so none is
// left a zombie) and says how it ended. Children still running when the reaper goes
// are no longer watched; they run on, and once this process has ended the system
// reaps them.
#include "platform/posix/UniqueFd.h"

#include <sys/types.h>

#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

class ChildReaper {
public:
    ChildReaper();
    ~ChildReaper();
    ChildReaper(const ChildReaper&) = delete;
    ChildReaper& operator=(const ChildReaper&) = delete;

    // Watches `child`, a child of this process not yet waited for. `ended` is called
    // from the reaper's thread once the child has ended and been reaped, with whether
    // it exited with status 0. Returns false, watching nothing, when the child cannot
    // be watched (no pidfd for it); the caller must reap it then.
    bool watch(pid_t child, std::function<void(bool succeeded)> ended);

private:
    struct Child {
        pid_t pid;
        UniqueFd pidfd;
        std::function<void(bool)> ended;
    };

    void run();
    void wake() const;

    // Wakes the thread: a child was added, or the reaper is going.
    UniqueFd wakeFd_;
    std::mutex mutex_;
    // Handed from watch() to the thread.
    std::vector<Child> added_;
    bool stopping_ = false;
    // The thread could not poll and has given up: nothing more can be watched.
    bool broken_ = false;
    std::thread thread_;
};

} // namespace platform

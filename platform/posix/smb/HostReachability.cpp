/*
 * Answers from a map of verdicts by address, running the probe only when none is recent enough.
 */
#include "platform/posix/smb/HostReachability.h"

#include <utility>

namespace platform {

HostReachability::HostReachability(Probe probe, Clock::duration memory)
    : probe_(std::move(probe)), memory_(memory) {}

bool HostReachability::reachable(in_addr address, Clock::time_point now) {
    const auto known = verdicts_.find(address.s_addr);
    if (known != verdicts_.end() && now - known->second.made < memory_) return known->second.reachable;
    const bool verdict = probe_(address);
    // A failed probe is remembered like a successful one, its age counted from the caller's `now`.
    verdicts_[address.s_addr] = {verdict, now};
    return verdict;
}

} // namespace platform

#pragma once
// Remembers for a while whether a host accepts SMB connections, so that one scan
// probes each host once however many folders it lists there.
#include <netinet/in.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>

namespace platform {

class HostReachability {
public:
    using Clock = std::chrono::steady_clock;
    using Probe = std::function<bool(in_addr)>;

    // `probe` answers for one address; its verdict is kept for `memory`.
    HostReachability(Probe probe, Clock::duration memory);

    bool reachable(in_addr address, Clock::time_point now);

private:
    struct Verdict {
        bool reachable;
        Clock::time_point made;
    };
    Probe probe_;
    Clock::duration memory_;
    std::map<std::uint32_t, Verdict> verdicts_;
};

} // namespace platform

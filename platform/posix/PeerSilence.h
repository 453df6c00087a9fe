#pragma once
// How long the peer of a TCP connection has made no progress: acknowledged none of
// our bytes and sent none of its own. A slow or lossy link keeps making progress (a
// lost segment is sent again within a second or so); a hung server or a tarpit stops,
// even one that keeps acknowledging with a closed window. So "no progress for a
// while" tells silence from slowness where "no answer yet" cannot.
#include <chrono>
#include <cstdint>

namespace platform {

class PeerSilence {
public:
    using Clock = std::chrono::steady_clock;

    // Counts from `start`, the moment the connection was made or last used.
    explicit PeerSilence(Clock::time_point start) : lastProgress_(start) {}

    // Time without progress on the connected TCP socket `fd` until `now`. When the
    // kernel cannot tell, it counts from `start`: the caller's wait is then bounded
    // as by a plain timeout.
    std::chrono::milliseconds quietFor(int fd, Clock::time_point now);

private:
    std::uint64_t acked_ = 0;
    std::uint64_t received_ = 0;
    Clock::time_point lastProgress_;
};

// How long TCP itself may take to get a segment through that the link lost three times in
// a row on the connected socket `fd`: the kernel's retransmission timeout, doubled after
// each loss (1 + 2 + 4 times). A peer's reply can be that late on a lossy link without
// the peer being gone; zero when the kernel cannot tell.
std::chrono::milliseconds threeLossesOf(int fd);

} // namespace platform

/*
 * Both functions read the kernel's TCP_INFO. quietFor keeps the byte counters of its previous call
 * and moves lastProgress_ when either differs, so progress is dated to the call that notices it.
 */
#include "platform/posix/PeerSilence.h"

#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstddef>

namespace platform {

std::chrono::milliseconds PeerSilence::quietFor(int fd, Clock::time_point now) {
    tcp_info info{};
    socklen_t size = sizeof info;
    constexpr std::size_t kNeeded = offsetof(tcp_info, tcpi_bytes_received) + sizeof info.tcpi_bytes_received;
    // A kernel with a shorter tcp_info lowers size; counters it did not fill must not be compared.
    if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &size) == 0 && size >= kNeeded &&
        (info.tcpi_bytes_acked != acked_ || info.tcpi_bytes_received != received_)) {
        acked_ = info.tcpi_bytes_acked;
        received_ = info.tcpi_bytes_received;
        lastProgress_ = now;
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(now - lastProgress_);
}

std::chrono::milliseconds threeLossesOf(int fd) {
    tcp_info info{};
    socklen_t size = sizeof info;
    constexpr std::size_t kNeeded = offsetof(tcp_info, tcpi_rto) + sizeof info.tcpi_rto;
    if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &size) != 0 || size < kNeeded) return {};
    // tcpi_rto is in microseconds: 200000 gives 1400 ms.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::microseconds(info.tcpi_rto) * 7);
}

} // namespace platform

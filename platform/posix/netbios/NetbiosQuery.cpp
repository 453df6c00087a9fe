#include "platform/posix/netbios/NetbiosQuery.h"

#include "platform/posix/netbios/NetbiosName.h"

#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <random>

namespace platform {
namespace {

// Replies are short; anything longer than this is not a name query reply of ours.
constexpr std::size_t kMaxDatagram = 576;
// Datagrams read per turn of the loop, so that a flood cannot hold it.
constexpr int kReadsPerTurn = 64;

} // namespace

NetbiosNameQuery::NetbiosNameQuery(std::string_view name, std::vector<sockaddr_in> targets,
                                   std::chrono::milliseconds timeout)
    : name_(name), targets_(std::move(targets)),
      // An unpredictable transaction id, so that a stray or forged datagram is not
      // taken for the answer.
      transactionId_(static_cast<std::uint16_t>(std::random_device{}())),
      query_(netbiosNameQuery(name, transactionId_)) {
    const DiscoveryClock::time_point start = DiscoveryClock::now();
    resend_ = start + timeout / 2;
    deadline_ = start + timeout;
    if (targets_.empty() || query_.empty()) return;
    socket_ = UniqueFd(::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!socket_) return;
    const int on = 1;
    ::setsockopt(socket_.get(), SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    sendAll();
}

void NetbiosNameQuery::sendAll() const {
    for (const sockaddr_in& target : targets_)
        ::sendto(socket_.get(), query_.data(), query_.size(), 0, reinterpret_cast<const sockaddr*>(&target),
                 sizeof target);
}

void NetbiosNameQuery::watch(std::vector<net::PollEntry>& entries) {
    if (socket_) entries.push_back({socket_.get(), true, false, false, false, false});
}

void NetbiosNameQuery::ready(std::span<const net::PollEntry> entries, DiscoveryClock::time_point now) {
    if (!socket_ || answer_) return;
    if (!resent_ && now >= resend_ && now < deadline_) {
        sendAll();
        resent_ = true;
    }
    if (entries.empty() || !entries[0].readable) return;
    for (int reads = 0; reads < kReadsPerTurn && !answer_; ++reads) {
        std::array<std::uint8_t, kMaxDatagram> datagram;
        sockaddr_in from{};
        socklen_t fromSize = sizeof from;
        const ssize_t got = ::recvfrom(socket_.get(), datagram.data(), datagram.size(), 0,
                                       reinterpret_cast<sockaddr*>(&from), &fromSize);
        if (got < 0) return;
        const bool fromTarget = std::any_of(targets_.begin(), targets_.end(),
                                            [&](const sockaddr_in& t) { return t.sin_port == from.sin_port; });
        if (got == 0 || fromSize != sizeof from || from.sin_family != AF_INET || !fromTarget) continue;
        answer_ = parseNetbiosNameReply(
            std::span<const std::uint8_t>(datagram.data(), static_cast<std::size_t>(got)), transactionId_, name_);
    }
}

bool NetbiosNameQuery::busy(DiscoveryClock::time_point now) const { return socket_ && !answer_ && now < deadline_; }

DiscoveryClock::time_point NetbiosNameQuery::wakeUp() const {
    // The deadline too: whoever waits for the name learns that nobody has it then, not
    // when something else next stirs the loop.
    if (!socket_ || answer_) return DiscoveryClock::time_point::max();
    return resent_ ? deadline_ : resend_;
}

std::optional<Ipv4Address> queryNetbiosName(std::string_view name, const std::vector<sockaddr_in>& targets,
                                             std::chrono::milliseconds timeout) {
    NetbiosNameQuery query(name, targets, timeout);
    PollClient* clients[] = {&query};
    const DiscoveryClock::time_point now = DiscoveryClock::now();
    runPollLoop(clients, now, now + timeout, [&] { return query.answer().has_value(); });
    return query.answer();
}

} // namespace platform

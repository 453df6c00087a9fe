#pragma once
// Asks the local network for a computer's address with a NetBIOS name query, the way
// Windows resolves a bare computer name that no other name service knows.
#include "platform/HostLookup.h"
#include "platform/posix/UniqueFd.h"
#include "platform/discovery/transport/PollLoop.h"

#include <netinet/in.h>

#include <chrono>
#include <optional>
#include <string_view>
#include <vector>

namespace platform {

inline constexpr std::uint16_t NETBIOS_NAME_PORT = 137;

// One query, as a client of the poll loop, so that it can run beside other queries:
// sent to every target at once and once more half way through `timeout`; the
// address in the first positive reply that comes from a target's port is the answer.
class NetbiosNameQuery final : public PollClient {
public:
    // Sends nothing when `name` is no NetBIOS name, there is no target or the socket
    // cannot be set up.
    NetbiosNameQuery(std::string_view name, std::vector<sockaddr_in> targets, std::chrono::milliseconds timeout);

    const std::optional<Ipv4Address>& answer() const { return answer_; }

    void watch(std::vector<net::PollEntry>& entries) override;
    void ready(std::span<const net::PollEntry> entries, DiscoveryClock::time_point now) override;
    bool busy(DiscoveryClock::time_point now) const override;
    DiscoveryClock::time_point wakeUp() const override;

private:
    void sendAll() const;

    std::string name_;
    std::vector<sockaddr_in> targets_;
    std::uint16_t transactionId_;
    std::vector<std::uint8_t> query_;
    UniqueFd socket_;
    DiscoveryClock::time_point resend_;
    DiscoveryClock::time_point deadline_;
    bool resent_ = false;
    std::optional<Ipv4Address> answer_;
};

// The query alone: nothing when no target answers within `timeout`.
std::optional<Ipv4Address> queryNetbiosName(std::string_view name, const std::vector<sockaddr_in>& targets,
                                             std::chrono::milliseconds timeout);

} // namespace platform

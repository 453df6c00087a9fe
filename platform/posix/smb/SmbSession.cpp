#include "platform/posix/smb/SmbSession.h"

#include "platform/posix/smb/PortProbe.h"

#include <arpa/inet.h>

#include <cstring>
#include <utility>

namespace platform {
namespace {

constexpr std::chrono::milliseconds kProbeBudget{1000};
// Long enough for one scan's visit of a host, short enough that the next scan asks again.
constexpr std::chrono::seconds kVerdictMemory{60};

} // namespace

SmbSession::SmbSession(std::unique_ptr<HostLookup> hosts)
    : addresses_(std::move(hosts)),
      // SMB over TCP first, then over the NetBIOS session service.
      reachability_([](in_addr address) { return acceptsConnections(address, {445, 139}, kProbeBudget); },
                    kVerdictMemory) {}

SmbContext* SmbSession::browsing() {
    if (!browsing_) browsing_ = SmbContext::create(SmbProtocols::Smb1Only);
    return browsing_.get();
}

SmbContext* SmbSession::files() {
    if (!files_) files_ = SmbContext::create(SmbProtocols::Any);
    return files_.get();
}

std::optional<std::string> SmbSession::smbAddress(const std::string& host) {
    const std::optional<Ipv4Address> address = addresses_.addressOf(host);
    if (!address) return std::nullopt;
    in_addr in{};
    std::memcpy(&in.s_addr, address->data(), sizeof in.s_addr);
    if (!reachability_.reachable(in, HostReachability::Clock::now())) return std::nullopt;
    char text[INET_ADDRSTRLEN];
    if (!::inet_ntop(AF_INET, &in, text, sizeof text)) return std::nullopt;
    return std::string(text);
}

} // namespace platform

#pragma once
// Whether a host's SMB server answers, found out within a bounded time. A host can
// accept TCP connections and then never answer (a hung server, a tarpit): waiting for
// libsmbclient to notice costs several of its request timeouts in a row. One TCP
// connection and one negotiate request tell at once. Where the server answers by
// choosing SMB2 and waits for its NEGOTIATE on that connection, the connection is kept
// for the client that follows, which spares the server a second one; otherwise it is
// closed again.
#include "platform/discovery/transport/PollLoop.h"
#include "platform/posix/UniqueFd.h"

#include <netinet/in.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace platform {

enum class SmbAnswer {
    Answers,  // an SMB server answered on `port`
    NoServer, // nothing takes connections on the ports, or what does is no SMB server
    Silent,   // the host went quiet: a connect or a negotiate got no answer
};

struct SmbProbe {
    SmbAnswer answer = SmbAnswer::NoServer;
    std::uint16_t port = 0;
    // It answered on the NetBIOS session service rather than SMB over TCP.
    bool sessionService = false;
    // The connection it answered on, where the server waits there for an SMB2
    // NEGOTIATE with message id 1; none otherwise.
    UniqueFd connection{};
};

inline constexpr std::uint16_t SMB_DIRECT_PORT = 445;
inline constexpr std::uint16_t NETBIOS_SESSION_PORT = 139;

struct ProbeWaits {
    // How long the host may send nothing at all before it counts as silent: no
    // answer to the connect, or no segment of any kind after the request.
    std::chrono::milliseconds silence;
    // The most the whole probe may take, however slowly the host keeps answering.
    std::chrono::milliseconds limit;
    // How long the connect may take, if less than `silence`: a probe that should reach
    // only hosts close by.
    std::chrono::milliseconds connect{std::chrono::milliseconds::max()};
};

// One host's probe, under way on a poll loop as one of its clients.
class SmbServerProbe final : public PollClient {
public:
    SmbServerProbe(in_addr address, ProbeWaits waits, std::uint16_t directPort = SMB_DIRECT_PORT,
                   std::uint16_t sessionPort = NETBIOS_SESSION_PORT);
    ~SmbServerProbe() override;
    SmbServerProbe(const SmbServerProbe&) = delete;
    SmbServerProbe& operator=(const SmbServerProbe&) = delete;

    bool done() const;
    // Whether the host answered the connect: a silent host that did not may only be out
    // of the probe's reach.
    bool connected() const;
    // What the probe found, once done; taken once.
    SmbProbe take();

    void watch(std::vector<net::PollEntry>& entries) override;
    void ready(std::span<const net::PollEntry> entries, DiscoveryClock::time_point now) override;
    bool busy(DiscoveryClock::time_point) const override { return !done(); }
    DiscoveryClock::time_point wakeUp() const override;

private:
    class HostProbe;
    std::unique_ptr<HostProbe> probe_;
};

// Tries SMB over TCP (`directPort`) and then the NetBIOS session service
// (`sessionPort`) and stops at the first that answers. A refused port moves on to
// the next; silence ends the probe. The wait runs `loop` (if given), whose members go
// on meanwhile.
SmbProbe probeSmbServer(in_addr address, ProbeWaits waits, std::uint16_t directPort = SMB_DIRECT_PORT,
                        std::uint16_t sessionPort = NETBIOS_SESSION_PORT, PollLoop* loop = nullptr);
// Probes the hosts at once, each as probeSmbServer would alone: a silent host holds up
// none of the others. The answers come in the order of `addresses`.
std::vector<SmbProbe> probeSmbServers(std::span<const in_addr> addresses, ProbeWaits waits,
                                      std::uint16_t directPort = SMB_DIRECT_PORT,
                                      std::uint16_t sessionPort = NETBIOS_SESSION_PORT, PollLoop* loop = nullptr);

} // namespace platform

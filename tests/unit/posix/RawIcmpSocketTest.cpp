/*
 * Runs a start-up and three loopback echo exchanges under different rights, and compares the
 * outcome as one line of text. Each case's settings go to runInOwnNetwork with startAndProbe,
 * whose string comes back as the run's text, so one comparison covers the socket taken, the
 * capabilities left and the three exchanges.
 */
#include "platform/posix/icmp/IcmpEchoSocket.h"
#include "platform/posix/icmp/RawIcmpSocket.h"

#include "tests/unit/posix/OwnNetwork.h"

#include <gtest/gtest.h>

#include <sys/capability.h>

#include <stdexcept>
#include <string>

using platform::EchoRequest;
using platform::IcmpEchoSocket;

namespace {

// The capabilities the process holds: "none", or "some".
std::string capabilitiesHeld() {
    const cap_t held = cap_get_proc();
    const cap_t none = cap_init();
    // A cleared set from cap_init is the yardstick for "none". A null from either call gives
    // "some", so a failed query cannot pass for given-up rights.
    const bool empty = held != nullptr && none != nullptr && cap_compare(held, none) == 0;
    cap_free(held);
    cap_free(none);
    return empty ? "none" : "some";
}

// Start-up as the programs do it, then three exchanges with loopback.
std::string startAndProbe() {
    // Taken before the capabilities are read, so that the text tells what is left afterwards.
    platform::UniqueFd raw = platform::takeRawIcmpSocket();
    std::string text = std::string(raw ? "raw socket" : "no socket") + ", capabilities: " + capabilitiesHeld() + ",";
    IcmpEchoSocket socket(std::move(raw));
    for (const std::uint16_t sequence : {1, 2, 3}) {
        try {
            text += " " + std::to_string(socket.exchange(EchoRequest{"127.0.0.1", sequence, 1000}));
        } catch (const std::runtime_error& error) {
            // A failure becomes part of the text and the loop goes on, so three failed exchanges
            // leave three messages.
            text += std::string(" ") + error.what();
        }
    }
    return text;
}

} // namespace

// Each case starts the way a program does, in a namespace of its own (root only).
TEST(RawIcmpSocket, TheCapabilityServesOneSocketAndIsThenGivenUp) {
    struct Case {
        const char* name;
        OwnNetworkSettings settings;
        const char* expected;
    };
    // A pingGroupRange of "1 0" is empty, its low end above its high one, so no group may open
    // datagram ICMP sockets; "0 2147483647" admits them all.
    const Case cases[] = {
        {"installed with cap_net_raw, datagram sockets off",
         {.pingGroupRange = "1 0", .asNobody = true, .keepNetRaw = true},
         // The kept socket serves every exchange, though the capability is gone.
         "raw socket, capabilities: none, 72 72 72"},
        {"installed with cap_net_raw, datagram sockets allowed",
         {.pingGroupRange = "0 2147483647", .asNobody = true, .keepNetRaw = true},
         "no socket, capabilities: none, 72 72 72"},
        {"a user without the capability, datagram sockets off",
         {.pingGroupRange = "1 0", .asNobody = true},
         "no socket, capabilities: none, Cannot allocate socket. Cannot allocate socket. Cannot allocate socket."},
        {"root keeps its rights and opens a socket per exchange",
         {.pingGroupRange = "1 0"},
         "no socket, capabilities: some, 72 72 72"},
    };
    for (const Case& c : cases) {
        const OwnNetworkRun run = runInOwnNetwork(c.settings, startAndProbe);
        // The skip leaves the whole test, so the remaining cases are not tried either.
        if (!run.ran) GTEST_SKIP() << "no namespace of our own: " << run.text;
        EXPECT_EQ(run.text, c.expected) << c.name;
    }
}

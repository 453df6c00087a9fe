#include "platform/posix/icmp/IcmpEchoSocket.h"

#include "platform/posix/UniqueFd.h"
#include "tests/unit/posix/OwnNetwork.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>

using platform::EchoRequest;
using platform::IcmpEchoSocket;

namespace {

// An echo request and its reply on loopback are 20 bytes of IP header and 52 of ICMP.
constexpr int kAnswerBytes = 72;

std::string socketError(int error) { return "Socket Error # " + std::to_string(error) + "\r\n" + std::strerror(error); }

// The results of echo exchanges with 127.0.0.1, one per sequence number, as text.
std::string exchangeLoopback(std::initializer_list<std::uint16_t> sequences, int timeoutMs = 1000) {
    IcmpEchoSocket socket;
    std::string results;
    for (const std::uint16_t sequence : sequences)
        results += (results.empty() ? "" : " ") + std::to_string(socket.exchange(EchoRequest{"127.0.0.1", sequence, timeoutMs}));
    return results;
}

bool rawSocketAllowed() { return platform::UniqueFd(::socket(AF_INET, SOCK_RAW, IPPROTO_ICMP)).get() >= 0; }

} // namespace

TEST(IcmpEchoSocket, EachExchangeWithLoopbackGetsItsAnswer) {
    IcmpEchoSocket socket;
    for (const std::uint16_t sequence : {1, 2, 3, 0xFFFF}) {
        int bytes = 0;
        try {
            bytes = socket.exchange(EchoRequest{"127.0.0.1", sequence, 1000});
        } catch (const std::runtime_error& error) {
            if (std::string(error.what()) == "Cannot allocate socket.")
                GTEST_SKIP() << "no ICMP socket can be made here: not root, no CAP_NET_RAW, ping_group_range off";
            throw;
        }
        EXPECT_EQ(bytes, kAnswerBytes) << sequence;
    }
}

TEST(IcmpEchoSocket, AnAddressThatIsNotDottedIPv4IsASocketError) {
    for (const char* host : {"", "localhost", "127.0.0.256", "::1"}) {
        try {
            IcmpEchoSocket().exchange(EchoRequest{host, 1, 100});
            ADD_FAILURE() << host << ": no exception";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(error.what(), socketError(EINVAL)) << host;
        }
    }
}

// The tests below each make a network namespace of their own (root only) to reach the
// paths that the machine's own settings decide.

TEST(IcmpEchoSocket, UsesTheDatagramSocketWhenPingGroupsAllowIt) {
    const OwnNetworkRun run = runInOwnNetwork({.pingGroupRange = "0 2147483647", .asNobody = true}, [] {
        return std::string(rawSocketAllowed() ? "raw allowed " : "") + exchangeLoopback({1, 2, 0xFFFF});
    });
    if (!run.ran) GTEST_SKIP() << "no namespace of our own: " << run.text;
    EXPECT_EQ(run.text, "72 72 72");
}

TEST(IcmpEchoSocket, WithNeitherSocketKindTheProbeCannotAllocateASocket) {
    const OwnNetworkRun run = runInOwnNetwork({.pingGroupRange = "1 0", .asNobody = true}, [] { return exchangeLoopback({1}); });
    if (!run.ran) GTEST_SKIP() << "no namespace of our own: " << run.text;
    EXPECT_EQ(run.text, "exception: Cannot allocate socket.");
}

// Loopback with echo replies switched off. The datagram socket is the one that can
// miss an answer here: a raw socket on loopback reads its own request, an answer too.
TEST(IcmpEchoSocket, NoAnswerWithinTheWaitGivesZeroAfterTheWholeWait) {
    const OwnNetworkRun run = runInOwnNetwork({.pingGroupRange = "0 2147483647", .ignoreEcho = true, .asNobody = true}, [] {
        const auto start = std::chrono::steady_clock::now();
        const int bytes = IcmpEchoSocket().exchange(EchoRequest{"127.0.0.1", 9, 150});
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        return std::to_string(bytes) + (waited.count() >= 150 ? " after the wait" : " early: " + std::to_string(waited.count()));
    });
    if (!run.ran) GTEST_SKIP() << "no namespace of our own: " << run.text;
    EXPECT_EQ(run.text, "0 after the wait");
}

TEST(IcmpEchoSocket, AFailedSendIsASocketErrorWithTheSystemText) {
    const OwnNetworkRun run = runInOwnNetwork({.loopbackUp = false}, [] { return exchangeLoopback({1}); });
    if (!run.ran) GTEST_SKIP() << "no namespace of our own: " << run.text;
    EXPECT_EQ(run.text, "exception: " + socketError(ENETUNREACH));
}

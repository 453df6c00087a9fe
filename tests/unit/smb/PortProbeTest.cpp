// Probes of loopback ports: one that listens, one that nothing listens on.
#include "platform/posix/smb/PortProbe.h"
#include "platform/posix/UniqueFd.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>

namespace {

using namespace std::chrono_literals;
using platform::UniqueFd;

// Bound to a free port of the kernel's choice but not listening, so connections are refused until
// the caller calls listen.
UniqueFd boundTcpSocket() {
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(fd.get(), reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    return fd;
}

std::uint16_t portOf(const UniqueFd& fd) {
    sockaddr_in at{};
    socklen_t size = sizeof at;
    ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&at), &size);
    // The port is stored in network byte order, while the probe is given it in host order.
    return ntohs(at.sin_port);
}

TEST(PortProbe, AnswersByTheFirstPortThatTakesTheConnection) {
    const UniqueFd listener = boundTcpSocket();
    // Nobody calls accept: the kernel completes the handshakes within the backlog, which is all
    // the probe needs.
    ASSERT_EQ(::listen(listener.get(), 4), 0);
    const std::uint16_t open = portOf(listener);
    // A port that was bound and let go has nothing behind it.
    const std::uint16_t closed = portOf(boundTcpSocket());
    in_addr loopback{};
    loopback.s_addr = htonl(INADDR_LOOPBACK);

    EXPECT_TRUE(platform::acceptsConnections(loopback, {open}, 1000ms));
    EXPECT_FALSE(platform::acceptsConnections(loopback, {closed}, 1000ms));
    // The refused port stands first, so the result can only come from the second one.
    EXPECT_TRUE(platform::acceptsConnections(loopback, {closed, open}, 1000ms)) << "a refused port moves on";
    // With no ports to try the answer is no.
    EXPECT_FALSE(platform::acceptsConnections(loopback, {}, 1000ms));
}

} // namespace

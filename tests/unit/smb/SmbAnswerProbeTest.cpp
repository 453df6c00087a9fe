// The SMB answer probe against servers on loopback that answer, refuse, close, talk
// another protocol or stay silent.
#include "platform/posix/smb/SmbAnswerProbe.h"
#include "platform/posix/UniqueFd.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>

#include <chrono>
#include <string>
#include <string_view>
#include <thread>

namespace {

using namespace std::chrono_literals;
using platform::SmbAnswer;
using platform::UniqueFd;
using Clock = std::chrono::steady_clock;

in_addr loopback() {
    in_addr a{};
    a.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

std::uint16_t portOf(const UniqueFd& fd) {
    sockaddr_in at{};
    socklen_t size = sizeof at;
    ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&at), &size);
    return ntohs(at.sin_port);
}

UniqueFd listening() {
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr = loopback();
    EXPECT_EQ(::bind(fd.get(), reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    EXPECT_EQ(::listen(fd.get(), 8), 0);
    return fd;
}

// A port that was bound and let go: nothing behind it.
std::uint16_t closedPort() {
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr = loopback();
    EXPECT_EQ(::bind(fd.get(), reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    return portOf(fd);
}

// Accepts one connection, reads what comes, sends `reply` (nothing: closes at once),
// and holds the connection until the probe has gone.
std::thread serveOnce(const UniqueFd& listener, const std::string& reply) {
    return std::thread([fd = listener.get(), reply] {
        const UniqueFd peer(::accept(fd, nullptr, nullptr));
        if (!peer) return;
        char request[256];
        if (::recv(peer.get(), request, sizeof request, 0) <= 0) return;
        if (reply.empty()) return;
        ::send(peer.get(), reply.data(), reply.size(), MSG_NOSIGNAL);
        while (::recv(peer.get(), request, sizeof request, 0) > 0) {
        }
    });
}

constexpr platform::ProbeWaits kWaits{std::chrono::milliseconds(300), std::chrono::milliseconds(2000)};
constexpr std::string_view kSmb2Answer("\x00\x00\x00\x40\xFESMB", 8);

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

TEST(SmbAnswerProbe, ASmbServerAnswersOnTheFirstPortThatTakesTheConnection) {
    const UniqueFd server = listening();
    std::thread answering = serveOnce(server, std::string(kSmb2Answer));
    const platform::SmbProbe probe = platform::probeSmbServer(loopback(), kWaits, closedPort(), portOf(server));
    answering.join();
    EXPECT_EQ(probe.answer, SmbAnswer::Answers);
    EXPECT_EQ(probe.port, portOf(server)) << "a refused port moves on to the next";
}

TEST(SmbAnswerProbe, WhatClosesAtOnceOrTalksAnotherProtocolIsNoServer) {
    for (const std::string& reply : {std::string(), std::string("HTTP/1.1 400 Bad Request\r\n\r\n")}) {
        const UniqueFd server = listening();
        std::thread serving = serveOnce(server, reply);
        const Clock::time_point start = Clock::now();
        const platform::SmbProbe probe = platform::probeSmbServer(loopback(), kWaits, portOf(server), closedPort());
        serving.join();
        EXPECT_EQ(probe.answer, SmbAnswer::NoServer) << reply;
        EXPECT_LT(secondsSince(start), 0.3) << "no wait for a server that said no";
    }
    EXPECT_EQ(platform::probeSmbServer(loopback(), kWaits, closedPort(), closedPort()).answer, SmbAnswer::NoServer);
}

TEST(SmbAnswerProbe, AServerThatTakesTheConnectionAndNeverAnswersIsSilentAfterTheSilence) {
    // The kernel completes the handshake and acknowledges the request; nobody reads it.
    const UniqueFd tarpit = listening();
    const Clock::time_point start = Clock::now();
    const platform::SmbProbe probe = platform::probeSmbServer(loopback(), kWaits, portOf(tarpit), closedPort());
    const double took = secondsSince(start);
    EXPECT_EQ(probe.answer, SmbAnswer::Silent);
    EXPECT_EQ(probe.port, portOf(tarpit)) << "silence ends the probe: the next port is not tried";
    EXPECT_GE(took, 0.3);
    EXPECT_LT(took, 2.0) << "silence, not the whole limit";
}

} // namespace

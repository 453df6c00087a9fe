// The SMB answer probe against servers on loopback that answer, refuse, close, talk
// another protocol or stay silent.
#include "platform/posix/smb/SmbAnswerProbe.h"
#include "platform/posix/UniqueFd.h"
#include "tests/unit/smb/NegotiateAnswer.h"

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

// Tells which port the kernel picked: the helpers bind with port 0, so the number exists only
// after bind. sin_port is in network byte order, hence the ntohs.
std::uint16_t portOf(const UniqueFd& fd) {
    sockaddr_in at{};
    socklen_t size = sizeof at;
    ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&at), &size);
    return ntohs(at.sin_port);
}

// A listening socket that nobody accepts on yet. Its backlog lets the kernel complete a handshake
// all the same, so a test gets a mute server by starting no thread on it. The caller owns the
// descriptor and has to keep it until the serving thread is joined.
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
    // The port is read while the socket is still bound; only then does fd go out of scope and free
    // it. There was no listen, so a connection attempt is refused.
    return portOf(fd);
}

// Accepts one connection, reads what comes, sends `reply` (nothing: closes at once),
// and holds the connection until the probe has gone.
std::thread serveOnce(const UniqueFd& listener, const std::string& reply) {
    // Only the descriptor's number is captured, not its ownership, while the reply is copied. The
    // listener must therefore outlive the thread, but the caller's string need not.
    return std::thread([fd = listener.get(), reply] {
        const UniqueFd peer(::accept(fd, nullptr, nullptr));
        if (!peer) return;
        char request[256];
        // The content of the request does not matter here, only that some arrived; zero or less
        // means the client left without asking.
        if (::recv(peer.get(), request, sizeof request, 0) <= 0) return;
        // Returning destroys peer, and that closes the connection.
        if (reply.empty()) return;
        ::send(peer.get(), reply.data(), reply.size(), MSG_NOSIGNAL);
        // Ends when the client closes or the connection fails, so joining this thread also waits
        // for the probe to have let go of its socket.
        while (::recv(peer.get(), request, sizeof request, 0) > 0) {
        }
    });
}

// The tests' time bounds follow from these two: 300 ms of silence is what a mute server costs, and
// 2000 ms is the limit for the whole probe.
constexpr platform::ProbeWaits kWaits{std::chrono::milliseconds(300), std::chrono::milliseconds(2000)};
// The length is given because the text begins with zero bytes: without it the view would be empty.
// The header announces 0x40 = 64 bytes and only 4 follow, so the protocol mark has to be enough
// for an answer.
constexpr std::string_view kSmb2Answer("\x00\x00\x00\x40\xFESMB", 8);

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

TEST(SmbAnswerProbe, ASmbServerAnswersOnTheFirstPortThatTakesTheConnection) {
    const UniqueFd server = listening();
    std::thread answering = serveOnce(server, std::string(kSmb2Answer));
    const platform::SmbProbe probe = platform::probeSmbServer(loopback(), kWaits, closedPort(), portOf(server));
    // This returns only because the probe does not keep the connection of so short an answer; a
    // kept one would leave serveOnce reading.
    answering.join();
    EXPECT_EQ(probe.answer, SmbAnswer::Answers);
    EXPECT_EQ(probe.port, portOf(server)) << "a refused port moves on to the next";
}

TEST(SmbAnswerProbe, WhatClosesAtOnceOrTalksAnotherProtocolIsNoServer) {
    // The empty string makes serveOnce close without a word; the HTTP line is a reply whose first
    // byte already rules SMB out.
    for (const std::string& reply : {std::string(), std::string("HTTP/1.1 400 Bad Request\r\n\r\n")}) {
        const UniqueFd server = listening();
        std::thread serving = serveOnce(server, reply);
        const Clock::time_point start = Clock::now();
        // The second port is refused, so the result rests on what the first one did.
        const platform::SmbProbe probe = platform::probeSmbServer(loopback(), kWaits, portOf(server), closedPort());
        serving.join();
        EXPECT_EQ(probe.answer, SmbAnswer::NoServer) << reply;
        // 0.3 s is the silence in kWaits: a probe that sat it out after the close or the wrong
        // reply would fail here.
        EXPECT_LT(secondsSince(start), 0.3) << "no wait for a server that said no";
    }
    EXPECT_EQ(platform::probeSmbServer(loopback(), kWaits, closedPort(), closedPort()).answer, SmbAnswer::NoServer);
}

TEST(SmbAnswerProbe, AServerThatTakesTheConnectionAndNeverAnswersIsSilentAfterTheSilence) {
    // The kernel completes the handshake and acknowledges the request; nobody reads it.
    const UniqueFd tarpit = listening();
    const Clock::time_point start = Clock::now();
    // No thread serves the tarpit, so the connection stays in the backlog and the probe can end
    // only by its own clock.
    const platform::SmbProbe probe = platform::probeSmbServer(loopback(), kWaits, portOf(tarpit), closedPort());
    const double took = secondsSince(start);
    EXPECT_EQ(probe.answer, SmbAnswer::Silent);
    EXPECT_EQ(probe.port, portOf(tarpit)) << "silence ends the probe: the next port is not tried";
    // The lower bound shows that the silence was really waited for, the upper one that the 2000 ms
    // limit was not used up.
    EXPECT_GE(took, 0.3);
    EXPECT_LT(took, 2.0) << "silence, not the whole limit";
}

// Accepts one connection, reads the probe, sends `reply` in two pieces a moment apart,
// and then hands over what the client sends next on the same connection.
std::thread serveInPieces(const UniqueFd& listener, std::vector<std::uint8_t> reply, std::string& next) {
    // next is captured by reference and written without a lock, so a test may read it only after
    // joining the thread.
    return std::thread([fd = listener.get(), reply = std::move(reply), &next] {
        const UniqueFd peer(::accept(fd, nullptr, nullptr));
        if (!peer) return;
        char buffer[256];
        if (::recv(peer.get(), buffer, sizeof buffer, 0) <= 0) return;
        // A negotiate answer of 206 bytes splits into 103 and 103, so the first piece is no whole
        // frame. The SMB1 answer of 9 bytes splits into 4 and 5, and its first piece is the frame
        // header alone.
        const std::size_t half = reply.size() / 2;
        ::send(peer.get(), reply.data(), half, MSG_NOSIGNAL);
        // The pause lets the probe see the first piece by itself; 30 ms stays well below the 300
        // ms that count as silence.
        std::this_thread::sleep_for(30ms);
        ::send(peer.get(), reply.data() + half, reply.size() - half, MSG_NOSIGNAL);
        // Blocks until the client sends more or closes. A close gives 0 and leaves next empty,
        // which is how a test sees that the connection was not used again.
        const ssize_t got = ::recv(peer.get(), buffer, sizeof buffer, 0);
        if (got > 0) next.assign(buffer, static_cast<std::size_t>(got));
    });
}

TEST(SmbAnswerProbe, KeepsTheConnectionWhereTheServerWaitsForAnSmb2Negotiate) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> reply;
        bool kept;
    };
    // All three count as an answer; they differ in whether the server still expects a second
    // negotiate. 0x02FF leaves the dialect open and keeps the connection, while 0x0202 settles it
    // and the probe closes.
    const std::vector<Case> cases = {
        {"SMB2 chosen, its dialect to follow", test::negotiateAnswer(0x02FF), true},
        {"SMB 2.0.2 chosen at once", test::negotiateAnswer(0x0202), false},
        {"an SMB1 answer", {0x00, 0x00, 0x00, 0x05, 0xFF, 'S', 'M', 'B', 0x72}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const UniqueFd server = listening();
        std::string next;
        std::thread serving = serveInPieces(server, c.reply, next);
        platform::SmbProbe probe = platform::probeSmbServer(loopback(), kWaits, portOf(server), closedPort());
        EXPECT_EQ(probe.answer, SmbAnswer::Answers);
        ASSERT_EQ(static_cast<bool>(probe.connection), c.kept);
        // Plays the client that takes the connection over; 9 is the length of the word without its
        // terminating zero.
        if (probe.connection) ::send(probe.connection.get(), "NEGOTIATE", 9, MSG_NOSIGNAL);
        probe.connection = UniqueFd();
        serving.join();
        EXPECT_EQ(next, c.kept ? "NEGOTIATE" : "") << "the server's next bytes come on the probe's connection";
    }
}

TEST(SmbAnswerProbe, HostsProbedAtOnceAnswerInTheirOrderAndASilentOneHoldsUpNoOther) {
    // Each host an address of the loopback network, all on one port.
    const auto address = [](std::uint8_t last) {
        in_addr a{};
        a.s_addr = htonl((127u << 24) | last);
        return a;
    };
    const auto listenOn = [](in_addr at, std::uint16_t port) {
        UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_in where{};
        where.sin_family = AF_INET;
        where.sin_addr = at;
        where.sin_port = htons(port);
        EXPECT_EQ(::bind(fd.get(), reinterpret_cast<sockaddr*>(&where), sizeof where), 0);
        EXPECT_EQ(::listen(fd.get(), 8), 0);
        return fd;
    };
    // Port 0 lets the kernel choose; the tarpits then bind the same number, which works because
    // each has an address of its own.
    const UniqueFd server = listenOn(address(2), 0);
    const std::uint16_t port = portOf(server);
    const UniqueFd tarpits[] = {listenOn(address(3), port), listenOn(address(4), port), listenOn(address(5), port)};
    std::string next;
    std::thread serving = serveInPieces(server, test::negotiateAnswer(0x02FF), next);
    // The answering host stands between silent ones, and nothing listens on address(6), which
    // therefore refuses. Results given in order of arrival would not match expected below.
    const std::vector<in_addr> hosts = {address(3), address(2), address(4), address(6), address(5)};

    const Clock::time_point start = Clock::now();
    std::vector<platform::SmbProbe> answers = platform::probeSmbServers(hosts, kWaits, port, closedPort());
    // Taken before the join, so that only the probing counts. Three silences in a row would need
    // at least 0.9 s, side by side they need about 0.3 s.
    const double took = secondsSince(start);
    EXPECT_TRUE(answers[1].connection) << "the answering server's connection is kept";
    // Has to come before the join: the serving thread is waiting in recv, and nothing is sent to
    // it, so only this close ends it.
    answers[1].connection = UniqueFd();
    serving.join();

    ASSERT_EQ(answers.size(), hosts.size());
    const std::vector<SmbAnswer> expected = {SmbAnswer::Silent, SmbAnswer::Answers, SmbAnswer::Silent,
                                             SmbAnswer::NoServer, SmbAnswer::Silent};
    for (std::size_t i = 0; i < hosts.size(); ++i) EXPECT_EQ(answers[i].answer, expected[i]) << "host " << i;
    EXPECT_EQ(next, "") << "the probe's kept connection was closed unused";
    // One after the other, the three silent hosts would take three silences.
    EXPECT_LT(took, 0.85);
}

} // namespace


// The query over loopback: a responder on 127.0.0.1 stands in for the computers of a
// local network.
#include "platform/posix/netbios/NetbiosName.h"
#include "platform/posix/netbios/NetbiosQuery.h"
#include "platform/posix/UniqueFd.h"
#include "tests/unit/smb/NetbiosReply.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>

#include <array>
#include <functional>
#include <thread>
#include <vector>

using platform::Ipv4Address;
using platform::UniqueFd;

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

// The port stays 0, so the kernel picks a free one and tests do not collide; addressOf reads back
// which one it was.
UniqueFd boundUdpSocket() {
    UniqueFd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot stand in a
    // function that returns a socket.
    EXPECT_EQ(::bind(fd.get(), reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    return fd;
}

sockaddr_in addressOf(const UniqueFd& fd) {
    sockaddr_in at{};
    socklen_t size = sizeof at;
    ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&at), &size);
    return at;
}

// Answers the first query it receives with the datagrams `answer` makes of it, sent
// from its own port or, to play a stranger, from another one.
class Responder {
public:
    using Answer = std::function<std::vector<Bytes>(const Bytes& query)>;
    // Both sockets are bound before the thread starts, so a query sent right after construction
    // waits in the socket's queue even if the thread is not polling yet.
    Responder(const Answer& answer, bool answerFromOtherPort = false)
        : socket_(boundUdpSocket()), other_(boundUdpSocket()),
          thread_([this, answer, answerFromOtherPort] { serve(answer, answerFromOtherPort); }) {}
    // Waits for serve to end, which also makes whatever the answer callback wrote visible to the
    // test.
    ~Responder() { thread_.join(); }
    sockaddr_in target() const { return addressOf(socket_); }

private:
    void serve(const Answer& answer, bool answerFromOtherPort) {
        pollfd waiting{socket_.get(), POLLIN, 0};
        // The limit of 2 s keeps the destructor's join from hanging when no query ever comes.
        if (::poll(&waiting, 1, 2000) <= 0) return;
        std::array<std::uint8_t, 600> buffer;
        sockaddr_in client{};
        socklen_t size = sizeof client;
        const ssize_t got =
            ::recvfrom(socket_.get(), buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&client), &size);
        if (got <= 0) return;
        // The other socket has the same address and differs only in its port.
        const int out = answerFromOtherPort ? other_.get() : socket_.get();
        for (const Bytes& datagram : answer(Bytes(buffer.begin(), buffer.begin() + got)))
            ::sendto(out, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&client), sizeof client);
    }

    // Members are initialised in the order of declaration, so both sockets must stay above
    // thread_, whose function uses them at once.
    UniqueFd socket_;
    UniqueFd other_;
    std::thread thread_;
};

TEST(NetbiosQuery, SkipsStrayDatagramsAndTakesThePositiveReply) {
    Responder responder([](const Bytes& query) {
        Bytes otherTransaction = positiveNetbiosReply(query, {198, 18, 0, 99});
        // Flipping every bit of the low byte gives a transaction id that is sure to differ from
        // the query's.
        otherTransaction[1] ^= 0xFF;
        Bytes truncated = positiveNetbiosReply(query, {198, 18, 0, 98});
        // The name takes bytes 12 to 45 of the reply, so a cut at 40 ends in the middle of it.
        truncated.resize(40);
        return std::vector<Bytes>{otherTransaction, truncated, Bytes{0x00},
                                  positiveNetbiosReply(query, {198, 18, 0, 11})};
    });
    // Each wrong reply that carries an address has its own, .99 or .98, so a failure shows which
    // one was taken.
    EXPECT_EQ(platform::queryNetbiosName("pc1", {responder.target()}, 1000ms), (Ipv4Address{198, 18, 0, 11}));
}

TEST(NetbiosQuery, SendsTheEncodedNameQuery) {
    Bytes seen;
    {
        // The inner block ends the responder, and so joins its thread, before seen is read below.
        Responder responder([&seen](const Bytes& query) {
            seen = query;
            return std::vector<Bytes>{};
        });
        EXPECT_FALSE(platform::queryNetbiosName("pc1", {responder.target()}, 300ms));
    }
    // Header 12, name 34, type and class 4 make 50 bytes. This is an ASSERT because the lines
    // below index into the datagram.
    ASSERT_EQ(seen.size(), 50u);
    // Starts at byte 2 because the transaction id before it is not known to the test.
    EXPECT_EQ(Bytes(seen.begin() + 2, seen.begin() + 12), (Bytes{0x01, 0x10, 0, 1, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(std::string(seen.begin() + 13, seen.begin() + 45), platform::encodeNetbiosName("PC1", 0x20));
}

// The reply is correct in everything but its source port, so only that can be the reason for
// refusing it.
TEST(NetbiosQuery, GivesNothingWhenTheAnswerComesFromAnotherPort) {
    Responder responder(
        [](const Bytes& query) { return std::vector<Bytes>{positiveNetbiosReply(query, {198, 18, 0, 11})}; }, true);
    EXPECT_FALSE(platform::queryNetbiosName("pc1", {responder.target()}, 300ms));
}

TEST(NetbiosQuery, AsksNothingForNamesThatAreNoNetbiosNames) {
    const UniqueFd listener = boundUdpSocket();
    EXPECT_FALSE(platform::queryNetbiosName("pc1.lab.example", {addressOf(listener)}, 300ms));
    EXPECT_FALSE(platform::queryNetbiosName("pc1", {}, 300ms));
    // Nothing reads from listener, so a datagram sent by either call would still be queued; a zero
    // timeout looks without waiting.
    pollfd waiting{listener.get(), POLLIN, 0};
    EXPECT_EQ(::poll(&waiting, 1, 0), 0) << "a datagram was sent";
}

TEST(NetbiosQuery, AQueryNobodyAnswersEndsTheWaitForItAtItsDeadline) {
    // The loop's only member, as the walk's name lookups are when the scan waits for a
    // stale name: nothing else stirs the loop, so the query's own deadline must.
    const UniqueFd silent = boundUdpSocket();
    platform::PollLoop loop;
    // The target socket is bound but never read, so the query is neither answered nor refused and
    // only its 200 ms can end it.
    platform::NetbiosNameQuery query("gone", {addressOf(silent)}, 200ms);
    // Declared after loop and query, so it is destroyed before both of them.
    const platform::PollLoop::Membership member = loop.join(query);
    // Far beyond the 200 ms deadline, so that ending by the query's deadline and ending by the
    // window can be told apart.
    const auto windowEnd = platform::DiscoveryClock::now() + 5s;
    loop.run({}, windowEnd, windowEnd, [&] { return !query.busy(platform::DiscoveryClock::now()); });
    EXPECT_FALSE(query.busy(platform::DiscoveryClock::now()));
    EXPECT_LT(platform::DiscoveryClock::now(), windowEnd) << "the loop slept past the query's deadline";
    EXPECT_FALSE(query.answer());
}

} // namespace

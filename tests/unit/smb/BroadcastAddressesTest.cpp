// The broadcast targets of a real interface whose address was added without a
// broadcast address (`ip addr add A/24 dev X`, no `brd +`), and a NetBIOS name query
// sent to them, answered from another namespace across a veth pair. Everything runs in
// namespaces of the test's own.
#include "platform/posix/interfaces/BroadcastAddresses.h"
#include "platform/posix/netbios/NetbiosQuery.h"
#include "platform/posix/UniqueFd.h"
#include "tests/unit/posix/OwnNetwork.h"
#include "tests/unit/smb/NetbiosReply.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <poll.h>
#include <sched.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

using platform::UniqueFd;

namespace {

using namespace std::chrono_literals;

constexpr int kWaitMs = 5000;

std::string dotted(in_addr address) {
    std::array<char, INET_ADDRSTRLEN> text{};
    ::inet_ntop(AF_INET, &address, text.data(), text.size());
    return text.data();
}

// Runs `ip` with `arguments`, never through a shell; true when it succeeds.
bool ip(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "ip");
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (::posix_spawnp(&child, "ip", nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct Pipe {
    UniqueFd reading;
    UniqueFd writing;
    Pipe() {
        int ends[2];
        if (::pipe(ends) == 0) {
            reading = UniqueFd(ends[0]);
            writing = UniqueFd(ends[1]);
        }
    }
};

void say(const UniqueFd& to, const std::string& text) {
    if (::write(to.get(), text.data(), text.size()) < 0) return;
}

// What arrives on `from` within the bounded wait, up to its writer's end or `limit` bytes.
std::string hear(const UniqueFd& from, std::size_t limit) {
    std::string out;
    while (out.size() < limit) {
        pollfd waiting{from.get(), POLLIN, 0};
        if (::poll(&waiting, 1, kWaitMs) <= 0) break;
        std::array<char, 256> buffer;
        const ssize_t got = ::read(from.get(), buffer.data(), std::min(buffer.size(), limit - out.size()));
        if (got <= 0) break;
        out.append(buffer.data(), static_cast<std::size_t>(got));
    }
    return out;
}

// The other computer on the link: a namespace of its own with `v1` at 198.18.77.2 and
// a name service that answers one query with 198.18.77.42. Says "n" once its namespace
// exists, "r" once it listens, then where the query was addressed to.
int respond(const UniqueFd& orders, const UniqueFd& reports) {
    if (::unshare(CLONE_NEWNET) != 0) return 1;
    say(reports, "n");
    if (hear(orders, 1) != "g") return 1;
    if (!ip({"addr", "add", "198.18.77.2/24", "brd", "+", "dev", "v1"}) || !ip({"link", "set", "v1", "up"})) return 1;
    const UniqueFd socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    const int on = 1;
    ::setsockopt(socket.get(), IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(platform::NETBIOS_NAME_PORT);
    if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0) return 1;
    say(reports, "r");

    pollfd waiting{socket.get(), POLLIN, 0};
    if (::poll(&waiting, 1, kWaitMs) <= 0) return 1;
    std::vector<std::uint8_t> query(600);
    sockaddr_in from{};
    iovec part{query.data(), query.size()};
    std::array<char, CMSG_SPACE(sizeof(in_pktinfo))> control{};
    msghdr message{&from, sizeof from, &part, 1, control.data(), control.size(), 0};
    const ssize_t got = ::recvmsg(socket.get(), &message, 0);
    if (got < 46) return 1;
    query.resize(static_cast<std::size_t>(got));
    std::string to = "?";
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c))
        if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO)
            to = dotted(reinterpret_cast<const in_pktinfo*>(CMSG_DATA(c))->ipi_addr);
    const std::vector<std::uint8_t> reply = positiveNetbiosReply(query, {198, 18, 77, 42});
    ::sendto(socket.get(), reply.data(), reply.size(), 0, reinterpret_cast<const sockaddr*>(&from), sizeof from);
    say(reports, to);
    return 0;
}

// The broadcast field that getifaddrs reports for `name`'s IPv4 address.
std::string reportedBroadcast(const char* name) {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return "unreadable";
    const std::unique_ptr<ifaddrs, decltype(&freeifaddrs)> owner(list, &freeifaddrs);
    for (const ifaddrs* i = list; i; i = i->ifa_next)
        if (std::string(i->ifa_name) == name && i->ifa_addr && i->ifa_addr->sa_family == AF_INET && i->ifa_broadaddr)
            return dotted(reinterpret_cast<const sockaddr_in*>(i->ifa_broadaddr)->sin_addr);
    return "none";
}

std::string askAcrossTheLink() {
    Pipe orders;
    Pipe reports;
    const pid_t responder = ::fork();
    if (responder < 0) return "no fork";
    if (responder == 0) {
        orders.writing = UniqueFd();
        reports.reading = UniqueFd();
        ::_exit(respond(orders.reading, reports.writing));
    }
    reports.writing = UniqueFd();

    std::string seen;
    if (hear(reports.reading, 1) == "n" &&
        ip({"link", "add", "v0", "type", "veth", "peer", "name", "v1", "netns", std::to_string(responder)}) &&
        ip({"addr", "add", "198.18.77.1/24", "dev", "v0"}) && ip({"link", "set", "v0", "up"})) {
        say(orders.writing, "g");
        if (hear(reports.reading, 1) == "r") {
            seen = "v0 reports broadcast " + reportedBroadcast("v0") + "; targets";
            const std::vector<sockaddr_in> targets = platform::localBroadcastAddresses(platform::NETBIOS_NAME_PORT);
            for (const sockaddr_in& t : targets) seen += ' ' + dotted(t.sin_addr) + ':' + std::to_string(ntohs(t.sin_port));
            const auto answer = platform::queryNetbiosName("LABHOST", targets, 2000ms);
            seen += "; answer " + (answer ? std::to_string((*answer)[3]) : std::string("none"));
            seen += "; query went to " + hear(reports.reading, INET_ADDRSTRLEN);
        } else {
            seen = "the responder did not come up";
        }
    } else {
        seen = "the link could not be made";
    }
    orders.writing = UniqueFd(); // a responder still waiting for orders gives up
    int status = 0;
    ::waitpid(responder, &status, 0);
    return seen;
}

TEST(BroadcastAddresses, AnAddressWithoutBroadcastStillReachesItsSubnet) {
    const OwnNetworkRun run = runInOwnNetwork({}, askAcrossTheLink);
    if (!run.ran) GTEST_SKIP() << "no namespace of our own: " << run.text;
    // The interface's own broadcast field is its address; the target is computed.
    EXPECT_EQ(run.text, "v0 reports broadcast 198.18.77.1; targets 198.18.77.255:137; answer 42; "
                        "query went to 198.18.77.255");
}

} // namespace

// A host's visit against SMB servers that go silent, in a network namespace of the
// test's own whose loopback plays the host (port 445 is free there).
#include "platform/posix/lookup/PosixHostLookup.h"
#include "platform/posix/smb/SmbSession.h"
#include "platform/posix/UniqueFd.h"

#include "tests/unit/posix/OwnNetwork.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>

#include <cerrno>
#include <cmath>
#include <chrono>
#include <sstream>
#include <thread>

namespace {

using platform::UniqueFd;
using Clock = std::chrono::steady_clock;

// Returns a socket that already listens, so a client's connect succeeds from the backlog before
// any test code calls accept. A failed bind or listen throws instead of handing back a descriptor
// that the tests would take for a silent server.
UniqueFd listeningOn445() {
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const int on = 1;
    ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(445);
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || ::listen(fd.get(), 16) != 0)
        throw std::runtime_error("cannot listen on 127.0.0.1:445");
    return fd;
}

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Rounds to whole tenths of a second: 3.04 s becomes "30".
std::string tenths(double seconds) { return std::to_string(std::lround(seconds * 10)); }

// The probe may wait once for the silent host. Both listings after it must then fail with
// ETIMEDOUT straight away instead of each waiting again. The body returns its findings as one line
// of text, which arrives in run.text and is compared outside the namespace.
TEST(HostVisit, AHostThatTakesConnectionsAndNeverAnswersCostsOneSilence) {
    const OwnNetworkRun run = runInOwnNetwork({}, [] {
        const UniqueFd tarpit = listeningOn445(); // handshakes complete in the kernel; nobody reads
        auto session = std::make_shared<platform::SmbSession>(std::make_unique<platform::PosixHostLookup>());
        std::ostringstream seen;
        // Started before visit(), so the 2 s limit covers the probe whether the wait happens there
        // or in answer().
        Clock::time_point start = Clock::now();
        const std::shared_ptr<platform::HostVisit> visit = session->visit("127.0.0.1");
        // The operands of << are evaluated left to right, so answer() has returned before the
        // clock is read.
        seen << "probe " << static_cast<int>(visit->answer()) << " in under 2 s: " << (secondsSince(start) < 2.0);
        std::vector<platform::SmbEntry> shares;
        std::vector<platform::SmbFileEntry> files;
        // Restarted so that the probe's wait does not count against the 0.1 s that both listings
        // share.
        start = Clock::now();
        seen << ", shares " << (visit->listShares(shares) == ETIMEDOUT);
        seen << ", folder " << (visit->listFolder("DOCS\\", files) == ETIMEDOUT);
        seen << ", at once: " << (secondsSince(start) < 0.1);
        return seen.str();
    });
    // Without a namespace the body has shown nothing about the visit, so the test is skipped and
    // run.text gives the reason.
    if (!run.ran) GTEST_SKIP() << "no namespace of our own: " << run.text;
    EXPECT_EQ(run.text, "probe 2 in under 2 s: 1, shares 1, folder 1, at once: 1");
}

TEST(HostVisit, AServerThatFallsSilentAfterItsFirstAnswerIsAskedNothingMore) {
    const OwnNetworkRun run = runInOwnNetwork({}, [] {
        // The thread below borrows only the raw descriptor, so this owner has to stay alive until
        // the join.
        const UniqueFd server = listeningOn445();
        // The probe's connection gets an answer; every later one is held in silence.
        std::thread answerOnce([fd = server.get()] {
            // The only accept in the test. When the thread ends, peer closes the probe's
            // connection; later connections complete in the kernel's backlog and get no byte back.
            const UniqueFd peer(::accept(fd, nullptr, nullptr));
            char request[512];
            if (::recv(peer.get(), request, sizeof request, 0) <= 0) return;
            // Eight bytes go out: a four-byte frame header announcing 0x40 = 64 bytes, then only
            // the four-byte signature. The length must come from sizeof less the terminator,
            // because a string function would stop at the leading zero.
            const char answer[] = "\x00\x00\x00\x40\xFESMB";
            ::send(peer.get(), answer, sizeof answer - 1, MSG_NOSIGNAL);
        });
        auto session = std::make_shared<platform::SmbSession>(std::make_unique<platform::PosixHostLookup>());
        const std::shared_ptr<platform::HostVisit> visit = session->visit("127.0.0.1");
        // Once the thread is done nobody accepts any more, so the listing below is sure to meet
        // silence.
        answerOnce.join();
        std::ostringstream seen;
        seen << "probe " << static_cast<int>(visit->answer());
        std::vector<platform::SmbEntry> shares;
        Clock::time_point start = Clock::now();
        const int error = visit->listShares(shares);
        // Read right after the call, since the value is used twice: for the 4 s limit and for the
        // tenths at the end of the text.
        const double first = secondsSince(start);
        seen << ", shares: " << (error == ETIMEDOUT ? "no answer" : std::to_string(error)) << " after "
             << (first < 4.0 ? "at most" : "more than") << " 4 s";
        std::vector<platform::SmbFileEntry> files;
        start = Clock::now();
        seen << ", then folder " << (visit->listFolder("DOCS\\", files) == ETIMEDOUT)
             << " at once: " << (secondsSince(start) < 0.1) << " (first wait " << tenths(first) << " tenths)";
        return seen.str();
    });
    if (!run.ran) GTEST_SKIP() << "no namespace of our own: " << run.text;
    // Only the beginning is compared, because the measured tenths at the end differ from run to
    // run.
    EXPECT_TRUE(run.text.starts_with("probe 0, shares: no answer after at most 4 s, then folder 1 at once: 1"))
        << run.text;
}

} // namespace

#include "platform/posix/smb/SmbAnswerProbe.h"

#include "platform/posix/PeerSilence.h"
#include "platform/posix/UniqueFd.h"
#include "platform/posix/smb/SmbProbeMessages.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>
#include <vector>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How often a wait looks whether a peer has gone quiet.
constexpr milliseconds kSlice{100};
// The first bytes of an answer tell what answered, or nothing will.
constexpr std::size_t kTellWithin = 64;
// A NEGOTIATE answer is a few hundred bytes; a longer one is read no further.
constexpr std::size_t kAnswerKeptAtMost = std::size_t{16} * 1024;

// One host's probe: a connection to one port after the other, the request, the answer.
class HostProbe {
public:
    HostProbe(in_addr address, const ProbeWaits& waits, std::uint16_t directPort, std::uint16_t sessionPort,
              Clock::time_point start)
        : address_(address), ports_{directPort, sessionPort}, silenceEnd_(start + waits.silence),
          limit_(start + waits.limit), silence_(waits.silence) {
        open();
    }

    bool done() const { return stage_ == Stage::Done; }
    SmbProbe take() { return std::move(result_); }

    // What to wait for, and until when at the latest.
    pollfd watch() const {
        const bool sending = stage_ == Stage::Connecting || stage_ == Stage::Sending;
        return {socket_.get(), static_cast<short>(sending ? POLLOUT : POLLIN), 0};
    }
    Clock::time_point deadline() const { return stage_ == Stage::Connecting ? std::min(silenceEnd_, limit_) : limit_; }

    // `revents` came for the socket (0: nothing, the wait ran out) at `now`.
    void step(short revents, Clock::time_point now) {
        if (revents == 0) {
            waited(now);
            return;
        }
        switch (stage_) {
        case Stage::Connecting: connected(); break;
        case Stage::Sending: send(now); break;
        case Stage::Reading:
        case Stage::Keeping: receive(); break;
        case Stage::Done: break;
        }
    }

    // The wait for the socket failed: what is under way counts as no server.
    void fail() { finish(SmbAnswer::NoServer); }

private:
    enum class Stage { Connecting, Sending, Reading, Keeping, Done };

    std::uint16_t port() const { return ports_[portIndex_]; }
    bool onSessionPort() const { return portIndex_ == 1; }

    void finish(SmbAnswer answer, bool keep = false) {
        result_ = {answer, port(), answer == SmbAnswer::Answers && onSessionPort()};
        if (keep) result_.connection = std::move(socket_);
        socket_ = UniqueFd();
        stage_ = Stage::Done;
    }

    // Connects to the current port; a refused one moves on to the next.
    void open() {
        for (; portIndex_ < ports_.size(); ++portIndex_) {
            socket_ = UniqueFd(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
            if (!socket_) break;
            sockaddr_in target{};
            target.sin_family = AF_INET;
            target.sin_port = htons(port());
            target.sin_addr = address_;
            if (::connect(socket_.get(), reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0) {
                request();
                return;
            }
            if (errno == EINPROGRESS) {
                stage_ = Stage::Connecting;
                return;
            }
            if (errno != ECONNREFUSED) return finish(SmbAnswer::NoServer);
        }
        result_ = {SmbAnswer::NoServer, 0};
        socket_ = UniqueFd();
        stage_ = Stage::Done;
    }

    void connected() {
        int error = 0;
        socklen_t size = sizeof error;
        if (::getsockopt(socket_.get(), SOL_SOCKET, SO_ERROR, &error, &size) != 0) return finish(SmbAnswer::NoServer);
        if (error == 0) return request();
        if (error == ECONNREFUSED) {
            ++portIndex_;
            return open();
        }
        // Unreachable hosts and networks are as good as silent: nothing is there.
        const bool silent = error == ETIMEDOUT || error == EHOSTUNREACH || error == ENETUNREACH;
        finish(silent ? SmbAnswer::Silent : SmbAnswer::NoServer);
    }

    void request() {
        request_ = onSessionPort() ? netbiosSessionProbe() : smbNegotiateProbe();
        sent_ = 0;
        stage_ = Stage::Sending;
    }

    void send(Clock::time_point now) {
        const ssize_t n = ::send(socket_.get(), request_.data() + sent_, request_.size() - sent_, MSG_NOSIGNAL);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
        if (n <= 0) return finish(SmbAnswer::NoServer);
        sent_ += static_cast<std::size_t>(n);
        if (sent_ < request_.size()) return;
        peer_.emplace(now);
        stage_ = Stage::Reading;
    }

    void receive() {
        const std::size_t wanted = stage_ == Stage::Reading ? kTellWithin : *directFrameSize(received_);
        const std::size_t had = received_.size();
        received_.resize(wanted);
        const ssize_t got = ::recv(socket_.get(), received_.data() + had, wanted - had, 0);
        received_.resize(had + static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
        if (got < 0 && (errno == EAGAIN || errno == EINTR)) return;
        if (got <= 0) {
            // Closed or reset without a word: what listens there is no SMB server. Once
            // it has said it is one, it only keeps no connection.
            return finish(stage_ == Stage::Reading ? SmbAnswer::NoServer : SmbAnswer::Answers);
        }
        if (stage_ == Stage::Keeping) {
            if (received_.size() == wanted) finish(SmbAnswer::Answers, choosesSmb2OnTheConnection(received_));
            return;
        }
        switch (classifyProbeReply(received_)) {
        case ProbeReply::Smb: return answered();
        case ProbeReply::NotSmb: return finish(SmbAnswer::NoServer);
        case ProbeReply::Incomplete:
            if (received_.size() >= kTellWithin) finish(SmbAnswer::Silent);
            return;
        }
    }

    // An SMB server answered. On port 445 the rest of its frame tells whether it waits
    // for an SMB2 NEGOTIATE on this connection.
    void answered() {
        const std::optional<std::size_t> size = onSessionPort() ? std::nullopt : directFrameSize(received_);
        if (!size || *size > kAnswerKeptAtMost || *size < received_.size()) return finish(SmbAnswer::Answers);
        stage_ = Stage::Keeping;
        if (*size == received_.size()) finish(SmbAnswer::Answers, choosesSmb2OnTheConnection(received_));
    }

    // Nothing came: silence or the limit ends the probe. Nothing has come from the host
    // before the request, so the connect may take the silence only.
    void waited(Clock::time_point now) {
        // A server that has said it is one is one, whatever follows; a request that
        // cannot be sent finds no server.
        const SmbAnswer quiet = stage_ == Stage::Keeping   ? SmbAnswer::Answers
                                : stage_ == Stage::Sending ? SmbAnswer::NoServer
                                                           : SmbAnswer::Silent;
        if (now >= deadline() || (peer_ && peer_->quietFor(socket_.get(), now) >= silence_)) finish(quiet);
    }

    in_addr address_;
    std::array<std::uint16_t, 2> ports_;
    std::size_t portIndex_ = 0;
    Clock::time_point silenceEnd_;
    Clock::time_point limit_;
    milliseconds silence_;
    Stage stage_ = Stage::Connecting;
    UniqueFd socket_;
    std::vector<std::uint8_t> request_;
    std::size_t sent_ = 0;
    std::vector<std::uint8_t> received_;
    std::optional<PeerSilence> peer_; // from the request on
    SmbProbe result_;
};

} // namespace

std::vector<SmbProbe> probeSmbServers(std::span<const in_addr> addresses, ProbeWaits waits, std::uint16_t directPort,
                                      std::uint16_t sessionPort) {
    const Clock::time_point start = Clock::now();
    std::vector<HostProbe> probes;
    probes.reserve(addresses.size());
    for (const in_addr address : addresses) probes.emplace_back(address, waits, directPort, sessionPort, start);
    std::vector<pollfd> watched;
    std::vector<HostProbe*> watching;
    for (;;) {
        watched.clear();
        watching.clear();
        Clock::time_point wake = Clock::time_point::max();
        for (HostProbe& probe : probes)
            if (!probe.done()) {
                watched.push_back(probe.watch());
                watching.push_back(&probe);
                wake = std::min(wake, probe.deadline());
            }
        if (watched.empty()) break;
        const Clock::time_point now = Clock::now();
        const auto left = std::chrono::ceil<milliseconds>(wake - now);
        const int n = ::poll(watched.data(), watched.size(),
                             static_cast<int>(std::clamp(left, milliseconds(0), kSlice).count()));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            for (HostProbe* probe : watching) probe->fail();
            break;
        }
        const Clock::time_point after = Clock::now();
        for (std::size_t i = 0; i < watching.size(); ++i) watching[i]->step(watched[i].revents, after);
    }
    std::vector<SmbProbe> answers;
    answers.reserve(probes.size());
    for (HostProbe& probe : probes) answers.push_back(probe.take());
    return answers;
}

SmbProbe probeSmbServer(in_addr address, ProbeWaits waits, std::uint16_t directPort, std::uint16_t sessionPort) {
    return std::move(probeSmbServers(std::span<const in_addr>(&address, 1), waits, directPort, sessionPort).front());
}

} // namespace platform

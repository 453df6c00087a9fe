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

} // namespace

// One host's probe: a connection to one port after the other, the request, the answer.
class SmbServerProbe::HostProbe {
public:
    HostProbe(in_addr address, const ProbeWaits& waits, std::uint16_t directPort, std::uint16_t sessionPort,
              Clock::time_point start)
        : address_(address), ports_{directPort, sessionPort},
          silenceEnd_(start + std::min(waits.silence, waits.connect)), limit_(start + waits.limit),
          silence_(waits.silence) {
        open();
    }

    bool done() const { return stage_ == Stage::Done; }
    bool reached() const { return connected_; }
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
                connected_ = true;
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
        if (error == 0) {
            connected_ = true;
            return request();
        }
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
    bool connected_ = false;
    UniqueFd socket_;
    std::vector<std::uint8_t> request_;
    std::size_t sent_ = 0;
    std::vector<std::uint8_t> received_;
    std::optional<PeerSilence> peer_; // from the request on
    SmbProbe result_;
};

SmbServerProbe::SmbServerProbe(in_addr address, ProbeWaits waits, std::uint16_t directPort,
                               std::uint16_t sessionPort)
    : probe_(std::make_unique<HostProbe>(address, waits, directPort, sessionPort, Clock::now())) {}

SmbServerProbe::~SmbServerProbe() = default;

bool SmbServerProbe::done() const { return probe_->done(); }

bool SmbServerProbe::connected() const { return probe_->reached(); }

SmbProbe SmbServerProbe::take() { return probe_->take(); }

void SmbServerProbe::watch(std::vector<net::PollEntry>& entries) {
    if (done()) return;
    const pollfd wanted = probe_->watch();
    entries.push_back({wanted.fd, (wanted.events & POLLIN) != 0, (wanted.events & POLLOUT) != 0, false, false, false});
}

void SmbServerProbe::ready(std::span<const net::PollEntry> entries, DiscoveryClock::time_point now) {
    if (done()) return;
    short revents = 0;
    if (!entries.empty())
        revents = static_cast<short>((entries[0].readable ? POLLIN : 0) | (entries[0].writable ? POLLOUT : 0));
    probe_->step(revents, now);
}

DiscoveryClock::time_point SmbServerProbe::wakeUp() const {
    // Silence is looked for every slice, not only at the deadline.
    return done() ? DiscoveryClock::time_point::max() : std::min(probe_->deadline(), Clock::now() + kSlice);
}

std::vector<SmbProbe> probeSmbServers(std::span<const in_addr> addresses, ProbeWaits waits, std::uint16_t directPort,
                                      std::uint16_t sessionPort, PollLoop* loop) {
    std::vector<std::unique_ptr<SmbServerProbe>> probes;
    std::vector<PollClient*> clients;
    probes.reserve(addresses.size());
    for (const in_addr address : addresses) {
        probes.push_back(std::make_unique<SmbServerProbe>(address, waits, directPort, sessionPort));
        clients.push_back(probes.back().get());
    }
    const auto allDone = [&] {
        return std::all_of(probes.begin(), probes.end(), [](const auto& probe) { return probe->done(); });
    };
    // The limit bounds every probe; the loop ends with the last. One the loop could not
    // finish (its wait failed) found no server.
    const DiscoveryClock::time_point end = DiscoveryClock::now() + waits.limit + kSlice;
    if (loop)
        loop->run(clients, end, end, allDone);
    else
        runPollLoop(clients, end, end, allDone);
    std::vector<SmbProbe> answers;
    answers.reserve(probes.size());
    for (const auto& probe : probes) answers.push_back(probe->done() ? probe->take() : SmbProbe{});
    return answers;
}

SmbProbe probeSmbServer(in_addr address, ProbeWaits waits, std::uint16_t directPort, std::uint16_t sessionPort,
                        PollLoop* loop) {
    return std::move(
        probeSmbServers(std::span<const in_addr>(&address, 1), waits, directPort, sessionPort, loop).front());
}

} // namespace platform

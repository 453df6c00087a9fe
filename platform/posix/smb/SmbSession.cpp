#include "platform/posix/smb/SmbSession.h"

#include "platform/posix/credentials/KerberosTicket.h"
#include "platform/posix/credentials/UserLogin.h"
#include "platform/posix/smb/SmbFailureOf.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace platform {
namespace {

using std::chrono::milliseconds;

// A host that sends nothing for a second and a half has gone silent (a LAN server
// answers in milliseconds; a lossy link sends a lost segment again within a second);
// one that keeps answering slowly gets up to three seconds for the probe.
constexpr ProbeWaits kProbeWaits{milliseconds(1500), milliseconds(3000)};
// A server's no to a logon or to what the logon may see: access denied, logon failure.
bool refusedLogon(int error) { return error == EACCES || error == EPERM; }

// Whether two logins present the same identity to a server.
bool sameLogin(const SmbLogin* a, const SmbLogin* b) {
    const SmbLogin anonymous;
    const SmbLogin& x = a ? *a : anonymous;
    const SmbLogin& y = b ? *b : anonymous;
    return x.kind == y.kind && x.user == y.user && x.domain == y.domain;
}

} // namespace

// Ends the visit it stands for when the holder lets it go.
struct SmbSession::Stay {
    Stay(std::shared_ptr<SmbSession> s, std::shared_ptr<HostVisit> v) : session(std::move(s)), visit(std::move(v)) {}
    Stay(const Stay&) = delete;
    Stay& operator=(const Stay&) = delete;
    ~Stay() {
        if (session->recent_ == visit) session->recent_.reset();
    }
    std::shared_ptr<SmbSession> session;
    std::shared_ptr<HostVisit> visit;
};

SmbSession::SmbSession(std::unique_ptr<HostLookup> hosts, std::shared_ptr<ScanJournal> journal,
                       std::shared_ptr<const SmbLogin> fileLogin, std::shared_ptr<const ResolvedNames> resolved,
                       std::shared_ptr<Keyring> keyring, std::shared_ptr<AskedLogins> asked,
                       std::shared_ptr<PollLoop> loop)
    : loop_(loop ? std::move(loop) : std::make_shared<PollLoop>()), addresses_(std::move(hosts)), journal_(std::move(journal)), fileLogin_(std::move(fileLogin)),
      resolved_(std::move(resolved)), keyring_(std::move(keyring)), asked_(std::move(asked)) {}

void SmbSession::newScan() {
    if (asked_) asked_->newScan();
}

int SmbSession::noteFailure(const std::string& host, int error) {
    if (journal_ && error != 0) journal_->smbFailed(host, smbFailureOf(error));
    return error;
}

void SmbSession::noteFolderRead() {
    if (journal_) journal_->folderRead();
}

std::shared_ptr<SmbContext> SmbSession::browsing() {
    if (std::shared_ptr<SmbContext> live = browsing_.lock()) return live;
    // Browse masters are whichever hosts won an election: they get no credentials.
    std::shared_ptr<SmbContext> made = SmbContext::create(SmbProtocols::Smb1Only);
    browsing_ = made;
    return made;
}

void SmbSession::closeBrowseConnections() {
    if (std::shared_ptr<SmbContext> live = browsing_.lock()) live->closeConnections();
}

std::optional<in_addr> SmbSession::addressOf(const std::string& host) {
    const std::optional<Ipv4Address> address = addresses_.addressOf(host);
    if (!address) return std::nullopt;
    in_addr in{};
    std::memcpy(&in.s_addr, address->data(), sizeof in.s_addr);
    return in;
}

std::shared_ptr<const SmbLogin> SmbSession::loginFor(const std::string& name, in_addr address) {
    if (std::shared_ptr<const SmbLogin> taken = asked_ ? asked_->takenBy(dottedAddress(address)) : nullptr)
        return taken;
    std::shared_ptr<const SmbLogin> login = chooseLogin(kerberosPrincipal(), fileLogin_, keyring_.get(), name);
    if (login->kind != SmbLogin::Kind::Password) return login;
    const std::optional<in_addr> own = addressOf(name);
    if (own && own->s_addr == address.s_addr) return login;
    return std::make_shared<const SmbLogin>();
}

std::shared_ptr<const SmbLogin> SmbSession::visitLogin(const std::string& host, in_addr address) {
    if (std::shared_ptr<const SmbLogin> taken = asked_ ? asked_->takenBy(dottedAddress(address)) : nullptr)
        return taken;
    const std::optional<std::string> principal = kerberosPrincipal();
    std::shared_ptr<const SmbLogin> login = chooseLogin(principal, fileLogin_, keyring_.get(), host);
    if (login->kind == SmbLogin::Kind::Password || !resolved_) return login;
    Ipv4Address key;
    std::memcpy(key.data(), &address.s_addr, key.size());
    for (const std::string& name : resolved_->namesOf(key)) {
        std::shared_ptr<const SmbLogin> named = chooseLogin(principal, fileLogin_, keyring_.get(), name);
        if (named->kind == SmbLogin::Kind::Password) return named;
    }
    return login;
}

std::shared_ptr<HostVisit> SmbSession::visit(const std::string& host) {
    const std::optional<in_addr> address = addressOf(host);
    if (!address) return nullptr;
    const in_addr in = *address;
    std::erase_if(visits_, [](const auto& entry) { return entry.second.expired(); });
    std::shared_ptr<HostVisit> visit = visits_[in.s_addr].lock();
    // The scan takes up a visit ahead: from now on it lives as long as the scan needs
    // it.
    ahead_.erase(in.s_addr);
    std::shared_ptr<const SmbLogin> login = visitLogin(host, in);
    // A visit made under another name of the same address with another login (a visit
    // ahead that went anonymously) does not stand for this host's.
    if (visit && !sameLogin(visit->login(), login.get())) visit.reset();
    if (!visit) {
        // The look-ahead leaves alone a host the scan probes.
        probing_.insert(in.s_addr);
        SmbProbe probed = probeSmbServer(in, kProbeWaits, SMB_DIRECT_PORT, NETBIOS_SESSION_PORT, loop_.get());
        probing_.erase(in.s_addr);
        visit = std::make_shared<HostVisit>(in, std::move(probed), std::move(login), socketWait());
        visits_[in.s_addr] = visit;
    }
    // A visit of another host that nothing else keeps going ends here.
    recent_ = visit;
    return visit;
}

std::string SmbSession::nameOf(const std::string& host, in_addr address) const {
    if (!resolved_) return host;
    Ipv4Address key;
    std::memcpy(key.data(), &address.s_addr, key.size());
    const std::vector<std::string>& names = resolved_->namesOf(key);
    return names.empty() ? host : names.front();
}

std::shared_ptr<HostVisit> SmbSession::revisit(std::shared_ptr<HostVisit>& visit,
                                               std::shared_ptr<const SmbLogin> login) {
    const in_addr address = visit->address();
    SmbProbe probed = visit->probed();
    // The visit that was refused goes first: a server sees no more connections of ours
    // than a visit keeps.
    if (recent_ == visit) recent_.reset();
    visits_.erase(address.s_addr);
    visit.reset();
    auto again = std::make_shared<HostVisit>(address, std::move(probed), std::move(login), socketWait());
    visits_[address.s_addr] = again;
    recent_ = again;
    return again;
}

int SmbSession::listShares(const std::string& host, std::shared_ptr<HostVisit>& visit,
                           std::vector<SmbEntry>& entries) {
    int error = visit->listShares(entries);
    if (!refusedLogon(error) || !asked_) return error;
    // Only a logon of ours is the user's to replace: credentials the user gave
    // beforehand, and a ticket, are what the user meant for this host.
    const SmbLogin* login = visit->login();
    const bool ours = !login || login->kind == SmbLogin::Kind::Anonymous ||
                      login == asked_->takenBy(visit->addressText()).get();
    if (!ours) return error;
    const LoginQuestion question{nameOf(host, visit->address()), visit->addressText(), false, "", ""};
    asked_->logIn(question, [&](const std::shared_ptr<const SmbLogin>& typed) {
        visit = revisit(visit, typed);
        entries.clear();
        error = visit->listShares(entries);
        if (error == 0) return AskedLogins::Attempt::Taken;
        return refusedLogon(error) ? AskedLogins::Attempt::Refused : AskedLogins::Attempt::Failed;
    });
    return error;
}

smb2::SocketWait SmbSession::socketWait() {
    std::shared_ptr<PollLoop> loop = loop_;
    return [loop](int socket, short events, smb2::Deadline deadline) -> smb2::Outcome<short> {
        net::PollEntry entry{socket, (events & POLLIN) != 0, (events & POLLOUT) != 0, false, false, false};
        if (!loop->waitFor(entry, deadline)) return smb2::Failure::NoAnswer;
        return static_cast<short>((entry.readable ? POLLIN : 0) | (entry.writable ? POLLOUT : 0));
    };
}

bool SmbSession::visiting(in_addr address) {
    if (probing_.contains(address.s_addr)) return true;
    const auto found = visits_.find(address.s_addr);
    return found != visits_.end() && !found->second.expired();
}

std::shared_ptr<HostVisit> SmbSession::keepAhead(in_addr address, SmbProbe answer, const std::string& name) {
    auto visit = std::make_shared<HostVisit>(address, std::move(answer), loginFor(name, address), socketWait());
    ahead_[address.s_addr] = visit;
    visits_[address.s_addr] = visit;
    return visit;
}

std::shared_ptr<HostVisit> SmbSession::waitingAhead(in_addr address) const {
    const auto found = ahead_.find(address.s_addr);
    return found == ahead_.end() ? nullptr : found->second;
}

std::size_t SmbSession::connectedAhead() const {
    return static_cast<std::size_t>(
        std::count_if(ahead_.begin(), ahead_.end(), [](const auto& entry) { return entry.second->keepsConnection(); }));
}

void SmbSession::endLookAhead() { ahead_.clear(); }

std::shared_ptr<HostVisit> SmbSession::visitUnderWay(const std::string& host) {
    const std::optional<in_addr> address = addressOf(host);
    if (!address) return nullptr;
    const auto found = visits_.find(address->s_addr);
    return found == visits_.end() ? nullptr : found->second.lock();
}

std::shared_ptr<const void> SmbSession::stay(std::shared_ptr<HostVisit> visit) {
    return std::make_shared<const Stay>(shared_from_this(), std::move(visit));
}

} // namespace platform

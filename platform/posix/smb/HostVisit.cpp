#include "platform/posix/smb/HostVisit.h"

#include "platform/posix/smb/Smb2ErrnoOf.h"
#include "platform/posix/smb/SmbResourceRecords.h"
#include "platform/posix/smb/UncPattern.h"

#include <arpa/inet.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <utility>

namespace platform {
namespace {

using namespace std::chrono_literals;

// Connecting and logging on: a server that sends nothing at all for this long has gone
// (a LAN server answers in milliseconds, a lossy link sends again within a second).
constexpr auto kSilence = 2s;
// A server that has answered the NEGOTIATE and the logon is there: once it falls silent
// in a share list or a listing it gets this long. Samba opens a named pipe only once it
// has started its RPC helpers, which took 2.3 s on a loaded machine, with nothing sent
// meanwhile; a server that says "pending" gets longer still (the SMB2 client's own rule).
constexpr auto kAnsweredSilence = 8s;
// Making the connection and logging on: a handful of round trips, on a lossy link some
// of them sent again; silence ends it long before.
constexpr auto kConnectWithin = 10s;
constexpr auto kListingLimit = 120s;
// Listings under way ahead of the reads, and how many of them may be other shares' top
// folders: enough to keep the link busy, few enough to load the server no more than a
// user opening a few folders at once.
constexpr std::size_t kAhead = 8;
constexpr std::size_t kSharesAhead = 2;
// Folders remembered as expected; a walk of a huge tree forgets the farthest.
constexpr std::size_t kExpectedAtMost = 100'000;

// libsmbclient's answer when a request went unanswered for its whole timeout.
bool isSilence(int error) { return error == ETIMEDOUT; }

// SHARE\dir\ with backslashes only and one at the end.
std::string folderKey(std::string folder) {
    std::replace(folder.begin(), folder.end(), '/', '\\');
    if (folder.empty() || folder.back() != '\\') folder += '\\';
    return folder;
}

std::pair<std::string, std::string> shareAndPath(const std::string& key) {
    const std::size_t end = key.find('\\');
    return {key.substr(0, end), key.substr(end + 1)};
}

smb2::Credentials credentialsOf(const std::shared_ptr<const SmbLogin>& login) {
    if (!login || login->kind != SmbLogin::Kind::Password) return {};
    return {login->user, login->password, login->domain};
}

// Whether the peer has closed `socket`, or sent something, while nothing was asked.
bool hungUp(int socket) {
    pollfd entry{socket, POLLIN, 0};
    return ::poll(&entry, 1, 0) != 0;
}

} // namespace

std::string dottedAddress(in_addr address) {
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &address, text, sizeof text);
    return text;
}

HostVisit::HostVisit(in_addr address, SmbProbe answer, std::shared_ptr<const SmbLogin> login, smb2::SocketWait wait)
    : address_(address), addressText_(dottedAddress(address)), answer_(std::move(answer)), login_(std::move(login)),
      wait_(std::move(wait)) {}

HostVisit::~HostVisit() {
    // A polite goodbye where the server still answers; a silent one, or one still busy
    // with a share list, gets none.
    if (engine_ && engine_->usable() && !engine_->shareListUnderWay()) engine_->close(smb2::Clock::now() + kSilence);
}

int HostVisit::refusal() const {
    if (untrusted_) return EPROTO;
    if (passwordRefused_) return EACCES;
    switch (answer_.answer) {
    case SmbAnswer::Answers: return 0;
    case SmbAnswer::NoServer: return ECONNREFUSED;
    case SmbAnswer::Silent: return ETIMEDOUT;
    }
    return ECONNREFUSED;
}

int HostVisit::noted(int error) {
    if (isSilence(error)) {
        answer_.answer = SmbAnswer::Silent;
        // Nothing more will be asked: the connections go now, not at the visit's end.
        shares_.reset();
        files_.reset();
        forgetExpected();
        logonAhead_.reset();
        engine_.reset();
    }
    return error;
}

int HostVisit::distrust() {
    untrusted_ = true;
    shares_.reset();
    files_.reset();
    dropEngine();
    return EPROTO;
}

bool HostVisit::passwordRefused(smb2::Failure failure) {
    if (failure != smb2::Failure::LogonFailure || !login_ || login_->kind != SmbLogin::Kind::Password) return false;
    passwordRefused_ = true;
    shares_.reset();
    files_.reset();
    dropEngine();
    return true;
}

int HostVisit::listShares(std::vector<SmbEntry>& entries) {
    if (sharesAhead_) {
        const int error = sharesAhead_->first;
        entries = std::move(sharesAhead_->second);
        sharesAhead_.reset();
        return error;
    }
    if (const int error = refusal()) return error;
    if (smb2::Connection* connection = sharesOverLibrary_ ? nullptr : engine())
        if (const std::optional<int> error =
                sharesTaken(connection->takeShareList(smb2::Clock::now() + kListingLimit, kAnsweredSilence), entries))
            return *error;
    if (const int error = refusal()) return error;
    return listSharesOverLibrary(entries);
}

int HostVisit::listSharesOverLibrary(std::vector<SmbEntry>& entries) {
    // The port that answered the probe, so libsmbclient tries no other first.
    answer_.connection = UniqueFd(); // libsmbclient makes its own
    if (!shares_) shares_ = SmbContext::create(SmbProtocols::Any, answer_.port, login_, addressText_);
    if (!shares_) return ENOMEM;
    const int error = shares_->listEntries("smb://" + addressText_ + "/", entries);
    if (error == 0) noteDiskShares(entries);
    return noted(error);
}

void HostVisit::noteDiskShares(const std::vector<SmbEntry>& entries) {
    diskShares_.clear();
    for (const SmbEntry& entry : entries)
        if (shareResourceType(entry) == RESOURCETYPE_DISK) diskShares_.push_back(entry.name);
}

std::optional<int> HostVisit::sharesTaken(smb2::Outcome<std::vector<smb2::ShareEntry>> listed,
                                          std::vector<SmbEntry>& entries) {
    if (!listed.ok()) {
        const smb2::Failure failure = listed.failure();
        if (failure == smb2::Failure::NoAnswer) return noted(ETIMEDOUT);
        if (failure == smb2::Failure::ProtocolError) return distrust();
        if (passwordRefused(failure)) return EACCES;
        sharesOverLibrary_ = true;
        // A server our client cannot serve leaves the folders to libsmbclient too; one
        // that closed the connection gets a new one for them.
        if (failure == smb2::Failure::FallBack)
            dropEngine();
        else if (engine_ && !engine_->usable())
            engine_.reset();
        return std::nullopt;
    }
    entries.clear();
    for (smb2::ShareEntry& share : listed.value())
        entries.push_back({smbcShareType(share.type), std::move(share.name), std::move(share.remark)});
    noteDiskShares(entries);
    return 0;
}

void HostVisit::listSharesAhead(std::chrono::steady_clock::time_point until, bool keepConnection) {
    if (startLogonAhead()) {
        carrySharesAhead(until, keepConnection);
        return;
    }
    if (smb2::Connection* connection = (refusal() != 0 || sharesOverLibrary_) ? nullptr : engine()) {
        connection->startShareList();
        carrySharesAhead(until, keepConnection);
        return;
    }
    std::vector<SmbEntry> entries;
    const int error = listShares(entries);
    shares_.reset();
    sharesAhead_.emplace(error, std::move(entries));
}

bool HostVisit::sharesAheadUnderWay() const {
    return logonAhead_ || (engine_ && engine_->shareListUnderWay());
}

void HostVisit::carrySharesAhead(std::chrono::steady_clock::time_point until, bool keepConnection) {
    if (logonAhead_) {
        logonAhead_->advance();
        if (!logonAhead_->over()) return;
        if (smb2::Connection* connection = engine()) {
            connection->startShareList();
        } else {
            // Our own client cannot serve: the list is read as the scan would read it.
            std::vector<SmbEntry> entries;
            const int error = listShares(entries);
            shares_.reset();
            sharesAhead_.emplace(error, std::move(entries));
            return;
        }
    }
    if (!sharesAheadUnderWay()) return;
    engine_->advance(until);
    if (engine_->shareListUnderWay()) return;
    std::vector<SmbEntry> entries;
    // In: taking it waits for nothing.
    std::optional<int> error = sharesTaken(engine_->takeShareList(smb2::Clock::now()), entries);
    if (keepConnection && error == 0 && engine_ && engine_->usable()) {
        idleSinceAhead_ = true;
    } else {
        if (engine_ && engine_->usable()) engine_->close(smb2::Clock::now() + kSilence);
        engine_.reset();
    }
    // Left to libsmbclient: it reads the list now, as the scan would, once our client's
    // connection has gone.
    if (!error) {
        error = refusal() != 0 ? refusal() : listSharesOverLibrary(entries);
        shares_.reset();
    }
    sharesAhead_.emplace(*error, std::move(entries));
}

int HostVisit::sharesAheadSocket(bool& sending) const {
    if (logonAhead_) {
        sending = logonAhead_->sending();
        return logonAhead_->socket();
    }
    if (!sharesAheadUnderWay()) return -1;
    sending = engine_->sending();
    return engine_->socket();
}

bool HostVisit::startLogonAhead() {
    const bool kerberos = login_ && login_->kind == SmbLogin::Kind::Kerberos;
    if (engineRefused_ || engine_ || logonAhead_ || refusal() != 0 || sharesOverLibrary_ || kerberos ||
        answer_.sessionService || !answer_.connection)
        return false;
    smb2::Credentials credentials = credentialsOf(login_);
    logonAhead_ = smb2::LogonUnderWay::takeOver(std::move(answer_.connection), addressText_, credentials,
                                                smb2::Clock::now() + kConnectWithin, kSilence, wait_);
    wipeSecret(credentials.password);
    return true;
}

smb2::Connection* HostVisit::engine() {
    if (engineRefused_) return nullptr;
    // A connection kept since the share list was read ahead, which the server may have
    // let go of meanwhile (an idle connection hears nothing else): a new one then.
    if (std::exchange(idleSinceAhead_, false) && engine_ && hungUp(engine_->socket())) engine_.reset();
    if (engine_) return engine_.get();
    if (logonAhead_) {
        smb2::Outcome<std::unique_ptr<smb2::Connection>> made = logonAhead_->finish();
        logonAhead_.reset();
        return settleEngine(std::move(made));
    }
    const bool kerberos = login_ && login_->kind == SmbLogin::Kind::Kerberos;
    // The probe's connection serves if the server waits there; it goes either way.
    UniqueFd probed = std::move(answer_.connection);
    if (kerberos || answer_.sessionService) {
        engineRefused_ = true;
        return nullptr;
    }
    smb2::Outcome<std::unique_ptr<smb2::Connection>> made = smb2::Failure::Refused;
    if (probed) {
        smb2::Credentials credentials = credentialsOf(login_);
        made = smb2::Connection::takeOver(std::move(probed), addressText_, credentials,
                                          smb2::Clock::now() + kConnectWithin, kSilence, wait_);
        wipeSecret(credentials.password);
    }
    return settleEngine(std::move(made));
}

smb2::Connection* HostVisit::settleEngine(smb2::Outcome<std::unique_ptr<smb2::Connection>> made) {
    // No connection kept by the probe, or one the server has let go of since (the
    // NEGOTIATE then meets a closed connection, as an SMB1-only server's would): a new
    // one. A refused logon is not tried twice.
    if (!made.ok() && (made.failure() == smb2::Failure::Refused || made.failure() == smb2::Failure::FallBack)) {
        smb2::Credentials credentials = credentialsOf(login_);
        made = smb2::Connection::connect(addressText_, answer_.port, credentials, smb2::Clock::now() + kConnectWithin,
                                         kSilence, wait_);
        wipeSecret(credentials.password);
    }
    if (made.ok()) {
        engine_ = std::move(made.value());
        ++enginesMade_;
        return engine_.get();
    }
    // Silence counts against the host, and a broken protocol or signature ends the visit;
    // anything else is left to libsmbclient, which then reports the failure in its own
    // words.
    if (made.failure() == smb2::Failure::NoAnswer) noted(ETIMEDOUT);
    if (made.failure() == smb2::Failure::ProtocolError) distrust();
    passwordRefused(made.failure());
    engineRefused_ = true;
    return nullptr;
}

void HostVisit::forgetExpected() {
    if (engine_)
        for (const auto& listing : ahead_) engine_->discard(listing.second);
    ahead_.clear();
    expected_.clear();
}

void HostVisit::dropEngine() {
    forgetExpected();
    logonAhead_.reset();
    engine_.reset();
    engineRefused_ = true;
}

void HostVisit::startAhead(smb2::Connection& connection) {
    while (ahead_.size() < kAhead && !expected_.empty()) {
        const std::string key = std::move(expected_.front());
        expected_.pop_front();
        const auto [share, path] = shareAndPath(key);
        ahead_.emplace_back(key, connection.start(share, path));
    }
}

void HostVisit::expect(const std::vector<std::string>& folders) {
    if (refusal() != 0) return;
    smb2::Connection* connection = engine();
    if (!connection) return;
    for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) expected_.push_front(folderKey(*folder));
    if (expected_.size() > kExpectedAtMost) expected_.resize(kExpectedAtMost);
    startAhead(*connection);
}

std::optional<smb2::Connection::ListingId> HostVisit::startOverEngine(const std::string& key) {
    smb2::Connection* connection = engine();
    if (!connection) return std::nullopt;
    const auto [share, path] = shareAndPath(key);
    const auto started =
        std::find_if(ahead_.begin(), ahead_.end(), [&](const auto& listing) { return listing.first == key; });
    smb2::Connection::ListingId id = 0;
    if (started != ahead_.end()) {
        id = started->second;
        ahead_.erase(started);
    } else {
        const auto waiting = std::find(expected_.begin(), expected_.end(), key);
        if (waiting != expected_.end())
            expected_.erase(waiting);
        else
            // The reads left the expected path: what was expected will not be read.
            forgetExpected();
        id = connection->start(share, path);
    }
    // A share's top folder read: a search of the shares, which goes on with the next ones.
    if (path.empty()) {
        const auto current = std::find(diskShares_.begin(), diskShares_.end(), share);
        std::vector<std::string> following;
        if (current != diskShares_.end())
            for (auto next = current + 1; next != diskShares_.end() && following.size() < kSharesAhead; ++next)
                following.push_back(*next + "\\");
        for (const std::string& top : following)
            if (std::find(expected_.begin(), expected_.end(), top) == expected_.end() &&
                std::none_of(ahead_.begin(), ahead_.end(), [&](const auto& listing) { return listing.first == top; }))
                expected_.push_back(top);
    }
    startAhead(*connection);
    return id;
}

std::optional<int> HostVisit::moreOverEngine(FolderRead& read, std::vector<SmbFileEntry>& entries) {
    // The connection went (the host fell silent) or was left to libsmbclient meanwhile.
    if (!engine_ || enginesMade_ != read.engine_) {
        read.done_ = true;
        if (const int error = refusal()) return error;
        return std::nullopt;
    }
    bool over = false;
    smb2::Outcome<smb2::Entries> listed =
        engine_->takeSome(*read.listing_, smb2::Clock::now() + kListingLimit, kAnsweredSilence, over);
    if (over) {
        read.done_ = true;
        read.listing_.reset();
    }
    if (!listed.ok()) {
        const smb2::Failure failure = listed.failure();
        if (failure == smb2::Failure::ProtocolError) return distrust();
        if (failure == smb2::Failure::FallBack) {
            dropEngine();
            return std::nullopt;
        }
        return noted(errnoOf(failure));
    }
    entries.reserve(entries.size() + listed.value().size());
    for (smb2::DirectoryEntry& entry : listed.value())
        entries.push_back({std::move(entry.name), entry.attributes, entry.size, entry.lastWriteTime});
    if (over) startAhead(*engine_);
    return 0;
}

int HostVisit::listOverLibrary(const std::string& key, std::vector<SmbFileEntry>& entries) {
    const std::optional<std::string> url = smbFolderUrl(addressText_, key);
    if (!url) return ENOENT;
    answer_.connection = UniqueFd(); // libsmbclient makes its own
    if (!files_) files_ = SmbContext::create(SmbProtocols::Any, answer_.port, login_, addressText_);
    if (!files_) return ENOMEM;
    const std::string share = shareAndPath(key).first;
    if (share != filesShare_) {
        files_->closeConnections();
        filesShare_ = share;
    }
    return noted(files_->listFiles(*url, entries));
}

HostVisit::FolderRead::~FolderRead() {
    if (listing_ && visit_.engine_ && visit_.enginesMade_ == engine_) visit_.engine_->discard(*listing_);
}

int HostVisit::FolderRead::next(std::vector<SmbFileEntry>& entries, bool& done) {
    done = true;
    if (done_) return 0;
    if (const int error = visit_.refusal()) {
        done_ = true;
        return error;
    }
    if (listing_) {
        const std::size_t before = entries.size();
        const std::optional<int> error = visit_.moreOverEngine(*this, entries);
        handedOver_ = handedOver_ || entries.size() > before;
        done = done_;
        if (error) return *error;
        // Our client gave up on the server: libsmbclient reads the folder instead,
        // unless part of it was handed over, which a second read would repeat.
        if (handedOver_) return EIO;
        if (const int refused = visit_.refusal()) return refused;
    }
    done_ = true;
    return visit_.listOverLibrary(key_, entries);
}

std::unique_ptr<HostVisit::FolderRead> HostVisit::readFolder(const std::string& folder) {
    auto read = std::make_unique<FolderRead>(Key{}, *this, folderKey(folder));
    if (refusal() == 0) {
        read->listing_ = startOverEngine(read->key_);
        read->engine_ = enginesMade_;
    }
    return read;
}

int HostVisit::listFolder(const std::string& folder, std::vector<SmbFileEntry>& entries) {
    const std::unique_ptr<FolderRead> read = readFolder(folder);
    for (;;) {
        bool done = false;
        const int error = read->next(entries, done);
        if (done) return error;
    }
}

} // namespace platform

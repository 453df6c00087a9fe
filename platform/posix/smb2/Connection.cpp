#include "platform/posix/smb2/Smb2Client.h"

#include "platform/posix/smb2/ByteCodec.h"
#include "platform/posix/smb2/Channel.h"

#include "platform/posix/smb2/Crypto.h"
#include "platform/posix/smb2/Handle.h"
#include "platform/posix/smb2/Negotiate.h"
#include "platform/posix/smb2/NtlmLogon.h"
#include "platform/posix/smb2/NtStatus.h"
#include "platform/posix/smb2/PreauthHash.h"
#include "platform/posix/smb2/QueryDirectory.h"
#include "platform/posix/smb2/SessionSetup.h"
#include "platform/posix/smb2/ShareEnum.h"
#include "platform/posix/smb2/ShareList.h"
#include "platform/posix/smb2/Transport.h"
#include "platform/posix/smb2/Spnego.h"
#include "platform/posix/smb2/Tree.h"
#include "platform/posix/smb2/Utf16.h"
#include "platform/posix/smb2/ValidateNegotiate.h"

#include <arpa/inet.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace platform::smb2 {
namespace {

// Trees held at once: the current share's and a few that wait for their last listing.
constexpr std::size_t kMaxTrees = 4;
// Requests under way at once, whatever the server grants: a careful user's load.
constexpr std::size_t kMaxInFlight = 32;
// The largest directory reply asked for.
constexpr std::uint32_t kMaxOutput = 1024 * 1024;
constexpr std::uint32_t kCreditUnit = 64 * 1024;
// Room for headers and the other replies of a compound beyond the largest reply asked for.
constexpr std::size_t kFrameSlack = std::size_t{64} * 1024;
// A folder that lists more entries than this is taken for a server that never ends one.
constexpr std::size_t kMaxEntries = 1'000'000;
// Nor may its records add up to more than this (100,000 files named like
// file000001.txt take 13 MiB): a server that streams long names is cut off before the
// client holds much.
constexpr std::size_t kMaxListingBytes = std::size_t{32} * 1024 * 1024;
// Records read ahead for folders nobody has asked for yet, all listings together: past
// this the reads ahead wait, so that the client holds about this much plus the
// listing being taken, however many are under way.
constexpr std::size_t kMaxHeldBytes = std::size_t{32} * 1024 * 1024;
constexpr std::size_t kMaxName = 0xFFFE; // bytes: names and paths have 16-bit lengths

// The share for what the session asks of the server itself: validation, the share list.
constexpr char kIpcShare[] = "IPC$";
// How long a server that answered a request "pending" may then send nothing: it said it
// works on it (Samba, starting the service behind a pipe, answers seconds later under
// load), and a Windows client waits longer still. The caller's deadline stays the limit.
constexpr Clock::duration kPendingSilence = std::chrono::seconds(30);

std::uint64_t filetimeNow() {
    constexpr std::uint64_t kEpochDifference = 11'644'473'600; // 1601 to 1970, in seconds
    const auto since1970 = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    return (kEpochDifference * 1'000'000'000 + static_cast<std::uint64_t>(since1970.count())) / 100;
}

bool plainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("\0/\\", 3)) == std::string_view::npos;
}

// The folder's path inside the share in UTF-16LE; nothing when a part is empty, "." or
// "..", or holds a slash or NUL.
std::optional<Bytes> folderPath(std::string_view folder) {
    while (!folder.empty() && folder.front() == '\\') folder.remove_prefix(1);
    while (!folder.empty() && folder.back() == '\\') folder.remove_suffix(1);
    for (std::size_t start = 0; start < folder.size();) {
        const std::size_t end = std::min(folder.find('\\', start), folder.size());
        if (!plainName(folder.substr(start, end - start))) return std::nullopt;
        start = end + 1;
    }
    std::optional<Bytes> path = utf16leFromUtf8(folder);
    if (!path || path->size() > kMaxName) return std::nullopt;
    return path;
}

} // namespace

// All that a connection holds: its channel, its session, its trees, the listings and
// the share list under way, and the queue of what waits for credits to go.
class Connection::State {
public:
    explicit State(Channel channel) : channel_(std::move(channel)) {}

    // Begins to negotiate and log on over `channel`, all before `deadline`.
    static std::unique_ptr<State> opened(Channel channel, const std::string& address, const Credentials& credentials,
                                         Deadline deadline, Clock::duration silence);
    // The same, to the end.
    static Outcome<std::unique_ptr<Connection>> begin(Channel channel, const std::string& address,
                                                      const Credentials& credentials, Deadline deadline,
                                                      Clock::duration silence);

    // Sends the NEGOTIATE: the logon is under way until logonOver().
    void startLogon(const Credentials& credentials, Deadline deadline);
    // Carries the logon until it is over (the failure that ended it, if any) or `until`
    // passes (nothing: it goes on).
    std::optional<Failure> carryLogon(Deadline until);
    bool logonOver() const;

    // What Connection offers, as Smb2Client.h tells.
    ListingId start(const std::string& share, const std::string& folder);
    Outcome<Entries> take(ListingId listing, Deadline deadline, Clock::duration silence = Clock::duration::max());
    Outcome<Entries> takeSome(ListingId listing, Deadline deadline, Clock::duration silence, bool& done);
    void discard(ListingId listing);
    Outcome<Entries> list(const std::string& share, const std::string& folder, Deadline deadline);
    void startShareList();
    void advance(Deadline deadline);
    Outcome<std::vector<ShareEntry>> takeShareList(Deadline deadline, Clock::duration silence);
    bool shareListUnderWay() const;
    void close(Deadline deadline);
    bool usable() const { return !broken_; }
    bool guest() const { return guest_; }
    std::uint16_t dialect() const { return dialect_; }
    bool signing() const { return channel_.signing(); }
    int socket() const { return channel_.transport().socket(); }
    bool sending() const { return channel_.transport().sending(); }
    std::size_t trees() const;
    std::size_t listingsUnderWay() const;
    std::size_t heldBytes() const;

private:
    struct Tree;
    struct Listing;
    struct Step;
    struct Expect;

    // The NEGOTIATE and the logon (for 3.0 and 3.0.2 also the server's confirmation of
    // the NEGOTIATE, signed), one request at a time, each reply handled as it comes: a
    // poll loop can carry several logons at once.
    struct Logon;
    void sendLogonRequest(Request request);
    void onLogonReply(const Header& reply, ByteView answer);
    void endLogon(std::optional<Failure> failure);

    // \\ADDRESS\SHARE in UTF-16LE; nothing when it is not UTF-8 or too long.
    std::optional<Bytes> uncPath(const std::string& share) const;
    Tree* treeFor(const std::string& share);
    void dispatch(ListingId id);
    void letGoOfIdleTrees();
    void finish(ListingId id, std::optional<Failure> failure);
    void retryWaitingForTree();
    void fail(Failure failure);
    void sendQueued();
    bool sendStep(const Step& step);
    void sendOpen(ListingId id, const Bytes& path, std::uint32_t treeId, std::uint32_t credits);
    void sendQuery(ListingId id, FileId handle, std::uint32_t treeId, std::uint32_t credits);
    void expect(const Channel::Sent& sent, const std::vector<Expect>& replies);
    // Waits for the next frame as the channel does, until `deadline`, or until the server
    // has sent nothing for `silence` (counted from `since` at the earliest).
    std::optional<Failure> receive(Deadline deadline, Clock::duration silence, Deadline since,
                                   const Channel::ReplyHandler& handler);
    std::optional<Failure> pump(Deadline deadline, Clock::duration silence = Clock::duration::max(),
                                Deadline since = Deadline::min());
    void onReply(const Channel::Reply& reply);
    void onTreeConnect(const Expect& expect, const Channel::Reply& reply);
    void onCreate(const Expect& expect, const Channel::Reply& reply);
    void onQuery(const Expect& expect, const Channel::Reply& reply);
    void onEntries(ListingId id, std::uint32_t status, ByteView message, std::uint32_t asked, bool followed);
    void onTreeGone(const Expect& expect);
    // Asks the server for a listing's next entries, or parks the request while the
    // listings hold too much that nobody has taken yet; want() and a taking go on with
    // parked ones.
    void askForMore(ListingId id);
    void want(ListingId id);
    void resumeParked(bool all = false);
    void sendShareListStep(std::uint32_t credits);
    // Queues what the share list asks for now: its next step, a disconnect of its tree.
    void queueShareListWork();
    // Pumps until `done` says so, failing the connection on silence or a bad reply.
    void pumpUntil(const std::function<bool()>& done, Deadline deadline, Clock::duration silence);
    std::uint32_t queryLength(std::uint32_t credits) const;

    Channel channel_;
    std::string address_;
    std::uint16_t dialect_ = 0;
    Clock::duration logonSilence_ = Clock::duration::max();
    bool guest_ = false;
    std::uint32_t maxOutput_ = 64 * 1024;
    std::optional<Failure> broken_;
    std::unique_ptr<Logon> logon_;
    bool closing_ = false;
    bool loggedOff_ = false;

    std::string currentShare_;
    std::list<Tree> trees_;
    std::size_t treesLeaving_ = 0;
    std::map<ListingId, Listing> listings_;
    std::deque<ListingId> waitingForTree_;
    ListingId nextListing_ = 1;
    std::deque<Step> queue_;
    // Listings whose next query waits until the client holds less (see askForMore).
    std::deque<ListingId> parked_;
    // The listing the caller waits for: it is never parked.
    std::optional<ListingId> wanted_;
    std::map<std::uint64_t, Expect> expected_;
    std::unique_ptr<ShareList> shareList_;
};

struct Connection::State::Tree {
    std::string share;
    std::uint32_t id = 0;
    bool ready = false;
    std::size_t users = 0; // listings that hold it or wait for it
    std::vector<ListingId> waiting;
};

struct Connection::State::Listing {
    std::string share;
    Bytes path;
    bool holdsTree = false;
    std::optional<FileId> handle;
    Entries entries;
    // Entries received so far, those handed over included.
    std::size_t received = 0;
    std::size_t bytes = 0; // of the records read
    std::size_t held = 0;  // of the records read and not handed over
    bool queried = false;
    // The second QUERY_DIRECTORY of the opening compound, when it is answered before the first.
    std::optional<std::pair<Header, Bytes>> early;
    bool done = false;
    bool discarded = false;
    std::optional<Failure> failure;
};

struct Connection::State::Step {
    enum class Kind {
        ConnectTree,
        Open,
        Query,
        Close,
        DisconnectTree,
        Logoff,
        ShareList, // whatever step the share list has waiting
    };
    Kind kind = Kind::Open;
    ListingId listing = 0;
    std::string share{};
    std::uint32_t treeId = 0;
    FileId handle{};
};

struct Connection::State::Expect {
    enum class Kind {
        TreeConnect,
        TreeDisconnect,
        Create,
        Query,
        Close,
        Logoff,
        ShareList,
    };
    Kind kind = Kind::Close;
    ListingId listing = 0;
    std::string share{};
    std::uint32_t asked = 0;
    bool withNext = false;  // a CREATE whose QUERY_DIRECTORY went with it
    bool followed = false;  // a QUERY_DIRECTORY with the next one already on its way
    bool second = false;    // that next one
    ShareList::Part part = ShareList::Part::Tree;
};

Outcome<std::unique_ptr<Connection>> Connection::connect(const std::string& address, std::uint16_t port,
                                                         const Credentials& credentials, Deadline deadline,
                                                         Clock::duration silence, SocketWait wait) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    if (::inet_pton(AF_INET, address.c_str(), &to.sin_addr) != 1) return Failure::NotFound;
    // A lost SYN goes again after a second, and once more two seconds later.
    const Deadline now = Clock::now();
    const Deadline handshake = silence < (deadline - now) / 2 ? now + 2 * silence : deadline;
    Outcome<Transport> transport = Transport::connect(to, handshake, std::move(wait));
    if (!transport.ok()) return transport.failure();
    return State::begin(Channel(std::move(transport.value())), address, credentials, deadline, silence);
}

Outcome<std::unique_ptr<Connection>> Connection::takeOver(UniqueFd socket, const std::string& address,
                                                          const Credentials& credentials, Deadline deadline,
                                                          Clock::duration silence, SocketWait wait) {
    return State::begin(Channel(Transport::adopt(std::move(socket), std::move(wait)), 1), address, credentials,
                        deadline, silence);
}

Outcome<std::unique_ptr<Connection>> Connection::State::begin(Channel channel, const std::string& address,
                                                       const Credentials& credentials, Deadline deadline,
                                                       Clock::duration silence) {
    LogonUnderWay logon(opened(std::move(channel), address, credentials, deadline, silence), deadline);
    return logon.finish();
}

std::unique_ptr<Connection::State> Connection::State::opened(Channel channel, const std::string& address,
                                                             const Credentials& credentials, Deadline deadline,
                                                             Clock::duration silence) {
    auto state = std::make_unique<State>(std::move(channel));
    state->address_ = address;
    state->logonSilence_ = silence;
    state->startLogon(credentials, deadline);
    return state;
}

std::unique_ptr<LogonUnderWay> LogonUnderWay::takeOver(UniqueFd socket, const std::string& address,
                                                       const Credentials& credentials, Deadline deadline,
                                                       Clock::duration silence, SocketWait wait) {
    return std::make_unique<LogonUnderWay>(
        Connection::State::opened(Channel(Transport::adopt(std::move(socket), std::move(wait)), 1), address,
                                  credentials, deadline, silence),
        deadline);
}

LogonUnderWay::LogonUnderWay(std::unique_ptr<Connection::State> state, Deadline deadline)
    : state_(std::move(state)), deadline_(deadline) {}

LogonUnderWay::~LogonUnderWay() = default;

void LogonUnderWay::advance() {
    if (state_) state_->carryLogon(Clock::now());
}

bool LogonUnderWay::over() const { return !state_ || state_->logonOver(); }

Outcome<std::unique_ptr<Connection>> LogonUnderWay::finish() {
    if (!state_) return Failure::Refused;
    if (const std::optional<Failure> failure = state_->carryLogon(deadline_)) return *failure;
    return std::make_unique<Connection>(Connection::Key{}, std::move(state_));
}

int LogonUnderWay::socket() const { return state_ ? state_->socket() : -1; }

bool LogonUnderWay::sending() const { return state_ && state_->sending(); }

// What the logon carries from one reply to the next.
struct Connection::State::Logon {
    enum class Stage { Negotiate, Challenge, Accept, IpcTree, Validate, IpcGone, Over };
    Stage stage = Stage::Negotiate;
    Deadline deadline;
    // When the request in flight went: silence counts from then at the earliest.
    Deadline since;
    NegotiateOffer offer;
    NegotiateReply negotiated; // without its security blob, which lives no longer than its answer
    PreauthHash preauth;
    std::unique_ptr<NtlmLogon> ntlm;
    // A logon with a password: the server must sign, its last SESSION_SETUP reply included.
    bool secret = false;
    std::uint8_t signingMode = 0;
    Bytes sent;
    std::uint32_t treeId = 0;
    std::optional<Failure> failure;
};

void Connection::State::startLogon(const Credentials& credentials, Deadline deadline) {
    logon_ = std::make_unique<Logon>();
    logon_->deadline = deadline;
    randomBytes(logon_->offer.clientGuid);
    randomBytes(logon_->offer.salt);
    LogonRandomness randomness;
    randomBytes(randomness.clientChallenge);
    randomBytes(randomness.exportedSessionKey);
    randomness.time = filetimeNow();
    logon_->ntlm = std::make_unique<NtlmLogon>(credentials, randomness, "cifs/" + address_);
    // Without a password (anonymous, or a guest logon by name) anyone could compute the
    // key, so there is nothing a signature would prove.
    logon_->secret = !logon_->ntlm->anonymous() && !credentials.password.empty();
    logon_->signingMode = logon_->secret ? securityMode::kSigningEnabled | securityMode::kSigningRequired
                                         : securityMode::kSigningEnabled;
    sendLogonRequest({Command::Negotiate, negotiateRequest(logon_->offer)});
}

void Connection::State::sendLogonRequest(Request request) {
    if (channel_.credits() < channel_.cost(request)) return endLogon(Failure::ProtocolError);
    logon_->sent = channel_.send({std::move(request)}).frame;
    logon_->since = Clock::now();
}

void Connection::State::endLogon(std::optional<Failure> failure) {
    logon_->failure = failure;
    logon_->stage = Logon::Stage::Over;
    // The password and the keys made from it go now.
    logon_->ntlm.reset();
}

bool Connection::State::logonOver() const { return !logon_ || logon_->stage == Logon::Stage::Over; }

std::optional<Failure> Connection::State::carryLogon(Deadline until) {
    while (!logonOver()) {
        const std::optional<Failure> failure =
            receive(std::min(until, logon_->deadline), logonSilence_, logon_->since,
                    [this](const Channel::Reply& reply) {
                        if (!logonOver()) onLogonReply(reply.header, reply.message);
                    });
        if (!failure) continue;
        const Transport& transport = channel_.transport();
        const Deadline now = Clock::now();
        // Counted as a span: the patience may be unbounded.
        const Clock::duration quiet = now - std::max(logon_->since, transport.lastHeard());
        // Only the caller's moment has passed: the logon goes on.
        if (*failure == Failure::NoAnswer && quiet < transport.patience(logonSilence_) && now < logon_->deadline)
            return std::nullopt;
        switch (logon_->stage) {
        // A server that speaks SMB1 only answers in SMB1 or hangs up.
        case Logon::Stage::Negotiate: endLogon(*failure == Failure::Refused ? Failure::FallBack : *failure); break;
        // Whatever goes wrong on the way leaves the negotiate unconfirmed, which no signed
        // session may stay.
        case Logon::Stage::IpcTree:
        case Logon::Stage::Validate:
            endLogon(*failure == Failure::NoAnswer ? Failure::NoAnswer : Failure::ProtocolError);
            break;
        default: endLogon(*failure); break;
        }
    }
    return logon_->failure;
}

void Connection::State::onLogonReply(const Header& reply, ByteView answer) {
    Logon& logon = *logon_;
    switch (logon.stage) {
    case Logon::Stage::Negotiate: {
        if (reply.status != status::kSuccess) return endLogon(Failure::FallBack);
        const std::optional<NegotiateReply> negotiated = parseNegotiateReply(answer);
        if (!negotiated || negotiated->maxTransactSize < 4096) return endLogon(Failure::ProtocolError);
        dialect_ = negotiated->dialect;
        logon.negotiated = *negotiated;
        logon.negotiated.securityBlob = {};
        if (dialect_ == dialect::k311) {
            logon.preauth.add(logon.sent);
            logon.preauth.add(answer);
        }
        const bool multiCredit = dialect_ >= dialect::k210 && (negotiated->capabilities & capability::kLargeMtu);
        channel_.allowMultiCredit(multiCredit);
        maxOutput_ = std::min(negotiated->maxTransactSize, multiCredit ? kMaxOutput : kCreditUnit);
        // The largest frame: the opening compound's two directory replies.
        channel_.setReceiveLimit(maxOutput_ + kCreditUnit + kFrameSlack);
        const std::optional<bool> ntlm = hintOffersNtlm(negotiated->securityBlob);
        if (!ntlm) return endLogon(Failure::ProtocolError);
        if (!*ntlm) return endLogon(Failure::FallBack);
        logon.stage = Logon::Stage::Challenge;
        return sendLogonRequest({Command::SessionSetup, sessionSetupRequest(logon.ntlm->start(), logon.signingMode)});
    }
    case Logon::Stage::Challenge: {
        if (reply.status != status::kMoreProcessingRequired)
            return endLogon(reply.status == status::kSuccess ? Failure::ProtocolError : status::failureOf(reply.status));
        logon.preauth.add(logon.sent);
        logon.preauth.add(answer);
        channel_.setSession(reply.sessionId);
        const std::optional<SessionSetupReply> challenge = parseSessionSetupReply(answer);
        if (!challenge) return endLogon(Failure::ProtocolError);
        const Outcome<Bytes> authenticate = logon.ntlm->answer(challenge->token);
        if (!authenticate.ok()) return endLogon(authenticate.failure());
        logon.stage = Logon::Stage::Accept;
        return sendLogonRequest({Command::SessionSetup, sessionSetupRequest(authenticate.value(), logon.signingMode)});
    }
    case Logon::Stage::Accept: {
        logon.preauth.add(logon.sent);
        if (reply.status != status::kSuccess) return endLogon(status::failureOf(reply.status));
        const std::optional<SessionSetupReply> accepted = parseSessionSetupReply(answer);
        if (!accepted || reply.sessionId != channel_.session()) return endLogon(Failure::ProtocolError);
        const MessageSigner signer(dialect_, logon.ntlm->sessionKey(), logon.preauth.value());
        const bool signedReply = (reply.flags & flags::kSigned) != 0;
        if (logon.secret) {
            // A password went: nothing this reply says counts before its signature shows
            // that the server holds the key it made. A guest or anonymous answer cannot
            // carry one, and would turn signing off for the rest of the session.
            if (!signedReply || !signer.verify(answer)) return endLogon(Failure::ProtocolError);
            if (accepted->sessionFlags & (sessionFlag::kGuest | sessionFlag::kNull))
                return endLogon(Failure::ProtocolError);
        }
        if (accepted->sessionFlags & sessionFlag::kEncryptData) return endLogon(Failure::FallBack);
        guest_ = (accepted->sessionFlags & sessionFlag::kGuest) != 0;
        if (const std::optional<Failure> failure = logon.ntlm->finish(accepted->token)) return endLogon(failure);
        // Guests and anonymous sessions have no key to sign with.
        if (logon.ntlm->anonymous() || guest_ || (accepted->sessionFlags & sessionFlag::kNull))
            return endLogon(std::nullopt);
        if ((dialect_ == dialect::k311 && !signedReply) || (signedReply && !signer.verify(answer)))
            return endLogon(Failure::ProtocolError);
        channel_.setSigner(signer);
        // 3.1.1 has the pre-authentication hash in its key; 3.0 and 3.0.2 ask the server
        // to confirm the NEGOTIATE, over a tree that IPC$ gives any user.
        if (dialect_ != dialect::k300 && dialect_ != dialect::k302) return endLogon(std::nullopt);
        logon.stage = Logon::Stage::IpcTree;
        return sendLogonRequest({Command::TreeConnect, treeConnectRequest(*uncPath(kIpcShare))});
    }
    case Logon::Stage::IpcTree:
        if (reply.status != status::kSuccess || !parseTreeConnectReply(answer)) return endLogon(Failure::ProtocolError);
        logon.treeId = reply.treeId;
        logon.stage = Logon::Stage::Validate;
        return sendLogonRequest({Command::Ioctl, validateNegotiateRequest(logon.offer), logon.treeId});
    case Logon::Stage::Validate:
        if (const std::optional<Failure> failure =
                checkValidateNegotiateReply(reply.status, answer, logon.negotiated))
            return endLogon(failure);
        logon.stage = Logon::Stage::IpcGone;
        return sendLogonRequest({Command::TreeDisconnect, emptyRequest(), logon.treeId});
    case Logon::Stage::IpcGone: return endLogon(std::nullopt);
    case Logon::Stage::Over: return;
    }
}

std::size_t Connection::State::trees() const { return trees_.size() + treesLeaving_; }

std::size_t Connection::State::listingsUnderWay() const {
    return static_cast<std::size_t>(
        std::count_if(listings_.begin(), listings_.end(), [](const auto& entry) { return !entry.second.done; }));
}

std::optional<Bytes> Connection::State::uncPath(const std::string& share) const {
    std::optional<Bytes> path = utf16leFromUtf8("\\\\" + address_ + "\\" + share);
    if (path && path->size() > kMaxName) return std::nullopt;
    return path;
}

Connection::State::Tree* Connection::State::treeFor(const std::string& share) {
    const auto found =
        std::find_if(trees_.begin(), trees_.end(), [&](const Tree& tree) { return tree.share == share; });
    return found == trees_.end() ? nullptr : &*found;
}

Connection::ListingId Connection::State::start(const std::string& share, const std::string& folder) {
    const ListingId id = nextListing_++;
    Listing& listing = listings_[id];
    listing.share = share;
    const std::optional<Bytes> unc = uncPath(share);
    const std::optional<Bytes> path = folderPath(folder);
    if (broken_ || closing_) {
        finish(id, broken_.value_or(Failure::Refused));
    } else if (!plainName(share) || !unc) {
        finish(id, Failure::BadShareName);
    } else if (!path) {
        finish(id, Failure::NotFound);
    } else {
        listing.path = *path;
        if (share != currentShare_) {
            currentShare_ = share;
            letGoOfIdleTrees();
        }
        dispatch(id);
        sendQueued();
    }
    return id;
}

void Connection::State::dispatch(ListingId id) {
    Listing& listing = listings_.at(id);
    Tree* tree = treeFor(listing.share);
    if (!tree) {
        if (trees() >= kMaxTrees) {
            waitingForTree_.push_back(id);
            return;
        }
        tree = &trees_.emplace_back();
        tree->share = listing.share;
        queue_.push_back({Step::Kind::ConnectTree, 0, listing.share});
    }
    ++tree->users;
    listing.holdsTree = true;
    if (tree->ready)
        queue_.push_back({Step::Kind::Open, id});
    else
        tree->waiting.push_back(id);
}

void Connection::State::letGoOfIdleTrees() {
    for (auto tree = trees_.begin(); tree != trees_.end();) {
        if (tree->ready && tree->users == 0 && tree->share != currentShare_) {
            // The disconnect closes the tree's handles: closes not yet sent are saved.
            const std::uint32_t id = tree->id;
            std::erase_if(queue_, [id](const Step& step) { return step.kind == Step::Kind::Close && step.treeId == id; });
            queue_.push_back({Step::Kind::DisconnectTree, 0, {}, id});
            ++treesLeaving_;
            tree = trees_.erase(tree);
        } else {
            ++tree;
        }
    }
}

void Connection::State::finish(ListingId id, std::optional<Failure> failure) {
    const auto found = listings_.find(id);
    if (found == listings_.end() || found->second.done) return;
    Listing& listing = found->second;
    listing.done = true;
    listing.failure = failure;
    if (listing.holdsTree) {
        listing.holdsTree = false;
        if (Tree* tree = treeFor(listing.share)) --tree->users;
        letGoOfIdleTrees();
    }
    if (listing.discarded) listings_.erase(found);
}

void Connection::State::fail(Failure failure) {
    if (!broken_) broken_ = failure;
    queue_.clear();
    parked_.clear();
    expected_.clear();
    trees_.clear();
    treesLeaving_ = 0;
    waitingForTree_.clear();
    for (auto entry = listings_.begin(); entry != listings_.end();) {
        Listing& listing = entry->second;
        if (!listing.done) {
            listing.done = true;
            listing.holdsTree = false;
            listing.failure = *broken_;
        }
        entry = listing.discarded ? listings_.erase(entry) : std::next(entry);
    }
    if (shareList_) shareList_->fail(*broken_);
}

std::uint32_t Connection::State::queryLength(std::uint32_t credits) const {
    return std::min(maxOutput_, std::max<std::uint32_t>(credits, 1) * kCreditUnit);
}

bool Connection::State::sendStep(const Step& step) {
    const std::uint32_t credits = channel_.credits();
    if (credits == 0) return false;
    switch (step.kind) {
    case Step::Kind::ConnectTree: {
        expect(channel_.send({{Command::TreeConnect, treeConnectRequest(*uncPath(step.share))}}),
               {{Expect::Kind::TreeConnect, 0, step.share}});
        return true;
    }
    case Step::Kind::Open:
    case Step::Kind::Query: {
        const auto found = listings_.find(step.listing);
        const Tree* tree = found == listings_.end() ? nullptr : treeFor(found->second.share);
        if (!tree || found->second.done) return true; // nothing left to do
        if (step.kind == Step::Kind::Open)
            sendOpen(step.listing, found->second.path, tree->id, credits);
        else
            sendQuery(step.listing, *found->second.handle, tree->id, credits);
        return true;
    }
    case Step::Kind::Close:
        expect(channel_.send({{Command::Close, closeRequest(step.handle), step.treeId}}), {{Expect::Kind::Close}});
        return true;
    case Step::Kind::DisconnectTree:
        expect(channel_.send({{Command::TreeDisconnect, emptyRequest(), step.treeId}}),
               {{Expect::Kind::TreeDisconnect}});
        return true;
    case Step::Kind::Logoff:
        expect(channel_.send({{Command::Logoff, emptyRequest()}}), {{Expect::Kind::Logoff}});
        return true;
    case Step::Kind::ShareList:
        if (shareListUnderWay()) sendShareListStep(credits);
        return true;
    }
    return true;
}

void Connection::State::sendShareListStep(std::uint32_t credits) {
    ShareList::Step step = shareList_->next(credits);
    if (step.requests.empty()) return;
    std::vector<Expect> expects;
    for (const ShareList::Part part : step.parts) expects.push_back({.kind = Expect::Kind::ShareList, .part = part});
    expect(channel_.send(std::move(step.requests)), expects);
}

void Connection::State::sendOpen(ListingId id, const Bytes& path, std::uint32_t treeId, std::uint32_t credits) {
    std::vector<Request> compound;
    compound.push_back({Command::Create, openFolderRequest(path), treeId});
    if (credits < 2) {
        expect(channel_.send(std::move(compound)), {{Expect::Kind::Create, id}});
        return;
    }
    // A small folder is read in one round trip: the second query finds no more files.
    const bool both = credits >= 3;
    const std::uint32_t asked = queryLength(both ? credits - 2 : 1);
    compound.push_back({Command::QueryDirectory, queryDirectoryRequest(kRelatedFileId, asked), treeId, asked});
    std::vector<Expect> expects = {{Expect::Kind::Create, id, {}, 0, true},
                                   {Expect::Kind::Query, id, {}, asked, false, both}};
    if (both) {
        compound.push_back(
            {Command::QueryDirectory, queryDirectoryRequest(kRelatedFileId, kCreditUnit), treeId, kCreditUnit});
        expects.push_back({Expect::Kind::Query, id, {}, kCreditUnit, false, false, true});
    }
    expect(channel_.send(std::move(compound)), expects);
}

void Connection::State::sendQuery(ListingId id, FileId handle, std::uint32_t treeId, std::uint32_t credits) {
    const std::uint32_t asked = queryLength(credits);
    expect(channel_.send({{Command::QueryDirectory, queryDirectoryRequest(handle, asked), treeId, asked}}),
           {{Expect::Kind::Query, id, {}, asked}});
}

void Connection::State::expect(const Channel::Sent& sent, const std::vector<Expect>& replies) {
    for (std::size_t i = 0; i < replies.size(); ++i) expected_[sent.messageIds.at(i)] = replies[i];
}

void Connection::State::sendQueued() {
    while (!broken_ && !queue_.empty() && channel_.inFlight() < kMaxInFlight && sendStep(queue_.front()))
        queue_.pop_front();
}

std::optional<Failure> Connection::State::receive(Deadline deadline, Clock::duration silence, Deadline since,
                                           const Channel::ReplyHandler& handler) {
    const Transport& transport = channel_.transport();
    for (;;) {
        // Silence counts from the last bytes heard, not the last whole reply: a large
        // reply over a slow, lossy link arrives for longer than the server may be silent.
        const Deadline heard = std::max(since, transport.lastHeard());
        const Clock::duration patience =
            transport.patience(channel_.anyPending() ? std::max(silence, kPendingSilence) : silence);
        const Deadline quietUntil = deadline - heard > patience ? heard + patience : deadline;
        const std::optional<Failure> failure = channel_.receive(quietUntil, handler);
        if (failure != Failure::NoAnswer || transport.lastHeard() <= heard || Clock::now() >= deadline) return failure;
    }
}

std::optional<Failure> Connection::State::pump(Deadline deadline, Clock::duration silence, Deadline since) {
    sendQueued();
    // Nothing under way and nothing that can go: the server granted no credits to go on with.
    if (channel_.inFlight() == 0) return Failure::ProtocolError;
    return receive(deadline, silence, since, [this](const Channel::Reply& reply) { onReply(reply); });
}

void Connection::State::onReply(const Channel::Reply& reply) {
    const auto found = expected_.find(reply.header.messageId);
    if (found == expected_.end()) return;
    const Expect expect = found->second;
    expected_.erase(found);
    switch (expect.kind) {
    case Expect::Kind::TreeConnect: onTreeConnect(expect, reply); break;
    case Expect::Kind::Create: onCreate(expect, reply); break;
    case Expect::Kind::Query: onQuery(expect, reply); break;
    case Expect::Kind::TreeDisconnect: onTreeGone(expect); break;
    case Expect::Kind::Logoff: loggedOff_ = true; break;
    case Expect::Kind::Close: break;
    case Expect::Kind::ShareList:
        if (shareList_) {
            shareList_->onReply(expect.part, reply);
            queueShareListWork();
        }
        break;
    }
}

void Connection::State::onTreeConnect(const Expect& expect, const Channel::Reply& reply) {
    Tree* tree = treeFor(expect.share);
    const bool connected = reply.header.status == status::kSuccess;
    // Nothing more goes to a share that wants encryption, its disconnect included: the
    // server answers that encrypted. Logging off lets go of it.
    bool sealed = false;
    const std::optional<Failure> failure = treeRefusal(reply.header.status, reply.message, shareType::kDisk, sealed);
    if (connected && (failure || !tree) && !sealed) {
        queue_.push_back({Step::Kind::DisconnectTree, 0, {}, reply.header.treeId});
        ++treesLeaving_;
    }
    if (!tree) return;
    if (!failure) {
        tree->id = reply.header.treeId;
        tree->ready = true;
        for (const ListingId id : tree->waiting) queue_.push_back({Step::Kind::Open, id});
        tree->waiting.clear();
        return;
    }
    const std::vector<ListingId> waiting = std::move(tree->waiting);
    trees_.remove_if([&](const Tree& t) { return &t == tree; });
    for (const ListingId id : waiting) {
        listings_.at(id).holdsTree = false;
        finish(id, failure);
    }
    retryWaitingForTree();
}

void Connection::State::onTreeGone(const Expect&) {
    if (treesLeaving_ > 0) --treesLeaving_;
    retryWaitingForTree();
}

void Connection::State::retryWaitingForTree() {
    std::deque<ListingId> waiting;
    waiting.swap(waitingForTree_);
    for (const ListingId id : waiting) dispatch(id);
}

void Connection::State::onCreate(const Expect& expect, const Channel::Reply& reply) {
    const auto found = listings_.find(expect.listing);
    if (found == listings_.end() || found->second.done) return;
    if (reply.header.status != status::kSuccess) {
        finish(expect.listing, status::failureOf(reply.header.status));
        return;
    }
    const std::optional<FileId> handle = parseCreateReply(reply.message);
    if (!handle) {
        finish(expect.listing, Failure::ProtocolError);
        return;
    }
    found->second.handle = *handle;
    if (!expect.withNext) queue_.push_back({Step::Kind::Query, expect.listing});
}

void Connection::State::onQuery(const Expect& expect, const Channel::Reply& reply) {
    const auto found = listings_.find(expect.listing);
    if (found == listings_.end() || found->second.done || !found->second.handle) return;
    Listing& listing = found->second;
    if (expect.second && !listing.queried) {
        listing.early.emplace(reply.header, Bytes(reply.message.begin(), reply.message.end()));
        return;
    }
    onEntries(expect.listing, reply.header.status, reply.message, expect.asked, expect.followed);
    const auto again = listings_.find(expect.listing);
    if (again == listings_.end() || again->second.done || !again->second.early) return;
    const auto [header, message] = std::move(*again->second.early);
    again->second.early.reset();
    onEntries(expect.listing, header.status, message, kCreditUnit, false);
}

void Connection::State::onEntries(ListingId id, std::uint32_t code, ByteView message, std::uint32_t asked, bool followed) {
    Listing& listing = listings_.at(id);
    const bool first = !listing.queried;
    listing.queried = true;
    bool givenUp = false;
    if (code == status::kSuccess) {
        const std::optional<ByteView> buffer = parseQueryDirectoryReply(message, asked);
        const std::size_t before = listing.entries.size();
        if (buffer) {
            listing.bytes += buffer->size();
            listing.held += buffer->size();
        }
        if (buffer && listing.bytes <= kMaxListingBytes && parseDirectoryEntries(*buffer, listing.entries)) {
            listing.received += listing.entries.size() - before;
            if (listing.received <= kMaxEntries) {
                // A listing given up while a query of the opening compound is still
                // out closes once that one is in.
                if (followed) return;
                if (!listing.discarded) {
                    askForMore(id);
                    return;
                }
                givenUp = true;
            }
        }
    }
    queue_.push_back({Step::Kind::Close, 0, {}, treeFor(listing.share)->id, *listing.handle});
    if (givenUp || code == status::kNoMoreFiles || (code == status::kNoSuchFile && first))
        finish(id, std::nullopt);
    else if (code == status::kSuccess)
        finish(id, Failure::ProtocolError);
    else
        finish(id, status::failureOf(code));
}

void Connection::State::queueShareListWork() {
    if (const std::optional<std::uint32_t> tree = shareList_->treeToLetGo()) {
        queue_.push_back({Step::Kind::DisconnectTree, 0, {}, *tree});
        ++treesLeaving_;
    }
    if (shareList_->stepWaiting()) queue_.push_back({Step::Kind::ShareList});
}

bool Connection::State::shareListUnderWay() const { return shareList_ && !shareList_->done(); }

void Connection::State::startShareList() {
    if (shareListUnderWay()) return;
    shareList_ = std::make_unique<ShareList>(*uncPath(kIpcShare), "\\\\" + address_);
    if (broken_ || closing_) {
        shareList_->fail(broken_.value_or(Failure::Refused));
        return;
    }
    queueShareListWork();
    sendQueued();
}

void Connection::State::advance(Deadline deadline) {
    while (shareListUnderWay()) {
        const std::optional<Failure> failure = pump(deadline);
        if (failure == Failure::NoAnswer) return;
        if (failure) fail(*failure);
    }
}

Outcome<std::vector<ShareEntry>> Connection::State::takeShareList(Deadline deadline, Clock::duration silence) {
    if (!shareList_) startShareList();
    pumpUntil([this] { return shareList_->done(); }, deadline, silence);
    const std::unique_ptr<ShareList> list = std::move(shareList_);
    return list->take();
}

void Connection::State::pumpUntil(const std::function<bool()>& done, Deadline deadline, Clock::duration silence) {
    const Deadline start = Clock::now();
    while (!done())
        if (const std::optional<Failure> failure = pump(deadline, silence, start)) fail(*failure);
}

Outcome<Entries> Connection::State::take(ListingId id, Deadline deadline, Clock::duration silence) {
    auto found = listings_.find(id);
    if (found == listings_.end()) throw std::invalid_argument("take: no such listing under way");
    want(id);
    pumpUntil([&] { return found->second.done; }, deadline, silence);
    Listing listing = std::move(found->second);
    listings_.erase(found);
    resumeParked();
    if (listing.failure) return *listing.failure;
    return std::move(listing.entries);
}

Outcome<Entries> Connection::State::takeSome(ListingId id, Deadline deadline, Clock::duration silence, bool& done) {
    auto found = listings_.find(id);
    if (found == listings_.end()) throw std::invalid_argument("takeSome: no such listing under way");
    want(id);
    pumpUntil([&] { return found->second.done || !found->second.entries.empty(); }, deadline, silence);
    done = found->second.done;
    if (done) {
        Listing listing = std::move(found->second);
        listings_.erase(found);
        resumeParked();
        if (listing.failure) return *listing.failure;
        return std::move(listing.entries);
    }
    Entries entries = std::move(found->second.entries);
    found->second.entries.clear();
    found->second.held = 0;
    resumeParked();
    // The next query goes now, so the server works while the caller handles these.
    sendQueued();
    return entries;
}

void Connection::State::discard(ListingId id) {
    const auto found = listings_.find(id);
    if (found == listings_.end()) return;
    if (found->second.done) {
        listings_.erase(found);
        resumeParked();
        return;
    }
    found->second.discarded = true;
    // A parked listing has no reply coming that would close it.
    const auto parked = std::find(parked_.begin(), parked_.end(), id);
    if (parked != parked_.end()) {
        parked_.erase(parked);
        queue_.push_back({Step::Kind::Close, 0, {}, treeFor(found->second.share)->id, *found->second.handle});
        finish(id, std::nullopt);
    }
}

void Connection::State::askForMore(ListingId id) {
    if (id != wanted_ && heldBytes() >= kMaxHeldBytes)
        parked_.push_back(id);
    else
        queue_.push_back({Step::Kind::Query, id});
}

void Connection::State::want(ListingId id) {
    wanted_ = id;
    // One that waits for a tree may wait for one that parked listings hold: they go on
    // to their end and let go of it.
    resumeParked(std::find(waitingForTree_.begin(), waitingForTree_.end(), id) != waitingForTree_.end());
}

void Connection::State::resumeParked(bool all) {
    for (auto id = parked_.begin(); id != parked_.end();) {
        if (all || *id == wanted_ || heldBytes() < kMaxHeldBytes) {
            queue_.push_back({Step::Kind::Query, *id});
            id = parked_.erase(id);
        } else {
            ++id;
        }
    }
}

std::size_t Connection::State::heldBytes() const {
    std::size_t held = 0;
    for (const auto& entry : listings_) held += entry.second.held;
    return held;
}

Outcome<Entries> Connection::State::list(const std::string& share, const std::string& folder, Deadline deadline) {
    return take(start(share, folder), deadline);
}

void Connection::State::close(Deadline deadline) {
    if (!broken_ && !closing_) {
        closing_ = true;
        queue_.clear();
        parked_.clear();
        waitingForTree_.clear();
        for (auto& [id, listing] : listings_) {
            if (listing.done) continue;
            listing.done = true;
            listing.holdsTree = false;
            listing.failure = Failure::Refused;
        }
        for (const Tree& tree : trees_)
            if (tree.ready) queue_.push_back({Step::Kind::DisconnectTree, 0, {}, tree.id});
        trees_.clear();
        if (shareListUnderWay()) {
            shareList_->fail(Failure::Refused);
            queueShareListWork();
        }
        queue_.push_back({Step::Kind::Logoff});
        while (!loggedOff_)
            if (pump(deadline)) break;
    }
    fail(Failure::Refused);
}

Connection::Connection(Key, std::unique_ptr<State> state) : state_(std::move(state)) {}

Connection::~Connection() = default;

Connection::ListingId Connection::start(const std::string& share, const std::string& folder) {
    return state_->start(share, folder);
}

Outcome<Entries> Connection::take(ListingId listing, Deadline deadline, Clock::duration silence) {
    return state_->take(listing, deadline, silence);
}

Outcome<Entries> Connection::takeSome(ListingId listing, Deadline deadline, Clock::duration silence, bool& done) {
    return state_->takeSome(listing, deadline, silence, done);
}

void Connection::discard(ListingId listing) { state_->discard(listing); }

Outcome<Entries> Connection::list(const std::string& share, const std::string& folder, Deadline deadline) {
    return state_->list(share, folder, deadline);
}

void Connection::startShareList() { state_->startShareList(); }

void Connection::advance(Deadline deadline) { state_->advance(deadline); }

Outcome<std::vector<ShareEntry>> Connection::takeShareList(Deadline deadline, Clock::duration silence) {
    return state_->takeShareList(deadline, silence);
}

bool Connection::shareListUnderWay() const { return state_->shareListUnderWay(); }

void Connection::close(Deadline deadline) { state_->close(deadline); }

bool Connection::usable() const { return state_->usable(); }

bool Connection::guest() const { return state_->guest(); }

std::uint16_t Connection::dialect() const { return state_->dialect(); }

bool Connection::signing() const { return state_->signing(); }

int Connection::socket() const { return state_->socket(); }

bool Connection::sending() const { return state_->sending(); }

std::size_t Connection::trees() const { return state_->trees(); }

std::size_t Connection::listingsUnderWay() const { return state_->listingsUnderWay(); }

std::size_t Connection::heldBytes() const { return state_->heldBytes(); }

} // namespace platform::smb2

#include "platform/posix/smb2/Connection.h"

#include "platform/posix/smb2/Crypto.h"
#include "platform/posix/smb2/DceRpc.h"
#include "platform/posix/smb2/NamedPipe.h"
#include "platform/posix/smb2/Negotiate.h"
#include "platform/posix/smb2/NtStatus.h"
#include "platform/posix/smb2/PreauthHash.h"
#include "platform/posix/smb2/SessionSetup.h"
#include "platform/posix/smb2/Spnego.h"
#include "platform/posix/smb2/Tree.h"
#include "platform/posix/smb2/Utf16.h"
#include "platform/posix/smb2/ValidateNegotiate.h"

#include <arpa/inet.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <utility>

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

// The share list: NetrShareEnum of the srvsvc pipe on the IPC$ share.
constexpr char kIpcShare[] = "IPC$";
constexpr char16_t kServerService[] = u"srvsvc";
constexpr std::uint32_t kBindCallId = 1;
// The most a pipe answer hands over at once; servers send 4,280-byte fragments.
constexpr std::uint32_t kPipeAnswer = kCreditUnit;
// Share lists the server says go on: one that never ends stops here.
constexpr int kShareRounds = 64;
// The most a share list's answers may add up to (Samba's list of 2,001 shares is 141 KB).
constexpr std::size_t kMaxShareListBytes = std::size_t{16} * 1024 * 1024;
// ERROR_ACCESS_DENIED, as NetrShareEnum's result and as an RPC fault.
constexpr std::uint32_t kAccessDeniedError = 5;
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

// Why a tree connect reply leaves a share of `type` unusable, if it does; `sealed` tells
// a share that wants encryption, to which nothing more may go.
std::optional<Failure> treeRefusal(const Channel::Reply& reply, std::uint8_t type, bool& sealed) {
    const bool connected = reply.header.status == status::kSuccess;
    const std::optional<TreeConnectReply> share = parseTreeConnectReply(reply.message);
    sealed = connected && share && (share->shareFlags & shareFlag::kEncryptData);
    if (!connected) return status::failureOf(reply.header.status);
    if (!share) return Failure::ProtocolError;
    if (share->shareType != type) return type == shareType::kDisk ? Failure::NotFound : Failure::ProtocolError;
    if (sealed || (share->shareFlags & (shareFlag::kDfs | shareFlag::kDfsRoot)) ||
        (share->capabilities & shareCapability::kDfs))
        return Failure::FallBack;
    return std::nullopt;
}

Request pipeTransceive(FileId pipe, const Bytes& message, std::uint32_t treeId) {
    return {Command::Ioctl, transceiveRequest(pipe, message, kPipeAnswer), treeId,
            std::max(static_cast<std::uint32_t>(message.size()), kPipeAnswer)};
}

} // namespace

struct Connection::Tree {
    std::string share;
    std::uint32_t id = 0;
    bool ready = false;
    std::size_t users = 0; // listings that hold it or wait for it
    std::vector<ListingId> waiting;
};

struct Connection::Listing {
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

struct Connection::ShareList {
    std::uint32_t treeId = 0;
    bool treeReady = false;
    std::optional<FileId> pipe;
    std::uint32_t callId = kBindCallId;
    std::optional<RpcResponse> answer;
    std::uint32_t resume = 0;
    int rounds = 0;
    std::size_t bytes = 0; // of the answers read
    std::vector<ShareEntry> shares;
    bool done = false;
    std::optional<Failure> failure;
};

struct Connection::Step {
    // The Pipe steps read the share list.
    enum class Kind {
        ConnectTree,
        Open,
        Query,
        Close,
        DisconnectTree,
        Logoff,
        PipeTree,
        PipeOpen,
        PipeBind,
        PipeAsk,
        PipeRead,
    };
    Kind kind = Kind::Open;
    ListingId listing = 0;
    std::string share{};
    std::uint32_t treeId = 0;
    FileId handle{};
};

struct Connection::Expect {
    enum class Kind {
        TreeConnect,
        TreeDisconnect,
        Create,
        Query,
        Close,
        Logoff,
        PipeTree,
        PipeOpen,
        PipeBind,
        PipeAnswer, // a transceive or read of the share list's answer
    };
    Kind kind = Kind::Close;
    ListingId listing = 0;
    std::string share{};
    std::uint32_t asked = 0;
    bool withNext = false;  // a CREATE whose QUERY_DIRECTORY or bind went with it
    bool followed = false;  // a QUERY_DIRECTORY with the next one already on its way
    bool second = false;    // that next one
};

Connection::Connection(Key, Channel channel) : channel_(std::move(channel)) {}

Connection::~Connection() = default;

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
    return begin(Channel(std::move(transport.value())), address, credentials, deadline, silence);
}

Outcome<std::unique_ptr<Connection>> Connection::takeOver(UniqueFd socket, const std::string& address,
                                                          const Credentials& credentials, Deadline deadline,
                                                          Clock::duration silence, SocketWait wait) {
    return begin(Channel(Transport::adopt(std::move(socket), std::move(wait)), 1), address, credentials, deadline, silence);
}

Outcome<std::unique_ptr<Connection>> Connection::begin(Channel channel, const std::string& address,
                                                       const Credentials& credentials, Deadline deadline,
                                                       Clock::duration silence) {
    auto connection = std::make_unique<Connection>(Key{}, std::move(channel));
    connection->address_ = address;
    connection->logonSilence_ = silence;
    if (const std::optional<Failure> failure = connection->negotiate(deadline, credentials)) return *failure;
    return connection;
}

Outcome<Bytes> Connection::roundTrip(Request request, Deadline deadline, Header& header, Bytes& sent) {
    if (channel_.credits() < channel_.cost(request)) return Failure::ProtocolError;
    sent = channel_.send({std::move(request)}).frame;
    const Deadline since = Clock::now();
    std::optional<Bytes> message;
    while (!message) {
        const std::optional<Failure> failure = receive(deadline, logonSilence_, since, [&](const Channel::Reply& got) {
            header = got.header;
            message.emplace(got.message.begin(), got.message.end());
        });
        if (failure) return *failure;
    }
    return std::move(*message);
}

std::optional<Failure> Connection::negotiate(Deadline deadline, const Credentials& credentials) {
    NegotiateOffer offer;
    randomBytes(offer.clientGuid);
    randomBytes(offer.salt);
    Header reply;
    Bytes sent;
    Outcome<Bytes> answer = roundTrip({Command::Negotiate, negotiateRequest(offer)}, deadline, reply, sent);
    // A server that speaks SMB1 only answers in SMB1 or hangs up.
    if (!answer.ok()) return answer.failure() == Failure::Refused ? Failure::FallBack : answer.failure();
    if (reply.status != status::kSuccess) return Failure::FallBack;
    const std::optional<NegotiateReply> negotiated = parseNegotiateReply(answer.value());
    if (!negotiated || negotiated->maxTransactSize < 4096) return Failure::ProtocolError;
    dialect_ = negotiated->dialect;
    NegotiateReply negotiatedFacts = *negotiated;
    negotiatedFacts.securityBlob = {}; // it lives no longer than this answer
    PreauthHash preauth;
    if (dialect_ == dialect::k311) {
        preauth.add(sent);
        preauth.add(answer.value());
    }
    const bool multiCredit = dialect_ >= dialect::k210 && (negotiated->capabilities & capability::kLargeMtu);
    channel_.allowMultiCredit(multiCredit);
    maxOutput_ = std::min(negotiated->maxTransactSize, multiCredit ? kMaxOutput : kCreditUnit);
    // The largest frame: the opening compound's two directory replies.
    channel_.setReceiveLimit(maxOutput_ + kCreditUnit + kFrameSlack);
    const std::optional<bool> ntlm = hintOffersNtlm(negotiated->securityBlob);
    if (!ntlm) return Failure::ProtocolError;
    if (!*ntlm) return Failure::FallBack;

    LogonRandomness randomness;
    randomBytes(randomness.clientChallenge);
    randomBytes(randomness.exportedSessionKey);
    randomness.time = filetimeNow();
    NtlmLogon logon(credentials, randomness, "cifs/" + address_);
    // A logon with a password is one to protect: the server must sign, its last
    // SESSION_SETUP reply included. Without one (anonymous, or a guest logon by name)
    // anyone could compute the key, so there is nothing a signature would prove.
    const bool secret = !logon.anonymous() && !credentials.password.empty();
    const std::uint8_t signingMode =
        secret ? securityMode::kSigningEnabled | securityMode::kSigningRequired : securityMode::kSigningEnabled;

    answer = roundTrip({Command::SessionSetup, sessionSetupRequest(logon.start(), signingMode)}, deadline, reply, sent);
    if (!answer.ok()) return answer.failure();
    if (reply.status != status::kMoreProcessingRequired)
        return reply.status == status::kSuccess ? Failure::ProtocolError : status::failureOf(reply.status);
    preauth.add(sent);
    preauth.add(answer.value());
    channel_.setSession(reply.sessionId);
    const std::optional<SessionSetupReply> challenge = parseSessionSetupReply(answer.value());
    if (!challenge) return Failure::ProtocolError;
    const Outcome<Bytes> authenticate = logon.answer(challenge->token);
    if (!authenticate.ok()) return authenticate.failure();

    answer = roundTrip({Command::SessionSetup, sessionSetupRequest(authenticate.value(), signingMode)}, deadline,
                       reply, sent);
    if (!answer.ok()) return answer.failure();
    preauth.add(sent);
    if (reply.status != status::kSuccess) return status::failureOf(reply.status);
    const std::optional<SessionSetupReply> accepted = parseSessionSetupReply(answer.value());
    if (!accepted || reply.sessionId != channel_.session()) return Failure::ProtocolError;
    const MessageSigner signer(dialect_, logon.sessionKey(), preauth.value());
    const bool signedReply = (reply.flags & flags::kSigned) != 0;
    if (secret) {
        // A password went: nothing this reply says counts before its signature shows
        // that the server holds the key it made. A guest or anonymous answer cannot
        // carry one, and would turn signing off for the rest of the session.
        if (!signedReply || !signer.verify(answer.value())) return Failure::ProtocolError;
        if (accepted->sessionFlags & (sessionFlag::kGuest | sessionFlag::kNull)) return Failure::ProtocolError;
    }
    if (accepted->sessionFlags & sessionFlag::kEncryptData) return Failure::FallBack;
    guest_ = (accepted->sessionFlags & sessionFlag::kGuest) != 0;
    if (const std::optional<Failure> failure = logon.finish(accepted->token)) return failure;
    // Guests and anonymous sessions have no key to sign with.
    if (logon.anonymous() || guest_ || (accepted->sessionFlags & sessionFlag::kNull)) return std::nullopt;
    if ((dialect_ == dialect::k311 && !signedReply) || (signedReply && !signer.verify(answer.value())))
        return Failure::ProtocolError;
    channel_.setSigner(signer);
    // 3.1.1 has the pre-authentication hash in its key; 3.0 and 3.0.2 ask the server.
    if (dialect_ == dialect::k300 || dialect_ == dialect::k302)
        return validateNegotiate(offer, negotiatedFacts, deadline);
    return std::nullopt;
}

std::optional<Failure> Connection::validateNegotiate(const NegotiateOffer& offer, const NegotiateReply& negotiated,
                                                     Deadline deadline) {
    // The request needs a tree; IPC$ is there for any user. Whatever goes wrong on the
    // way leaves the negotiate unconfirmed, which no signed session may stay.
    Header reply;
    Bytes sent;
    const auto failed = [](const Outcome<Bytes>& answer) {
        return answer.failure() == Failure::NoAnswer ? Failure::NoAnswer : Failure::ProtocolError;
    };
    Outcome<Bytes> answer = roundTrip({Command::TreeConnect, treeConnectRequest(*uncPath(kIpcShare))}, deadline,
                                      reply, sent);
    if (!answer.ok()) return failed(answer);
    if (reply.status != status::kSuccess || !parseTreeConnectReply(answer.value())) return Failure::ProtocolError;
    const std::uint32_t treeId = reply.treeId;
    answer = roundTrip({Command::Ioctl, validateNegotiateRequest(offer), treeId}, deadline, reply, sent);
    if (!answer.ok()) return failed(answer);
    if (const std::optional<Failure> failure = checkValidateNegotiateReply(reply.status, answer.value(), negotiated))
        return failure;
    answer = roundTrip({Command::TreeDisconnect, emptyRequest(), treeId}, deadline, reply, sent);
    if (!answer.ok()) return answer.failure();
    return std::nullopt;
}

std::size_t Connection::trees() const { return trees_.size() + treesLeaving_; }

std::size_t Connection::listingsUnderWay() const {
    return static_cast<std::size_t>(
        std::count_if(listings_.begin(), listings_.end(), [](const auto& entry) { return !entry.second.done; }));
}

std::optional<Bytes> Connection::uncPath(const std::string& share) const {
    std::optional<Bytes> path = utf16leFromUtf8("\\\\" + address_ + "\\" + share);
    if (path && path->size() > kMaxName) return std::nullopt;
    return path;
}

Connection::Tree* Connection::treeFor(const std::string& share) {
    const auto found =
        std::find_if(trees_.begin(), trees_.end(), [&](const Tree& tree) { return tree.share == share; });
    return found == trees_.end() ? nullptr : &*found;
}

Connection::ListingId Connection::start(const std::string& share, const std::string& folder) {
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

void Connection::dispatch(ListingId id) {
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

void Connection::letGoOfIdleTrees() {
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

void Connection::finish(ListingId id, std::optional<Failure> failure) {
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

void Connection::fail(Failure failure) {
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
    if (shareListUnderWay()) {
        shareList_->done = true;
        shareList_->failure = *broken_;
    }
}

std::uint32_t Connection::queryLength(std::uint32_t credits) const {
    return std::min(maxOutput_, std::max<std::uint32_t>(credits, 1) * kCreditUnit);
}

bool Connection::sendStep(const Step& step) {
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
    case Step::Kind::PipeTree:
    case Step::Kind::PipeOpen:
    case Step::Kind::PipeBind:
    case Step::Kind::PipeAsk:
    case Step::Kind::PipeRead:
        if (shareListUnderWay()) sendPipeStep(step, credits);
        return true;
    }
    return true;
}

void Connection::sendPipeStep(const Step& step, std::uint32_t credits) {
    ShareList& list = *shareList_;
    switch (step.kind) {
    case Step::Kind::PipeTree:
        expect(channel_.send({{Command::TreeConnect, treeConnectRequest(*uncPath(kIpcShare))}}),
               {{Expect::Kind::PipeTree}});
        return;
    case Step::Kind::PipeOpen: {
        // The bind goes with the open where the credits allow: a round trip less.
        const bool withBind = credits >= 2;
        std::vector<Request> compound{{Command::Create, openPipeRequest(utf16le(kServerService)), list.treeId}};
        std::vector<Expect> expects{{Expect::Kind::PipeOpen, 0, {}, 0, withBind}};
        if (withBind) {
            compound.push_back(pipeTransceive(kRelatedFileId, rpcBindRequest(kBindCallId), list.treeId));
            expects.push_back({Expect::Kind::PipeBind});
        }
        expect(channel_.send(std::move(compound)), expects);
        return;
    }
    case Step::Kind::PipeBind:
        expect(channel_.send({pipeTransceive(*list.pipe, rpcBindRequest(kBindCallId), list.treeId)}),
               {{Expect::Kind::PipeBind}});
        return;
    case Step::Kind::PipeAsk: {
        list.answer.emplace(++list.callId);
        const Bytes ask =
            rpcRequest(list.callId, kNetShareEnumOpnum, netShareEnumRequest("\\\\" + address_, list.resume));
        expect(channel_.send({pipeTransceive(*list.pipe, ask, list.treeId)}), {{Expect::Kind::PipeAnswer}});
        return;
    }
    case Step::Kind::PipeRead:
        expect(channel_.send({{Command::Read, readRequest(*list.pipe, kPipeAnswer), list.treeId, kPipeAnswer}}),
               {{Expect::Kind::PipeAnswer}});
        return;
    default: return;
    }
}

void Connection::sendOpen(ListingId id, const Bytes& path, std::uint32_t treeId, std::uint32_t credits) {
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

void Connection::sendQuery(ListingId id, FileId handle, std::uint32_t treeId, std::uint32_t credits) {
    const std::uint32_t asked = queryLength(credits);
    expect(channel_.send({{Command::QueryDirectory, queryDirectoryRequest(handle, asked), treeId, asked}}),
           {{Expect::Kind::Query, id, {}, asked}});
}

void Connection::expect(const Channel::Sent& sent, const std::vector<Expect>& replies) {
    for (std::size_t i = 0; i < replies.size(); ++i) expected_[sent.messageIds.at(i)] = replies[i];
}

void Connection::sendQueued() {
    while (!broken_ && !queue_.empty() && channel_.inFlight() < kMaxInFlight && sendStep(queue_.front()))
        queue_.pop_front();
}

std::optional<Failure> Connection::receive(Deadline deadline, Clock::duration silence, Deadline since,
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

std::optional<Failure> Connection::pump(Deadline deadline, Clock::duration silence, Deadline since) {
    sendQueued();
    // Nothing under way and nothing that can go: the server granted no credits to go on with.
    if (channel_.inFlight() == 0) return Failure::ProtocolError;
    return receive(deadline, silence, since, [this](const Channel::Reply& reply) { onReply(reply); });
}

void Connection::onReply(const Channel::Reply& reply) {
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
    case Expect::Kind::PipeTree: onPipeTree(reply); break;
    case Expect::Kind::PipeOpen: onPipeOpen(expect, reply); break;
    case Expect::Kind::PipeBind: onPipeBind(reply); break;
    case Expect::Kind::PipeAnswer: onPipeAnswer(reply); break;
    }
}

void Connection::onTreeConnect(const Expect& expect, const Channel::Reply& reply) {
    Tree* tree = treeFor(expect.share);
    const bool connected = reply.header.status == status::kSuccess;
    // Nothing more goes to a share that wants encryption, its disconnect included: the
    // server answers that encrypted. Logging off lets go of it.
    bool sealed = false;
    const std::optional<Failure> failure = treeRefusal(reply, shareType::kDisk, sealed);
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

void Connection::onTreeGone(const Expect&) {
    if (treesLeaving_ > 0) --treesLeaving_;
    retryWaitingForTree();
}

void Connection::retryWaitingForTree() {
    std::deque<ListingId> waiting;
    waiting.swap(waitingForTree_);
    for (const ListingId id : waiting) dispatch(id);
}

void Connection::onCreate(const Expect& expect, const Channel::Reply& reply) {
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

void Connection::onQuery(const Expect& expect, const Channel::Reply& reply) {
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

void Connection::onEntries(ListingId id, std::uint32_t code, ByteView message, std::uint32_t asked, bool followed) {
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

void Connection::onPipeTree(const Channel::Reply& reply) {
    bool sealed = false;
    const std::optional<Failure> failure = treeRefusal(reply, shareType::kPipe, sealed);
    if (shareListUnderWay() && !failure) {
        shareList_->treeId = reply.header.treeId;
        shareList_->treeReady = true;
        queue_.push_back({Step::Kind::PipeOpen});
        return;
    }
    if (reply.header.status == status::kSuccess && !sealed) {
        queue_.push_back({Step::Kind::DisconnectTree, 0, {}, reply.header.treeId});
        ++treesLeaving_;
    }
    if (shareListUnderWay()) finishShareList(failure);
}

void Connection::onPipeOpen(const Expect& expect, const Channel::Reply& reply) {
    if (!shareListUnderWay()) return;
    if (reply.header.status != status::kSuccess) {
        finishShareList(status::failureOf(reply.header.status));
        return;
    }
    shareList_->pipe = parseCreateReply(reply.message);
    if (!shareList_->pipe)
        finishShareList(Failure::ProtocolError);
    else if (!expect.withNext)
        queue_.push_back({Step::Kind::PipeBind});
}

void Connection::onPipeBind(const Channel::Reply& reply) {
    // A bind sent with an open that failed fails with it: the open's reply told why.
    if (!shareListUnderWay()) return;
    if (reply.header.status != status::kSuccess) {
        finishShareList(status::failureOf(reply.header.status));
        return;
    }
    const std::optional<ByteView> answer = parseTransceiveReply(reply.message, kPipeAnswer);
    if (!answer || !rpcBindAccepted(*answer, kBindCallId))
        finishShareList(Failure::ProtocolError);
    else
        queue_.push_back({Step::Kind::PipeAsk});
}

void Connection::onPipeAnswer(const Channel::Reply& reply) {
    if (!shareListUnderWay()) return;
    // An answer longer than what was asked for comes with "buffer overflow" and goes on
    // in the next read.
    const std::uint32_t code = reply.header.status;
    if (code != status::kSuccess && code != status::kBufferOverflow) {
        finishShareList(status::failureOf(code));
        return;
    }
    const std::optional<ByteView> bytes = reply.header.command == Command::Ioctl
                                              ? parseTransceiveReply(reply.message, kPipeAnswer)
                                              : parseReadReply(reply.message, kPipeAnswer);
    // An empty answer would never end the share list.
    if (!bytes || bytes->empty()) {
        finishShareList(Failure::ProtocolError);
        return;
    }
    RpcResponse& answer = *shareList_->answer;
    switch (answer.add(*bytes)) {
    case RpcResponse::State::NeedMore: queue_.push_back({Step::Kind::PipeRead}); return;
    case RpcResponse::State::Done: onShareEnum(answer.stub()); return;
    case RpcResponse::State::Fault:
        finishShareList(answer.faultStatus() == kAccessDeniedError ? Failure::AccessDenied : Failure::ProtocolError);
        return;
    case RpcResponse::State::Malformed: finishShareList(Failure::ProtocolError); return;
    }
}

void Connection::onShareEnum(ByteView stub) {
    shareList_->bytes += stub.size();
    if (shareList_->bytes > kMaxShareListBytes) {
        finishShareList(Failure::ProtocolError);
        return;
    }
    std::optional<ShareEnumReply> reply = parseNetShareEnumReply(stub);
    if (!reply || (reply->status != shareEnumStatus::kSuccess && reply->status != shareEnumStatus::kMoreData)) {
        finishShareList(reply && reply->status == kAccessDeniedError ? Failure::AccessDenied : Failure::ProtocolError);
        return;
    }
    ShareList& list = *shareList_;
    for (ShareEntry& share : reply->shares) list.shares.push_back(std::move(share));
    if (list.shares.size() > kMaxEntries) {
        finishShareList(Failure::ProtocolError);
        return;
    }
    if (reply->status == shareEnumStatus::kSuccess) {
        finishShareList(std::nullopt);
        return;
    }
    // The list goes on where the server says; a round that brings nothing would not end.
    if (!reply->resumeHandle || reply->shares.empty() || ++list.rounds >= kShareRounds) {
        finishShareList(Failure::ProtocolError);
        return;
    }
    list.resume = *reply->resumeHandle;
    queue_.push_back({Step::Kind::PipeAsk});
}

void Connection::finishShareList(std::optional<Failure> failure) {
    ShareList& list = *shareList_;
    list.done = true;
    list.failure = failure;
    // Letting go of the tree closes the pipe too.
    if (list.treeReady) {
        queue_.push_back({Step::Kind::DisconnectTree, 0, {}, list.treeId});
        ++treesLeaving_;
        list.treeReady = false;
    }
}

bool Connection::shareListUnderWay() const { return shareList_ && !shareList_->done; }

void Connection::startShareList() {
    if (shareListUnderWay()) return;
    shareList_ = std::make_unique<ShareList>();
    if (broken_ || closing_) {
        shareList_->done = true;
        shareList_->failure = broken_.value_or(Failure::Refused);
        return;
    }
    queue_.push_back({Step::Kind::PipeTree});
    sendQueued();
}

void Connection::advance(Deadline deadline) {
    while (shareListUnderWay()) {
        const std::optional<Failure> failure = pump(deadline);
        if (failure == Failure::NoAnswer) return;
        if (failure) fail(*failure);
    }
}

Outcome<std::vector<ShareEntry>> Connection::takeShareList(Deadline deadline, Clock::duration silence) {
    if (!shareList_) startShareList();
    pumpUntil([this] { return shareList_->done; }, deadline, silence);
    const std::unique_ptr<ShareList> list = std::move(shareList_);
    if (list->failure) return *list->failure;
    return std::move(list->shares);
}

void Connection::pumpUntil(const std::function<bool()>& done, Deadline deadline, Clock::duration silence) {
    const Deadline start = Clock::now();
    while (!done())
        if (const std::optional<Failure> failure = pump(deadline, silence, start)) fail(*failure);
}

Outcome<Entries> Connection::take(ListingId id, Deadline deadline, Clock::duration silence) {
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

Outcome<Entries> Connection::takeSome(ListingId id, Deadline deadline, Clock::duration silence, bool& done) {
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

void Connection::discard(ListingId id) {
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

void Connection::askForMore(ListingId id) {
    if (id != wanted_ && heldBytes() >= kMaxHeldBytes)
        parked_.push_back(id);
    else
        queue_.push_back({Step::Kind::Query, id});
}

void Connection::want(ListingId id) {
    wanted_ = id;
    // One that waits for a tree may wait for one that parked listings hold: they go on
    // to their end and let go of it.
    resumeParked(std::find(waitingForTree_.begin(), waitingForTree_.end(), id) != waitingForTree_.end());
}

void Connection::resumeParked(bool all) {
    for (auto id = parked_.begin(); id != parked_.end();) {
        if (all || *id == wanted_ || heldBytes() < kMaxHeldBytes) {
            queue_.push_back({Step::Kind::Query, *id});
            id = parked_.erase(id);
        } else {
            ++id;
        }
    }
}

std::size_t Connection::heldBytes() const {
    std::size_t held = 0;
    for (const auto& entry : listings_) held += entry.second.held;
    return held;
}

Outcome<Entries> Connection::list(const std::string& share, const std::string& folder, Deadline deadline) {
    return take(start(share, folder), deadline);
}

void Connection::close(Deadline deadline) {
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
        if (shareListUnderWay()) finishShareList(Failure::Refused);
        queue_.push_back({Step::Kind::Logoff});
        while (!loggedOff_)
            if (pump(deadline)) break;
    }
    fail(Failure::Refused);
}

} // namespace platform::smb2

#pragma once
// One SMB2/3 connection to one server for its share list and its folders: a single
// session, a tree connect per share on it (a few at most), folder listings that can be
// started ahead and taken later, and the share list read over the IPC$ share's srvsvc
// pipe, all on the caller's thread. Every wait ends at a deadline the caller
// gives; nothing blocks without one.
//
// Kerberos, encryption, SMB1 and DFS are not spoken: where a server or share needs one
// of them the result is Failure::FallBack and the caller uses libsmbclient instead.
#include "platform/posix/UniqueFd.h"
#include "platform/posix/smb2/ByteCodec.h"
#include "platform/posix/smb2/Channel.h"
#include "platform/posix/smb2/Failure.h"
#include "platform/posix/smb2/Handle.h"
#include "platform/posix/smb2/Negotiate.h"
#include "platform/posix/smb2/NtlmLogon.h"
#include "platform/posix/smb2/QueryDirectory.h"
#include "platform/posix/smb2/ShareEnum.h"
#include "platform/posix/smb2/Transport.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::smb2 {

using Entries = std::vector<DirectoryEntry>;

class Connection {
    // Lets connect() alone make connections.
    struct Key {
        explicit Key() = default;
    };

public:
    using ListingId = std::uint64_t;

    // Connects to `address` (dotted IPv4) on `port`, negotiates and logs on, all before
    // `deadline`. With a `silence` window the server also counts as gone when it sends
    // nothing for that long (as for take()); the TCP handshake then gets two windows, for
    // a lost SYN sent again.
    static Outcome<std::unique_ptr<Connection>> connect(const std::string& address, std::uint16_t port,
                                                        const Credentials& credentials, Deadline deadline,
                                                        Clock::duration silence = Clock::duration::max(),
                                                        SocketWait wait = {});
    // The same on `socket`, a connection to `address` whose server answered an SMB1
    // negotiate by choosing SMB2 and waits for the NEGOTIATE there (message id 1).
    static Outcome<std::unique_ptr<Connection>> takeOver(UniqueFd socket, const std::string& address,
                                                         const Credentials& credentials, Deadline deadline,
                                                         Clock::duration silence = Clock::duration::max(),
                                                         SocketWait wait = {});

    Connection(Key, Channel channel);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Starts listing `folder` of `share` and returns at once. `folder` is a path inside
    // the share with backslashes between its parts ("" or "\" for the top folder; a
    // leading or trailing backslash is ignored). A part that is empty, "." or "..", or
    // holds a slash fails with NotFound, and a share name that is empty or holds a slash
    // or backslash with BadShareName, without asking the server. Moving to another share
    // than the last one started lets go of the trees no listing uses any more.
    ListingId start(const std::string& share, const std::string& folder);
    // The result of a started listing, waiting for it at most until `deadline`: every
    // entry the server reports, in its order. Silence until the deadline, a closed
    // connection or a malformed or badly signed reply end the connection: every listing
    // under way then fails the same way, and so does every later one. Each listing is
    // taken once; an id that is not under way throws std::invalid_argument. With a
    // `silence` window the server also counts as gone when no byte at all arrives for
    // that long (longer where the link's own retransmissions take longer, and up to 30 s
    // while the server has answered a request "pending"), however far the deadline is:
    // a large folder on a slow link may take long, a server that stopped answering may
    // not.
    Outcome<Entries> take(ListingId listing, Deadline deadline, Clock::duration silence = Clock::duration::max());
    // The entries of a started listing that came in since it was last asked, waiting at
    // most until `deadline` for a reply that brings some, or for its end. A large folder
    // is handed over reply by reply, and its next query is already on its way when this
    // returns. `done` tells that the listing is over and the id taken; failures and ids
    // are as for take(). Entries handed over before a failure stay the caller's.
    Outcome<Entries> takeSome(ListingId listing, Deadline deadline, Clock::duration silence, bool& done);
    // Gives up a started listing: its result is dropped when it comes, and a folder
    // still being read is asked for no more entries.
    void discard(ListingId listing);
    // start and take.
    Outcome<Entries> list(const std::string& share, const std::string& folder, Deadline deadline);

    // Starts reading the server's share list and returns at once; nothing new starts
    // while one is under way.
    void startShareList();
    // Handles what has come in and sends what that lets go, until the share list is in
    // or `deadline` passes. Silence until the deadline is no failure here: the caller
    // only carries the share list as far as the server answers now.
    void advance(Deadline deadline);
    // The share list started (started now if none is), waiting for it as take() waits
    // for a listing: every share the server reports, in its order.
    Outcome<std::vector<ShareEntry>> takeShareList(Deadline deadline,
                                                       Clock::duration silence = Clock::duration::max());
    bool shareListUnderWay() const;

    // Lets go of the trees and logs off, waiting for the server's answers at most until
    // `deadline`, and closes the connection. Destroying a connection without closing it
    // just drops the TCP connection.
    void close(Deadline deadline);

    // For a poll loop that carries the connection (with advance()): its socket, and
    // whether the socket's writability matters too.
    int socket() const { return channel_.transport().socket(); }
    bool sending() const { return channel_.transport().sending(); }

    // For the caller's connection policy and reports.
    bool usable() const { return !broken_; }
    bool guest() const { return guest_; }
    std::uint16_t dialect() const { return dialect_; }
    bool signing() const { return channel_.signing(); }
    // Trees connected, being connected or being let go (one of a share that wants
    // encryption is left to the logoff, uncounted), and listings started, not finished.
    std::size_t trees() const;
    std::size_t listingsUnderWay() const;
    // Bytes of directory records read and not yet handed over, all listings together.
    std::size_t heldBytes() const;

private:
    struct Tree;
    struct Listing;
    struct ShareList;
    struct Step;
    struct Expect;

    static Outcome<std::unique_ptr<Connection>> begin(Channel channel, const std::string& address,
                                                      const Credentials& credentials, Deadline deadline,
                                                      Clock::duration silence);
    std::optional<Failure> negotiate(Deadline deadline, const Credentials& credentials);
    // Has the server confirm, signed, the NEGOTIATE it answered (3.0 and 3.0.2).
    std::optional<Failure> validateNegotiate(const NegotiateOffer& offer, const NegotiateReply& negotiated,
                                             Deadline deadline);
    Outcome<Bytes> roundTrip(Request request, Deadline deadline, Header& header, Bytes& sent);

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
    void sendPipeStep(const Step& step, std::uint32_t credits);
    void onPipeTree(const Channel::Reply& reply);
    void onPipeOpen(const Expect& expect, const Channel::Reply& reply);
    void onPipeBind(const Channel::Reply& reply);
    void onPipeAnswer(const Channel::Reply& reply);
    void onShareEnum(ByteView stub);
    void finishShareList(std::optional<Failure> failure);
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

} // namespace platform::smb2

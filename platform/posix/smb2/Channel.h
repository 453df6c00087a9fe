#pragma once
// The requests and replies of one SMB2 connection: message ids and credits (never more
// requests than the server granted credits for), related compounds, signatures on both
// ways once the session has a key, interim replies of requests the server finishes later,
// and the routing of every final reply to the request it answers.
#include "platform/posix/smb2/ByteCodec.h"
#include "platform/posix/smb2/Smb2Client.h"
#include "platform/posix/smb2/Header.h"
#include "platform/posix/smb2/Signing.h"
#include "platform/posix/smb2/Transport.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace platform::smb2 {

struct Request {
    Command command = Command::Negotiate;
    Bytes body{};
    std::uint32_t treeId = 0;
    std::uint32_t payloadSize = 0; // bytes it asks for or carries beyond 64 KiB cost credits
};

class Channel {
public:
    // `firstMessageId` is 1 on a connection whose message id 0 went to an SMB1
    // negotiate that the server answered by choosing SMB2.
    explicit Channel(Transport transport, std::uint64_t firstMessageId = 0);

    // Credits that requests sent now may use, and the credits `request` costs.
    std::uint32_t credits() const { return credits_; }
    std::uint32_t cost(const Request& request) const;
    std::size_t inFlight() const { return inFlight_.size(); }
    // Whether the server has answered a request in flight "pending": it works on it
    // and the final reply follows, however long that takes.
    bool anyPending() const { return !pending_.empty(); }

    // From the NEGOTIATE reply on: whether requests may cost several credits.
    void allowMultiCredit(bool allowed) { multiCredit_ = allowed; }
    void setSession(std::uint64_t id) { sessionId_ = id; }
    std::uint64_t session() const { return sessionId_; }
    // From the end of the logon on: requests are signed and every reply must be.
    void setSigner(const MessageSigner& signer) { signer_ = signer; }
    bool signing() const { return signer_.has_value(); }
    // The longest frame taken from the server.
    void setReceiveLimit(std::size_t limit) { receiveLimit_ = limit; }

    // Sends `requests` as one frame, a related compound when there are several. The
    // caller has checked the credits. Returns the message id of each, and the frame.
    struct Sent {
        std::vector<std::uint64_t> messageIds;
        Bytes frame;
    };
    Sent send(std::vector<Request> requests);

    // A final reply, handed out while its frame lives.
    struct Reply {
        Header header;
        ByteView message;
    };
    using ReplyHandler = std::function<void(const Reply&)>;
    // Waits for the next frame and hands each final reply in it to `handler`. A failure
    // leaves the connection unusable: silence, a closed connection, a malformed or
    // unsigned frame, a reply to nothing we asked, or an SMB1 server (FallBack).
    std::optional<Failure> receive(Deadline deadline, const ReplyHandler& handler);
    const Transport& transport() const { return transport_; }

private:
    std::optional<Failure> take(ByteView message, const ReplyHandler& handler);

    Transport transport_;
    std::map<std::uint64_t, Command> inFlight_;
    std::set<std::uint64_t> pending_;
    std::uint64_t nextMessageId_ = 0;
    std::uint32_t credits_ = 1;
    bool multiCredit_ = false;
    std::uint64_t sessionId_ = 0;
    std::optional<MessageSigner> signer_;
    std::size_t receiveLimit_ = std::size_t{64} * 1024;
};

} // namespace platform::smb2

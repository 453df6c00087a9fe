#pragma once
// The scan's time with one host: the connections made to it and what is known of its
// SMB server. A file server is someone else's machine, so a visit keeps at most two
// connections at any moment and closes them all when it ends. The share list and the
// folders go over our own SMB2 client, one connection with a tree connect per share;
// libsmbclient serves where the server needs what that client does not speak (SMB1,
// encryption, Kerberos, the NetBIOS session port), and reads the share list where our
// client's attempt failed, so that a failure is reported in its words.
// Once the host has left a request unanswered, every further request of the visit
// fails at once: a silent host costs one wait, not one per request. So does every
// request once our client met a malformed or badly signed answer, or a logon it could
// not verify: that is a server (or someone on the way) not to be believed, and
// libsmbclient, which would settle for less, does not try it again. Nor does it try a
// password the server refused: each refused logon counts towards the account's lockout.
#include "platform/SmbLogin.h"
#include "platform/posix/smb/SmbAnswerProbe.h"
#include "platform/posix/smb/SmbContext.h"
#include "platform/posix/smb/SmbEntry.h"
#include "platform/posix/smb2/Smb2Client.h"

#include <netinet/in.h>

#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// `address` in dotted form, as libsmbclient's URLs and the login dialog show it.
std::string dottedAddress(in_addr address);

class HostVisit {
    // Lets the visit alone start folder reads.
    struct Key {
        explicit Key() = default;
    };

public:
    // `answer` is what the host's SMB server said to the probe that began the visit;
    // `login` how the visit logs in (null: anonymously).
    // `wait` is how its connections wait (the program's poll loop; empty: alone).
    HostVisit(in_addr address, SmbProbe answer, std::shared_ptr<const SmbLogin> login = nullptr,
              smb2::SocketWait wait = {});
    ~HostVisit();
    HostVisit(const HostVisit&) = delete;
    HostVisit& operator=(const HostVisit&) = delete;

    in_addr address() const { return address_; }
    // The dotted address, as libsmbclient's URLs name the host.
    const std::string& addressText() const { return addressText_; }
    // How the host's SMB server has answered so far.
    SmbAnswer answer() const { return answer_.answer; }
    // What the probe that began the visit found, without its connection: another visit
    // of the host at once needs no probe of its own.
    SmbProbe probed() const { return {answer_.answer, answer_.port, answer_.sessionService}; }
    // How the visit logs in; null: anonymously.
    const SmbLogin* login() const { return login_.get(); }

    // The host's shares. 0, or the errno of the failure: ECONNREFUSED when no SMB
    // server is there, ETIMEDOUT when the host has gone silent.
    int listShares(std::vector<SmbEntry>& entries);
    // Starts listing the shares before the scan asks and carries the listing until
    // `until`: a server that takes long (starting its RPC service) works on it while the
    // scan goes on with other hosts. The outcome is kept for the next listShares. Once
    // the list is in, the connection is kept for the scan's folder reads where
    // `keepConnection` says so (a search then needs no new connection and logon), and
    // closed otherwise.
    void listSharesAhead(std::chrono::steady_clock::time_point until, bool keepConnection);
    // Carries a share list started ahead until it is in or `until` passes.
    void carrySharesAhead(std::chrono::steady_clock::time_point until, bool keepConnection);
    bool sharesAheadUnderWay() const;
    // Whether the visit keeps, idle, the connection its share list was read over ahead.
    bool keepsConnection() const { return idleSinceAhead_ && engine_ != nullptr; }
    // The socket of a share list under way ahead, for a poll loop that carries it, and
    // whether its writability matters too; -1 when none is under way.
    int sharesAheadSocket(bool& sending) const;
    // One read of a folder, its entries handed over as the server sends them: over our
    // own client reply by reply, over libsmbclient all at once. It must not outlive its
    // visit; dropping it gives up what is still under way.
    class FolderRead {
    public:
        FolderRead(Key, HostVisit& visit, std::string key) : visit_(visit), key_(std::move(key)) {}
        ~FolderRead();
        FolderRead(const FolderRead&) = delete;
        FolderRead& operator=(const FolderRead&) = delete;
        // Appends the entries that came in next to `entries`, waiting for some. 0, or
        // the errno of the failure that ended the read; `done` once it has ended.
        // Entries appended before a failure stay: the read broke off there.
        int next(std::vector<SmbFileEntry>& entries, bool& done);

    private:
        friend class HostVisit;

        HostVisit& visit_;
        std::string key_;
        std::optional<smb2::Connection::ListingId> listing_;
        std::size_t engine_ = 0; // which of the visit's connections the listing is on
        bool handedOver_ = false;
        bool done_ = false;
    };

    // Starts reading `folder` (SHARE\dir\, with backslashes or slashes). Reading a
    // share's top folder starts listing the top folders of the next disk shares of the
    // share list, so that a search of every share does not wait on each in turn.
    std::unique_ptr<FolderRead> readFolder(const std::string& folder);
    // The entries of `folder`, read whole.
    int listFolder(const std::string& folder, std::vector<SmbFileEntry>& entries);
    // Tells that `folders` (SHARE\dir\ each) are read next, in the order given and
    // before whatever was expected earlier (a walk goes depth first). Their listings are
    // started ahead as far as the look-ahead has room. Only over our own client: there a
    // started listing costs no connection of its own.
    void expect(const std::vector<std::string>& folders);

private:
    // The error of a request that cannot be made, or 0.
    int refusal() const;
    // Notes what a request's result says of the host and hands the result on.
    int noted(int error);
    // Ends the visit after an answer not to be believed: EPROTO, for this request and
    // every later one.
    int distrust();
    // Whether `failure` is the server refusing the visit's password, which then ends the
    // visit: EACCES, for this request and every later one.
    bool passwordRefused(smb2::Failure failure);
    // Our own client's connection, made on first use (or the logon begun ahead finished);
    // null where libsmbclient must serve.
    smb2::Connection* engine();
    // Takes up how making the connection went: a logon the probe's connection refused is
    // made again on a new one.
    smb2::Connection* settleEngine(smb2::Outcome<std::unique_ptr<smb2::Connection>> made);
    // Begins the logon over the probe's connection without waiting; false where our own
    // client cannot serve or has its connection already.
    bool startLogonAhead();
    // The outcome of a share list read over our own client: 0 or the errno, with the
    // shares in `entries`; nothing when libsmbclient must read it.
    std::optional<int> sharesTaken(smb2::Outcome<std::vector<smb2::ShareEntry>> listed,
                                   std::vector<SmbEntry>& entries);
    int listSharesOverLibrary(std::vector<SmbEntry>& entries);
    void noteDiskShares(const std::vector<SmbEntry>& entries);
    // Starts the listing of `key` over our own client; nothing when libsmbclient must do it.
    std::optional<smb2::Connection::ListingId> startOverEngine(const std::string& key);
    // The next entries of a read started over our own client; nothing when libsmbclient
    // must take over.
    std::optional<int> moreOverEngine(FolderRead& read, std::vector<SmbFileEntry>& entries);
    int listOverLibrary(const std::string& folder, std::vector<SmbFileEntry>& entries);
    // Starts expected listings while the look-ahead has room.
    void startAhead(smb2::Connection& connection);
    // Forgets what was expected, giving up what was started.
    void forgetExpected();
    // Leaves the folders to libsmbclient for the rest of the visit.
    void dropEngine();

    in_addr address_;
    std::string addressText_;
    SmbProbe answer_;
    std::shared_ptr<const SmbLogin> login_;
    smb2::SocketWait wait_;
    std::unique_ptr<SmbContext> shares_;
    std::unique_ptr<SmbContext> files_;
    std::string filesShare_;
    std::unique_ptr<smb2::Connection> engine_;
    // The logon begun ahead, carried by the look-ahead until it is over.
    std::unique_ptr<smb2::LogonUnderWay> logonAhead_;
    // Counts the connections made, so that a read knows when its own has gone.
    std::size_t enginesMade_ = 0;
    // The connection has waited unused since the share list was read over it ahead.
    bool idleSinceAhead_ = false;
    bool engineRefused_ = false;
    bool untrusted_ = false;
    bool passwordRefused_ = false;
    bool sharesOverLibrary_ = false;
    // Listings started ahead, by folder (SHARE\dir\ with backslashes), and the folders
    // expected next that wait for room, nearest first.
    std::deque<std::pair<std::string, smb2::Connection::ListingId>> ahead_;
    std::deque<std::string> expected_;
    // The disk shares in the order the share list gave them.
    std::vector<std::string> diskShares_;
    // The share list read ahead (0 or the errno, and the shares), until the scan asks.
    std::optional<std::pair<int, std::vector<SmbEntry>>> sharesAhead_;
};

} // namespace platform

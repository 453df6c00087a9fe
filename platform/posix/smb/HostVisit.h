#pragma once
// The scan's time with one host: the connections made to it and what is known of its
// SMB server. A file server is someone else's machine, so a visit keeps at most two
// connections at any moment, one for the share list and one for the folders, and
// closes them all when it ends. Folders go over our own SMB2 client, one connection
// with a tree connect per share; libsmbclient lists them where the server needs what
// that client does not speak (SMB1, encryption, Kerberos, the NetBIOS session port).
// Once the host has left a request unanswered, every further request of the visit
// fails at once: a silent host costs one wait, not one per request.
#include "platform/SmbLogin.h"
#include "platform/posix/smb/SmbAnswerProbe.h"
#include "platform/posix/smb/SmbContext.h"
#include "platform/posix/smb/SmbEntry.h"
#include "platform/posix/smb2/Connection.h"

#include <netinet/in.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

class HostVisit {
public:
    // `answer` is what the host's SMB server said to the probe that began the visit;
    // `login` how the visit logs in (null: anonymously).
    HostVisit(in_addr address, SmbProbe answer, std::shared_ptr<const SmbLogin> login = nullptr);
    ~HostVisit();
    HostVisit(const HostVisit&) = delete;
    HostVisit& operator=(const HostVisit&) = delete;

    in_addr address() const { return address_; }
    // The dotted address, as libsmbclient's URLs name the host.
    const std::string& addressText() const { return addressText_; }
    // How the host's SMB server has answered so far.
    SmbAnswer answer() const { return answer_.answer; }

    // The host's shares. 0, or the errno of the failure: ECONNREFUSED when no SMB
    // server is there, ETIMEDOUT when the host has gone silent.
    int listShares(std::vector<SmbEntry>& entries);
    // Lists the shares before the scan asks, keeps the outcome for its next listShares
    // and closes the connection it took: a visit ahead holds no connection while it
    // waits.
    void listSharesAhead();
    // The entries of `folder` (SHARE\dir\, with backslashes or slashes). Reading a
    // share's top folder starts listing the top folders of the next disk shares of the
    // share list, so that a search of every share does not wait on each in turn.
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
    // Our own client's connection, made on first use; null where libsmbclient must serve.
    smb2::Connection* engine();
    // The listing of `folder` over our own client; nothing when libsmbclient must do it.
    std::optional<int> listOverEngine(const std::string& folder, std::vector<SmbFileEntry>& entries);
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
    std::unique_ptr<SmbContext> shares_;
    std::unique_ptr<SmbContext> files_;
    std::string filesShare_;
    std::unique_ptr<smb2::Connection> engine_;
    bool engineRefused_ = false;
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

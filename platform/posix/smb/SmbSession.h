#pragma once
// What the network enumeration and the folder listings share: the browse context of a
// walk of the network, the visits of hosts with their connections, and the host names
// resolved so far.
//
// Connections live no longer than the work that needs them. The browse context (and
// its connections to the browse masters) goes when the walk's last enumeration is
// closed. A host's connections go when its visit ends: when the enumeration of its
// shares is closed, or, for folders listed outside such an enumeration, when the
// listings move to another host or the session ends.
#include "platform/HostLookup.h"
#include "platform/ScanJournal.h"
#include "platform/discovery/transport/PollLoop.h"
#include "platform/posix/credentials/AskedLogins.h"
#include "platform/posix/credentials/Keyring.h"
#include "platform/posix/lookup/HostAddresses.h"
#include "platform/posix/lookup/ResolvedNames.h"
#include "platform/posix/smb/HostVisit.h"
#include "platform/posix/smb/SmbAnswerProbe.h"
#include "platform/posix/smb/SmbContext.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace platform {

class SmbSession : public std::enable_shared_from_this<SmbSession> {
public:
    // `journal`, when there is one, is told why requests to a host failed.
    // `fileLogin` is the user's credentials file, if any: the login of each new visit
    // of a host in its scope; `keyring` the desktop keyring, if any, whose entry for a
    // host is that host's login where the file does not cover it (chooseLogin). A visit
    // by address is of the host names that the program's lookups (`resolved`, if any)
    // led to that address. Browse lists are read anonymously. `asked`, if any, holds the
    // logins the user typed and asks for more where a host refuses guests.
    explicit SmbSession(std::unique_ptr<HostLookup> hosts, std::shared_ptr<ScanJournal> journal = nullptr,
                        std::shared_ptr<const SmbLogin> fileLogin = nullptr,
                        std::shared_ptr<const ResolvedNames> resolved = nullptr,
                        std::shared_ptr<Keyring> keyring = nullptr, std::shared_ptr<AskedLogins> asked = nullptr,
                        std::shared_ptr<PollLoop> loop = nullptr);

    // The poll loop that the visits' sockets join (one of its own when none was given).
    const std::shared_ptr<PollLoop>& loop() const { return loop_; }

    // A scan's walk begins: what the user answered for the last scan alone goes.
    void newScan();

    // The context that reads browse lists, shared by every enumeration that holds it;
    // null when libsmbclient cannot set up a context.
    std::shared_ptr<SmbContext> browsing();
    // Closes the browse context's connections, if it has any; it connects again when it
    // is used again.
    void closeBrowseConnections();

    // The visit of `host` (a name or a dotted address) under way, or a new one that
    // begins with a probe of the host's SMB server. Null when the name does not resolve.
    std::shared_ptr<HostVisit> visit(const std::string& host);
    // The shares of `host` (a name or a dotted address) over `visit`, its visit. Where
    // the host refuses the visit's anonymous logon, or the login typed for it before,
    // the user is asked for a login and the host visited again with each one typed.
    // 0 or the errno of the last listing; `visit` is then the visit that made it.
    int listShares(const std::string& host, std::shared_ptr<HostVisit>& visit, std::vector<SmbEntry>& entries);
    // The visit of `host` under way, if there is one; begins none.
    std::shared_ptr<HostVisit> visitUnderWay(const std::string& host);
    // The address of `host` (a name or a dotted address), looked up once per session.
    std::optional<in_addr> addressOf(const std::string& host);
    // Whether a visit of the host at `address` is under way.
    bool visiting(in_addr address);
    // A visit of the host named `name` at `address` begun ahead of the scan, on what
    // the probe `answer` found, kept for the scan's visit() of the host.
    std::shared_ptr<HostVisit> keepAhead(in_addr address, SmbProbe answer, const std::string& name);
    // The visit begun ahead at `address` that the scan has not taken up yet, if any.
    std::shared_ptr<HostVisit> waitingAhead(in_addr address) const;
    // Visits begun ahead that wait for the scan.
    std::size_t keptAhead() const { return ahead_.size(); }
    // Those of them that keep their connection for the scan.
    std::size_t connectedAhead() const;
    // Forgets the visits ahead that the scan did not take up (a new walk begins).
    void endLookAhead();
    // Keeps the visit going while the holder lives (an open enumeration of the host's
    // shares) and ends it with the holder.
    std::shared_ptr<const void> stay(std::shared_ptr<HostVisit> visit);

    // Passes on the errno of a failed request to `host` (as the caller named it), after
    // telling the journal why it failed.
    int noteFailure(const std::string& host, int error);
    // Tells the journal that a folder listing goes to the network.
    void noteFolderRead();

private:
    struct Stay;

    // The login for the host named `name` at `address`: credentials go only where the
    // scan's own lookup of the name leads, never to an address that something else
    // (an announcement) put beside the name.
    std::shared_ptr<const SmbLogin> loginFor(const std::string& name, in_addr address);
    // The login of the scan's visit of `host` (a name or a dotted address) at `address`.
    std::shared_ptr<const SmbLogin> visitLogin(const std::string& host, in_addr address);

    // The names the scan's lookups gave the host at `address`: its first, else `host`.
    std::string nameOf(const std::string& host, in_addr address) const;
    // A new visit of the host of `visit` with `login`, in place of `visit`, which goes.
    std::shared_ptr<HostVisit> revisit(std::shared_ptr<HostVisit>& visit, std::shared_ptr<const SmbLogin> login);

    // How a visit's connections wait: on the loop.
    smb2::SocketWait socketWait();

    std::shared_ptr<PollLoop> loop_;
    HostAddresses addresses_;
    std::shared_ptr<ScanJournal> journal_;
    std::shared_ptr<const SmbLogin> fileLogin_;
    std::shared_ptr<const ResolvedNames> resolved_;
    std::shared_ptr<Keyring> keyring_;
    std::shared_ptr<AskedLogins> asked_;
    std::weak_ptr<SmbContext> browsing_;
    std::map<std::uint32_t, std::weak_ptr<HostVisit>> visits_;
    // The visit that folder listings outside a share enumeration keep going.
    std::shared_ptr<HostVisit> recent_;
    // Visits ahead that wait for the scan, by address.
    std::map<std::uint32_t, std::shared_ptr<HostVisit>> ahead_;
    // Hosts the scan is probing for a visit of its own, by address.
    std::set<std::uint32_t> probing_;
};

} // namespace platform

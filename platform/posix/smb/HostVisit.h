#pragma once
// The scan's time with one host: the connections made to it and what is known of its
// SMB server. A file server is someone else's machine, so a visit keeps at most two
// connections at any moment, one for the share list and one for the folders of one
// share at a time, and closes them all when it ends. Once the host has left a request
// unanswered, every further request of the visit fails at once: a silent host costs
// one wait, not one per request.
#include "platform/posix/smb/SmbAnswerProbe.h"
#include "platform/posix/smb/SmbContext.h"

#include <netinet/in.h>

#include <memory>
#include <string>
#include <vector>

namespace platform {

class HostVisit {
public:
    // `answer` is what the host's SMB server said to the probe that began the visit;
    // `login` how the visit logs in (null: anonymously).
    HostVisit(in_addr address, SmbProbe answer, std::shared_ptr<const SmbLogin> login = nullptr);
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
    // The entries of the folder at `url` (smb://ADDRESS/SHARE/dir/) on `share`. Moving
    // to another share closes the connection of the one before.
    int listFolder(const std::string& share, const std::string& url, std::vector<SmbFileEntry>& entries);

private:
    // The error of a request that cannot be made, or 0.
    int refusal() const;
    // Notes what a request's result says of the host and hands the result on.
    int noted(int error);

    in_addr address_;
    std::string addressText_;
    SmbProbe answer_;
    std::shared_ptr<const SmbLogin> login_;
    std::unique_ptr<SmbContext> shares_;
    std::unique_ptr<SmbContext> files_;
    std::string filesShare_;
};

} // namespace platform

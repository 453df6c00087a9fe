#pragma once
// What the platform services saw while they served a scan, kept for the command line:
// the host being visited (its lookup, its echo, why its SMB server gave nothing, the
// kinds of its shares), the number of servers the walk met, and the entry a wildcard
// listing handed out last, so that each result path can be given its host, address,
// share, kind, size and time. The services fill it (JournalledServices wraps the
// core's services; the SMB adapter adds the reasons only it can tell); the core never
// reads it. It keeps only the newest facts, so its size does not grow with the scan.
#include "platform/WildcardListing.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace platform {

// Why a host's SMB server gave nothing, as far as the adapter can tell.
enum class SmbFailure {
    PortClosed,    // nothing takes SMB connections on ports 445 and 139
    NoAnswer,      // the server went silent
    AccessDenied,  // the server refused the login, the share list or a folder
    ListingFailed, // any other failure of a share or folder listing
};

struct HostRecord {
    std::string name;                   // as the scan looked it up
    std::optional<std::string> address; // dotted; none when the name did not resolve
    bool echoSent = false;
    std::optional<std::chrono::microseconds> echoTime; // none: no answer within the wait
    std::optional<SmbFailure> smbFailure;               // the first one met at this host
    std::map<std::string, std::uint32_t> shareTypes;    // share name -> RESOURCETYPE_*
};

class ScanJournal {
public:
    // A walk of the network begins: the count of servers starts again.
    void walkStarted();
    // The walk met a server.
    void serverListed();
    // The scan looked up a host: a host's visit begins, the one before has ended.
    void hostLookedUp(const std::string& name, const std::optional<std::string>& address);
    void echoExchanged(const std::string& address, std::optional<std::chrono::microseconds> answerTime);
    // A share of the host being visited, as its share enumeration listed it.
    void shareListed(const std::string& share, std::uint32_t type);
    // A wildcard listing of `folder` (a UNC path ending in a backslash) handed out `entry`.
    void entryListed(const std::string& folder, const FindData& entry);
    // An SMB request to `host` (a name or a dotted address) failed.
    void smbFailed(const std::string& host, SmbFailure failure);
    // A folder listing went to the network (not every wildcard listing does).
    void folderRead() { ++folderReads_; }

    std::size_t serversListed() const { return servers_; }
    std::size_t hostsVisited() const { return hosts_; }
    std::size_t folderReads() const { return folderReads_; }
    // The host being visited; null before the first lookup of a walk.
    const HostRecord* currentHost() const { return hosts_ ? &current_ : nullptr; }
    // The entry behind the result path folder + name that was listed last; null when
    // `path` is not that entry.
    const FindData* entry(const std::string& path) const;

    // Told of each host whose visit has ended, when the next one begins.
    std::function<void(const HostRecord&)> hostEnded;
    // Told after every fact recorded.
    std::function<void()> changed;

private:
    void notify() const;
    bool isCurrentHost(const std::string& host) const;

    std::size_t servers_ = 0;
    std::size_t folderReads_ = 0;
    std::size_t hosts_ = 0;
    HostRecord current_;
    std::string entryFolder_;
    FindData entry_;
    bool hasEntry_ = false;
};

} // namespace platform

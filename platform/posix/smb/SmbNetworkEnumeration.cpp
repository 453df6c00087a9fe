#include "platform/posix/smb/SmbNetworkEnumeration.h"

#include "platform/posix/smb/NetContainer.h"
#include "platform/posix/smb/RecordEnumeration.h"
#include "platform/posix/smb/SmbResourceRecords.h"
#include "platform/posix/smb/SmbUrl.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

namespace platform {
namespace {

std::uint32_t openError(int error) {
    return error == EACCES || error == EPERM ? ERROR_ACCESS_DENIED : ERROR_BAD_NETPATH;
}

// No workgroup at all means no network to browse.
std::uint32_t workgroups(SmbContext& browsing, std::vector<ResourceRecord>& records) {
    std::vector<SmbEntry> entries;
    if (browsing.listEntries("smb://", entries) != 0) return ERROR_NO_NETWORK;
    records = workgroupRecords(entries);
    return records.empty() ? ERROR_NO_NETWORK : NO_ERROR;
}

std::uint32_t servers(SmbContext& browsing, const std::string& workgroup, std::vector<ResourceRecord>& records) {
    const std::optional<std::string> url = smbUrlFromUnc("\\\\" + workgroup + "\\");
    if (!url) return ERROR_BAD_NETPATH;
    std::vector<SmbEntry> entries;
    if (const int error = browsing.listEntries(*url, entries)) return openError(error);
    records = serverRecords(entries);
    return NO_ERROR;
}

// The host is reached by address whether it was named by name or address; the
// records keep the name the caller used. `visit` becomes the visit that read them.
std::uint32_t shares(SmbSession& session, std::shared_ptr<HostVisit>& visit, const std::string& host,
                     std::uint32_t type, std::vector<ResourceRecord>& records) {
    std::vector<SmbEntry> entries;
    if (const int error = session.noteFailure(host, session.listShares(host, visit, entries)))
        return openError(error);
    records = shareRecords(host, entries, type);
    return NO_ERROR;
}

} // namespace

SmbNetworkEnumeration::SmbNetworkEnumeration(std::shared_ptr<SmbSession> session,
                                             std::unique_ptr<DiscoverySources> discovery,
                                             std::shared_ptr<LearnedAddresses> learned,
                                             std::shared_ptr<NameLookups> names)
    : session_(std::move(session)), discovery_(std::move(discovery)), learned_(std::move(learned)),
      lookAhead_(session_, names ? std::move(names)
                                 : std::make_shared<NameLookups>(session_->loop(), learned_)) {}

std::uint32_t SmbNetworkEnumeration::openEnum(std::uint32_t, std::uint32_t type, std::uint32_t usage,
                                              const NetResource* container,
                                              std::unique_ptr<ResourceEnumeration>& enumeration) {
    const NetContainer target = classifyContainer(container);
    std::vector<ResourceRecord> records;
    // What the enumeration keeps going while it is open: the browse context through
    // the walk of the network, a host's visit through the walk of its shares.
    std::shared_ptr<const void> keepAlive;
    std::uint32_t result = NO_ERROR;
    const bool discovered = target.source != NetSource::BrowseList;
    switch (target.kind) {
    case ContainerKind::Provider:
    case ContainerKind::Workgroup:
        if (discovered) {
            result = discoveredRecords(target, records);
            break;
        }
        [[fallthrough]];
    case ContainerKind::Root: {
        if (target.kind == ContainerKind::Root) {
            // A walk begins. The discovery window opens first: it runs while
            // libsmbclient sets up its context.
            given_.clear();
            learned_->clear();
            lookAhead_.begin();
            session_->newScan();
            discovery_->start();
            records = {providerRecord(), sourceProviderRecord(WSD_PROVIDER_NAME),
                       sourceProviderRecord(DNSSD_PROVIDER_NAME)};
        }
        std::shared_ptr<SmbContext> browsing = session_->browsing();
        if (!browsing) return ERROR_NO_NETWORK;
        if (target.kind != ContainerKind::Root) aheadOfBrowsing();
        if (target.kind == ContainerKind::Provider) result = workgroups(*browsing, records);
        if (target.kind == ContainerKind::Workgroup) {
            result = servers(*browsing, target.name, records);
            // The browse list lists a server under each workgroup that reports it, as
            // Windows does; the sources after it leave out what it gave.
            for (const ResourceRecord& server : records)
                if (server.remoteName) {
                    given_.give(server.remoteName->substr(2), std::nullopt);
                    lookAhead_.add(server.remoteName->substr(2));
                }
        }
        keepAlive = std::move(browsing);
        break;
    }
    case ContainerKind::Server: {
        if (const std::optional<in_addr> address = session_->addressOf(target.name)) lookAhead_.awaitProbe(*address);
        std::shared_ptr<HostVisit> visit = session_->visit(target.name);
        if (!visit) return ERROR_BAD_NETPATH;
        result = shares(*session_, visit, target.name, type, records);
        keepAlive = session_->stay(std::move(visit));
        break;
    }
    case ContainerKind::NotContainer: return ERROR_NOT_CONTAINER;
    case ContainerKind::Unknown: return ERROR_BAD_NETPATH;
    }
    if (result != NO_ERROR) return result;
    enumeration = std::make_unique<RecordEnumeration>(withUsage(std::move(records), usage), std::move(keepAlive));
    return NO_ERROR;
}

std::uint32_t SmbNetworkEnumeration::discoveredRecords(const NetContainer& target,
                                                     std::vector<ResourceRecord>& records) {
    const bool wsd = target.source == NetSource::WsDiscovery;
    if (target.kind == ContainerKind::Provider) {
        // The browse lists have been read: their connections are of no more use.
        session_->closeBrowseConnections();
        const DiscoveryResults& results = discovery_->results([this](auto, const DiscoveryResults& soFar) {
            discoveredAhead(soFar);
            return false;
        });
        discoveredAhead(results);
        records = wsd ? neighbourhood_.wsDiscoveryGroups(results, given_, *learned_)
                      : neighbourhood_.dnsSdDomains(results, given_, *learned_);
        return NO_ERROR;
    }
    if (wsd) {
        records = neighbourhood_.wsDiscoveryServers(target.name);
        return NO_ERROR;
    }
    if (target.name != DNSSD_DOMAIN_NAME) return ERROR_BAD_NETPATH;
    records = neighbourhood_.dnsSdServers();
    return NO_ERROR;
}

void SmbNetworkEnumeration::aheadOfBrowsing() {
    // libsmbclient keeps a connection to each browse master it asked, and may make
    // another to the same master for the next list: closed first, the call holds at most
    // one to a server, and the look-ahead's one beside it keeps the server at two.
    session_->closeBrowseConnections();
    session_->loop()->settle();
    discoveredAhead(discovery_->soFar());
    // Their probes connect now, and send once connected.
    session_->loop()->settle();
}

void SmbNetworkEnumeration::discoveredAhead(const DiscoveryResults& soFar) {
    for (const std::vector<DiscoveredHost>* hosts : {&soFar.wsDiscovery, &soFar.dnsSd})
        for (const DiscoveredHost& host : *hosts) {
            in_addr address{};
            std::memcpy(&address.s_addr, host.address.data(), sizeof address.s_addr);
            lookAhead_.add(address, host.name);
        }
}

} // namespace platform

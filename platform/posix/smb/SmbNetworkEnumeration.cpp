#include "platform/posix/smb/SmbNetworkEnumeration.h"

#include "platform/posix/smb/NetContainer.h"
#include "platform/posix/smb/RecordEnumeration.h"
#include "platform/posix/smb/SmbResourceRecords.h"
#include "platform/posix/smb/SmbUrl.h"

#include <cerrno>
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
// records keep the name the caller used.
std::uint32_t shares(SmbSession& session, HostVisit& visit, const std::string& host, std::uint32_t type,
                     std::vector<ResourceRecord>& records) {
    std::vector<SmbEntry> entries;
    if (const int error = session.noteFailure(host, visit.listShares(entries))) return openError(error);
    records = shareRecords(host, entries, type);
    return NO_ERROR;
}

} // namespace

SmbNetworkEnumeration::SmbNetworkEnumeration(std::shared_ptr<SmbSession> session) : session_(std::move(session)) {}

std::uint32_t SmbNetworkEnumeration::openEnum(std::uint32_t, std::uint32_t type, std::uint32_t usage,
                                              const NetResource* container,
                                              std::unique_ptr<ResourceEnumeration>& enumeration) {
    const NetContainer target = classifyContainer(container, SMB_PROVIDER_NAME);
    std::vector<ResourceRecord> records;
    // What the enumeration keeps going while it is open: the browse context through
    // the walk of the network, a host's visit through the walk of its shares.
    std::shared_ptr<const void> keepAlive;
    std::uint32_t result = NO_ERROR;
    switch (target.kind) {
    case ContainerKind::Root:
    case ContainerKind::Provider:
    case ContainerKind::Workgroup: {
        std::shared_ptr<SmbContext> browsing = session_->browsing();
        if (!browsing) return ERROR_NO_NETWORK;
        if (target.kind == ContainerKind::Root) records.push_back(providerRecord());
        if (target.kind == ContainerKind::Provider) result = workgroups(*browsing, records);
        if (target.kind == ContainerKind::Workgroup) result = servers(*browsing, target.name, records);
        keepAlive = std::move(browsing);
        break;
    }
    case ContainerKind::Server: {
        std::shared_ptr<HostVisit> visit = session_->visit(target.name);
        if (!visit) return ERROR_BAD_NETPATH;
        result = shares(*session_, *visit, target.name, type, records);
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

} // namespace platform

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
std::uint32_t workgroups(SmbSession& session, std::vector<ResourceRecord>& records) {
    SmbContext* browsing = session.browsing();
    std::vector<SmbEntry> entries;
    if (!browsing || browsing->listEntries("smb://", entries) != 0) return ERROR_NO_NETWORK;
    records = workgroupRecords(entries);
    return records.empty() ? ERROR_NO_NETWORK : NO_ERROR;
}

std::uint32_t servers(SmbSession& session, const std::string& workgroup, std::vector<ResourceRecord>& records) {
    SmbContext* browsing = session.browsing();
    if (!browsing) return ERROR_NO_NETWORK;
    const std::optional<std::string> url = smbUrlFromUnc("\\\\" + workgroup + "\\");
    if (!url) return ERROR_BAD_NETPATH;
    std::vector<SmbEntry> entries;
    if (const int error = browsing->listEntries(*url, entries)) return openError(error);
    records = serverRecords(entries);
    return NO_ERROR;
}

// The host is reached by address whether it was named by name or address; the
// records keep the name the caller used.
std::uint32_t shares(SmbSession& session, const std::string& host, std::uint32_t type,
                     std::vector<ResourceRecord>& records) {
    SmbContext* files = session.files();
    if (!files) return ERROR_NO_NETWORK;
    const std::optional<std::string> address = session.smbAddress(host);
    if (!address) return ERROR_BAD_NETPATH;
    std::vector<SmbEntry> entries;
    if (const int error = files->listEntries("smb://" + *address + "/", entries)) return openError(error);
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
    std::uint32_t result = NO_ERROR;
    switch (target.kind) {
    case ContainerKind::Root:
        if (!session_->browsing()) return ERROR_NO_NETWORK;
        records.push_back(providerRecord());
        break;
    case ContainerKind::Provider: result = workgroups(*session_, records); break;
    case ContainerKind::Workgroup: result = servers(*session_, target.name, records); break;
    case ContainerKind::Server: result = shares(*session_, target.name, type, records); break;
    case ContainerKind::NotContainer: return ERROR_NOT_CONTAINER;
    case ContainerKind::Unknown: return ERROR_BAD_NETPATH;
    }
    if (result != NO_ERROR) return result;
    enumeration = std::make_unique<RecordEnumeration>(withUsage(std::move(records), usage));
    return NO_ERROR;
}

} // namespace platform

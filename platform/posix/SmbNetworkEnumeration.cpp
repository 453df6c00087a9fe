/*
 * Answers one level of the network tree per call: the provider, its workgroups, a workgroup's
 * servers or a server's shares. openEnum classifies the container, lists the matching URL through
 * one of the session's contexts, turns the entries into records and wraps those that pass the
 * usage filter. The caller's enumeration is set only on success; every error returns before that.
 */
#include "platform/posix/SmbNetworkEnumeration.h"

#include "platform/posix/NetContainer.h"
#include "platform/posix/RecordEnumeration.h"
#include "platform/posix/SmbResourceRecords.h"
#include "platform/posix/SmbUrl.h"

#include <cerrno>
#include <optional>
#include <utility>

namespace platform {
namespace {

// Callers see two outcomes: a refusal by permission, or a path that cannot be reached for whatever
// other reason.
std::uint32_t openError(int error) {
    return error == EACCES || error == EPERM ? ERROR_ACCESS_DENIED : ERROR_BAD_NETPATH;
}

} // namespace

SmbNetworkEnumeration::SmbNetworkEnumeration(std::shared_ptr<SmbSession> session) : session_(std::move(session)) {}

std::uint32_t SmbNetworkEnumeration::openEnum(std::uint32_t, std::uint32_t type, std::uint32_t usage,
                                              const NetResource* container,
                                              std::unique_ptr<ResourceEnumeration>& enumeration) {
    const NetContainer target = classifyContainer(container, SMB_PROVIDER_NAME);
    std::vector<ResourceRecord> records;
    switch (target.kind) {
    case ContainerKind::Root:
        if (!session_->browsing()) return ERROR_NO_NETWORK;
        records.push_back(providerRecord());
        break;
    case ContainerKind::Provider: {
        SmbContext* browsing = session_->browsing();
        std::vector<SmbEntry> entries;
        // At this level a missing context, a failed listing and an empty one all mean the same to
        // the caller: no network.
        if (!browsing || browsing->listEntries("smb://", entries) != 0) return ERROR_NO_NETWORK;
        records = workgroupRecords(entries);
        if (records.empty()) return ERROR_NO_NETWORK;
        break;
    }
    case ContainerKind::Workgroup: {
        SmbContext* browsing = session_->browsing();
        const std::optional<std::string> url = smbUrlFromUnc("\\\\" + target.name + "\\");
        if (!browsing) return ERROR_NO_NETWORK;
        if (!url) return ERROR_BAD_NETPATH;
        std::vector<SmbEntry> entries;
        if (const int error = browsing->listEntries(*url, entries)) return openError(error);
        records = serverRecords(entries);
        break;
    }
    case ContainerKind::Server: {
        SmbContext* files = session_->files();
        if (!files) return ERROR_NO_NETWORK;
        // The URL uses the address found for the server, while the share records are built with
        // the name the caller gave.
        const std::optional<std::string> address = session_->smbAddress(target.name);
        if (!address) return ERROR_BAD_NETPATH;
        std::vector<SmbEntry> entries;
        if (const int error = files->listEntries("smb://" + *address + "/", entries)) return openError(error);
        records = shareRecords(target.name, entries, type);
        break;
    }
    case ContainerKind::NotContainer: return ERROR_NOT_CONTAINER;
    case ContainerKind::Unknown: return ERROR_BAD_NETPATH;
    }
    enumeration = std::make_unique<RecordEnumeration>(withUsage(std::move(records), usage));
    return NO_ERROR;
}

} // namespace platform

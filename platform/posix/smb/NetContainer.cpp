/*
 * Sorts a container record by its remote name, provider and display type. classifyContainer
 * settles null and nameless records first, then lets the display type decide whether the remote
 * name is read as a provider, a workgroup or a UNC path. A provider or path that is not recognised
 * comes back as a default NetContainer, whose kind is Unknown.
 */
#include "platform/posix/smb/NetContainer.h"

#include "platform/discovery/NeighbourhoodRecords.h"
#include "platform/posix/smb/SmbResourceRecords.h"

#include <optional>
#include <string_view>

namespace platform {
namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// `\\NAME` (a trailing separator allowed) is a server; a name with more parts is a
// share or a folder.
NetContainer fromUnc(std::string_view remote) {
    // The third character must not be a separator, so a bare `\\` or `\\\` is Unknown rather than
    // a server with an empty name.
    if (remote.size() < 3 || !isSeparator(remote[0]) || !isSeparator(remote[1]) || isSeparator(remote[2]))
        return {};
    const std::string_view rest = remote.substr(2);
    const std::size_t end = rest.find_first_of("\\/");
    // In `\\NAME\` the separator is at 4 and the rest has size 5, so it stays a server; `\\NAME\s`
    // has size 6 and does not.
    if (end != std::string_view::npos && end + 1 < rest.size()) return {ContainerKind::NotContainer, {}};
    return {ContainerKind::Server, std::string(rest.substr(0, end))};
}

std::optional<NetSource> sourceNamed(std::string_view provider) {
    if (provider == SMB_PROVIDER_NAME) return NetSource::BrowseList;
    if (provider == WSD_PROVIDER_NAME) return NetSource::WsDiscovery;
    if (provider == DNSSD_PROVIDER_NAME) return NetSource::DnsSd;
    return std::nullopt;
}

NetContainer provider(std::string_view name) {
    const std::optional<NetSource> source = sourceNamed(name);
    if (!source) return {};
    return {ContainerKind::Provider, {}, *source};
}

} // namespace

NetContainer classifyContainer(const NetResource* container) {
    if (!container) return {ContainerKind::Root, {}};
    const char* remote = container->lpRemoteName;
    const char* providerName = container->lpProvider;
    if (!remote || !*remote) {
        if (!providerName) return {ContainerKind::Root, {}};
        return provider(providerName);
    }
    switch (container->dwDisplayType) {
    // Here the remote name itself is matched against the providers; lpProvider is not consulted.
    case RESOURCEDISPLAYTYPE_NETWORK: return provider(remote);
    case RESOURCEDISPLAYTYPE_DOMAIN: {
        // A workgroup record without a provider is the browse list's, as it always was.
        const std::optional<NetSource> source = providerName ? sourceNamed(providerName) : NetSource::BrowseList;
        if (!source) return {};
        return {ContainerKind::Workgroup, remote, *source};
    }
    case RESOURCEDISPLAYTYPE_SHARE: return {ContainerKind::NotContainer, {}};
    default: return fromUnc(remote);
    }
}

} // namespace platform

#include "platform/posix/smb/NetContainer.h"

namespace platform {
namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// `\\NAME` (a trailing separator allowed) is a server; a name with more parts is a
// share or a folder.
NetContainer fromUnc(std::string_view remote) {
    if (remote.size() < 3 || !isSeparator(remote[0]) || !isSeparator(remote[1]) || isSeparator(remote[2]))
        return {};
    const std::string_view rest = remote.substr(2);
    const std::size_t end = rest.find_first_of("\\/");
    if (end != std::string_view::npos && end + 1 < rest.size()) return {ContainerKind::NotContainer, {}};
    return {ContainerKind::Server, std::string(rest.substr(0, end))};
}

} // namespace

NetContainer classifyContainer(const NetResource* container, std::string_view providerName) {
    if (!container) return {ContainerKind::Root, {}};
    const char* remote = container->lpRemoteName;
    const char* provider = container->lpProvider;
    if (!remote || !*remote) {
        if (!provider) return {ContainerKind::Root, {}};
        return provider == providerName ? NetContainer{ContainerKind::Provider, {}} : NetContainer{};
    }
    switch (container->dwDisplayType) {
    case RESOURCEDISPLAYTYPE_NETWORK:
        return remote == providerName ? NetContainer{ContainerKind::Provider, {}} : NetContainer{};
    case RESOURCEDISPLAYTYPE_DOMAIN: return {ContainerKind::Workgroup, remote};
    case RESOURCEDISPLAYTYPE_SHARE: return {ContainerKind::NotContainer, {}};
    default: return fromUnc(remote);
    }
}

} // namespace platform

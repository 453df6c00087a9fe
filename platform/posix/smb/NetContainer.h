#pragma once
// Which part of the SMB network a container record names, as the network enumeration
// receives it back from its caller.
#include "platform/NetResource.h"

#include <string>
#include <string_view>

namespace platform {

enum class ContainerKind {
    Root,         // null, or a record with neither remote name nor provider
    Provider,     // the SMB provider: its workgroups
    Workgroup,    // a workgroup: its servers
    Server,       // \\NAME or \\ADDRESS: its shares
    NotContainer, // a share or anything below one
    Unknown,      // a name this network does not know
};

struct NetContainer {
    ContainerKind kind = ContainerKind::Unknown;
    std::string name; // the workgroup, or the server as addressed (without backslashes)
};

NetContainer classifyContainer(const NetResource* container, std::string_view providerName);

} // namespace platform

#pragma once
// Which part of the network a container record names, as the network enumeration
// receives it back from its caller.
#include "platform/NetResource.h"

#include <string>

namespace platform {

enum class ContainerKind {
    Root,         // null, or a record with neither remote name nor provider
    Provider,     // a source of the neighbourhood: its workgroups or domains
    Workgroup,    // a workgroup or domain of a source: its servers
    Server,       // \\NAME or \\ADDRESS: its shares
    NotContainer, // a share or anything below one
    Unknown,      // a name this network does not know
};

// The sources of the neighbourhood, each a provider at the root.
enum class NetSource {
    BrowseList,  // the NetBIOS browse list, over SMB1
    WsDiscovery,
    DnsSd,
};

struct NetContainer {
    ContainerKind kind = ContainerKind::Unknown;
    std::string name; // the workgroup, or the server as addressed (without backslashes)
    NetSource source = NetSource::BrowseList; // of a provider or a workgroup
};

NetContainer classifyContainer(const NetResource* container);

} // namespace platform

#pragma once
// The network neighbourhood through WNetOpenEnumW / WNetEnumResourceW / WNetCloseEnum,
// with WS-Discovery and DNS-SD beside WNet's own providers at the root. Opening the
// root begins a walk and asks those sources; a server that WNet or an earlier source
// of the walk gave is not given again. Where a server refuses the enumeration of its
// shares (access denied, logon failure), the window's login prompt, the system's own,
// is asked, and the enumeration tried once more if it connected.
#include "platform/LoginPrompt.h"
#include "platform/NetworkEnumeration.h"
#include "platform/discovery/DiscoverySources.h"
#include "platform/discovery/GivenServers.h"
#include "platform/discovery/LearnedAddresses.h"
#include "platform/discovery/NeighbourhoodRecords.h"

#include <memory>

namespace platform::win32 {

class Win32NetworkEnumeration final : public NetworkEnumeration {
public:
    // `learned` is where the addresses that discovery learns go for the host lookup.
    // `prompt` null: nobody is asked.
    Win32NetworkEnumeration(std::unique_ptr<DiscoverySources> discovery, std::shared_ptr<LearnedAddresses> learned,
                            std::shared_ptr<LoginPrompt> prompt = nullptr);

    std::uint32_t openEnum(std::uint32_t scope, std::uint32_t type, std::uint32_t usage,
                           const NetResource* container,
                           std::unique_ptr<ResourceEnumeration>& enumeration) override;

private:
    std::unique_ptr<DiscoverySources> discovery_;
    std::shared_ptr<LearnedAddresses> learned_;
    std::shared_ptr<GivenServers> given_;
    NeighbourhoodRecords neighbourhood_;
    std::shared_ptr<LoginPrompt> prompt_;
};

} // namespace platform::win32

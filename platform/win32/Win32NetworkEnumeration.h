#pragma once
// The network neighbourhood through WNetOpenEnumW / WNetEnumResourceW / WNetCloseEnum.
#include "platform/NetworkEnumeration.h"

namespace platform::win32 {

class Win32NetworkEnumeration final : public NetworkEnumeration {
public:
    std::uint32_t openEnum(std::uint32_t scope, std::uint32_t type, std::uint32_t usage,
                           const NetResource* container,
                           std::unique_ptr<ResourceEnumeration>& enumeration) override;
};

} // namespace platform::win32

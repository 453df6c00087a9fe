#pragma once
// The network neighbourhood as the WNet enumeration calls present it:
// open an enumeration of a container, read records into the caller's buffer, close.
#include "platform/NetResource.h"

#include <cstdint>
#include <memory>

namespace platform {

// One open enumeration; destroying it closes it (WNetCloseEnum).
class ResourceEnumeration {
public:
    virtual ~ResourceEnumeration() = default;
    // WNetEnumResource: on entry `count` is the most records wanted and `bufferSize`
    // the room in `buffer`; on NO_ERROR `count` holds the number of records laid at
    // the start of `buffer`, their texts behind them. ERROR_MORE_DATA when not even
    // one record fits (then `bufferSize` holds the size needed), ERROR_NO_MORE_ITEMS
    // at the end, another code on failure.
    virtual std::uint32_t enumResource(std::uint32_t& count, void* buffer, std::uint32_t& bufferSize) = 0;
};

class NetworkEnumeration {
public:
    virtual ~NetworkEnumeration() = default;
    // WNetOpenEnum. `container` null or all-zero means the root of the network.
    // On NO_ERROR `enumeration` holds the open enumeration; otherwise it stays empty.
    virtual std::uint32_t openEnum(std::uint32_t scope, std::uint32_t type, std::uint32_t usage,
                                   const NetResource* container,
                                   std::unique_ptr<ResourceEnumeration>& enumeration) = 0;
};

} // namespace platform

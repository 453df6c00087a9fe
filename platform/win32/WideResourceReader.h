#pragma once
// Serves the records of a wide WNet enumeration (NETRESOURCEW, UTF-16) to the core as
// NetResource records with UTF-8 texts, laid into the core's buffer by its rules: as
// many whole records as fit, ERROR_MORE_DATA when not even one does.
#include "platform/ResourceBuffer.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace platform::win32 {

class WideResourceReader {
public:
    // The wide read, shaped like WNetEnumResourceW on one open enumeration.
    using ReadWide = std::function<std::uint32_t(std::uint32_t& count, void* buffer, std::uint32_t& bufferSize)>;

    explicit WideResourceReader(ReadWide read);

    // WNetEnumResource for the core: see platform::ResourceEnumeration.
    std::uint32_t enumResource(std::uint32_t& count, void* buffer, std::uint32_t& bufferSize);

private:
    // Reads up to `count` records from the wide enumeration into pending_.
    std::uint32_t refill(std::uint32_t count);

    ReadWide read_;
    std::vector<unsigned char> wide_;
    // Records read but not yet handed over: a caller whose buffer was too small gets
    // them on its next request.
    std::vector<ResourceRecord> pending_;
    std::size_t next_ = 0;
};

} // namespace platform::win32

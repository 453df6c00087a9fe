#pragma once
// Lays NetResource records into a caller's buffer the way WNetEnumResource does:
// the records as an array at the start, the texts they point to behind them.
// Shared by every adapter and by the in-memory network of the tests.
#include "platform/NetResource.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// A record with owned texts; an absent text stays a null pointer when laid out.
struct ResourceRecord {
    std::uint32_t scope = RESOURCE_GLOBALNET;
    std::uint32_t type = RESOURCETYPE_ANY;
    std::uint32_t displayType = RESOURCEDISPLAYTYPE_GENERIC;
    std::uint32_t usage = 0;
    std::optional<std::string> localName;
    std::optional<std::string> remoteName;
    std::optional<std::string> comment;
    std::optional<std::string> provider;
};

// Bytes one record needs: the NetResource plus its texts with their zeros.
std::size_t resourceSize(const ResourceRecord& record);

// Lays records[first...] into buffer, at most `count` of them and as many as fit into
// `bufferSize` bytes. Returns NO_ERROR with `count` set to the number laid out and
// `taken` to the same number, or ERROR_MORE_DATA (count 0, bufferSize = bytes the
// first record needs) when not even one fits.
std::uint32_t layResources(const std::vector<ResourceRecord>& records, std::size_t first,
                           std::uint32_t& count, void* buffer, std::uint32_t& bufferSize,
                           std::size_t& taken);

} // namespace platform

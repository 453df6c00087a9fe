/*
 * Hands out a fixed list of records in pieces, with next_ marking the first one not yet delivered.
 */
#include "platform/posix/smb/RecordEnumeration.h"

#include <utility>

namespace platform {

RecordEnumeration::RecordEnumeration(std::vector<ResourceRecord> records, std::shared_ptr<const void> keepAlive)
    : records_(std::move(records)), keepAlive_(std::move(keepAlive)) {}

std::uint32_t RecordEnumeration::enumResource(std::uint32_t& count, void* buffer, std::uint32_t& bufferSize) {
    if (next_ >= records_.size()) {
        count = 0;
        return ERROR_NO_MORE_ITEMS;
    }
    std::size_t taken = 0;
    const std::uint32_t result = layResources(records_, next_, count, buffer, bufferSize, taken);
    // Moves on only by what was taken, so records left over come with the next request.
    next_ += taken;
    return result;
}

} // namespace platform

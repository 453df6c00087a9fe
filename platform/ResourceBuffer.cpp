/*
 * Turns records that own their texts into one flat block in the caller's memory. A first pass
 * measures how many whole records fit, and a second writes the array and the texts behind it, so
 * nothing is written unless it fits.
 */
#include "platform/ResourceBuffer.h"

#include <cstring>

namespace platform {
namespace {

// The extra byte is the closing zero, so an empty text still takes one byte while an absent one
// takes none.
std::size_t textSize(const std::optional<std::string>& text) { return text ? text->size() + 1 : 0; }

// Copies a text to `at` and returns where it lives, or null for an absent text.
const char* placeText(const std::optional<std::string>& text, char*& at) {
    if (!text) return nullptr;
    std::memcpy(at, text->c_str(), text->size() + 1);
    const char* placed = at;
    at += text->size() + 1;
    return placed;
}

} // namespace

std::size_t resourceSize(const ResourceRecord& record) {
    return sizeof(NetResource) + textSize(record.localName) + textSize(record.remoteName) +
           textSize(record.comment) + textSize(record.provider);
}

std::uint32_t layResources(const std::vector<ResourceRecord>& records, std::size_t first,
                           std::uint32_t& count, void* buffer, std::uint32_t& bufferSize,
                           std::size_t& taken) {
    taken = 0;
    std::size_t used = 0;
    std::size_t n = 0;
    while (n < count && first + n < records.size()) {
        const std::size_t need = resourceSize(records[first + n]);
        // With 8-byte pointers the record is 48 bytes, and a five-character remote name makes it
        // 54: a buffer of 100 takes one such record, not two.
        if (used + need > bufferSize) break;
        used += need;
        ++n;
    }
    // A count of zero or a start past the last record is no shortage: it returns NO_ERROR with
    // nothing laid, so the caller must detect the end itself.
    if (n == 0 && count > 0 && first < records.size()) {
        bufferSize = static_cast<std::uint32_t>(resourceSize(records[first]));
        count = 0;
        return ERROR_MORE_DATA;
    }
    auto* array = static_cast<NetResource*>(buffer);
    // The texts start behind the final array, which is why n must be settled first.
    char* texts = static_cast<char*>(buffer) + n * sizeof(NetResource);
    for (std::size_t i = 0; i < n; ++i) {
        const ResourceRecord& r = records[first + i];
        NetResource out;
        out.dwScope = r.scope;
        out.dwType = r.type;
        out.dwDisplayType = r.displayType;
        out.dwUsage = r.usage;
        out.lpLocalName = placeText(r.localName, texts);
        out.lpRemoteName = placeText(r.remoteName, texts);
        out.lpComment = placeText(r.comment, texts);
        out.lpProvider = placeText(r.provider, texts);
        std::memcpy(&array[i], &out, sizeof out);
    }
    count = static_cast<std::uint32_t>(n);
    taken = n;
    return NO_ERROR;
}

} // namespace platform

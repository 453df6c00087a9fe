/*
 * Turns a wide enumeration into UTF-8 records and deals them out into the caller's buffer.
 * enumResource calls refill only when pending_ is used up; refill reads one batch into wide_ and
 * converts it, and layResources then works from next_ on. One batch may thus serve several calls.
 */
#include "platform/win32/WideResourceReader.h"

#include "platform/win32/WideText.h"

#include <cstring>
#include <optional>
#include <string>
#include <utility>

// Windows headers last: their macros (NO_ERROR, ERROR_MORE_DATA, ...) would clash with
// the same names in our own headers.
#include <windows.h>
#include <winnetwk.h>

namespace platform::win32 {
namespace {

// The buffer size Microsoft recommends for WNetEnumResource.
constexpr std::size_t kWideBufferBytes = std::size_t{16} * 1024;

std::optional<std::string> text(const wchar_t* wide) {
    // A null text stays distinct from an empty one in the record.
    if (!wide) return std::nullopt;
    return toUtf8(wide);
}

ResourceRecord toResourceRecord(const NETRESOURCEW& wide) {
    ResourceRecord record;
    record.scope = wide.dwScope;
    record.type = wide.dwType;
    record.displayType = wide.dwDisplayType;
    record.usage = wide.dwUsage;
    record.localName = text(wide.lpLocalName);
    record.remoteName = text(wide.lpRemoteName);
    record.comment = text(wide.lpComment);
    record.provider = text(wide.lpProvider);
    return record;
}

} // namespace

WideResourceReader::WideResourceReader(ReadWide read) : read_(std::move(read)), wide_(kWideBufferBytes) {}

std::uint32_t WideResourceReader::refill(std::uint32_t count) {
    pending_.clear();
    next_ = 0;
    for (;;) {
        // Set afresh on each round, because the read may overwrite both count and size.
        std::uint32_t delivered = count;
        auto size = static_cast<std::uint32_t>(wide_.size());
        const std::uint32_t result = read_(delivered, wide_.data(), size);
        // Retries only when the read asks for more than wide_ holds, so the buffer grows on each
        // round; ERROR_MORE_DATA without a larger size goes to the caller instead of looping.
        if (result == ERROR_MORE_DATA && size > wide_.size()) {
            wide_.resize(size);
            continue;
        }
        if (result != NO_ERROR) return result;
        // NETRESOURCEW holds pointers: copy each record out rather than cast in place.
        for (std::uint32_t i = 0; i < delivered; ++i) {
            NETRESOURCEW record;
            std::memcpy(&record, wide_.data() + i * sizeof record, sizeof record);
            // The texts are converted here, since the record's pointers may lead into wide_, which
            // the next read overwrites.
            pending_.push_back(toResourceRecord(record));
        }
        return NO_ERROR;
    }
}

std::uint32_t WideResourceReader::enumResource(std::uint32_t& count, void* buffer, std::uint32_t& bufferSize) {
    if (next_ == pending_.size()) {
        const std::uint32_t result = refill(count);
        // After a failed refill pending_ is empty and next_ is 0, so the next call reads again.
        if (result != NO_ERROR) {
            count = 0;
            return result;
        }
    }
    std::size_t taken = 0;
    const std::uint32_t result = layResources(pending_, next_, count, buffer, bufferSize, taken);
    next_ += taken;
    return result;
}

} // namespace platform::win32

/*
 * Collects server names by walking network containers recursively. Each level opens its container,
 * reads entries into its own buffer, appends servers to the shared list and descends into other
 * entries, while a shared path of container keys stops cycles. Messages are pumped between
 * entries, so other handlers can run during the walk.
 */
#include "net/Unit3.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr std::size_t kBlockSize = 1920;
// Each request declares 32 bytes less than the block holds.
constexpr std::uint32_t kDeclaredSize = 1888;

// What identifies a container on the path from the root. A provider that reports a
// container inside itself would otherwise be walked without end.
std::string containerKey(const platform::NetResource* r) {
    // The root's empty key cannot equal another container's, which starts with a number.
    if (!r) return {};
    std::string key = std::to_string(r->dwDisplayType);
    for (const char* text : {r->lpRemoteName, r->lpProvider}) {
        // The separator keeps name and provider apart: "ab" with "c" differs from "a" with "bc".
        key += '\x1f';
        if (text) key += text;
    }
    return key;
}

std::uint16_t walk(platform::NetworkEnumeration& network, ui::Application& application,
                   const platform::NetResource* start, TStringList& list, std::vector<std::string>& path) {
    std::unique_ptr<platform::ResourceEnumeration> enumeration;
    const std::uint32_t result =
        network.openEnum(platform::RESOURCE_GLOBALNET, platform::RESOURCETYPE_ANY,
                         platform::RESOURCEUSAGE_CONTAINER, start, enumeration);
    if (result != platform::NO_ERROR) return static_cast<std::uint16_t>(result);

    path.push_back(containerKey(start));
    {
        // Declared after the enumeration so that it is released before the close.
        std::vector<unsigned char> buffer(kBlockSize);
        while (enumeration) {
            // Both values are passed by reference and may be changed by the call, so they are set
            // afresh for each request.
            std::uint32_t count = 1;
            std::uint32_t size = kDeclaredSize;
            if (enumeration->enumResource(count, buffer.data(), size) != platform::NO_ERROR) break;
            application.processMessages();
            for (std::uint32_t i = 0; i < count; ++i) {
                application.processMessages();
                platform::NetResource entry;
                // The entry's text pointers may lead into this level's buffer. The nested walk
                // fills a buffer of its own, so they stay good until the next request here.
                std::memcpy(&entry, buffer.data() + i * sizeof entry, sizeof entry);
                if (entry.dwDisplayType == platform::RESOURCEDISPLAYTYPE_SERVER) {
                    list.emplace_back(entry.lpRemoteName ? entry.lpRemoteName
                                      : entry.lpComment  ? entry.lpComment
                                                         : "");
                } else if (std::find(path.begin(), path.end(), containerKey(&entry)) == path.end()) {
                    // The nested result is dropped: a container that cannot be opened is skipped
                    // and its siblings are still walked.
                    walk(network, application, &entry, list, path);
                }
            }
        }
    }
    // Only ancestors stay on the path, so a container reached through two branches is walked in
    // both.
    path.pop_back();
    return static_cast<std::uint16_t>(result);
}

} // namespace

std::uint16_t EnumNetServers(platform::NetworkEnumeration& network, ui::Application& application,
                             const platform::NetResource* start, TStringList& list) {
    std::vector<std::string> path;
    return walk(network, application, start, list, path);
}

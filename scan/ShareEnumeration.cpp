// The share enumeration of one host that answered its probe.
#include "app/TForm1.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Limits of a single read, in records and in bytes; a longer list takes several reads.
constexpr std::uint32_t kReadCount = 2000;
constexpr std::uint32_t kReadBytes = 64000;

// Removes every occurrence of `prefix` from `text`, left to right.
std::string removeAll(std::string text, const std::string& prefix) {
    for (std::size_t at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at))
        text.erase(at, prefix.size());
    return text;
}

} // namespace

// Asks one host for its shares by address, then adds each path to the results or, with ChFile,
// searches it. If the enumeration cannot be opened, the host adds nothing and no message is shown.
void TForm1::EnumShares(const std::string& hostName, const std::string& address,
                        std::vector<unsigned char>& buffer) {
    const std::uint64_t run = activeRun_;
    if (ChDisk.checked() && ChPrinter.checked()) ResType = platform::RESOURCETYPE_ANY;
    if (ChDisk.checked() && !ChPrinter.checked()) ResType = platform::RESOURCETYPE_DISK;
    if (!ChDisk.checked() && ChPrinter.checked()) ResType = platform::RESOURCETYPE_PRINT;
    // Comes last to override the choice above: a file search needs disk shares even if only
    // ChPrinter is ticked, and it also sets the type when neither box is.
    if (ChFile.checked()) ResType = platform::RESOURCETYPE_DISK;

    const std::string prefix = "\\\\" + address;
    platform::NetResource container;
    container.dwScope = platform::RESOURCE_GLOBALNET;
    container.dwType = platform::RESOURCETYPE_ANY;
    // Points into prefix, which must therefore stay unchanged until openEnum has returned.
    container.lpRemoteName = prefix.c_str();

    std::unique_ptr<platform::ResourceEnumeration> enumeration;
    if (Services.network->openEnum(platform::RESOURCE_GLOBALNET, static_cast<std::uint32_t>(ResType),
                                   platform::RESOURCEUSAGE_CONNECTABLE | platform::RESOURCEUSAGE_CONTAINER,
                                   &container, enumeration) != platform::NO_ERROR)
        return;

    buffer.resize(kReadBytes);
    for (;;) {
        // count comes back as the number of records read, so the full request is set again before
        // each call.
        std::uint32_t count = kReadCount;
        std::uint32_t size = kReadBytes;
        // Leaves the loop on an error and at the normal end of the list alike.
        if (enumeration->enumResource(count, buffer.data(), size) != platform::NO_ERROR) break;
        for (std::uint32_t i = 0; i < count; ++i) {
            platform::NetResource record;
            std::memcpy(&record, buffer.data() + i * sizeof record, sizeof record);
            // Names come back with the address the host was asked by, and the results show its
            // name instead. With address A and host PC, \\A\Docs is cut to \Docs and becomes
            // \\PC\Docs.
            const std::string remainder = removeAll(record.lpRemoteName ? record.lpRemoteName : "", prefix);
            std::string path = "\\\\";
            path += hostName;
            path += remainder;
            if (ChFile.checked()) {
                Label2.setCaption(path);
                SearchTree(path);
                // The search pumps: a stop given there ends the host's work, and the
                // shares left are not searched.
                if (!runGoesOn(run)) return;
            } else {
                ResList.add(path);
            }
        }
    }
}

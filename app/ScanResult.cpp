/*
 * Splits a result's UNC path and adds what the journal knows about it. The path's depth decides
 * the source: a share gets its kind from the current host's record, and anything below a share
 * from the journal's entry for that path. The journal moves on with the scan, so the description
 * has to be asked for while the result is new.
 */
#include "app/ScanResult.h"

#include "platform/NetResource.h"

#include <string_view>

namespace {

// The parts of \\HOST\SHARE\rest: host, share, and whether anything follows the share.
struct UncParts {
    std::string host;
    std::string share;
    bool belowShare = false;
};

// \\PC1\DOCS\a.txt gives PC1, DOCS and true, while \\PC1\DOCS gives false. A path without the two
// leading backslashes leaves all parts empty.
UncParts splitUnc(std::string_view path) {
    UncParts parts;
    if (path.substr(0, 2) != "\\\\") return parts;
    path.remove_prefix(2);
    const std::size_t hostEnd = path.find('\\');
    // Without a further backslash hostEnd is npos, and substr then takes all that is left.
    parts.host = path.substr(0, hostEnd);
    if (hostEnd == std::string_view::npos) return parts;
    path.remove_prefix(hostEnd + 1);
    const std::size_t shareEnd = path.find('\\');
    parts.share = path.substr(0, shareEnd);
    parts.belowShare = shareEnd != std::string_view::npos;
    return parts;
}

} // namespace

ScanResult describeResult(const std::string& path, const platform::ScanJournal& journal) {
    UncParts parts = splitUnc(path);
    ScanResult result{path, std::move(parts.host), std::nullopt, std::move(parts.share), std::nullopt, std::nullopt,
                      std::nullopt};
    const platform::HostRecord* host = journal.currentHost();
    // The names must match exactly, so a result never gets the address of another host.
    if (host && host->name == result.host) result.address = host->address;
    if (!parts.belowShare) {
        if (!host || host->name != result.host) return result;
        const auto type = host->shareTypes.find(result.share);
        if (type == host->shareTypes.end()) return result;
        // Any other resource type leaves the kind empty.
        if (type->second == platform::RESOURCETYPE_DISK) result.kind = ScanResult::Kind::Disk;
        if (type->second == platform::RESOURCETYPE_PRINT) result.kind = ScanResult::Kind::Printer;
        return result;
    }
    const platform::FindData* entry = journal.entry(path);
    if (!entry) return result;
    // Folders return before size and time are filled in.
    if (entry->dwFileAttributes & platform::FILE_ATTRIBUTE_DIRECTORY) {
        result.kind = ScanResult::Kind::Folder;
        return result;
    }
    result.kind = ScanResult::Kind::File;
    result.size = entry->nFileSize;
    // A time of 0 counts as unknown and not as the year 1601.
    if (entry->ftLastWriteTime != 0) result.lastWriteTime = entry->ftLastWriteTime;
    return result;
}

/*
 * Cuts a UNC pattern at its first and last separators below the host, and rebuilds a UNC path
 * around an address to get the folder's URL.
 */
#include "platform/posix/smb/UncPattern.h"

#include "platform/posix/smb/SmbUrl.h"

namespace platform {

std::optional<UncPattern> splitUncPattern(std::string_view pattern) {
    constexpr std::string_view kSeparators = "\\/";
    if (pattern.size() < 2 || kSeparators.find(pattern[0]) == std::string_view::npos ||
        kSeparators.find(pattern[1]) == std::string_view::npos)
        return std::nullopt;
    const std::string_view rest = pattern.substr(2);
    const std::size_t hostEnd = rest.find_first_of(kSeparators);
    const std::size_t last = rest.find_last_of(kSeparators);
    // The share must stand between the host and the mask.
    if (hostEnd == 0 || hostEnd == std::string_view::npos || last == hostEnd) return std::nullopt;
    // The length counts the closing separator: in HOST\SHARE\dir\*.txt, hostEnd is 4 and last is
    // 14, giving the 10 characters SHARE\dir\.
    const std::string_view folder = rest.substr(hostEnd + 1, last - hostEnd);
    // Never empty here, since last lies beyond hostEnd; a leading separator means an empty share,
    // as in \\HOST\\*.txt.
    if (kSeparators.find(folder.front()) != std::string_view::npos) return std::nullopt;
    return UncPattern{std::string(rest.substr(0, hostEnd)), std::string(folder), std::string(rest.substr(last + 1))};
}

std::optional<std::string> smbFolderUrl(std::string_view address, std::string_view folder) {
    return smbUrlFromUnc("\\\\" + std::string(address) + "\\" + std::string(folder));
}

} // namespace platform

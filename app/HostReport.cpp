/*
 * Builds one line of text about a visited host from its journal record and the number of results
 * listed there. The name comes first, then the address, the echo time and the count. A count of
 * zero ends the line early with a reason, so the closing remark about failed listings appears only
 * beside results.
 */
#include "app/HostReport.h"

#include "app/ShellEscape.h"

#include <array>
#include <cstdio>

namespace {

const char* failureText(platform::SmbFailure failure) {
    switch (failure) {
    case platform::SmbFailure::PortClosed: return "SMB port closed";
    case platform::SmbFailure::NoAnswer: return "no answer";
    case platform::SmbFailure::AccessDenied: return "access denied";
    case platform::SmbFailure::ListingFailed: return "listing failed";
    }
    return "listing failed";
}

// Why a host gave nothing: the first step of its visit that failed.
std::string reasonForNothing(const platform::HostRecord& host) {
    // The order matters: a host without an address has no echo time either, and only the earliest
    // cause is worth telling.
    if (!host.address) return "no address";
    if (!host.echoTime) return "no echo answer";
    if (host.smbFailure) return failureText(*host.smbFailure);
    return "none found";
}

} // namespace

std::string formatHostReport(const platform::HostRecord& host, std::size_t listed, Listed what) {
    std::string line = shellEscaped(host.name) + (host.address ? " " + *host.address : " (no address)") + ": ";
    if (host.echoTime) {
        std::array<char, 32> ms{};
        // The count is divided by 1000 to give milliseconds, so 420 prints as "0.42".
        std::snprintf(ms.data(), ms.size(), "%.2f", static_cast<double>(host.echoTime->count()) / 1000.0);
        line += std::string("echo ") + ms.data() + " ms";
    } else {
        line += host.echoSent ? "no echo answer" : "no echo sent";
    }
    if (listed == 0) return line + ", nothing listed: " + reasonForNothing(host);
    line += ", " + std::to_string(listed) + (what == Listed::Shares ? " share" : " file") + (listed == 1 ? "" : "s") +
            " listed";
    // Reached only when something was listed, so the failure here concerns part of the host.
    if (host.smbFailure) line += std::string(" (some listings failed: ") + failureText(*host.smbFailure) + ")";
    return line;
}

/*
 * Checks the exact line formatHostReport() gives for a host, from a table of records, counts and
 * kinds of result. The cases cover hosts that answered the echo, with and without an SMB failure,
 * a host that stayed silent, one without an address, and names with control characters.
 */
#include "app/HostReport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

using platform::HostRecord;
using platform::SmbFailure;
using namespace std::chrono_literals;

TEST(HostReport, SaysWhatWasListedOrWhyNothingWas) {
    // The four records below copy this one and change only smbFailure, so their lines differ by
    // that and by what was listed. 420us must appear as 0.42 ms.
    const HostRecord answered{"PC1", "198.18.0.11", true, 420us, {}, {}};
    HostRecord refused = answered;
    refused.smbFailure = SmbFailure::AccessDenied;
    HostRecord closed = answered;
    closed.smbFailure = SmbFailure::PortClosed;
    HostRecord silent = answered;
    silent.smbFailure = SmbFailure::NoAnswer;
    HostRecord broken = answered;
    broken.smbFailure = SmbFailure::ListingFailed;
    const struct {
        // The third field separates two hosts without an echo time: true reads "no echo answer",
        // false "no echo sent".
        HostRecord host;
        // Chooses the wording: 0 gives "nothing listed" and a reason, 1 the singular, and 12
        // beside a failure keeps the count and adds the failure in brackets.
        std::size_t listed;
        Listed what;
        const char* line;
    } cases[] = {
        {answered, 3, Listed::Shares, "PC1 198.18.0.11: echo 0.42 ms, 3 shares listed"},
        {answered, 1, Listed::Files, "PC1 198.18.0.11: echo 0.42 ms, 1 file listed"},
        {answered, 0, Listed::Files, "PC1 198.18.0.11: echo 0.42 ms, nothing listed: none found"},
        {refused, 0, Listed::Shares, "PC1 198.18.0.11: echo 0.42 ms, nothing listed: access denied"},
        {refused, 12, Listed::Files, "PC1 198.18.0.11: echo 0.42 ms, 12 files listed (some listings failed: access denied)"},
        {closed, 0, Listed::Shares, "PC1 198.18.0.11: echo 0.42 ms, nothing listed: SMB port closed"},
        {silent, 0, Listed::Shares, "PC1 198.18.0.11: echo 0.42 ms, nothing listed: no answer"},
        {broken, 0, Listed::Shares, "PC1 198.18.0.11: echo 0.42 ms, nothing listed: listing failed"},
        {HostRecord{"DEAD", "198.18.0.99", true, {}, {}, {}}, 0, Listed::Shares,
         "DEAD 198.18.0.99: no echo answer, nothing listed: no echo answer"},
        {HostRecord{"GHOST", {}, false, {}, {}, {}}, 0, Listed::Shares,
         "GHOST (no address): no echo sent, nothing listed: no address"},
        // A name from the network cannot move the terminal's cursor or break the line.
        {HostRecord{"EVIL\x1b[2J\xFF", {}, false, {}, {}, {}}, 0, Listed::Shares,
         "'EVIL'$'\\033''[2J'$'\\377' (no address): no echo sent, nothing listed: no address"},
        {HostRecord{"PC\n2", "198.18.0.12", true, {}, {}, {}}, 0, Listed::Shares,
         "'PC'$'\\n''2' 198.18.0.12: no echo answer, nothing listed: no echo answer"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatHostReport(c.host, c.listed, c.what), c.line);
}

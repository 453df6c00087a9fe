/*
 * Runs a table of errno values through smbFailureOf: a refused connection, a timeout and the two
 * permission errors each map to a specific failure, while the other values tried count as a failed
 * listing.
 */
#include "platform/posix/smb/SmbFailureOf.h"

#include <gtest/gtest.h>

#include <cerrno>

TEST(SmbFailureOf, TellsTheReportWhyAHostGaveNothing) {
    using platform::SmbFailure;
    const struct {
        int error;
        SmbFailure failure;
    } cases[] = {
        {ECONNREFUSED, SmbFailure::PortClosed}, {ETIMEDOUT, SmbFailure::NoAnswer},
        {EACCES, SmbFailure::AccessDenied},     {EPERM, SmbFailure::AccessDenied},
        {ENOENT, SmbFailure::ListingFailed},    {EHOSTUNREACH, SmbFailure::ListingFailed},
        {ENOMEM, SmbFailure::ListingFailed},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::smbFailureOf(c.error), c.failure) << c.error;
}

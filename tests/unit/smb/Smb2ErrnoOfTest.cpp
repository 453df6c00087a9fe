#include "platform/posix/smb/Smb2ErrnoOf.h"

#include "platform/posix/smb/SmbFailureOf.h"

#include <gtest/gtest.h>

#include <cerrno>

// Each failure of our SMB2 client as errno, and what the scan's report then says of the
// host: silence and refusals must keep their own words, not become "listing failed".
TEST(Smb2ErrnoOf, GivesEachClientFailureTheErrnoTheReportTellsApart) {
    using platform::SmbFailure;
    using platform::smb2::Failure;
    const struct {
        Failure failure;
        int error;
        SmbFailure reported;
    } cases[] = {
        {Failure::NoAnswer, ETIMEDOUT, SmbFailure::NoAnswer},
        {Failure::Refused, ECONNRESET, SmbFailure::ListingFailed},
        {Failure::AccessDenied, EACCES, SmbFailure::AccessDenied},
        {Failure::LogonFailure, EACCES, SmbFailure::AccessDenied},
        {Failure::BadShareName, ENOENT, SmbFailure::ListingFailed},
        {Failure::NotFound, ENOENT, SmbFailure::ListingFailed},
        {Failure::ProtocolError, EPROTO, SmbFailure::ListingFailed},
        {Failure::FallBack, EIO, SmbFailure::ListingFailed},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::errnoOf(c.failure), c.error) << describe(c.failure);
        EXPECT_EQ(platform::smbFailureOf(platform::errnoOf(c.failure)), c.reported) << describe(c.failure);
    }
}

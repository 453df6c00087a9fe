/*
 * Pins down how a status from the Windows echo service maps to an outcome, and how many bytes an
 * answer is counted as.
 */
#include "platform/win32/EchoStatus.h"

#include <gtest/gtest.h>

// Windows headers last: their macros would clash with names in our own headers.
#include <winsock2.h>
#include <windows.h>
#include <ipexport.h>

namespace {

using platform::win32::EchoOutcome;

// Error reports from hosts or routers on the way, such as an unreachable network or an expired
// TTL, count as answers just like success; only a timeout is NoAnswer. The status may also be a
// plain Win32 error code, so both families share one table.
TEST(EchoStatus, ClassifiesWhatTheEchoServiceReports) {
    const struct {
        unsigned long status;
        EchoOutcome outcome;
    } cases[] = {
        {IP_SUCCESS, EchoOutcome::Answer},
        {IP_DEST_NET_UNREACHABLE, EchoOutcome::Answer},
        {IP_DEST_HOST_UNREACHABLE, EchoOutcome::Answer},
        {IP_DEST_PORT_UNREACHABLE, EchoOutcome::Answer},
        {IP_TTL_EXPIRED_TRANSIT, EchoOutcome::Answer},
        {IP_TTL_EXPIRED_REASSEM, EchoOutcome::Answer},
        {IP_REQ_TIMED_OUT, EchoOutcome::NoAnswer},
        {IP_SOURCE_QUENCH, EchoOutcome::NonEchoResponse},
        {IP_PARAM_PROBLEM, EchoOutcome::NonEchoResponse},
        {IP_GENERAL_FAILURE, EchoOutcome::Failure},
        {IP_BAD_DESTINATION, EchoOutcome::Failure},
        {ERROR_INVALID_PARAMETER, EchoOutcome::Failure},
        {ERROR_NOT_ENOUGH_MEMORY, EchoOutcome::Failure},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::win32::classifyEchoStatus(c.status), c.outcome) << c.status;
}

TEST(EchoStatus, AnswerCountsAsARawSocketWouldHaveReadIt) {
    // A raw socket reads the headers too: 20 bytes of IP, 8 of ICMP, then the 44 of data, 72 in
    // all.
    EXPECT_EQ(platform::win32::answerBytes(44), 20 + 8 + 44);
    // A report that carried no data back still counts as an answer.
    EXPECT_EQ(platform::win32::answerBytes(0), 28);
}

} // namespace

#include "platform/win32/EchoStatus.h"

// Windows headers last: their macros would clash with names in our own headers.
#include <winsock2.h>
#include <windows.h>
#include <ipexport.h>

namespace platform::win32 {

EchoOutcome classifyEchoStatus(std::uint32_t status) {
    switch (status) {
    case IP_SUCCESS:
    case IP_DEST_NET_UNREACHABLE:  // type 3
    case IP_DEST_HOST_UNREACHABLE: // type 3
    case IP_DEST_PROT_UNREACHABLE: // type 3
    case IP_DEST_PORT_UNREACHABLE: // type 3
    case IP_PACKET_TOO_BIG:        // type 3, fragmentation needed
    case IP_BAD_ROUTE:             // type 3, source route failed
    case IP_TTL_EXPIRED_TRANSIT:   // type 11
    case IP_TTL_EXPIRED_REASSEM:   // type 11
        return EchoOutcome::Answer;
    case IP_REQ_TIMED_OUT:
        return EchoOutcome::NoAnswer;
    case IP_SOURCE_QUENCH: // type 4
    case IP_PARAM_PROBLEM: // type 12
        return EchoOutcome::NonEchoResponse;
    default:
        return EchoOutcome::Failure;
    }
}

int answerBytes(unsigned dataSize) { return 20 + 8 + static_cast<int>(dataSize); }

} // namespace platform::win32

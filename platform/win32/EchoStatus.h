#pragma once
// What the status of one IcmpSendEcho exchange (an IP_* code of <ipexport.h>, or the
// error of a failed call) means for the probe.
#include <cstdint>

namespace platform::win32 {

enum class EchoOutcome {
    Answer,          // an echo reply, or an unreachable / time-exceeded report about it
    NoAnswer,        // the wait ran out
    NonEchoResponse, // a report of another ICMP type about it (source quench, parameter problem)
    Failure,         // the exchange could not be made
};

EchoOutcome classifyEchoStatus(std::uint32_t status);

// The byte count a raw socket would have read for the answer: the 20-byte IP header,
// the 8-byte ICMP header and the data that came back. Never zero.
int answerBytes(unsigned dataSize);

} // namespace platform::win32

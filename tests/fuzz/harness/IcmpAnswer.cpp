// The echo probe's reading of ICMP datagrams (with and without the IP header) and of
// error reports over any bytes: any host can send ICMP messages to the probe's
// socket. The parser's only failures are its two std::runtime_error messages;
// anything else escapes and counts as a finding.
#include "platform/posix/icmp/IcmpAnswer.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>

namespace {

// The sequence number that the seeds' requests carry.
constexpr std::uint16_t kSequence = 0x0203;

template <typename Classify>
void expectOnlyItsErrors(Classify classify) {
    try {
        (void)classify();
    } catch (const std::runtime_error&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    expectOnlyItsErrors([&] { return platform::classifyIcmpDatagram(bytes, true, kSequence); });
    expectOnlyItsErrors([&] { return platform::classifyIcmpDatagram(bytes, false, kSequence); });
    // A report: its type, then the copy of the sent message.
    if (!bytes.empty())
        expectOnlyItsErrors([&] { return platform::classifyErrorReport(bytes[0], bytes.subspan(1), kSequence); });
    return 0;
}

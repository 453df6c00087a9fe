// The reading of a multicast DNS answer and what DNS-SD makes of its records, over any
// datagram: anyone on the link can send one. The id is taken from the datagram, so
// that its first check lets the fuzzer on to the rest.
#include "platform/discovery/DnsMessage.h"
#include "platform/discovery/DnsSdBrowse.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto id = static_cast<std::uint16_t>(size >= 2 ? data[0] << 8 | data[1] : 0);
    const auto records = platform::readDnsAnswer({data, size}, id);
    if (!records) return 0;
    platform::DnsSdBrowse browse;
    browse.add(*records);
    (void)browse.openQuestions();
    (void)browse.hosts();
    return 0;
}

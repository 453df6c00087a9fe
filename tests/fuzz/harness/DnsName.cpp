// The DNS name codec over any message, read from every offset: the multicast DNS and
// NetBIOS name service parsers read names at offsets that the message itself decides.
// Beyond not failing, it checks what holds for every name read: it fits in 255 bytes
// on the wire, its labels in 63, `at` stays inside the message, and the name written
// back reads as the same name.
#include "platform/discovery/DnsName.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

namespace {

void require(bool rule) {
    if (!rule) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> message(data, size);
    for (std::size_t start = 0; start < size; ++start) {
        std::size_t at = start;
        const auto name = platform::readDnsName(message, at);
        if (!name) continue;
        require(at > start && at <= size);
        std::size_t wire = 1;
        for (const auto& label : *name) {
            require(!label.empty() && label.size() <= 63);
            wire += 1 + label.size();
        }
        require(wire <= 255);
        std::vector<std::uint8_t> written;
        platform::putDnsName(written, *name);
        std::size_t again = 0;
        require(platform::readDnsName(written, again) == name && again == written.size());
    }
    return 0;
}

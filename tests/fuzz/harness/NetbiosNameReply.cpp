// The reading of a reply to a NetBIOS name query for "PC1" over any datagram: anyone
// on the subnet can send one. The transaction id is taken from the datagram, so that
// its first check lets the fuzzer on to the rest.
#include "platform/posix/netbios/NetbiosName.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto transactionId = static_cast<std::uint16_t>(size >= 2 ? data[0] << 8 | data[1] : 0);
    (void)platform::parseNetbiosNameReply({data, size}, transactionId, "PC1");
    return 0;
}

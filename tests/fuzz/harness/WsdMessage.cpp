// A WS-Discovery datagram or metadata answer, as anyone on the link may send: read by
// libxml2 into a tree, then as a SOAP message, a computer's name and a step of the
// exchange that follows the answers.
#include "platform/discovery/WsdExchange.h"
#include "platform/discovery/WsdMessages.h"
#include "platform/posix/discovery/LibxmlParser.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static platform::LibxmlParser xml;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto tree = xml.parse(text, platform::XmlLimits{})) {
        (void)platform::readWsdMessage(*tree);
        (void)platform::readWsdComputer(*tree);
    }
    int ids = 0;
    platform::WsdExchange exchange(xml, [&] { return "urn:uuid:" + std::to_string(ids++); },
                                   {platform::Ipv4Subnet{{198, 18, 0, 1}, {255, 255, 255, 0}}});
    const auto reaction = exchange.received(text, {198, 18, 0, 21});
    for (const platform::WsdFetch& fetch : reaction.fetches) exchange.fetched(fetch, text);
    return 0;
}

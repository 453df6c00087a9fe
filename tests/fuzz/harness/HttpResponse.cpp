// The reading of the HTTP answer to a metadata Get, whole and as it arrives, and of a
// transport address as a device gives it: both come from the device.
#include "platform/discovery/HttpMessage.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)platform::readHttpResponse(text, true);
    (void)platform::readHttpResponse(text.substr(0, size / 2), false);
    (void)platform::parseHttpUrl(text);
    return 0;
}

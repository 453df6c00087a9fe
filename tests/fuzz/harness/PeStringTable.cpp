// The language module's PE string-table reader, and the conversion of what it finds,
// over any bytes: the file beside the program can be anything.
#include "platform/posix/lang/PeStringTable.h"
#include "platform/posix/lang/Utf16ToUtf8.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto table = platform::readPeStringTable({data, size});
    if (!table) return 0;
    for (const auto& entry : *table) {
        // Cut as LoadString cuts to a small buffer, and whole.
        (void)platform::utf16ToUtf8(entry.second, 40);
        (void)platform::utf16ToUtf8(entry.second, entry.second.size());
    }
    return 0;
}

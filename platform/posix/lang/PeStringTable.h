#pragma once
// The string-table resources (RT_STRING) of a PE library, read from the file's bytes
// without loading it: the stand-in for what LoadString finds in a loaded module.
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>

namespace platform {

// String number -> its UTF-16 text; numbers without a text are absent.
using StringTable = std::map<unsigned, std::u16string>;

// Every string of the module's RT_STRING blocks, taking the first language a block
// has. Nothing when the bytes are not a PE image or any header, directory or string
// it relies on is cut short, points outside the file or loops back on itself.
std::optional<StringTable> readPeStringTable(std::span<const std::uint8_t> file);

} // namespace platform

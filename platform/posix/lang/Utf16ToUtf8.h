#pragma once
// UTF-16 to UTF-8 with a limit counted in characters, as LoadString cuts a string to
// its buffer.
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// The first `maxCharacters` characters of `text` in UTF-8. A surrogate pair is one
// character and is never split; a lone surrogate becomes U+FFFD.
std::string utf16ToUtf8(std::u16string_view text, std::size_t maxCharacters);

} // namespace platform

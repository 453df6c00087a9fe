#pragma once
// The program's texts are UTF-8; the W forms of the Win32 calls take UTF-16.
#include <cstddef>
#include <string>
#include <string_view>

namespace platform::win32 {

// Invalid UTF-8 becomes U+FFFD.
std::wstring toWide(std::string_view utf8);
// A lone surrogate becomes U+FFFD.
std::string toUtf8(std::wstring_view utf16);
// The first `maxUnits` UTF-16 units of `text`, without a high surrogate at the end
// whose partner did not make it (cut off here, or already by a short buffer).
std::wstring_view cutUtf16(std::wstring_view text, std::size_t maxUnits);

} // namespace platform::win32

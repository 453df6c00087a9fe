#pragma once
// UTF-16LE, the wire form of names, paths and account names.
#include "platform/posix/smb2/ByteCodec.h"

#include <optional>
#include <string>
#include <string_view>

namespace platform::smb2 {

// The longest name of a file, folder or share that SMB allows, in UTF-16 units.
inline constexpr std::size_t kMaxNameUnits = 255;

Bytes utf16le(std::u16string_view text);

// Nothing when `text` is not valid UTF-8 (overlong forms, surrogates and truncated
// sequences included).
std::optional<Bytes> utf16leFromUtf8(std::string_view text);

// Nothing when the length is odd; an unpaired surrogate becomes U+FFFD.
std::optional<std::string> utf8FromUtf16le(ByteView bytes);

} // namespace platform::smb2

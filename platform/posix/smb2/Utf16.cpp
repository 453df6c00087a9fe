/*
 * Converts between UTF-16LE bytes and the program's strings. For UTF-8 input, decode takes one
 * code point at a time and append writes the resulting units; the first invalid sequence discards
 * the whole result. In the other direction byte pairs are joined into units and handed to
 * utf16ToUtf8.
 */
#include "platform/posix/smb2/Utf16.h"

#include "platform/posix/lang/Utf16ToUtf8.h"

#include <cstdint>
#include <limits>

namespace platform::smb2 {
namespace {

void append(Bytes& out, char16_t unit) {
    // Low byte first on any host: U+20AC is written as AC 20.
    out.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    out.push_back(static_cast<std::uint8_t>(unit >> 8));
}

// The code point of the UTF-8 sequence at `text[i]`, advancing `i`; nothing when invalid.
std::optional<char32_t> decode(std::string_view text, std::size_t& i) {
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    char32_t code = 0;
    // The smallest code point that needs this length. A smaller result is an overlong form, such
    // as C0 80, which decodes to 0 where two bytes need at least 0x80.
    char32_t minimum = 0;
    if (lead < 0x80) {
        ++i;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, code = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, code = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, code = lead & 0x07, minimum = 0x10000;
    } else {
        return std::nullopt;
    }
    // The caller keeps i below the size, so the subtraction cannot wrap, and the reads below stay
    // inside the text.
    if (text.size() - i < length) return std::nullopt;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return std::nullopt;
        code = code << 6 | (byte(i + k) & 0x3F);
    }
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
    i += length;
    return code;
}

} // namespace

Bytes utf16le(std::u16string_view text) {
    Bytes out;
    out.reserve(text.size() * 2);
    for (const char16_t unit : text) append(out, unit);
    return out;
}

std::optional<Bytes> utf16leFromUtf8(std::string_view text) {
    Bytes out;
    out.reserve(text.size() * 2);
    for (std::size_t i = 0; i < text.size();) {
        const std::optional<char32_t> code = decode(text, i);
        if (!code) return std::nullopt;
        if (*code < 0x10000) {
            append(out, static_cast<char16_t>(*code));
        } else {
            // U+1F600 less 0x10000 is 0xF600: its upper bits 0x3D give D83D and its low ten bits
            // 0x200 give DE00.
            append(out, static_cast<char16_t>(0xD800 + ((*code - 0x10000) >> 10)));
            append(out, static_cast<char16_t>(0xDC00 + ((*code - 0x10000) & 0x3FF)));
        }
    }
    return out;
}

std::optional<std::string> utf8FromUtf16le(ByteView bytes) {
    if (bytes.size() % 2 != 0) return std::nullopt;
    std::u16string units(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    return utf16ToUtf8(units, std::numeric_limits<std::size_t>::max());
}

} // namespace platform::smb2

/*
 * Decodes UTF-16 one character per turn and appends each as one to four UTF-8 bytes, so the limit
 * counts code points, not units or bytes.
 */
#include "platform/posix/lang/Utf16ToUtf8.h"

namespace platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

void append(std::string& out, char32_t code) {
    const auto byte = [&out](char32_t value) { out.push_back(static_cast<char>(value)); };
    if (code < 0x80) {
        byte(code);
    } else if (code < 0x800) {
        // Shifts bind tighter than |, so U+00E9 gives 0xC0 | 3 and 0x80 | 0x29: C3 A9.
        byte(0xC0 | code >> 6);
        byte(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        byte(0xE0 | code >> 12);
        byte(0x80 | (code >> 6 & 0x3F));
        byte(0x80 | (code & 0x3F));
    } else {
        byte(0xF0 | code >> 18);
        byte(0x80 | (code >> 12 & 0x3F));
        byte(0x80 | (code >> 6 & 0x3F));
        byte(0x80 | (code & 0x3F));
    }
}

} // namespace

std::string utf16ToUtf8(std::u16string_view text, std::size_t maxCharacters) {
    std::string out;
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size() && characters < maxCharacters; ++characters) {
        const char16_t unit = text[i++];
        // Here i is already past unit; the size check keeps a high surrogate at the end from
        // reading beyond the text.
        if (isHighSurrogate(unit) && i < text.size() && isLowSurrogate(text[i])) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600; the second i++ consumes the low
            // half.
            append(out, 0x10000 + ((char32_t{unit} - 0xD800) << 10) + (char32_t{text[i++]} - 0xDC00));
        } else if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
            append(out, kReplacement);
        } else {
            append(out, unit);
        }
    }
    return out;
}

} // namespace platform

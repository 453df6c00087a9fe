/*
 * Measures the first UTF-8 character of a text by narrowing the second byte's range according to
 * the lead byte.
 */
#include "app/Utf8Sequence.h"

Utf8Sequence firstUtf8Sequence(std::string_view s) {
    const auto lead = static_cast<unsigned char>(s[0]);
    if (lead < 0x80) return {1, true};
    std::size_t length = 0;
    unsigned char low = 0x80; // the range of the second byte
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;  // no overlong forms
        if (lead == 0xED) high = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F; // nothing above U+10FFFF
    } else {
        return {1, false};
    }
    std::size_t n = 1;
    for (; n < length && n < s.size(); ++n) {
        const auto byte = static_cast<unsigned char>(s[n]);
        // Stops before the offending byte, so that it can start the next sequence: E2 82 41 gives
        // length 2, ill-formed.
        if (byte < (n == 1 ? low : 0x80) || byte > (n == 1 ? high : 0xBF)) return {n, false};
    }
    // Text that ends early lands here too: F0 9F alone gives length 2, ill-formed.
    return {n, n == length};
}

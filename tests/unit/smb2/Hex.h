/*
 * Turns hex text into bytes by pairing digits and skipping every other character, into a growing
 * buffer or a fixed-size array.
 */
#pragma once
// Bytes written as hex in the tests (spaces and line breaks allowed).
#include "platform/posix/smb2/ByteCodec.h"

#include <cctype>
#include <string_view>

inline platform::smb2::Bytes hex(std::string_view text) {
    platform::smb2::Bytes out;
    int high = -1;
    for (const char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) continue;
        const int value = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10;
        if (high < 0) {
            high = value;
        } else {
            out.push_back(static_cast<std::uint8_t>(high << 4 | value));
            high = -1;
        }
    }
    // An unpaired last digit is dropped: "abc" gives the one byte ab.
    return out;
}

template <typename Array>
Array hexArray(std::string_view text) {
    const platform::smb2::Bytes bytes = hex(text);
    Array out{};
    // Short text leaves the tail zero; long text is cut to the array.
    for (std::size_t i = 0; i < out.size() && i < bytes.size(); ++i) out[i] = bytes[i];
    return out;
}

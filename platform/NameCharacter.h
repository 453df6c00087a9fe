#pragma once
// The characters of a file name as the wildcard rules compare them: read from UTF-8,
// compared upper-cased.
#include <cstddef>
#include <string_view>

namespace platform {

struct NameCharacter {
    char32_t code = 0;
    std::size_t length = 0; // bytes it takes in the text
};

// The character that starts at byte `at` of `text` (at < text.size()). Only the
// shortest form of a code point counts as UTF-8; a byte that starts no such sequence
// is a character of one byte on its own, coded as U+DC00 plus the byte, which no
// valid UTF-8 gives, so that it matches nothing but the same byte.
NameCharacter readNameCharacter(std::string_view text, std::size_t at);

// The capital letter of `c` where there is exactly one, for the scripts whose names
// meet on Windows networks: Latin (ASCII, Latin-1, Latin Extended-A), Greek and
// Cyrillic. Every other character is its own capital.
char32_t upperCase(char32_t c);

} // namespace platform

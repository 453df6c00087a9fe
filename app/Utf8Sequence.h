#pragma once
// How UTF-8 text splits into characters, for the formats that must tell a character
// from a byte that is not one.
#include <cstddef>
#include <string_view>

struct Utf8Sequence {
    std::size_t length; // bytes, at least 1
    bool wellFormed;
};

// The sequence at the start of non-empty `s`. An ill-formed one is its maximal subpart
// (the lead byte and the continuation bytes that could still have followed it), which
// a reader replaces by one U+FFFD.
Utf8Sequence firstUtf8Sequence(std::string_view s);

// The wildcard matcher over any mask and any name, both from a file server or the
// user: the input is the mask, a zero byte, then the name. Beyond not failing, it
// checks rules that hold for every input: case does not matter to ASCII letters,
// `**` takes every name, and a name that holds no wildcard or path character, does
// not end in a dot or space and is no longer than a name can be matches itself as a
// mask.
#include "platform/WildcardMatch.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

std::string asciiUpper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

void require(bool rule) {
    if (!rule) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\0');
    const std::string_view mask = input.substr(0, split);
    const std::string_view name = split == std::string_view::npos ? std::string_view() : input.substr(split + 1);

    const bool match = platform::wildcardMatch(mask, name);
    require(platform::wildcardMatch(asciiUpper(mask), name) == match);
    require(platform::wildcardMatch(mask, asciiUpper(name)) == match);
    require(platform::wildcardMatch("**", name) == !name.empty());
    const bool plainName = !name.empty() && name.size() <= 255 && name.back() != '.' && name.back() != ' ' &&
                           name.find_first_of("*?<>\"\\/") == std::string_view::npos;
    if (plainName) require(platform::wildcardMatch(name, name));
    return 0;
}

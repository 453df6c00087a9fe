/*
 * Folds ASCII letters to upper case byte by byte and leaves other bytes, such as UTF-8 sequences,
 * as they are.
 */
#include "platform/discovery/HostNames.h"

namespace platform {

std::string hostNameKey(std::string_view name) {
    std::string key(name);
    for (char& c : key)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return key;
}

bool sameHostName(std::string_view a, std::string_view b) { return hostNameKey(a) == hostNameKey(b); }

} // namespace platform

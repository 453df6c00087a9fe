/*
 * Builds the URL in one pass over the path, copying each non-empty part in encoded form and
 * writing the separators itself.
 */
#include "platform/posix/smb/SmbUrl.h"

namespace platform {
namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

void appendEncoded(std::string& url, std::string_view part) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char c : part) {
        // A plain char may be signed, and a byte such as 0xC3 would then give a negative index
        // into kHex. As unsigned it splits into 12 and 3 and becomes %C3.
        const auto byte = static_cast<unsigned char>(c);
        if (isUnreserved(byte)) {
            url.push_back(c);
        } else {
            url.push_back('%');
            url.push_back(kHex[byte >> 4]);
            url.push_back(kHex[byte & 0xF]);
        }
    }
}

} // namespace

std::optional<std::string> smbUrlFromUnc(std::string_view unc) {
    if (!unc.starts_with("\\\\")) return std::nullopt;
    const std::string_view rest = unc.substr(2);
    // Past this point `rest` starts with a host character, so the first part is never empty and
    // back() below is valid.
    if (rest.empty() || isSeparator(rest.front())) return std::nullopt;

    std::string url = "smb://";
    bool first = true;
    std::size_t at = 0;
    while (at < rest.size()) {
        std::size_t end = at;
        while (end < rest.size() && !isSeparator(rest[end])) ++end;
        if (end > at) {
            if (!first) url.push_back('/');
            appendEncoded(url, rest.substr(at, end - at));
            first = false;
        }
        // May land one past the end after the last part, which the loop condition allows for.
        at = end + 1;
    }
    if (isSeparator(rest.back())) url.push_back('/');
    return url;
}

} // namespace platform

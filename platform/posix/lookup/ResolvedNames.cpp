#include "platform/posix/lookup/ResolvedNames.h"

#include <algorithm>

namespace platform {
namespace {

// More names for one address than a walk can give it; a flood of aliases stops here.
constexpr std::size_t kNamesPerAddress = 64;

bool sameName(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
        return upper(x) == upper(y);
    });
}

} // namespace

void ResolvedNames::note(std::string_view name, const Ipv4Address& address) {
    std::vector<std::string>& names = names_[address];
    if (names.size() >= kNamesPerAddress) return;
    if (std::none_of(names.begin(), names.end(), [&](const std::string& known) { return sameName(known, name); }))
        names.emplace_back(name);
}

const std::vector<std::string>& ResolvedNames::namesOf(const Ipv4Address& address) const {
    static const std::vector<std::string> none;
    const auto found = names_.find(address);
    return found == names_.end() ? none : found->second;
}

} // namespace platform

#include "platform/posix/lookup/ResolvedNames.h"

#include "platform/discovery/HostNames.h"

#include <algorithm>

namespace platform {
namespace {

// More names for one address than a walk can give it; a flood of aliases stops here.
constexpr std::size_t kNamesPerAddress = 64;

} // namespace

void ResolvedNames::note(std::string_view name, const Ipv4Address& address) {
    std::vector<std::string>& names = names_[address];
    if (names.size() >= kNamesPerAddress) return;
    if (std::none_of(names.begin(), names.end(), [&](const std::string& known) { return sameHostName(known, name); }))
        names.emplace_back(name);
}

const std::vector<std::string>& ResolvedNames::namesOf(const Ipv4Address& address) const {
    static const std::vector<std::string> none;
    const auto found = names_.find(address);
    return found == names_.end() ? none : found->second;
}

} // namespace platform

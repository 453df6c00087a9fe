/*
 * Decides whether a credential may go to a host by matching the host's name against the wildcard
 * patterns of its scope; one matching pattern is enough.
 */
#include "platform/CredentialScope.h"

#include <algorithm>

namespace platform {
namespace {

// Folds ASCII letters only; other bytes must match exactly.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

} // namespace

bool hostPatternMatch(std::string_view pattern, std::string_view host) {
    // A nameless host matches nothing, not even a lone star.
    if (host.empty()) return false;
    // Greedy with one step back to the last star: linear in practice, never exponential.
    std::size_t p = 0;
    std::size_t h = 0;
    std::size_t star = std::string_view::npos;
    std::size_t resume = 0;
    while (h < host.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = h;
        } else if (p < pattern.size() && (pattern[p] == '?' || upper(pattern[p]) == upper(host[h]))) {
            ++p;
            ++h;
        } else if (star != std::string_view::npos) {
            // Lets the last star take one more character and retries: "*ab" on "aab" fails at the
            // second a, then matches from there.
            p = star + 1;
            h = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

bool scopeCovers(const std::vector<std::string>& scope, std::string_view host) {
    return std::any_of(scope.begin(), scope.end(),
                       [&](const std::string& pattern) { return hostPatternMatch(pattern, host); });
}

} // namespace platform

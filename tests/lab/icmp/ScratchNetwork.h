#pragma once
// Two network namespaces of the test's own, joined by a veth pair: "near" holds
// 198.18.0.201/24, "far" 198.18.0.202/24, and 198.18.0.203 has no host behind it.
// Near gives up resolving an address after one try of 100 ms, so the report that it
// is unreachable comes quickly. Both namespaces go with the object.
#include <string>

class ScratchNetwork {
public:
    static constexpr const char* kNear = "198.18.0.201";
    static constexpr const char* kFar = "198.18.0.202";
    static constexpr const char* kNobody = "198.18.0.203";

    ScratchNetwork();
    ScratchNetwork(const ScratchNetwork&) = delete;
    ScratchNetwork& operator=(const ScratchNetwork&) = delete;
    ~ScratchNetwork();

    // Empty when the namespaces are ready; otherwise what failed.
    const std::string& problem() const { return problem_; }
    const std::string& nearName() const { return near_; }

private:
    std::string near_;
    std::string far_;
    std::string problem_;
};

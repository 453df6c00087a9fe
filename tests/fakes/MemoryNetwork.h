#pragma once
// A network neighbourhood in memory: a tree of records under the root, plus the
// shares of hosts opened by address, with failures that can be injected per container.
#include "platform/NetworkEnumeration.h"
#include "platform/ResourceBuffer.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace fakes {

class MemoryNetwork : public platform::NetworkEnumeration {
public:
    static constexpr int kRoot = 0;

    struct Node {
        platform::ResourceRecord record;
        std::vector<int> children;
        std::uint32_t openResult = platform::NO_ERROR;
        // When >= 0: the request after this many entries fails with failCode.
        int failAfter = -1;
        std::uint32_t failCode = 1;
    };

    MemoryNetwork();
    // Adds an entry under `parent` and returns its id.
    int add(int parent, platform::ResourceRecord record);
    int addContainer(int parent, const std::string& remoteName,
                     std::uint32_t displayType = platform::RESOURCEDISPLAYTYPE_DOMAIN);
    int addServer(int parent, const std::string& remoteName, const std::string& comment = "");
    // Lists `child` (an existing entry) under `parent` too.
    void link(int parent, int child) { nodes_[parent].children.push_back(child); }
    Node& node(int id) { return nodes_[static_cast<std::size_t>(id)]; }

    // The records a host opened as "\\<address>" offers; `type` is compared with the
    // requested resource type unless that is RESOURCETYPE_ANY.
    void addShare(const std::string& address, platform::ResourceRecord record);
    // Opening "\\<address>" fails with this code.
    void failHost(const std::string& address, std::uint32_t code) { hostFailures_[address] = code; }
    // A host read fails with `code` after `records` records.
    void breakHostAfter(const std::string& address, std::size_t records, std::uint32_t code) {
        hostBreaks_[address] = {records, code};
    }

    std::uint32_t openEnum(std::uint32_t scope, std::uint32_t type, std::uint32_t usage,
                           const platform::NetResource* container,
                           std::unique_ptr<platform::ResourceEnumeration>& enumeration) override;

    // What was asked of the network.
    struct Open {
        std::string remoteName;
        std::uint32_t scope, type, usage;
    };
    std::vector<Open> opens;
    int opened = 0; // enumerations handed out
    int closes = 0;
    int requests = 0;
    std::vector<std::uint32_t> requestedCounts;
    std::vector<std::uint32_t> requestedSizes;

private:
    int find(const platform::NetResource& container) const;
    std::vector<Node> nodes_;
    std::map<std::string, std::vector<platform::ResourceRecord>> shares_;
    std::map<std::string, std::uint32_t> hostFailures_;
    std::map<std::string, std::pair<std::size_t, std::uint32_t>> hostBreaks_;
};

} // namespace fakes

/*
 * Answers network enumeration from a tree of nodes, or from share lists when a host is opened by
 * address. openEnum picks the source, returns any injected open failure, and otherwise copies the
 * records into an Enumeration, which pages through them and can fail part way. Changes to the
 * network after an open do not reach that enumeration. Opens, requests and closes are counted in
 * the network, which must outlive its enumerations.
 */
#include "tests/fakes/MemoryNetwork.h"

#include <optional>

namespace fakes {
namespace {

class Enumeration : public platform::ResourceEnumeration {
public:
    Enumeration(MemoryNetwork& network, std::vector<platform::ResourceRecord> records, int failAfter,
                std::uint32_t failCode)
        : network_(network), records_(std::move(records)), failAfter_(failAfter), failCode_(failCode) {
        ++network_.opened;
    }
    ~Enumeration() override { ++network_.closes; }

    std::uint32_t enumResource(std::uint32_t& count, void* buffer, std::uint32_t& bufferSize) override {
        ++network_.requests;
        // Count and size are logged before they are overwritten below, so the log holds what the
        // caller asked for.
        network_.requestedCounts.push_back(count);
        network_.requestedSizes.push_back(bufferSize);
        std::size_t available = records_.size();
        if (failAfter_ >= 0) available = std::min(available, static_cast<std::size_t>(failAfter_));
        // With 5 records and failAfter 2, the first two are delivered and the next request gets
        // failCode. If failAfter is 5 or more, all records are delivered and the end is reported
        // normally, without the failure.
        if (next_ >= available) return next_ < records_.size() ? failCode_ : platform::ERROR_NO_MORE_ITEMS;
        // Hand out no more than the failure point allows in this request.
        std::uint32_t wanted = std::min<std::uint32_t>(count, static_cast<std::uint32_t>(available - next_));
        std::size_t taken = 0;
        const std::uint32_t result = platform::layResources(records_, next_, wanted, buffer, bufferSize, taken);
        count = wanted;
        // Advances by what was actually laid into the buffer, so records that did not fit are
        // offered again on the next request.
        next_ += taken;
        return result;
    }

private:
    MemoryNetwork& network_;
    std::vector<platform::ResourceRecord> records_;
    int failAfter_;
    std::uint32_t failCode_;
    std::size_t next_ = 0;
};

// A missing string equals only a null pointer; an empty string and null are different.
bool same(const std::optional<std::string>& a, const char* b) {
    return a ? (b && *a == b) : b == nullptr;
}

} // namespace

// Creates the root as node 0, so kRoot is valid as a parent from the start.
MemoryNetwork::MemoryNetwork() { nodes_.emplace_back(); }

int MemoryNetwork::add(int parent, platform::ResourceRecord record) {
    // The id is the index in nodes_, and nodes are never removed, so ids stay valid. The push may
    // move the nodes, so a reference from node() must not be kept across an add.
    nodes_.push_back(Node{std::move(record), {}, platform::NO_ERROR, -1, 1});
    const int id = static_cast<int>(nodes_.size() - 1);
    nodes_[static_cast<std::size_t>(parent)].children.push_back(id);
    return id;
}

int MemoryNetwork::addContainer(int parent, const std::string& remoteName, std::uint32_t displayType) {
    platform::ResourceRecord r;
    r.displayType = displayType;
    r.usage = platform::RESOURCEUSAGE_CONTAINER;
    r.remoteName = remoteName;
    return add(parent, r);
}

int MemoryNetwork::addServer(int parent, const std::string& remoteName, const std::string& comment) {
    platform::ResourceRecord r;
    r.displayType = platform::RESOURCEDISPLAYTYPE_SERVER;
    r.usage = platform::RESOURCEUSAGE_CONTAINER;
    r.remoteName = remoteName;
    // An empty comment is left unset, which a later lookup matches with a null lpComment.
    if (!comment.empty()) r.comment = comment;
    return add(parent, r);
}

void MemoryNetwork::addShare(const std::string& address, platform::ResourceRecord record) {
    shares_[address].push_back(std::move(record));
}

// Maps a container handed back by the caller to its node by display type, name, comment and
// provider. Of several nodes alike in all four, the one added first wins. The search starts at 1
// because the root is recognised in openEnum.
int MemoryNetwork::find(const platform::NetResource& c) const {
    for (std::size_t i = 1; i < nodes_.size(); ++i) {
        const platform::ResourceRecord& r = nodes_[i].record;
        if (r.displayType == c.dwDisplayType && same(r.remoteName, c.lpRemoteName) && same(r.comment, c.lpComment) &&
            same(r.provider, c.lpProvider))
            return static_cast<int>(i);
    }
    return -1;
}

std::uint32_t MemoryNetwork::openEnum(std::uint32_t scope, std::uint32_t type, std::uint32_t usage,
                                      const platform::NetResource* container,
                                      std::unique_ptr<platform::ResourceEnumeration>& enumeration) {
    const platform::NetResource root{};
    const platform::NetResource& c = container ? *container : root;
    // Logged before anything can fail, so opens includes refused attempts, while opened counts
    // just the enumerations created.
    opens.push_back(Open{c.lpRemoteName ? c.lpRemoteName : "", scope, type, usage});

    const std::string remote = c.lpRemoteName ? c.lpRemoteName : "";
    // A bare \\PC1 with zero display type and usage is a host opened by address, here "PC1".
    // Servers from addServer carry a type and usage, so they go to the tree instead.
    if (remote.size() > 2 && remote.compare(0, 2, "\\\\") == 0 && c.dwDisplayType == 0 && c.dwUsage == 0) {
        const std::string address = remote.substr(2);
        if (auto f = hostFailures_.find(address); f != hostFailures_.end()) return f->second;
        std::vector<platform::ResourceRecord> records;
        // An address without shares opens normally and gives an empty list; only failHost makes
        // the open itself fail.
        for (const auto& r : shares_[address])
            if (type == platform::RESOURCETYPE_ANY || r.type == type) records.push_back(r);
        int failAfter = -1;
        std::uint32_t failCode = 1;
        // The break counts records left after the type filter, not all shares of the host.
        if (auto b = hostBreaks_.find(address); b != hostBreaks_.end()) {
            failAfter = static_cast<int>(b->second.first);
            failCode = b->second.second;
        }
        enumeration = std::make_unique<Enumeration>(*this, std::move(records), failAfter, failCode);
        return platform::NO_ERROR;
    }

    // A null container and an all-empty one both mean the root. Anything else must match a known
    // node or the path is reported as bad.
    const bool isRoot = !c.lpRemoteName && !c.lpComment && !c.lpProvider && c.dwDisplayType == 0;
    const int id = isRoot ? kRoot : find(c);
    if (id < 0) return platform::ERROR_BAD_NETPATH;
    const Node& n = nodes_[static_cast<std::size_t>(id)];
    if (n.openResult != platform::NO_ERROR) return n.openResult;
    std::vector<platform::ResourceRecord> records;
    // Records are copied from the children by id, so an entry linked under two parents is listed
    // under both and leads to the same node.
    for (int child : n.children) records.push_back(nodes_[static_cast<std::size_t>(child)].record);
    enumeration = std::make_unique<Enumeration>(*this, std::move(records), n.failAfter, n.failCode);
    return platform::NO_ERROR;
}

} // namespace fakes

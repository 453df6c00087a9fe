// One walk of the network neighbourhood through the Linux adapters, as the scan makes
// it: every provider at the root, its workgroups, their servers. Prints each server as
// "PROVIDER<TAB>\\NAME", then "walk=<seconds>".
//   walk-bench all        the browse list, WS-Discovery and DNS-SD
//   walk-bench browse     the browse list alone (the sources asked nothing)
//   walk-bench window     no walk: the discovery window alone, from asking the sources
//                         to their results, with nothing to do meanwhile; prints each
//                         host found, then "window=<seconds>"
#include "platform/discovery/DiscoverySources.h"
#include "platform/posix/discovery/PosixDiscoverySources.h"
#include "platform/posix/lookup/PosixHostLookup.h"
#include "platform/posix/smb/SmbNetworkEnumeration.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <list>
#include <string>
#include <vector>

namespace {

// Sources that find nothing: the walk as it was before them.
struct NoSources final : platform::DiscoverySources {
    void start() override {}
    const platform::DiscoveryResults& results(const platform::DiscoveryMeanwhile&) override { return none; }
    const platform::DiscoveryResults& soFar() override { return none; }
    platform::DiscoveryResults none;
};

struct Records {
    std::vector<platform::NetResource> records;
    std::list<std::vector<unsigned char>> blocks;
};

Records open(platform::NetworkEnumeration& network, const platform::NetResource* container) {
    Records out;
    std::unique_ptr<platform::ResourceEnumeration> enumeration;
    if (network.openEnum(2, 0, 2, container, enumeration) != 0) return out;
    for (;;) {
        std::vector<unsigned char> block(1920);
        std::uint32_t count = 1;
        std::uint32_t size = 1888;
        if (enumeration->enumResource(count, block.data(), size) != 0 || count == 0) break;
        platform::NetResource record;
        std::memcpy(&record, block.data(), sizeof record);
        out.records.push_back(record);
        out.blocks.push_back(std::move(block));
    }
    return out;
}

int window() {
    const std::unique_ptr<platform::DiscoverySources> sources = platform::makePosixDiscoverySources();
    const auto start = std::chrono::steady_clock::now();
    sources->start();
    const platform::DiscoveryResults& results = sources->results({});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (const platform::DiscoveredHost& host : results.wsDiscovery) std::printf("WS-Discovery\t\\\\%s\n", host.name.c_str());
    for (const platform::DiscoveredHost& host : results.dnsSd) std::printf("DNS-SD\t\\\\%s\n", host.name.c_str());
    std::printf("window=%.3f\n", seconds);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "window") == 0) return window();
    const bool all = argc > 1 && std::strcmp(argv[1], "all") == 0;
    auto learned = std::make_shared<platform::LearnedAddresses>();
    auto session = std::make_shared<platform::SmbSession>(std::make_unique<platform::PosixHostLookup>(learned));
    std::unique_ptr<platform::DiscoverySources> sources;
    if (all)
        sources = platform::makePosixDiscoverySources({}, session->loop());
    else
        sources = std::make_unique<NoSources>();
    platform::SmbNetworkEnumeration network(session, std::move(sources), learned);

    const auto start = std::chrono::steady_clock::now();
    const Records root = open(network, nullptr);
    for (const platform::NetResource& provider : root.records) {
        const std::string name = provider.lpRemoteName ? provider.lpRemoteName : "";
        if (!all && &provider != &root.records.front()) continue;
        const Records groups = open(network, &provider);
        for (const platform::NetResource& group : groups.records) {
            const Records servers = open(network, &group);
            for (const platform::NetResource& server : servers.records)
                std::printf("%s\t%s\n", name.c_str(), server.lpRemoteName ? server.lpRemoteName : "");
        }
    }
    std::printf("walk=%.3f\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    return 0;
}

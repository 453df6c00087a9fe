// The lab's hosts as the hosts table of the running lab describes them. `tools/lab/lab
// exec` names that table (the address plan's) in VNLAB_HOSTS and the network of the
// client a test runs on in VNLAB_NETWORK; a test sees the hosts of its own network only.
#pragma once

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace lab {

struct Host {
    std::string name, ns, address, workgroup, role, comment, network, prefix, traits, shares, files;
};

// The hosts of this test's network with one of `roles` (every role when empty), in the
// table's order. Without VNLAB_HOSTS, labDir's hosts.tsv.
inline std::vector<Host> hosts(const std::string& labDir, const std::set<std::string>& roles = {}) {
    const char* table = std::getenv("VNLAB_HOSTS");
    const char* network = std::getenv("VNLAB_NETWORK");
    std::ifstream in(table ? std::string(table) : labDir + "/hosts.tsv");
    std::vector<Host> out;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        Host h;
        for (std::string* field : {&h.name, &h.ns, &h.address, &h.workgroup, &h.role, &h.comment, &h.network,
                                   &h.prefix, &h.traits, &h.shares, &h.files})
            std::getline(fields, *field, '\t');
        if (network && h.network != network) continue;
        if (!roles.empty() && !roles.contains(h.role)) continue;
        out.push_back(h);
    }
    return out;
}

} // namespace lab

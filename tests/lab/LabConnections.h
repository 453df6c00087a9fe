// The TCP connections of this network namespace, as the kernel lists them: what a test
// or benchmark counts to tell how many connections the program holds to a server.
#pragma once

#include <cstdint>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace lab {

// Established IPv4 connections with `port` at one end: the remote end for connections
// to the lab's servers, the local end for a server of the program's own that shares its
// namespace.
// Those connections by the address at the far end (as the kernel writes it, in hex).
inline std::map<std::string, int> establishedPeers(std::uint16_t port, bool local) {
    std::ifstream in("/proc/net/tcp");
    std::string line;
    std::getline(in, line);
    // The kernel lists the table in parts while it changes, so a connection may come
    // twice: each is counted once, by its pair of ends.
    std::map<std::string, std::set<std::string>> ends;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string slot, localAddress, remoteAddress, state;
        fields >> slot >> localAddress >> remoteAddress >> state;
        const std::string& address = local ? localAddress : remoteAddress;
        if (state == "01" && std::stoul(address.substr(address.find(':') + 1), nullptr, 16) == port)
            ends[remoteAddress.substr(0, remoteAddress.find(':'))].insert(localAddress + " " + remoteAddress);
    }
    std::map<std::string, int> peers;
    for (const auto& [peer, pairs] : ends) peers[peer] = static_cast<int>(pairs.size());
    return peers;
}

inline int establishedWith(std::uint16_t port, bool local) {
    int count = 0;
    for (const auto& peer : establishedPeers(port, local)) count += peer.second;
    return count;
}

} // namespace lab

// The TCP connections of this network namespace, as the kernel lists them: what a test
// or benchmark counts to tell how many connections the program holds to a server.
#pragma once

#include <cstdint>
#include <fstream>
#include <map>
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
    std::map<std::string, int> peers;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string slot, localAddress, remoteAddress, state;
        fields >> slot >> localAddress >> remoteAddress >> state;
        const std::string& address = local ? localAddress : remoteAddress;
        if (state == "01" && std::stoul(address.substr(address.find(':') + 1), nullptr, 16) == port)
            ++peers[remoteAddress.substr(0, remoteAddress.find(':'))];
    }
    return peers;
}

inline int establishedWith(std::uint16_t port, bool local) {
    int count = 0;
    for (const auto& peer : establishedPeers(port, local)) count += peer.second;
    return count;
}

} // namespace lab

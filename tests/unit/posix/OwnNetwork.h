#pragma once
// Runs a piece of a test in a child process inside a network namespace other than the
// test's own, where loopback and the ICMP settings can be changed without touching
// the machine.
#include <functional>
#include <string>

struct OwnNetworkSettings {
    bool loopbackUp = true;
    const char* pingGroupRange = "1 0"; // net.ipv4.ping_group_range; "1 0" allows no one
    bool ignoreEcho = false;            // net.ipv4.icmp_echo_ignore_all
    bool asNobody = false;              // give up root (and CAP_NET_RAW) before the body runs
    bool keepNetRaw = false;            // as nobody, still hold CAP_NET_RAW, permitted only, as a
                                        // program installed with the file capability starts
};

struct OwnNetworkRun {
    bool ran = false; // false: the namespace could not be made or entered; `text` says why
    std::string text; // what the body returned, or "exception: " and its message
};

// A fresh namespace of the child's own.
OwnNetworkRun runInOwnNetwork(const OwnNetworkSettings& settings, const std::function<std::string()>& body);

// The namespace that `ip netns add <name>` made.
OwnNetworkRun runInNamedNetwork(const std::string& name, const OwnNetworkSettings& settings,
                                const std::function<std::string()>& body);
